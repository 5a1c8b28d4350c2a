#ifndef KX_HF_FLUID_RIGID_COLLISION_ALGORITHM_H
#define KX_HF_FLUID_RIGID_COLLISION_ALGORITHM_H

#include "collision/dispatch/kxCollisionAlgorithm.h"
#include "collision/dispatch/kxCollisionAlgorithmCreateFunc.h"
#include "collision/dispatch/kxConvexTriangleCallback.h"

// Pair algorithm of a fluid and a buoyant body, in either order. The fluid
// and the body exchange no forces here: the collision step is empty and the
// pair's manifold stays empty. The algorithm still owns a convex-triangle
// callback (body as the convex side, fluid as the triangle side) and reports
// that callback's manifold.
class kxHfFluidRigidCollisionAlgorithm : public kxCollisionAlgorithm
{
public:
	// isSwapped: body 0 is the rigid body and body 1 the fluid.
	kxHfFluidRigidCollisionAlgorithm(const kxCollisionAlgorithmConstructionInfo& ci,
									 const kxCollisionObjectWrapper* body0Wrap,
									 const kxCollisionObjectWrapper* body1Wrap, bool isSwapped);
	// The triangle callback releases its manifold.
	~kxHfFluidRigidCollisionAlgorithm() override {}

	// Does nothing.
	void processCollision(const kxCollisionObjectWrapper* body0Wrap, const kxCollisionObjectWrapper* body1Wrap,
						  const kxDispatcherInfo& dispatchInfo, kxManifoldResult* resultOut) override;
	// Always 1: no impact within the step.
	kxScalar calculateTimeOfImpact(kxCollisionObject* body0, kxCollisionObject* body1,
								   const kxDispatcherInfo& dispatchInfo, kxManifoldResult* resultOut) override;
	void getAllContactManifolds(kxManifoldArray& manifoldArray) override;

	// Hooks for ground contacts, fluid forces and fluid friction of the pair;
	// they carry no behaviour (processFluid returns 0) and the collision step
	// calls none of them.
	void processGround(const kxDispatcherInfo& dispatchInfo, kxManifoldResult* resultOut);
	void applyFluidFriction(kxScalar mu, kxScalar submergedPercentage);
	kxScalar processFluid(const kxDispatcherInfo& dispatchInfo, kxScalar density, kxScalar floatyness);

	const kxCollisionObject* getHfFluidObject() const { return m_hfFluidObject; }
	const kxCollisionObject* getRigidObject() const { return m_rigidObject; }
	// True when the pair's first object is the rigid body.
	bool isSwapped() const { return m_isSwapped; }

	struct CreateFunc : public kxCollisionAlgorithmCreateFunc
	{
		kxCollisionAlgorithm* CreateCollisionAlgorithm(kxCollisionAlgorithmConstructionInfo& ci,
													   const kxCollisionObjectWrapper* body0Wrap,
													   const kxCollisionObjectWrapper* body1Wrap) override;
	};

private:
	kxPersistentManifold* m_manifold;
	const kxCollisionObject* m_hfFluidObject;
	const kxCollisionObject* m_rigidObject;
	bool m_isSwapped;
	kxConvexTriangleCallback m_triangleCallback;
};

#endif
