#include <gtest/gtest.h>

#include "collision/broadphase/kxAxisSweep3.h"
#include "collision/dispatch/kxCollisionDispatcher.h"
#include "collision/dispatch/kxCollisionObject.h"
#include "collision/dispatch/kxCollisionWorld.h"
#include "collision/dispatch/kxDefaultCollisionConfiguration.h"
#include "collision/narrowphase/kxPersistentManifold.h"
#include "collision/shapes/kxSphereShape.h"
#include "foundation/kxDefaultSerializer.h"

#include <cstring>

namespace
{
// Counts how often pair filtering asked it and answers a fixed value.
class FilteringObject : public kxCollisionObject
{
public:
	bool m_answer = false;
	mutable int m_calls = 0;
	bool checkCollideWithOverride(const kxCollisionObject*) const override
	{
		++m_calls;
		return m_answer;
	}
	void enableOverride() { m_checkCollideWith = 1; }
};
}  // namespace

TEST(kxCollisionObjectTest, FreshObjectsMeetAtOnceAsStaticPartnersOfDefaultMaterial)
{
	// Two objects just as constructed (only shape and pose set), overlapping
	// by 0.5. Awake and without a filter of their own, they are in contact
	// after one detection pass; being static, they need no response; the
	// contact's material is that of two fresh objects: friction 0.5 each
	// (0.25 for the pair) and no restitution.
	kxDefaultCollisionConfiguration config;
	kxCollisionDispatcher dispatcher(&config);
	kxAxisSweep3 broadphase(kxVector3(-100, -100, -100), kxVector3(100, 100, 100), 16);
	kxSphereShape sphere(1.0f);
	kxCollisionObject a, b;
	{
		kxCollisionWorld world(&dispatcher, &broadphase, &config);
		kxTransform t = kxTransform::getIdentity();
		for (kxCollisionObject* obj : {&a, &b})
		{
			obj->setCollisionShape(&sphere);
			obj->setWorldTransform(t);
			world.addCollisionObject(obj);
			t.setOrigin(kxVector3(1.5f, 0, 0));
		}
		world.performDiscreteCollisionDetection();

		ASSERT_EQ(dispatcher.getNumManifolds(), 1);
		const kxPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(0);
		ASSERT_GE(manifold->getNumContacts(), 1);
		const kxManifoldPoint& point = manifold->getContactPoint(0);
		EXPECT_NEAR(point.getDistance(), -0.5f, 1e-3f);
		EXPECT_EQ(point.m_combinedFriction, 0.25f);
		EXPECT_EQ(point.m_combinedRestitution, 0.0f);
		EXPECT_FALSE(dispatcher.needsResponse(&a, &b));
	}
}

TEST(kxCollisionObjectTest, SnapshotOfAFreshObjectDependsOnNothingLeftInItsMemory)
{
	// Snapshots copy every vector as four floats, so even the parts a fresh
	// object never uses (its interpolation pose and velocities) must be
	// defined. Two fresh objects built over memory filled with different
	// patterns write the same record, and it holds the defaults: static,
	// awake, in no island, friction 0.5, no restitution, a whole step's hit
	// fraction, contacts processed at any distance, anisotropic friction
	// (1, 1, 1) but not applied.
	kxCollisionObjectFloatData records[2];
	const unsigned char patterns[2] = {0x00, 0xA5};
	for (int n = 0; n < 2; n++)
	{
		alignas(16) unsigned char memory[sizeof(kxCollisionObject)];
		std::memset(memory, patterns[n], sizeof(memory));
		kxCollisionObject* obj = new (memory) kxCollisionObject;
		kxDefaultSerializer serializer(1 << 16);
		serializer.startSerialization();
		obj->serializeSingleObject(&serializer);
		std::memcpy(&records[n], serializer.getBufferPointer() + 12 + 20, sizeof(records[n]));
		obj->~kxCollisionObject();
	}
	// Bytes, padding included: the record must not carry what was in memory.
	// NOLINTNEXTLINE(bugprone-suspicious-memory-comparison)
	EXPECT_EQ(std::memcmp(&records[0], &records[1], sizeof(records[0])), 0);

	const kxCollisionObjectFloatData& rec = records[1];
	for (const kxTransformFloatData* t : {&rec.m_worldTransform, &rec.m_interpolationWorldTransform})
	{
		for (int i = 0; i < 3; i++)
			for (int j = 0; j < 4; j++)
				EXPECT_EQ(t->m_basis.m_el[i].m_floats[j], (i == j) ? 1.0f : 0.0f) << i << "," << j;
		for (int j = 0; j < 4; j++)
			EXPECT_EQ(t->m_origin.m_floats[j], 0.0f);
	}
	for (int j = 0; j < 4; j++)
	{
		EXPECT_EQ(rec.m_interpolationLinearVelocity.m_floats[j], 0.0f);
		EXPECT_EQ(rec.m_interpolationAngularVelocity.m_floats[j], 0.0f);
	}
	EXPECT_EQ(rec.m_collisionFlags, int(kxCollisionObject::STATIC_OBJECT));
	EXPECT_EQ(rec.m_activationState1, int(ACTIVE));
	EXPECT_EQ(rec.m_islandTag1, -1);
	EXPECT_EQ(rec.m_companionId, -1);
	EXPECT_EQ(rec.m_friction, 0.5f);
	EXPECT_EQ(rec.m_restitution, 0.0f);
	EXPECT_EQ(rec.m_hitFraction, 1.0f);
	EXPECT_EQ(rec.m_contactProcessingThreshold, 1e18f);
	for (int j = 0; j < 3; j++)
		EXPECT_EQ(rec.m_anisotropicFriction.m_floats[j], 1.0f);
	EXPECT_EQ(rec.m_hasAnisotropicFriction, 0);
	EXPECT_EQ(rec.m_internalType, int(kxCollisionObject::CO_COLLISION_OBJECT));
}

TEST(kxCollisionObjectTest, FlagPredicates)
{
	struct Case
	{
		int flags;
		bool isStatic, isKinematic, staticOrKinematic, response, merges;
	};
	const Case cases[] = {
		{0, false, false, false, true, true},
		{kxCollisionObject::STATIC_OBJECT, true, false, true, true, false},
		{kxCollisionObject::KINEMATIC_OBJECT, false, true, true, true, false},
		{kxCollisionObject::NO_CONTACT_RESPONSE, false, false, false, false, false},
		{kxCollisionObject::CUSTOM_MATERIAL_CALLBACK, false, false, false, true, true},
	};
	kxCollisionObject obj;
	for (const Case& c : cases)
	{
		obj.setCollisionFlags(c.flags);
		EXPECT_EQ(obj.isStaticObject(), c.isStatic) << c.flags;
		EXPECT_EQ(obj.isKinematicObject(), c.isKinematic) << c.flags;
		EXPECT_EQ(obj.isStaticOrKinematicObject(), c.staticOrKinematic) << c.flags;
		EXPECT_EQ(obj.hasContactResponse(), c.response) << c.flags;
		EXPECT_EQ(obj.mergesSimulationIslands(), c.merges) << c.flags;
	}
}

TEST(kxCollisionObjectTest, SetActivationStateLeavesDisabledStatesAlone)
{
	kxCollisionObject obj;
	for (int locked : {int(DISABLE_DEACTIVATION), int(DISABLE_SIMULATION)})
	{
		obj.forceActivationState(locked);
		obj.setActivationState(ISLAND_SLEEPING);
		EXPECT_EQ(obj.getActivationState(), locked);
		obj.forceActivationState(ISLAND_SLEEPING);
		EXPECT_EQ(obj.getActivationState(), int(ISLAND_SLEEPING));
	}
	obj.forceActivationState(WANTS_DEACTIVATION);
	obj.setActivationState(ISLAND_SLEEPING);
	EXPECT_EQ(obj.getActivationState(), int(ISLAND_SLEEPING));
}

TEST(kxCollisionObjectTest, ActivateWakesOnlyMovableObjectsUnlessForced)
{
	kxCollisionObject obj;  // static by default
	obj.forceActivationState(ISLAND_SLEEPING);
	obj.setDeactivationTime(1.5f);
	obj.activate();
	EXPECT_EQ(obj.getActivationState(), int(ISLAND_SLEEPING));
	EXPECT_EQ(obj.getDeactivationTime(), 1.5f);

	obj.activate(true);
	EXPECT_EQ(obj.getActivationState(), int(ACTIVE));
	EXPECT_EQ(obj.getDeactivationTime(), 0.0f);

	obj.setCollisionFlags(kxCollisionObject::KINEMATIC_OBJECT);
	obj.forceActivationState(WANTS_DEACTIVATION);
	obj.activate();
	EXPECT_EQ(obj.getActivationState(), int(WANTS_DEACTIVATION));

	obj.setCollisionFlags(0);
	obj.activate();
	EXPECT_EQ(obj.getActivationState(), int(ACTIVE));

	// Forced activation still respects a disabled state but restarts the timer.
	obj.forceActivationState(DISABLE_SIMULATION);
	obj.setDeactivationTime(3.0f);
	obj.activate(true);
	EXPECT_EQ(obj.getActivationState(), int(DISABLE_SIMULATION));
	EXPECT_EQ(obj.getDeactivationTime(), 0.0f);
}

TEST(kxCollisionObjectTest, IsActiveFalseExactlyForSleepingAndDisabledSimulation)
{
	kxCollisionObject obj;
	const bool expected[] = {true, true, false, true, true, false};  // states 0..5
	for (int s = 0; s <= 5; s++)
	{
		obj.forceActivationState(s);
		EXPECT_EQ(obj.isActive(), expected[s]) << "state " << s;
	}
}

TEST(kxCollisionObjectTest, CheckCollideWithConsultsOverrideOnlyWhenFlagged)
{
	FilteringObject a;
	kxCollisionObject b;
	EXPECT_TRUE(a.checkCollideWith(&b));
	EXPECT_EQ(a.m_calls, 0);
	a.enableOverride();
	EXPECT_FALSE(a.checkCollideWith(&b));
	EXPECT_EQ(a.m_calls, 1);
	// The base override accepts every partner.
	EXPECT_TRUE(b.checkCollideWithOverride(&a));
}

TEST(kxCollisionObjectTest, SetCollisionShapeReplacesCurrentAndRootShape)
{
	kxSphereShape s1(1.0f), s2(2.0f);
	kxCollisionObject obj;
	obj.setCollisionShape(&s1);
	EXPECT_EQ(obj.getCollisionShape(), &s1);
	EXPECT_EQ(obj.getRootCollisionShape(), &s1);
	obj.setCollisionShape(&s2);
	EXPECT_EQ(obj.getCollisionShape(), &s2);
	EXPECT_EQ(obj.getRootCollisionShape(), &s2);
}

TEST(kxCollisionObjectTest, SnapshotRecordCopiesFieldsAndWritesIdentifiers)
{
	kxSphereShape sphere(1.0f);
	kxCollisionObject obj;
	obj.setCollisionShape(&sphere);
	kxTransform t = kxTransform::getIdentity();
	t.setOrigin(kxVector3(1, 2, 3));
	obj.setWorldTransform(t);
	obj.setFriction(0.25f);
	obj.setCollisionFlags(kxCollisionObject::NO_CONTACT_RESPONSE);
	obj.setIslandTag(7);
	obj.setCcdMotionThreshold(0.5f);

	kxDefaultSerializer serializer(1 << 16);
	serializer.startSerialization();
	obj.serializeSingleObject(&serializer);
	// Header, one chunk header and the record; no name was registered, so no name chunk.
	ASSERT_EQ(serializer.getCurrentBufferSize(), 12 + 20 + 248);
	const unsigned char* chunkBytes = serializer.getBufferPointer() + 12;
	kxChunk chunk;
	std::memcpy(&chunk, chunkBytes, sizeof(chunk));
	EXPECT_EQ(std::memcmp(&chunk.m_chunkCode, "COBJ", 4), 0);
	EXPECT_EQ(chunk.m_length, 248);
	EXPECT_EQ(chunk.m_number, 1);
	EXPECT_EQ(chunk.m_oldPtr, serializer.getUniquePointer(&obj));

	kxCollisionObjectFloatData rec;
	std::memcpy(&rec, chunkBytes + 20, sizeof(rec));
	EXPECT_EQ(rec.m_collisionShape, serializer.getUniquePointer(&sphere));
	EXPECT_EQ(rec.m_collisionShape, 2u);  // the first identifier of the snapshot
	EXPECT_EQ(rec.m_broadphaseHandle, 0u);
	EXPECT_EQ(rec.m_rootCollisionShape, 0u);
	EXPECT_EQ(rec.m_name, 0u);
	EXPECT_EQ(rec.m_worldTransform.m_origin.m_floats[2], 3.0f);
	EXPECT_EQ(rec.m_worldTransform.m_basis.m_el[1].m_floats[1], 1.0f);
	EXPECT_EQ(rec.m_interpolationWorldTransform.m_basis.m_el[2].m_floats[2], 1.0f);
	EXPECT_EQ(rec.m_anisotropicFriction.m_floats[0], 1.0f);
	EXPECT_EQ(rec.m_contactProcessingThreshold, 1e18f);
	EXPECT_EQ(rec.m_friction, 0.25f);
	EXPECT_EQ(rec.m_hitFraction, 1.0f);
	EXPECT_EQ(rec.m_ccdMotionThreshold, 0.5f);
	EXPECT_EQ(rec.m_collisionFlags, int(kxCollisionObject::NO_CONTACT_RESPONSE));
	EXPECT_EQ(rec.m_islandTag1, 7);
	EXPECT_EQ(rec.m_companionId, -1);
	EXPECT_EQ(rec.m_activationState1, int(ACTIVE));
	EXPECT_EQ(rec.m_internalType, int(kxCollisionObject::CO_COLLISION_OBJECT));
	EXPECT_EQ(rec.m_checkCollideWith, 0);

	// A registered name goes into the record as an identifier, and the name
	// itself follows as its own chunk.
	const char* name = "ground";
	kxDefaultSerializer named(1 << 16);
	named.startSerialization();
	named.registerNameForPointer(&obj, name);
	obj.serializeSingleObject(&named);
	ASSERT_EQ(named.getCurrentBufferSize(), 12 + 20 + 248 + 20 + 8);
	std::memcpy(&rec, named.getBufferPointer() + 12 + 20, sizeof(rec));
	EXPECT_EQ(rec.m_name, named.getUniquePointer(name));
	EXPECT_NE(rec.m_name, 0u);
	kxChunk nameChunk;
	std::memcpy(&nameChunk, named.getBufferPointer() + 12 + 20 + 248, sizeof(nameChunk));
	EXPECT_EQ(std::memcmp(&nameChunk.m_chunkCode, "ARAY", 4), 0);
	EXPECT_EQ(std::memcmp(named.getBufferPointer() + 12 + 20 + 248 + 20, "ground\0\0", 8), 0);
}
