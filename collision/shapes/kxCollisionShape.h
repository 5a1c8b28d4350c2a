#ifndef KX_COLLISION_SHAPE_H
#define KX_COLLISION_SHAPE_H

#include "foundation/kxScalar.h"
#include "foundation/kxVector3.h"
#include "foundation/kxTransform.h"
#include "collision/shapes/kxShapeType.h"

class kxSerializer;

// Geometry of a collision object, in the object's local frame. Shapes are
// shared by reference between objects and are not modified by queries; the
// application owns and deletes them. Boxes returned by getAabb are in the
// frame of the given transform (world frame for a world transform).
class kxCollisionShape
{
public:
	KX_DECLARE_ALIGNED_ALLOCATOR()

	kxCollisionShape() : m_shapeType(SHAPE_INVALID), m_userPointer(nullptr) {}
	virtual ~kxCollisionShape() {}

	// Axis-aligned box of the shape (margin included) placed by t.
	virtual void getAabb(const kxTransform& t, kxVector3& aabbMin, kxVector3& aabbMax) const = 0;
	// Sphere around the identity-placed box: centre of the box, radius half its diagonal.
	virtual void getBoundingSphere(kxVector3& center, kxScalar& radius) const;
	// Farthest distance of the shape from the local origin, as bounded by the
	// bounding sphere; scales angular velocity into a linear sweep.
	virtual kxScalar getAngularMotionDisc() const;
	virtual kxScalar getContactBreakingThreshold(kxScalar defaultContactThresholdFactor) const;
	virtual void setLocalScaling(const kxVector3& scaling) = 0;
	virtual const kxVector3& getLocalScaling() const = 0;
	// Diagonal of the local inertia tensor for the given mass.
	virtual void calculateLocalInertia(kxScalar mass, kxVector3& inertia) const = 0;
	virtual const char* getName() const = 0;
	virtual void setMargin(kxScalar margin) = 0;
	virtual kxScalar getMargin() const = 0;

	// Size in bytes of this shape's snapshot record.
	virtual int calculateSerializeBufferSize() const;
	// Fills the record at dataBuffer and returns the name of its record type.
	virtual const char* serialize(void* dataBuffer, kxSerializer* serializer) const;
	// Writes the shape as one "SHAP" chunk.
	virtual void serializeSingleShape(kxSerializer* serializer) const;

	// Box swept over one time step by the given velocities (world frame): the
	// linear motion extends one side per axis, the rotation grows every side
	// by |angularVelocity| * angular motion disc * timeStep.
	void calculateTemporalAabb(const kxTransform& curTrans, const kxVector3& linvel, const kxVector3& angvel,
							   kxScalar timeStep, kxVector3& temporalAabbMin, kxVector3& temporalAabbMax) const;

	int getShapeType() const { return m_shapeType; }
	bool isPolyhedral() const { return kxIsPolyhedralType(m_shapeType); }
	bool isConvex() const { return kxIsConvexType(m_shapeType); }
	bool isConcave() const { return kxIsConcaveType(m_shapeType); }
	bool isCompound() const { return kxIsCompoundType(m_shapeType); }
	bool isInfinite() const { return kxIsInfiniteType(m_shapeType); }

	// Free for the application; the engine never reads it.
	void setUserPointer(void* userPtr) { m_userPointer = userPtr; }
	void* getUserPointer() const { return m_userPointer; }

protected:
	int m_shapeType;
	void* m_userPointer;
};

#endif
