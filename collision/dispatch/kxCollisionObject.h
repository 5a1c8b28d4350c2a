#ifndef KX_COLLISION_OBJECT_H
#define KX_COLLISION_OBJECT_H

// Base record of everything that takes part in collision detection: pose,
// shape, material, collision flags, sleep state and the per-step bookkeeping
// of islands, solver and continuous collision. Rigid bodies and fluids derive
// from it. The object never owns its shape, its proxy or its user pointer.

#include "foundation/kxScalar.h"
#include "foundation/kxVector3.h"
#include "foundation/kxTransform.h"

class kxCollisionShape;
class kxSerializer;
struct kxBroadphaseProxy;

// Activation (sleep) states held in m_activationState1.
enum kxActivationState
{
	ACTIVE = 1,                // awake and simulated
	ISLAND_SLEEPING = 2,       // asleep: not integrated
	WANTS_DEACTIVATION = 3,    // slow long enough; its island may go to sleep
	DISABLE_DEACTIVATION = 4,  // never sleeps
	DISABLE_SIMULATION = 5     // taken out of the simulation
};

class kxCollisionObject
{
public:
	KX_DECLARE_ALIGNED_ALLOCATOR()

	// Bits of m_collisionFlags.
	enum CollisionFlags
	{
		STATIC_OBJECT = 1,             // never moves; islands do not merge through it
		KINEMATIC_OBJECT = 2,          // moved by the application through its motion state
		NO_CONTACT_RESPONSE = 4,       // contacts detected but not resolved
		CUSTOM_MATERIAL_CALLBACK = 8,  // new contact points go to the contact-added callback
		DISABLE_VISUALIZE_OBJECT = 32  // skipped by the world's debug drawing
	};

	// Values of m_internalType: what kind of object this is.
	enum CollisionObjectTypes
	{
		CO_COLLISION_OBJECT = 1,
		CO_RIGID_BODY = 2,
		CO_HF_FLUID = 16
	};

protected:
	kxTransform m_worldTransform;
	// Pose predicted for the end of the current step (swept boxes, continuous
	// collision, motion-state interpolation) and the velocities that extrapolate it.
	kxTransform m_interpolationWorldTransform;
	kxVector3 m_interpolationLinearVelocity;
	kxVector3 m_interpolationAngularVelocity;
	// Per-axis friction scale in the object's local frame, applied only when flagged.
	kxVector3 m_anisotropicFriction;
	int m_hasAnisotropicFriction;
	// Contacts farther apart than this are not handed to the solver.
	kxScalar m_contactProcessingThreshold;
	kxBroadphaseProxy* m_broadphaseHandle;
	kxCollisionShape* m_collisionShape;
	void* m_extensionPointer;
	kxCollisionShape* m_rootCollisionShape;
	int m_collisionFlags;
	int m_islandTag1;
	int m_companionId;
	int m_activationState1;
	// Seconds the object has been slow enough to sleep.
	kxScalar m_deactivationTime;
	kxScalar m_friction;
	kxScalar m_restitution;
	int m_internalType;
	void* m_userPointer;
	// Fraction of the step actually moved when continuous collision clamped the motion (0..1).
	kxScalar m_hitFraction;
	kxScalar m_ccdSweptSphereRadius;
	// Continuous collision is tried only when the step's motion exceeds this; 0 turns it off.
	kxScalar m_ccdMotionThreshold;
	int m_checkCollideWith;

public:
	kxCollisionObject();

	// Pair filtering hook, asked only when m_checkCollideWith is set.
	virtual bool checkCollideWithOverride(const kxCollisionObject* other) const;
	virtual ~kxCollisionObject();
	// Replaces both the shape in use and the root shape.
	virtual void setCollisionShape(kxCollisionShape* collisionShape);
	// Size in bytes of this object's snapshot record.
	virtual int calculateSerializeBufferSize() const;
	// Fills the snapshot record at dataBuffer and returns its record type name.
	virtual const char* serialize(void* dataBuffer, kxSerializer* serializer) const;
	// Writes this object as one "COBJ" chunk.
	virtual void serializeSingleObject(kxSerializer* serializer) const;

	// Predicates over the collision flags.
	bool isStaticObject() const { return (m_collisionFlags & STATIC_OBJECT) != 0; }
	bool isKinematicObject() const { return (m_collisionFlags & KINEMATIC_OBJECT) != 0; }
	bool isStaticOrKinematicObject() const { return (m_collisionFlags & (KINEMATIC_OBJECT | STATIC_OBJECT)) != 0; }
	bool hasContactResponse() const { return (m_collisionFlags & NO_CONTACT_RESPONSE) == 0; }
	bool mergesSimulationIslands() const
	{
		return (m_collisionFlags & (STATIC_OBJECT | KINEMATIC_OBJECT | NO_CONTACT_RESPONSE)) == 0;
	}

	bool checkCollideWith(const kxCollisionObject* other) const
	{
		if (m_checkCollideWith)
			return checkCollideWithOverride(other);
		return true;
	}

	// Activation. setActivationState leaves DISABLE_DEACTIVATION and
	// DISABLE_SIMULATION in place; forceActivationState does not.
	int getActivationState() const { return m_activationState1; }
	void setActivationState(int newState);
	void forceActivationState(int newState) { m_activationState1 = newState; }
	// Wakes the object and restarts its sleep timer; static and kinematic
	// objects are woken only when forced.
	void activate(bool forceActivation = false);
	bool isActive() const { return m_activationState1 != ISLAND_SLEEPING && m_activationState1 != DISABLE_SIMULATION; }

	kxScalar getDeactivationTime() const { return m_deactivationTime; }
	void setDeactivationTime(kxScalar time) { m_deactivationTime = time; }

	const kxVector3& getAnisotropicFriction() const { return m_anisotropicFriction; }
	void setAnisotropicFriction(const kxVector3& anisotropicFriction)
	{
		m_anisotropicFriction = anisotropicFriction;
		m_hasAnisotropicFriction = 1;
	}
	bool hasAnisotropicFriction() const { return m_hasAnisotropicFriction != 0; }

	kxScalar getContactProcessingThreshold() const { return m_contactProcessingThreshold; }
	void setContactProcessingThreshold(kxScalar threshold) { m_contactProcessingThreshold = threshold; }

	kxCollisionShape* getCollisionShape() { return m_collisionShape; }
	const kxCollisionShape* getCollisionShape() const { return m_collisionShape; }
	kxCollisionShape* getRootCollisionShape() { return m_rootCollisionShape; }
	const kxCollisionShape* getRootCollisionShape() const { return m_rootCollisionShape; }

	void* internalGetExtensionPointer() const { return m_extensionPointer; }
	void internalSetExtensionPointer(void* pointer) { m_extensionPointer = pointer; }

	kxTransform& getWorldTransform() { return m_worldTransform; }
	const kxTransform& getWorldTransform() const { return m_worldTransform; }
	void setWorldTransform(const kxTransform& worldTrans) { m_worldTransform = worldTrans; }

	kxBroadphaseProxy* getBroadphaseHandle() { return m_broadphaseHandle; }
	const kxBroadphaseProxy* getBroadphaseHandle() const { return m_broadphaseHandle; }
	void setBroadphaseHandle(kxBroadphaseProxy* handle) { m_broadphaseHandle = handle; }

	kxTransform& getInterpolationWorldTransform() { return m_interpolationWorldTransform; }
	const kxTransform& getInterpolationWorldTransform() const { return m_interpolationWorldTransform; }
	void setInterpolationWorldTransform(const kxTransform& trans) { m_interpolationWorldTransform = trans; }

	const kxVector3& getInterpolationLinearVelocity() const { return m_interpolationLinearVelocity; }
	void setInterpolationLinearVelocity(const kxVector3& linvel) { m_interpolationLinearVelocity = linvel; }
	const kxVector3& getInterpolationAngularVelocity() const { return m_interpolationAngularVelocity; }
	void setInterpolationAngularVelocity(const kxVector3& angvel) { m_interpolationAngularVelocity = angvel; }

	int getIslandTag() const { return m_islandTag1; }
	void setIslandTag(int tag) { m_islandTag1 = tag; }
	int getCompanionId() const { return m_companionId; }
	void setCompanionId(int id) { m_companionId = id; }

	kxScalar getHitFraction() const { return m_hitFraction; }
	void setHitFraction(kxScalar hitFraction) { m_hitFraction = hitFraction; }

	kxScalar getFriction() const { return m_friction; }
	void setFriction(kxScalar friction) { m_friction = friction; }
	kxScalar getRestitution() const { return m_restitution; }
	void setRestitution(kxScalar restitution) { m_restitution = restitution; }

	int getCollisionFlags() const { return m_collisionFlags; }
	void setCollisionFlags(int flags) { m_collisionFlags = flags; }

	int getInternalType() const { return m_internalType; }

	kxScalar getCcdSweptSphereRadius() const { return m_ccdSweptSphereRadius; }
	void setCcdSweptSphereRadius(kxScalar radius) { m_ccdSweptSphereRadius = radius; }
	kxScalar getCcdMotionThreshold() const { return m_ccdMotionThreshold; }
	// The threshold squared, compared against the squared motion of a step.
	kxScalar getCcdSquareMotionThreshold() const { return m_ccdMotionThreshold * m_ccdMotionThreshold; }
	void setCcdMotionThreshold(kxScalar threshold) { m_ccdMotionThreshold = threshold; }

	bool getCheckCollideWith() const { return m_checkCollideWith != 0; }
	void setCheckCollideWith(bool check) { m_checkCollideWith = check ? 1 : 0; }

	void* getUserPointer() const { return m_userPointer; }
	void setUserPointer(void* userPointer) { m_userPointer = userPointer; }
};

// A short-lived, stack-allocated view of one object as a collision algorithm
// sees it. A compound child is presented with its own shape and world
// transform while still naming its owning object and its parent view.
struct kxCollisionObjectWrapper
{
	const kxCollisionObjectWrapper* m_parent;  // null at top level
	const kxCollisionShape* m_shape;
	const kxCollisionObject* m_collisionObject;
	const kxTransform& m_worldTransform;

	kxCollisionObjectWrapper(const kxCollisionObjectWrapper* parent, const kxCollisionShape* shape,
							 const kxCollisionObject* collisionObject, const kxTransform& worldTransform)
		: m_parent(parent), m_shape(shape), m_collisionObject(collisionObject), m_worldTransform(worldTransform)
	{
	}

	const kxTransform& getWorldTransform() const { return m_worldTransform; }
	const kxCollisionObject* getCollisionObject() const { return m_collisionObject; }
	const kxCollisionShape* getCollisionShape() const { return m_shape; }
};

#endif
