#ifndef KX_HF_FLUID_RIGID_COLLISION_ALGORITHM_H
#define KX_HF_FLUID_RIGID_COLLISION_ALGORITHM_H

#include "collision/dispatch/kxCollisionAlgorithm.h"
#include "collision/dispatch/kxCollisionAlgorithmCreateFunc.h"
#include "collision/dispatch/kxConvexTriangleCallback.h"

class kxHfFluidBodyCoupling;

// Pair algorithm of a fluid and a body, in either order. It owns a
// convex-triangle callback (body as the convex side, fluid as the triangle
// side) and reports that callback's manifold.
//
// Without a body coupling (the fluid world's default) the fluid and the body
// exchange no forces: the collision step is empty and the manifold stays
// empty; such pairs are fluid x buoyant only.
//
// With a body coupling (fluid x buoyant and fluid x plain convex pairs) each
// step the fluid's ground is solid for the body: its terrain triangles under
// the body (foreachGroundTriangle) collide with the body's convex shape, for
// a buoyant body its wrapped shape, into the manifold; and a buoyant body is
// coupled with the water through the coupling's column callback, with the
// step's actual length.
class kxHfFluidRigidCollisionAlgorithm : public kxCollisionAlgorithm
{
public:
	// isSwapped: body 0 is the rigid body and body 1 the fluid. coupling:
	// null for the pair without forces.
	kxHfFluidRigidCollisionAlgorithm(const kxCollisionAlgorithmConstructionInfo& ci,
									 const kxCollisionObjectWrapper* body0Wrap,
									 const kxCollisionObjectWrapper* body1Wrap, bool isSwapped,
									 kxHfFluidBodyCoupling* coupling = nullptr);
	// The triangle callback releases its manifold.
	~kxHfFluidRigidCollisionAlgorithm() override {}

	// Without a coupling nothing; with one processGround, then processFluid.
	void processCollision(const kxCollisionObjectWrapper* body0Wrap, const kxCollisionObjectWrapper* body1Wrap,
						  const kxDispatcherInfo& dispatchInfo, kxManifoldResult* resultOut) override;
	// Always 1: no impact within the step.
	kxScalar calculateTimeOfImpact(kxCollisionObject* body0, kxCollisionObject* body1,
								   const kxDispatcherInfo& dispatchInfo, kxManifoldResult* resultOut) override;
	void getAllContactManifolds(kxManifoldArray& manifoldArray) override;

	// Ground contacts, fluid forces and fluid friction of the pair. They act
	// only with a coupling and during processCollision (which hands them the
	// step's wrappers); otherwise they do nothing and processFluid returns 0.
	// processGround: the ground triangles under the body into the manifold.
	void processGround(const kxDispatcherInfo& dispatchInfo, kxManifoldResult* resultOut);
	// The water's friction on the body is the coupling's drag, which
	// processFluid applies: this hook adds nothing.
	void applyFluidFriction(kxScalar mu, kxScalar submergedPercentage);
	// Buoyancy and drag of a buoyant body over the step (the coupling's
	// density; the shape's floatyness); returns the submerged volume (m^3),
	// 0 for a plain body. The two arguments are not used: the coupling and
	// the shape hold them.
	kxScalar processFluid(const kxDispatcherInfo& dispatchInfo, kxScalar density, kxScalar floatyness);

	const kxCollisionObject* getHfFluidObject() const { return m_hfFluidObject; }
	const kxCollisionObject* getRigidObject() const { return m_rigidObject; }
	// True when the pair's first object is the rigid body.
	bool isSwapped() const { return m_isSwapped; }
	kxHfFluidBodyCoupling* getCoupling() const { return m_coupling; }

	// m_coupling: handed to every algorithm created; null for the pair
	// without forces.
	struct CreateFunc : public kxCollisionAlgorithmCreateFunc
	{
		kxHfFluidBodyCoupling* m_coupling = nullptr;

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
	kxHfFluidBodyCoupling* m_coupling;
};

#endif
