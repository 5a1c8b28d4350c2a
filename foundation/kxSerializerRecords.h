#ifndef KX_SERIALIZER_RECORDS_H
#define KX_SERIALIZER_RECORDS_H

// Fixed-layout records of the world snapshot.
//
// A snapshot has the same bytes on every host: pointer fields are 4-byte
// identifiers handed out by kxSerializer::getUniquePointer (0 for none), never
// addresses, vectors are four plain floats, and no member needs more than
// 4-byte alignment because records start at 4-byte offsets in the snapshot
// buffer (12-byte header, 20-byte chunk headers). Field order, types and names
// match the built-in type catalogue exactly; the sizes are fixed by the file
// format and checked below. Fill every field you own and leave the padding as
// the serializer hands it out (zeroed).

#include <cstdint>

// Identifier of another record in the same snapshot (0 = none).
typedef uint32_t kxSnapshotPointer;

struct kxVector3FloatData
{
	float m_floats[4];
};

struct kxMatrix3x3FloatData
{
	kxVector3FloatData m_el[3];
};

struct kxTransformFloatData
{
	kxMatrix3x3FloatData m_basis;
	kxVector3FloatData m_origin;
};

// Base record of every shape (written as-is by shapes without extra data).
struct kxCollisionShapeData
{
	kxSnapshotPointer m_name;  // char*
	int32_t m_shapeType;
	char m_padding[4];
};

// Box, sphere and the other convex primitives with scaling and a margin.
struct kxConvexInternalShapeData
{
	kxCollisionShapeData m_collisionShapeData;
	kxVector3FloatData m_localScaling;
	kxVector3FloatData m_implicitShapeDimensions;
	float m_collisionMargin;
	int32_t m_padding;
};

struct kxCylinderShapeData
{
	kxConvexInternalShapeData m_convexInternalShapeData;
	int32_t m_upAxis;
	char m_padding[4];
};

struct kxCompoundShapeChildData
{
	kxTransformFloatData m_transform;
	kxSnapshotPointer m_childShape;  // kxCollisionShapeData*
	int32_t m_childShapeType;
	float m_childMargin;
};

struct kxCompoundShapeData
{
	kxCollisionShapeData m_collisionShapeData;
	kxSnapshotPointer m_childShapePtr;  // kxCompoundShapeChildData*
	int32_t m_numChildShapes;
	float m_collisionMargin;
};

struct kxCollisionObjectFloatData
{
	kxSnapshotPointer m_broadphaseHandle;    // void*
	kxSnapshotPointer m_collisionShape;      // void*
	kxSnapshotPointer m_rootCollisionShape;  // kxCollisionShapeData*
	kxSnapshotPointer m_name;                // char*
	kxTransformFloatData m_worldTransform;
	kxTransformFloatData m_interpolationWorldTransform;
	kxVector3FloatData m_interpolationLinearVelocity;
	kxVector3FloatData m_interpolationAngularVelocity;
	kxVector3FloatData m_anisotropicFriction;
	float m_contactProcessingThreshold;
	float m_deactivationTime;
	float m_friction;
	float m_restitution;
	float m_hitFraction;
	float m_ccdSweptSphereRadius;
	float m_ccdMotionThreshold;
	int32_t m_hasAnisotropicFriction;
	int32_t m_collisionFlags;
	int32_t m_islandTag1;
	int32_t m_companionId;
	int32_t m_activationState1;
	int32_t m_internalType;
	int32_t m_checkCollideWith;
};

struct kxRigidBodyFloatData
{
	kxCollisionObjectFloatData m_collisionObjectData;
	kxMatrix3x3FloatData m_invInertiaTensorWorld;
	kxVector3FloatData m_linearVelocity;
	kxVector3FloatData m_angularVelocity;
	kxVector3FloatData m_angularFactor;
	kxVector3FloatData m_linearFactor;
	kxVector3FloatData m_gravity;
	kxVector3FloatData m_gravity_acceleration;
	kxVector3FloatData m_invInertiaLocal;
	kxVector3FloatData m_totalForce;
	kxVector3FloatData m_totalTorque;
	float m_inverseMass;
	float m_linearDamping;
	float m_angularDamping;
	float m_additionalDampingFactor;
	float m_additionalLinearDampingThresholdSqr;
	float m_additionalAngularDampingThresholdSqr;
	float m_additionalAngularDampingFactor;
	float m_linearSleepingThreshold;
	float m_angularSleepingThreshold;
	int32_t m_additionalDamping;
};

// Base record of every joint.
struct kxTypedConstraintData
{
	kxSnapshotPointer m_rbA;   // kxRigidBodyData*
	kxSnapshotPointer m_rbB;   // kxRigidBodyData*
	kxSnapshotPointer m_name;  // char*
	int32_t m_objectType;
	int32_t m_userConstraintType;
	int32_t m_userConstraintId;
	int32_t m_needsFeedback;
	float m_appliedImpulse;
	float m_dbgDrawSize;
	int32_t m_disableCollisionsBetweenLinkedBodies;
	int32_t m_overrideNumSolverIterations;
	float m_breakingImpulseThreshold;
	int32_t m_isEnabled;
};

struct kxPoint2PointConstraintFloatData
{
	kxTypedConstraintData m_typeConstraintData;
	kxVector3FloatData m_pivotInA;
	kxVector3FloatData m_pivotInB;
};

struct kxGeneric6DofConstraintData
{
	kxTypedConstraintData m_typeConstraintData;
	kxTransformFloatData m_rbAFrame;
	kxTransformFloatData m_rbBFrame;
	kxVector3FloatData m_linearUpperLimit;
	kxVector3FloatData m_linearLowerLimit;
	kxVector3FloatData m_angularUpperLimit;
	kxVector3FloatData m_angularLowerLimit;
	int32_t m_useLinearReferenceFrameA;
	int32_t m_useOffsetForConstraintFrame;
};

// The file format fixes these sizes; a mismatch would misalign every reader.
static_assert(sizeof(kxVector3FloatData) == 16, "snapshot record size");
static_assert(sizeof(kxMatrix3x3FloatData) == 48, "snapshot record size");
static_assert(sizeof(kxTransformFloatData) == 64, "snapshot record size");
static_assert(sizeof(kxCollisionShapeData) == 12, "snapshot record size");
static_assert(sizeof(kxConvexInternalShapeData) == 52, "snapshot record size");
static_assert(sizeof(kxCylinderShapeData) == 60, "snapshot record size");
static_assert(sizeof(kxCompoundShapeChildData) == 76, "snapshot record size");
static_assert(sizeof(kxCompoundShapeData) == 24, "snapshot record size");
static_assert(sizeof(kxCollisionObjectFloatData) == 248, "snapshot record size");
static_assert(sizeof(kxRigidBodyFloatData) == 480, "snapshot record size");
static_assert(sizeof(kxTypedConstraintData) == 52, "snapshot record size");
static_assert(sizeof(kxPoint2PointConstraintFloatData) == 84, "snapshot record size");
static_assert(sizeof(kxGeneric6DofConstraintData) == 252, "snapshot record size");

static_assert(alignof(kxRigidBodyFloatData) <= 4 && alignof(kxGeneric6DofConstraintData) <= 4 &&
				  alignof(kxCompoundShapeChildData) <= 4 && alignof(kxCylinderShapeData) <= 4,
			  "snapshot records start at 4-byte offsets");

#endif
