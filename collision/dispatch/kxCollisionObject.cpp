#include "collision/dispatch/kxCollisionObject.h"

#include "foundation/kxSerializer.h"
#include "foundation/kxSerializerRecords.h"

kxCollisionObject::kxCollisionObject()
	: m_anisotropicFriction(kxScalar(1), kxScalar(1), kxScalar(1)),
	  m_hasAnisotropicFriction(0),
	  m_contactProcessingThreshold(KX_LARGE_FLOAT),
	  m_broadphaseHandle(nullptr),
	  m_collisionShape(nullptr),
	  m_extensionPointer(nullptr),
	  m_rootCollisionShape(nullptr),
	  m_collisionFlags(STATIC_OBJECT),
	  m_islandTag1(-1),
	  m_companionId(-1),
	  m_activationState1(ACTIVE),
	  m_deactivationTime(kxScalar(0)),
	  m_friction(kxScalar(0.5)),
	  m_restitution(kxScalar(0)),
	  m_internalType(CO_COLLISION_OBJECT),
	  m_userPointer(nullptr),
	  m_hitFraction(kxScalar(1)),
	  m_ccdSweptSphereRadius(kxScalar(0)),
	  m_ccdMotionThreshold(kxScalar(0)),
	  m_checkCollideWith(0)
{
	m_worldTransform.setIdentity();
	// Objects that never move (the fluid) never write their interpolation
	// state, yet snapshots and continuous collision read it: start it defined.
	m_interpolationWorldTransform.setIdentity();
	m_interpolationLinearVelocity.setZero();
	m_interpolationAngularVelocity.setZero();
}

kxCollisionObject::~kxCollisionObject() {}

bool kxCollisionObject::checkCollideWithOverride(const kxCollisionObject* /*other*/) const { return true; }

void kxCollisionObject::setCollisionShape(kxCollisionShape* collisionShape)
{
	m_collisionShape = collisionShape;
	m_rootCollisionShape = collisionShape;
}

void kxCollisionObject::setActivationState(int newState)
{
	if (m_activationState1 != DISABLE_DEACTIVATION && m_activationState1 != DISABLE_SIMULATION)
		m_activationState1 = newState;
}

void kxCollisionObject::activate(bool forceActivation)
{
	if (forceActivation || !isStaticOrKinematicObject())
	{
		setActivationState(ACTIVE);
		m_deactivationTime = kxScalar(0);
	}
}

int kxCollisionObject::calculateSerializeBufferSize() const { return int(sizeof(kxCollisionObjectFloatData)); }

const char* kxCollisionObject::serialize(void* dataBuffer, kxSerializer* serializer) const
{
	kxCollisionObjectFloatData* dataOut = static_cast<kxCollisionObjectFloatData*>(dataBuffer);

	// The proxy and the root shape are runtime links with no record of their own.
	dataOut->m_broadphaseHandle = 0;
	dataOut->m_collisionShape = serializer->getUniquePointer(m_collisionShape);
	dataOut->m_rootCollisionShape = 0;
	const char* name = serializer->findNameForPointer(this);
	dataOut->m_name = serializer->getUniquePointer(name);
	if (dataOut->m_name)
		serializer->serializeName(name);

	m_worldTransform.serializeFloat(dataOut->m_worldTransform);
	m_interpolationWorldTransform.serializeFloat(dataOut->m_interpolationWorldTransform);
	m_interpolationLinearVelocity.serializeFloat(dataOut->m_interpolationLinearVelocity.m_floats);
	m_interpolationAngularVelocity.serializeFloat(dataOut->m_interpolationAngularVelocity.m_floats);
	m_anisotropicFriction.serializeFloat(dataOut->m_anisotropicFriction.m_floats);
	dataOut->m_contactProcessingThreshold = m_contactProcessingThreshold;
	dataOut->m_deactivationTime = m_deactivationTime;
	dataOut->m_friction = m_friction;
	dataOut->m_restitution = m_restitution;
	dataOut->m_hitFraction = m_hitFraction;
	dataOut->m_ccdSweptSphereRadius = m_ccdSweptSphereRadius;
	dataOut->m_ccdMotionThreshold = m_ccdMotionThreshold;
	dataOut->m_hasAnisotropicFriction = m_hasAnisotropicFriction;
	dataOut->m_collisionFlags = m_collisionFlags;
	dataOut->m_islandTag1 = m_islandTag1;
	dataOut->m_companionId = m_companionId;
	dataOut->m_activationState1 = m_activationState1;
	dataOut->m_internalType = m_internalType;
	dataOut->m_checkCollideWith = m_checkCollideWith;
	return "kxCollisionObjectFloatData";
}

void kxCollisionObject::serializeSingleObject(kxSerializer* serializer) const
{
	kxChunk* chunk = serializer->allocate(calculateSerializeBufferSize(), 1);
	const char* structType = serialize(chunk->getData(), serializer);
	serializer->finalizeChunk(chunk, structType, KX_COLLISIONOBJECT_CODE, this);
}
