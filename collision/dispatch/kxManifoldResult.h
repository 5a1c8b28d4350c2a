#ifndef KX_MANIFOLD_RESULT_H
#define KX_MANIFOLD_RESULT_H

#include "collision/narrowphase/kxDiscreteCollisionDetectorInterface.h"
#include "collision/narrowphase/kxPersistentManifold.h"

struct kxCollisionObjectWrapper;
class kxCollisionObject;

// Hook for every contact stored for an object with CUSTOM_MATERIAL_CALLBACK;
// may change the stored point's friction and restitution. The result is ignored.
typedef bool (*kxContactAddedCallback)(kxManifoldPoint& cp, const kxCollisionObjectWrapper* colObj0Wrap, int partId0,
									   int index0, const kxCollisionObjectWrapper* colObj1Wrap, int partId1,
									   int index1);
extern kxContactAddedCallback gContactAddedCallback;

// Friction of a contact: the product of the two objects' coefficients, held
// within +-10 so that one extreme material cannot make the pair unbounded.
#define KX_MAX_COMBINED_FRICTION 10.0f

// The sink through which pair algorithms report contacts: it combines the two
// objects' materials, converts each point into both objects' local frames and
// inserts it into the pair's persistent manifold. Lives on the stack for one
// algorithm call and never owns the manifold. The manifold may hold the two
// objects in the other order; points are then stored with A and B exchanged.
class kxManifoldResult : public kxDiscreteCollisionDetectorInterface::Result
{
protected:
	kxPersistentManifold* m_manifoldPtr;
	const kxCollisionObjectWrapper* m_body0Wrap;
	const kxCollisionObjectWrapper* m_body1Wrap;
	int m_partId0;
	int m_partId1;
	int m_index0;
	int m_index1;

public:
	kxManifoldResult();
	kxManifoldResult(const kxCollisionObjectWrapper* body0Wrap, const kxCollisionObjectWrapper* body1Wrap);
	~kxManifoldResult() override {}

	void setShapeIdentifiersA(int partId0, int index0) override
	{
		m_partId0 = partId0;
		m_index0 = index0;
	}
	void setShapeIdentifiersB(int partId1, int index1) override
	{
		m_partId1 = partId1;
		m_index1 = index1;
	}

	// normalOnBInWorld points from B towards A, pointInWorld lies on B and depth
	// is the signed distance (negative = penetration). Points beyond the
	// manifold's breaking threshold are ignored, and so is every point while
	// no manifold is set.
	void addContactPoint(const kxVector3& normalOnBInWorld, const kxVector3& pointInWorld, kxScalar depth) override;

	void setPersistentManifold(kxPersistentManifold* manifoldPtr) { m_manifoldPtr = manifoldPtr; }
	const kxPersistentManifold* getPersistentManifold() const { return m_manifoldPtr; }
	kxPersistentManifold* getPersistentManifold() { return m_manifoldPtr; }

	// Refreshes the manifold with the current poses of its own body 0 and
	// body 1; does nothing without a manifold or points.
	void refreshContactPoints();

	const kxCollisionObjectWrapper* getBody0Wrap() const { return m_body0Wrap; }
	const kxCollisionObjectWrapper* getBody1Wrap() const { return m_body1Wrap; }
	void setBody0Wrap(const kxCollisionObjectWrapper* obj0Wrap) { m_body0Wrap = obj0Wrap; }
	void setBody1Wrap(const kxCollisionObjectWrapper* obj1Wrap) { m_body1Wrap = obj1Wrap; }
	const kxCollisionObject* getBody0Internal() const;
	const kxCollisionObject* getBody1Internal() const;

	static kxScalar calculateCombinedFriction(const kxCollisionObject* body0, const kxCollisionObject* body1);
	static kxScalar calculateCombinedRestitution(const kxCollisionObject* body0, const kxCollisionObject* body1);
};

#endif
