/*
 * Chooses the pair algorithm for two shape types, adding fluids and buoyant bodies to what the
 * default configuration answers. Two sets of create functions exist side by side from construction
 * on, and the pointer given to setBodyCoupling decides whether the coupled set is asked first.
 * Pairs that no set claims go to the base class. The algorithms are larger than the base may
 * expect, so the constructor also checks the element size of the pool.
 */
#include "fluid/kxHfFluidRigidCollisionConfiguration.h"

#include "foundation/kxMinMax.h"
#include "foundation/kxPoolAllocator.h"
#include "collision/shapes/kxShapeType.h"
#include "fluid/kxHfFluidBuoyantShapeCollisionAlgorithm.h"
#include "fluid/kxHfFluidBuoyantUnwrapAlgorithm.h"
#include "fluid/kxHfFluidRigidCollisionAlgorithm.h"

// The answers while bodies are coupled with the fluids.
struct kxHfFluidRigidCollisionConfiguration::CoupledCreateFuncs
{
	KX_DECLARE_ALIGNED_ALLOCATOR()

	kxHfFluidRigidCollisionAlgorithm::CreateFunc m_fluidBody;
	kxHfFluidRigidCollisionAlgorithm::CreateFunc m_bodyFluid;
	kxHfFluidBuoyantUnwrapAlgorithm::CreateFunc m_buoyantOther;
	kxHfFluidBuoyantUnwrapAlgorithm::CreateFunc m_otherBuoyant;

	CoupledCreateFuncs()
	{
		// For m_bodyFluid the fluid is body 1; for m_otherBuoyant the buoyant body is.
		m_bodyFluid.m_swapped = true;
		m_otherBuoyant.m_swapped = true;
	}
};

kxHfFluidRigidCollisionConfiguration::kxHfFluidRigidCollisionConfiguration(
	const kxDefaultCollisionConstructionInfo& constructionInfo)
	: kxDefaultCollisionConfiguration(constructionInfo), m_bodyCoupling(nullptr), m_coupledCreateFuncs(nullptr)
{
	m_hfFluidRigidConvexCreateFunc = new kxHfFluidRigidCollisionAlgorithm::CreateFunc();
	m_hfFluidRigidConvexCreateFuncSwapped = new kxHfFluidRigidCollisionAlgorithm::CreateFunc();
	m_hfFluidRigidConvexCreateFuncSwapped->m_swapped = true;
	m_hfFluidBuoyantShapeCollisionCreateFunc =
		new kxHfFluidBuoyantShapeCollisionAlgorithm::CreateFunc(m_simplexSolver, m_pdSolver);
	m_coupledCreateFuncs = new CoupledCreateFuncs();

	// Every fluid record must fit an element of the pool the base created;
	// one given by the caller is the caller's to size.
	const int requiredElementSize = getFluidAlgorithmMaxSize();
	// If elements had 128 bytes and the largest algorithm 200, the pool would be replaced by one
	// with 200-byte elements; elements of 256 would be kept. This belongs in the constructor,
	// before an algorithm has been allocated from the old pool.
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
	delete m_coupledCreateFuncs;
}

void kxHfFluidRigidCollisionConfiguration::setBodyCoupling(kxHfFluidBodyCoupling* coupling)
{
	// The three pointers change together: the first selects the coupled set, the other two carry
	// the coupling into new algorithms. Null brings back the uncoupled answers.
	m_bodyCoupling = coupling;
	m_coupledCreateFuncs->m_fluidBody.m_coupling = coupling;
	m_coupledCreateFuncs->m_bodyFluid.m_coupling = coupling;
}

int kxHfFluidRigidCollisionConfiguration::getFluidAlgorithmMaxSize()
{
	// An algorithm added to this configuration has to be counted here, since the constructor sizes
	// the pool by the result.
	const int fluidRigidSize = int(sizeof(kxHfFluidRigidCollisionAlgorithm));
	const int buoyantSize = int(sizeof(kxHfFluidBuoyantShapeCollisionAlgorithm));
	const int unwrapSize = int(sizeof(kxHfFluidBuoyantUnwrapAlgorithm));
	return kxMax(fluidRigidSize, kxMax(buoyantSize, unwrapSize));
}

kxCollisionAlgorithmCreateFunc* kxHfFluidRigidCollisionConfiguration::getCollisionAlgorithmCreateFunc(int proxyType0,
																									  int proxyType1)
{
	// Two buoyant bodies match none of the tests in this block and get the same algorithm as
	// without a coupling.
	if (m_bodyCoupling)
	{
		const bool buoyant0 = proxyType0 == SHAPE_HF_FLUID_BUOYANT_CONVEX;
		const bool buoyant1 = proxyType1 == SHAPE_HF_FLUID_BUOYANT_CONVEX;
		const bool fluid0 = proxyType0 == SHAPE_HF_FLUID;
		const bool fluid1 = proxyType1 == SHAPE_HF_FLUID;
		if (fluid0 && (buoyant1 || kxIsConvexType(proxyType1)))
			return &m_coupledCreateFuncs->m_fluidBody;
		if (fluid1 && (buoyant0 || kxIsConvexType(proxyType0)))
			return &m_coupledCreateFuncs->m_bodyFluid;
		// A buoyant body against anything but a fluid or another buoyant body: buoyant and box
		// give m_buoyantOther, box and buoyant m_otherBuoyant.
		if (buoyant0 && !buoyant1 && !fluid1)
			return &m_coupledCreateFuncs->m_buoyantOther;
		if (buoyant1 && !buoyant0 && !fluid0)
			return &m_coupledCreateFuncs->m_otherBuoyant;
	}
	// Fluid and buoyant pairs get this far only without a coupling. setBodyCoupling leaves these
	// create functions alone, so their algorithms hold a null coupling.
	if (proxyType0 == SHAPE_HF_FLUID && proxyType1 == SHAPE_HF_FLUID_BUOYANT_CONVEX)
		return m_hfFluidRigidConvexCreateFunc;
	if (proxyType0 == SHAPE_HF_FLUID_BUOYANT_CONVEX && proxyType1 == SHAPE_HF_FLUID)
		return m_hfFluidRigidConvexCreateFuncSwapped;
	if (proxyType0 == SHAPE_HF_FLUID_BUOYANT_CONVEX && proxyType1 == SHAPE_HF_FLUID_BUOYANT_CONVEX)
		return m_hfFluidBuoyantShapeCollisionCreateFunc;
	// Without a coupling, a fluid and a plain convex shape also end up here.
	return kxDefaultCollisionConfiguration::getCollisionAlgorithmCreateFunc(proxyType0, proxyType1);
}
