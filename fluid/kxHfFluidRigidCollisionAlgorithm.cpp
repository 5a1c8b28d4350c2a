/*
 * Runs the step of a fluid and body pair: the step's wrappers are lent to the triangle callback,
 * ground triangles are collided with the body's convex shape, and the coupling then applies the
 * water's forces. The constructor settles which side is the fluid, and processCollision relies on
 * the wrappers arriving in that same order. processGround takes its wrappers from the callback's
 * fields, so it has to run between the point where processCollision sets them and the point where
 * it clears them.
 */
#include "fluid/kxHfFluidRigidCollisionAlgorithm.h"

#include <new>

#include "collision/dispatch/kxCollisionObject.h"
#include "collision/dispatch/kxDispatcher.h"
#include "collision/dispatch/kxManifoldResult.h"
#include "collision/narrowphase/kxPersistentManifold.h"
#include "collision/shapes/kxConvexShape.h"
#include "dynamics/kxRigidBody.h"
#include "fluid/kxHfFluid.h"
#include "fluid/kxHfFluidBodyCoupling.h"
#include "fluid/kxHfFluidBuoyantConvexShape.h"

kxHfFluidRigidCollisionAlgorithm::kxHfFluidRigidCollisionAlgorithm(const kxCollisionAlgorithmConstructionInfo& ci,
																   const kxCollisionObjectWrapper* body0Wrap,
																   const kxCollisionObjectWrapper* body1Wrap,
																   bool isSwapped, kxHfFluidBodyCoupling* coupling)
	: kxCollisionAlgorithm(ci),
	  m_manifold(nullptr),
	  m_hfFluidObject(isSwapped ? body1Wrap->getCollisionObject() : body0Wrap->getCollisionObject()),
	  m_rigidObject(isSwapped ? body0Wrap->getCollisionObject() : body1Wrap->getCollisionObject()),
	  m_isSwapped(isSwapped),
	  // The callback's convex side is always the rigid body.
	  m_triangleCallback(ci.m_dispatcher1, body0Wrap, body1Wrap, !isSwapped),
	  m_coupling(coupling)
{
	m_manifold = m_triangleCallback.m_manifoldPtr;
	if (m_manifold)
		m_manifold->setBodies(body1Wrap->getCollisionObject(), body0Wrap->getCollisionObject());
}

void kxHfFluidRigidCollisionAlgorithm::processCollision(const kxCollisionObjectWrapper* body0Wrap,
														const kxCollisionObjectWrapper* body1Wrap,
														const kxDispatcherInfo& dispatchInfo,
														kxManifoldResult* resultOut)
{
	if (!m_coupling)
		return;
	const kxCollisionObjectWrapper* rigidWrap = m_isSwapped ? body0Wrap : body1Wrap;
	const kxCollisionObjectWrapper* fluidWrap = m_isSwapped ? body1Wrap : body0Wrap;
	// The ground meets the body's convex shape: a buoyant body's wrapped one.
	const kxCollisionShape* shape = rigidWrap->getCollisionShape();
	if (shape->getShapeType() == SHAPE_HF_FLUID_BUOYANT_CONVEX)
		shape = static_cast<const kxHfFluidBuoyantConvexShape*>(shape)->getConvexShape();
	// Keeps the rigid body's object and transform, so contacts found with the wrapped shape still
	// belong to the buoyant body.
	const kxCollisionObjectWrapper convexWrap(rigidWrap, shape, rigidWrap->getCollisionObject(),
											  rigidWrap->getWorldTransform());

	m_triangleCallback.m_convexBodyWrap = &convexWrap;
	m_triangleCallback.m_triBodyWrap = fluidWrap;
	// The ground holds what can move: a fixed object (the ground box over the
	// fluid's footprint) needs no contacts with it, and would walk every
	// ground triangle under its box each step.
	if (!rigidWrap->getCollisionObject()->isStaticObject())
		processGround(dispatchInfo, resultOut);
	// Runs for static bodies too, unlike the ground pass. The last two arguments are ignored by
	// processFluid.
	processFluid(dispatchInfo, m_coupling->getDensity(), kxScalar(0));
	// The wrappers live only for this call.
	m_triangleCallback.m_convexBodyWrap = nullptr;
	m_triangleCallback.m_triBodyWrap = nullptr;
}

kxScalar kxHfFluidRigidCollisionAlgorithm::calculateTimeOfImpact(kxCollisionObject*, kxCollisionObject*,
																 const kxDispatcherInfo&, kxManifoldResult*)
{
	return kxScalar(1);
}

void kxHfFluidRigidCollisionAlgorithm::getAllContactManifolds(kxManifoldArray& manifoldArray)
{
	if (m_manifold)
		manifoldArray.push_back(m_manifold);
}

void kxHfFluidRigidCollisionAlgorithm::processGround(const kxDispatcherInfo& dispatchInfo, kxManifoldResult* resultOut)
{
	const kxCollisionObjectWrapper* convexWrap = m_triangleCallback.m_convexBodyWrap;
	const kxCollisionObjectWrapper* fluidWrap = m_triangleCallback.m_triBodyWrap;
	// Once processCollision has returned, both wrapper fields are null and a call ends here with
	// resultOut untouched. The convex test sees the unwrapped shape, since processCollision put
	// that into the wrapper.
	if (!m_coupling || !m_manifold || !convexWrap || !fluidWrap || !convexWrap->getCollisionShape()->isConvex())
		return;
	const kxHfFluid* fluid = static_cast<const kxHfFluid*>(m_hfFluidObject);

	// Has to be set before the first triangle, because the contacts are reported through
	// resultOut.
	resultOut->setPersistentManifold(m_manifold);
	// Must precede the walk, which takes its bounds from the callback's box. The margin is that of
	// the fluid's own collision shape.
	m_triangleCallback.setTimeStepAndCounters(fluid->getCollisionShape()->getMargin(), dispatchInfo, convexWrap,
											  fluidWrap, resultOut);
	// Body first, fluid second, whichever order the pair has.
	m_manifold->setBodies(convexWrap->getCollisionObject(), fluidWrap->getCollisionObject());
	// The callback's box is in the fluid's frame, as the ground triangles are.
	fluid->foreachGroundTriangle(&m_triangleCallback, m_triangleCallback.getAabbMin(), m_triangleCallback.getAabbMax());
	resultOut->refreshContactPoints();
}

void kxHfFluidRigidCollisionAlgorithm::applyFluidFriction(kxScalar, kxScalar) {}

kxScalar kxHfFluidRigidCollisionAlgorithm::processFluid(const kxDispatcherInfo& dispatchInfo, kxScalar, kxScalar)
{
	// Asks the object for its own shape and not the callback's wrapper: there a buoyant body
	// already shows its wrapped convex shape, and the test would turn it away.
	if (!m_coupling || m_rigidObject->getCollisionShape()->getShapeType() != SHAPE_HF_FLUID_BUOYANT_CONVEX)
		return kxScalar(0);
	// upcast gives null for a collision object that is not a rigid body; nothing is coupled then.
	kxRigidBody* body = kxRigidBody::upcast(const_cast<kxCollisionObject*>(m_rigidObject));
	if (!body)
		return kxScalar(0);
	// The pair keeps both objects as const, but coupling changes them, hence the casts.
	kxHfFluid* fluid = static_cast<kxHfFluid*>(const_cast<kxCollisionObject*>(m_hfFluidObject));
	return m_coupling->coupleBody(fluid, body, dispatchInfo.m_timeStep);
}

kxCollisionAlgorithm* kxHfFluidRigidCollisionAlgorithm::CreateFunc::CreateCollisionAlgorithm(
	kxCollisionAlgorithmConstructionInfo& ci, const kxCollisionObjectWrapper* body0Wrap,
	const kxCollisionObjectWrapper* body1Wrap)
{
	void* mem = ci.m_dispatcher1->allocateCollisionAlgorithm(int(sizeof(kxHfFluidRigidCollisionAlgorithm)));
	if (!mem)
		return nullptr;
	// The coupling pointer is copied into the algorithm here, so a later change in the create
	// function does not reach algorithms already made.
	return new (mem) kxHfFluidRigidCollisionAlgorithm(ci, body0Wrap, body1Wrap, m_swapped, m_coupling);
}
