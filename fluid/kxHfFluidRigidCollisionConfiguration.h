#ifndef KX_HF_FLUID_RIGID_COLLISION_CONFIGURATION_H
#define KX_HF_FLUID_RIGID_COLLISION_CONFIGURATION_H

#include "collision/dispatch/kxDefaultCollisionConfiguration.h"

// The default collision set-up plus the fluid pairs: fluid x buoyant body (in
// both orders) gets the fluid-rigid algorithm, buoyant x buoyant the buoyant
// algorithm (convex-convex on the wrapped shapes). Every other pair, including
// fluid or buoyant against plain shapes, gets the default answer, which for
// these shape kinds is the empty algorithm. A created algorithm pool is
// enlarged, when needed, so that both fluid algorithm records fit an element.
class kxHfFluidRigidCollisionConfiguration : public kxDefaultCollisionConfiguration
{
public:
	explicit kxHfFluidRigidCollisionConfiguration(
		const kxDefaultCollisionConstructionInfo& constructionInfo = kxDefaultCollisionConstructionInfo());
	~kxHfFluidRigidCollisionConfiguration() override;

	kxCollisionAlgorithmCreateFunc* getCollisionAlgorithmCreateFunc(int proxyType0, int proxyType1) override;

	// The larger of the two fluid algorithm records, in bytes.
	static int getFluidAlgorithmMaxSize();

protected:
	kxCollisionAlgorithmCreateFunc* m_hfFluidRigidConvexCreateFunc;
	kxCollisionAlgorithmCreateFunc* m_hfFluidRigidConvexCreateFuncSwapped;
	kxCollisionAlgorithmCreateFunc* m_hfFluidBuoyantShapeCollisionCreateFunc;
};

#endif
