// A random world (see FuzzWorld.h), stepped a little, written into a
// snapshot buffer of a drawn size and read back with the snapshot reader.
//
// A snapshot that does not fit must say so (the serializer fails exactly
// when it asked for more than the buffer holds, and what the buffer holds
// does not decode as a snapshot). One that fits must decode with consistent
// lengths, and every record must match the object it was written for:
// - one body record per rigid body, in world order, with the body's pose,
//   velocities, mass, material, continuous-collision and sleep settings;
// - one joint record per joint, in world order, naming its bodies by the
//   identifiers of their records (a one-body joint's fixed body by an
//   identifier of no record), with its pivots or frames and limits;
// - one shape record per distinct shape (a shape used by several bodies or
//   compound children is written once), matching it, and one child array
//   per compound, whose children name shape records of their kind;
// - no record that no object stands for, and no identifier used twice.

#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "FuzzWorld.h"
#include "collision/shapes/kxCylinderShape.h"
#include "foundation/kxDefaultSerializer.h"
#include "foundation/kxSerializer.h"
#include "foundation/kxSerializerRecords.h"
#include "foundation/kxSnapshotReader.h"

namespace
{
const int kMaxSteps = 5;
// The buffer the demo and the headless runner use.
const int kWorldDumpBufferSize = 5242880;
const int kMaxSmallBuffer = 1 << 16;

[[noreturn]] void fail(const char* what, int chunk)
{
	fprintf(stderr, "snapshot_roundtrip_fuzz: %s (chunk %d)\n", what, chunk);
	abort();
}

void require(bool condition, const char* what, int chunk = -1)
{
	if (!condition)
		fail(what, chunk);
}

bool same(float a, float b) { return std::memcmp(&a, &b, sizeof(float)) == 0; }

bool same(const kxVector3& v, const kxVector3FloatData& d)
{
	return same(v.x(), d.m_floats[0]) && same(v.y(), d.m_floats[1]) && same(v.z(), d.m_floats[2]);
}

bool same(const kxMatrix3x3& m, const kxMatrix3x3FloatData& d)
{
	return same(m[0], d.m_el[0]) && same(m[1], d.m_el[1]) && same(m[2], d.m_el[2]);
}

bool same(const kxTransform& t, const kxTransformFloatData& d)
{
	return same(t.getBasis(), d.m_basis) && same(t.getOrigin(), d.m_origin);
}

// The record type each kind of shape is written as.
const char* recordTypeOf(const kxCollisionShape* shape)
{
	if (dynamic_cast<const kxCylinderShape*>(shape))
		return "kxCylinderShapeData";
	if (dynamic_cast<const kxConvexInternalShape*>(shape))
		return "kxConvexInternalShapeData";
	if (dynamic_cast<const kxCompoundShape*>(shape))
		return "kxCompoundShapeData";
	return "kxCollisionShapeData";
}

template <typename Record>
Record decode(const kxSnapshotReader& reader, int chunk, int index = 0)
{
	Record record;
	std::memcpy(&record, reader.getChunkData(chunk) + index * sizeof(Record), sizeof(Record));
	return record;
}

class RoundTrip
{
public:
	RoundTrip(kxHfFluidRigidDynamicsWorld& world, const kxSnapshotReader& reader) : m_world(world), m_reader(reader) {}

	void check()
	{
		std::set<kxSnapshotPointer> identifiers;
		for (int c = 0; c < m_reader.getNumChunks(); c++)
		{
			const kxSnapshotChunkInfo& chunk = m_reader.getChunk(c);
			require(identifiers.insert(chunk.m_oldPtr).second, "two chunks share an identifier", c);
			m_chunksByCode[chunk.m_chunkCode].push_back(c);
		}
		require(m_chunksByCode.size() <= 4, "a chunk of a kind this world does not write");
		checkBodies();
		checkJoints();
		checkShapes();
	}

private:
	const std::vector<int>& chunks(int32_t code) { return m_chunksByCode[code]; }

	void checkBodies()
	{
		const kxAlignedObjectArray<kxCollisionObject*>& objects = m_world.getCollisionObjectArray();
		const std::vector<int>& records = chunks(KX_RIGIDBODY_CODE);
		size_t next = 0;
		for (int i = 0; i < objects.size(); i++)
		{
			const kxRigidBody* body = kxRigidBody::upcast(objects[i]);
			if (!body)
			{
				// Only the fluid is neither a body nor a plain object.
				require(objects[i]->getInternalType() == kxCollisionObject::CO_HF_FLUID, "unexpected object kind", i);
				m_unreferencedShapes.insert(objects[i]->getCollisionShape());
				continue;
			}
			require(next < records.size(), "a rigid body has no record", i);
			const int c = records[next++];
			require(std::strcmp(m_reader.getChunkStructureName(c), "kxRigidBodyFloatData") == 0 &&
						m_reader.getChunk(c).m_number == 1,
					"body chunk of another record type", c);
			const kxRigidBodyFloatData r = decode<kxRigidBodyFloatData>(m_reader, c);
			const kxCollisionObjectFloatData& o = r.m_collisionObjectData;
			require(same(body->getWorldTransform(), o.m_worldTransform) &&
						same(body->getInterpolationWorldTransform(), o.m_interpolationWorldTransform),
					"body pose differs", c);
			require(same(body->getLinearVelocity(), r.m_linearVelocity) &&
						same(body->getAngularVelocity(), r.m_angularVelocity),
					"body velocity differs", c);
			require(same(body->getInvMass(), r.m_inverseMass) &&
						same(body->getInvInertiaDiagLocal(), r.m_invInertiaLocal) &&
						same(body->getInvInertiaTensorWorld(), r.m_invInertiaTensorWorld),
					"body mass differs", c);
			require(same(body->getGravity(), r.m_gravity_acceleration) &&
						same(body->getLinearFactor(), r.m_linearFactor) &&
						same(body->getAngularFactor(), r.m_angularFactor) &&
						same(body->getLinearDamping(), r.m_linearDamping) &&
						same(body->getAngularDamping(), r.m_angularDamping),
					"body motion settings differ", c);
			require(same(body->getFriction(), o.m_friction) && same(body->getRestitution(), o.m_restitution) &&
						same(body->getCcdMotionThreshold(), o.m_ccdMotionThreshold) &&
						same(body->getCcdSweptSphereRadius(), o.m_ccdSweptSphereRadius) &&
						same(body->getHitFraction(), o.m_hitFraction),
					"body material or continuous-collision settings differ", c);
			require(body->getActivationState() == o.m_activationState1 &&
						body->getCollisionFlags() == o.m_collisionFlags &&
						o.m_internalType == kxCollisionObject::CO_RIGID_BODY,
					"body state or flags differ", c);
			require(o.m_broadphaseHandle == 0 && o.m_rootCollisionShape == 0 && o.m_name == 0,
					"body record holds a runtime link", c);
			m_bodyIds[body] = m_reader.getChunk(c).m_oldPtr;
			referenceShape(o.m_collisionShape, body->getCollisionShape(), c);
		}
		require(next == records.size(), "a body record no body stands for");
		require(chunks(KX_COLLISIONOBJECT_CODE).empty(), "an object record no plain object stands for");
	}

	// The identifier a joint gives one of its bodies: that body's record's,
	// or for the fixed body of a one-body joint one that no record has.
	void checkJointBody(kxSnapshotPointer id, const kxRigidBody& body, int c)
	{
		const auto found = m_bodyIds.find(&body);
		if (found != m_bodyIds.end())
			require(id == found->second, "joint names another body's record", c);
		else
		{
			require(&body == &kxTypedConstraint::getFixedBody(), "joint body is not in the world", c);
			require(id != 0, "joint names no body", c);
			for (const auto& entry : m_bodyIds)
				require(entry.second != id, "joint names a body record for the fixed body", c);
		}
	}

	void checkJoints()
	{
		const std::vector<int>& records = chunks(KX_CONSTRAINT_CODE);
		require(int(records.size()) == m_world.getNumConstraints(), "joint records and joints differ in number");
		for (int j = 0; j < m_world.getNumConstraints(); j++)
		{
			kxTypedConstraint* joint = m_world.getConstraint(j);
			const int c = records[size_t(j)];
			const kxTypedConstraintData* base;
			kxPoint2PointConstraintFloatData p2p;
			kxGeneric6DofConstraintData sixDof;
			if (const kxPoint2PointConstraint* ball = dynamic_cast<const kxPoint2PointConstraint*>(joint))
			{
				require(std::strcmp(m_reader.getChunkStructureName(c), "kxPoint2PointConstraintFloatData") == 0,
						"ball joint written as another record", c);
				p2p = decode<kxPoint2PointConstraintFloatData>(m_reader, c);
				base = &p2p.m_typeConstraintData;
				require(same(ball->getPivotInA(), p2p.m_pivotInA) && same(ball->getPivotInB(), p2p.m_pivotInB),
						"ball joint pivots differ", c);
			}
			else
			{
				kxGeneric6DofConstraint* dof = static_cast<kxGeneric6DofConstraint*>(joint);
				require(std::strcmp(m_reader.getChunkStructureName(c), "kxGeneric6DofConstraintData") == 0,
						"6-DoF joint written as another record", c);
				sixDof = decode<kxGeneric6DofConstraintData>(m_reader, c);
				base = &sixDof.m_typeConstraintData;
				kxVector3 lower, upper;
				dof->getLinearLowerLimit(lower);
				dof->getLinearUpperLimit(upper);
				require(
					same(dof->getFrameOffsetA(), sixDof.m_rbAFrame) && same(dof->getFrameOffsetB(), sixDof.m_rbBFrame),
					"6-DoF frames differ", c);
				require(same(lower, sixDof.m_linearLowerLimit) && same(upper, sixDof.m_linearUpperLimit),
						"6-DoF linear limits differ", c);
				for (int a = 0; a < 3; a++)
				{
					const kxRotationalLimitMotor* motor = dof->getRotationalLimitMotor(a);
					require(same(motor->m_loLimit, sixDof.m_angularLowerLimit.m_floats[a]) &&
								same(motor->m_hiLimit, sixDof.m_angularUpperLimit.m_floats[a]),
							"6-DoF angular limits differ", c);
				}
				require(sixDof.m_useOffsetForConstraintFrame == (dof->getUseFrameOffset() ? 1 : 0),
						"6-DoF frame offset switch differs", c);
			}
			require(base->m_objectType == joint->getConstraintType() &&
						base->m_isEnabled == (joint->isEnabled() ? 1 : 0) &&
						same(base->m_breakingImpulseThreshold, joint->getBreakingImpulseThreshold()),
					"joint settings differ", c);
			checkJointBody(base->m_rbA, joint->getRigidBodyA(), c);
			checkJointBody(base->m_rbB, joint->getRigidBodyB(), c);
		}
	}

	// Notes that a record names a shape by id; one shape has one id.
	void referenceShape(kxSnapshotPointer id, const kxCollisionShape* shape, int c)
	{
		require(id != 0, "a record names no shape", c);
		const auto known = m_shapesById.find(id);
		if (known != m_shapesById.end())
			require(known->second == shape, "two shapes share an identifier", c);
		m_shapesById[id] = shape;
	}

	void checkShapes()
	{
		const std::vector<int>& records = chunks(KX_SHAPE_CODE);
		std::set<kxSnapshotPointer> written;
		std::set<const kxCollisionShape*> unreferencedWritten;
		// Compounds add the ids of their children while they are checked, so
		// the records are gone through until no new shape turns up.
		size_t checked = 0;
		std::set<int> done;
		while (done.size() < records.size() && checked != m_shapesById.size() + unreferencedWritten.size())
		{
			checked = m_shapesById.size() + unreferencedWritten.size();
			for (int c : records)
			{
				if (done.count(c))
					continue;
				const kxSnapshotPointer id = m_reader.getChunk(c).m_oldPtr;
				const auto known = m_shapesById.find(id);
				const kxCollisionShape* shape = known != m_shapesById.end() ? known->second : nullptr;
				if (!shape)
					shape = unreferencedShapeFor(c, unreferencedWritten);
				if (!shape)
					continue;
				require(written.insert(id).second, "a shape is written twice", c);
				checkShape(shape, c);
				done.insert(c);
			}
		}
		require(done.size() == records.size(), "a shape record no shape stands for");
		for (const auto& entry : m_shapesById)
			require(written.count(entry.first) == 1, "a shape named by a record is not written");
		require(unreferencedWritten.size() == m_unreferencedShapes.size(), "a fluid's shape is not written");
		require(m_arraysUsed == chunks(KX_ARRAY_CODE).size(), "an array record no compound stands for");
	}

	// A shape no record names (a fluid's) written by this chunk, if any.
	const kxCollisionShape* unreferencedShapeFor(int c, std::set<const kxCollisionShape*>& written)
	{
		const kxCollisionShapeData r = decode<kxCollisionShapeData>(m_reader, c);
		for (const kxCollisionShape* shape : m_unreferencedShapes)
			if (!written.count(shape) && shape->getShapeType() == r.m_shapeType)
			{
				written.insert(shape);
				return shape;
			}
		return nullptr;
	}

	void checkShape(const kxCollisionShape* shape, int c)
	{
		require(std::strcmp(m_reader.getChunkStructureName(c), recordTypeOf(shape)) == 0,
				"shape written as another record type", c);
		const kxCollisionShapeData base = decode<kxCollisionShapeData>(m_reader, c);
		require(base.m_shapeType == shape->getShapeType() && base.m_name == 0, "shape type differs", c);
		if (const kxConvexInternalShape* convex = dynamic_cast<const kxConvexInternalShape*>(shape))
		{
			const kxConvexInternalShapeData r = decode<kxConvexInternalShapeData>(m_reader, c);
			require(same(convex->getImplicitShapeDimensions(), r.m_implicitShapeDimensions) &&
						same(convex->getLocalScaling(), r.m_localScaling) &&
						same(convex->getMargin(), r.m_collisionMargin),
					"convex shape dimensions differ", c);
			if (const kxCylinderShape* cylinder = dynamic_cast<const kxCylinderShape*>(shape))
				require(decode<kxCylinderShapeData>(m_reader, c).m_upAxis == cylinder->getUpAxis(),
						"cylinder axis differs", c);
		}
		if (const kxCompoundShape* compound = dynamic_cast<const kxCompoundShape*>(shape))
			checkCompound(compound, c);
	}

	void checkCompound(const kxCompoundShape* compound, int c)
	{
		const kxCompoundShapeData r = decode<kxCompoundShapeData>(m_reader, c);
		require(r.m_numChildShapes == compound->getNumChildShapes() && same(r.m_collisionMargin, compound->getMargin()),
				"compound differs", c);
		const std::vector<int>& arrays = chunks(KX_ARRAY_CODE);
		int array = -1;
		for (int a : arrays)
			if (m_reader.getChunk(a).m_oldPtr == r.m_childShapePtr)
				array = a;
		require(array >= 0, "compound children not written", c);
		m_arraysUsed++;
		require(std::strcmp(m_reader.getChunkStructureName(array), "kxCompoundShapeChildData") == 0 &&
					m_reader.getChunk(array).m_number == compound->getNumChildShapes(),
				"compound child array differs", array);
		for (int i = 0; i < compound->getNumChildShapes(); i++)
		{
			const kxCompoundShapeChildData child = decode<kxCompoundShapeChildData>(m_reader, array, i);
			const kxCollisionShape* childShape = compound->getChildShape(i);
			require(same(compound->getChildTransform(i), child.m_transform) &&
						child.m_childShapeType == childShape->getShapeType() &&
						same(child.m_childMargin, childShape->getMargin()),
					"compound child differs", array);
			referenceShape(child.m_childShape, childShape, array);
		}
	}

	kxHfFluidRigidDynamicsWorld& m_world;
	const kxSnapshotReader& m_reader;
	std::map<int32_t, std::vector<int>> m_chunksByCode;
	std::map<const kxRigidBody*, kxSnapshotPointer> m_bodyIds;
	std::map<kxSnapshotPointer, const kxCollisionShape*> m_shapesById;
	std::set<const kxCollisionShape*> m_unreferencedShapes;
	size_t m_arraysUsed = 0;
};
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
	fuzzsupport::silenceStandardOutput();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	FuzzedDataProvider in(data, size);
	const int bufferSize = in.ConsumeBool() ? kWorldDumpBufferSize : in.ConsumeIntegralInRange<int>(0, kMaxSmallBuffer);
	fuzzworld::FuzzWorld world(&fuzzworld::sharedConfiguration(), in, "snapshot_roundtrip_fuzz");
	world.run(in, kMaxSteps);

	kxDefaultSerializer serializer(bufferSize);
	world.world().serialize(&serializer);
	kxSnapshotReader reader;
	const bool decoded = reader.parse(serializer.getBufferPointer(), serializer.getCurrentBufferSize());
	require(serializer.getCurrentBufferSize() <= bufferSize, "the snapshot outgrew its buffer");
	if (serializer.hasFailed())
	{
		require(serializer.getRequestedSize() > bufferSize, "the serializer failed although the snapshot fits");
		require(!decoded, "an incomplete snapshot decodes");
		return 0;
	}
	require(serializer.getRequestedSize() == serializer.getCurrentBufferSize(), "bytes asked for and written differ");
	require(decoded, reader.getError());
	require(reader.getCatalogue().checkStructureLengths(), "catalogue lengths inconsistent");
	require(reader.checkChunkLengths(), "chunk lengths inconsistent");
	RoundTrip(world.world(), reader).check();
	return 0;
}
