#include "fluid/kxHfFluidRigidCollisionConfiguration.h"

#include "foundation/kxPoolAllocator.h"
#include "collision/shapes/kxShapeType.h"
#include "fluid/kxHfFluidBuoyantShapeCollisionAlgorithm.h"
#include "fluid/kxHfFluidRigidCollisionAlgorithm.h"

kxHfFluidRigidCollisionConfiguration::kxHfFluidRigidCollisionConfiguration(
	const kxDefaultCollisionConstructionInfo& constructionInfo)
	: kxDefaultCollisionConfiguration(constructionInfo)
{
	m_hfFluidRigidConvexCreateFunc = new kxHfFluidRigidCollisionAlgorithm::CreateFunc();
	m_hfFluidRigidConvexCreateFuncSwapped = new kxHfFluidRigidCollisionAlgorithm::CreateFunc();
	m_hfFluidRigidConvexCreateFuncSwapped->m_swapped = true;
	m_hfFluidBuoyantShapeCollisionCreateFunc =
		new kxHfFluidBuoyantShapeCollisionAlgorithm::CreateFunc(m_simplexSolver, m_pdSolver);

	// Both fluid records must fit an element of the pool the base created;
	// one given by the caller is the caller's to size.
	const int requiredElementSize = getFluidAlgorithmMaxSize();
	if (m_ownsCollisionAlgorithmPool && m_collisionAlgorithmPool->getElementSize() < requiredElementSize)
	{
		delete m_collisionAlgorithmPool;
		m_collisionAlgorithmPool =
			new kxPoolAllocator(requiredElementSize, constructionInfo.m_defaultMaxCollisionAlgorithmPoolSize);
	}
}

kxHfFluidRigidCollisionConfiguration::~kxHfFluidRigidCollisionConfiguration()
{
	delete m_hfFluidRigidConvexCreateFunc;
	delete m_hfFluidRigidConvexCreateFuncSwapped;
	delete m_hfFluidBuoyantShapeCollisionCreateFunc;
}

int kxHfFluidRigidCollisionConfiguration::getFluidAlgorithmMaxSize()
{
	const int fluidRigidSize = int(sizeof(kxHfFluidRigidCollisionAlgorithm));
	const int buoyantSize = int(sizeof(kxHfFluidBuoyantShapeCollisionAlgorithm));
	return fluidRigidSize > buoyantSize ? fluidRigidSize : buoyantSize;
}

kxCollisionAlgorithmCreateFunc* kxHfFluidRigidCollisionConfiguration::getCollisionAlgorithmCreateFunc(int proxyType0,
																									   int proxyType1)
{
	if (proxyType0 == SHAPE_HF_FLUID && proxyType1 == SHAPE_HF_FLUID_BUOYANT_CONVEX)
		return m_hfFluidRigidConvexCreateFunc;
	if (proxyType0 == SHAPE_HF_FLUID_BUOYANT_CONVEX && proxyType1 == SHAPE_HF_FLUID)
		return m_hfFluidRigidConvexCreateFuncSwapped;
	if (proxyType0 == SHAPE_HF_FLUID_BUOYANT_CONVEX && proxyType1 == SHAPE_HF_FLUID_BUOYANT_CONVEX)
		return m_hfFluidBuoyantShapeCollisionCreateFunc;
	return kxDefaultCollisionConfiguration::getCollisionAlgorithmCreateFunc(proxyType0, proxyType1);
}
