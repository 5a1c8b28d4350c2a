#ifndef KX_HF_FLUID_RIGID_COLLISION_CONFIGURATION_H
#define KX_HF_FLUID_RIGID_COLLISION_CONFIGURATION_H

#include "collision/dispatch/kxDefaultCollisionConfiguration.h"

class kxHfFluidBodyCoupling;

// The default collision set-up plus the fluid pairs: fluid x buoyant body (in
// both orders) gets the fluid-rigid algorithm, buoyant x buoyant the buoyant
// algorithm (convex-convex on the wrapped shapes). Every other pair, including
// fluid or buoyant against plain shapes, gets the default answer, which for
// these shape kinds is the empty algorithm. A created algorithm pool is
// enlarged, when needed, so that every fluid algorithm record fits an element.
//
// With a body coupling set (kxHfFluidRigidDynamicsWorld::setBodyCoupling sets
// it), the answers change: fluid x buoyant and fluid x plain convex pairs get
// the fluid-rigid algorithm with that coupling (ground contacts, and the
// water's forces for buoyant bodies), and a buoyant body against any other
// shape but a fluid or a buoyant one gets kxHfFluidBuoyantUnwrapAlgorithm
// (it collides with its wrapped shape). A dispatcher copies the answers when
// it is built: after a change its table must be refreshed.
class kxHfFluidRigidCollisionConfiguration : public kxDefaultCollisionConfiguration
{
public:
	explicit kxHfFluidRigidCollisionConfiguration(
		const kxDefaultCollisionConstructionInfo& constructionInfo = kxDefaultCollisionConstructionInfo());
	~kxHfFluidRigidCollisionConfiguration() override;

	kxCollisionAlgorithmCreateFunc* getCollisionAlgorithmCreateFunc(int proxyType0, int proxyType1) override;

	// The largest of the fluid algorithm records, in bytes.
	static int getFluidAlgorithmMaxSize();

	// Null (the default) for no coupling; not owned.
	void setBodyCoupling(kxHfFluidBodyCoupling* coupling);
	kxHfFluidBodyCoupling* getBodyCoupling() const { return m_bodyCoupling; }

protected:
	kxCollisionAlgorithmCreateFunc* m_hfFluidRigidConvexCreateFunc;
	kxCollisionAlgorithmCreateFunc* m_hfFluidRigidConvexCreateFuncSwapped;
	kxCollisionAlgorithmCreateFunc* m_hfFluidBuoyantShapeCollisionCreateFunc;

private:
	kxHfFluidBodyCoupling* m_bodyCoupling;
	struct CoupledCreateFuncs;
	CoupledCreateFuncs* m_coupledCreateFuncs;
};

#endif
