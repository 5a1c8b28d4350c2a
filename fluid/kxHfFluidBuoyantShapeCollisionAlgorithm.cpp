/*
 * Collides two bodies whose shapes are both buoyant wrappers by running an ordinary convex-convex
 * algorithm, held as a member, on the convex shapes inside them. The contact query passes the
 * inner shapes through temporary object wrappers, while the time of impact query swaps them into
 * the bodies and back. Contact manifolds come from the inner algorithm too, and the creation
 * function places the whole object in memory from the dispatcher.
 */
#include "fluid/kxHfFluidBuoyantShapeCollisionAlgorithm.h"

#include <new>

#include "collision/dispatch/kxCollisionObject.h"
#include "collision/shapes/kxConvexShape.h"
#include "collision/dispatch/kxDispatcher.h"
#include "fluid/kxHfFluidBuoyantConvexShape.h"

namespace
{
// The cast is unchecked, so both bodies must carry a kxHfFluidBuoyantConvexShape; the returned
// shape stays owned elsewhere.
kxConvexShape* wrappedShape(const kxCollisionShape* buoyantShape)
{
	return static_cast<const kxHfFluidBuoyantConvexShape*>(buoyantShape)->getConvexShape();
}
}  // namespace

kxHfFluidBuoyantShapeCollisionAlgorithm::kxHfFluidBuoyantShapeCollisionAlgorithm(
	const kxCollisionAlgorithmConstructionInfo& ci, const kxCollisionObjectWrapper* body0Wrap,
	const kxCollisionObjectWrapper* body1Wrap, kxVoronoiSimplexSolver* simplexSolver,
	kxConvexPenetrationDepthSolver* pdSolver)
	: kxCollisionAlgorithm(ci),
	  m_collisionObject0(body0Wrap->getCollisionObject()),
	  m_collisionObject1(body1Wrap->getCollisionObject()),
	  m_convexConvexAlgorithm(nullptr, ci, body0Wrap, body1Wrap, simplexSolver, pdSolver, 0, 0)
{
}

void kxHfFluidBuoyantShapeCollisionAlgorithm::processCollision(const kxCollisionObjectWrapper* body0Wrap,
															   const kxCollisionObjectWrapper* body1Wrap,
															   const kxDispatcherInfo& dispatchInfo,
															   kxManifoldResult* resultOut)
{
	// Only the shape is replaced: collision object and world transform remain the body's own.
	// These wrappers live on the stack, for this call alone.
	const kxCollisionObjectWrapper convex0(body0Wrap, wrappedShape(body0Wrap->getCollisionShape()),
										   body0Wrap->getCollisionObject(), body0Wrap->getWorldTransform());
	const kxCollisionObjectWrapper convex1(body1Wrap, wrappedShape(body1Wrap->getCollisionShape()),
										   body1Wrap->getCollisionObject(), body1Wrap->getWorldTransform());
	m_convexConvexAlgorithm.processCollision(&convex0, &convex1, dispatchInfo, resultOut);
}

kxScalar kxHfFluidBuoyantShapeCollisionAlgorithm::calculateTimeOfImpact(kxCollisionObject* body0,
																		kxCollisionObject* body1,
																		const kxDispatcherInfo& dispatchInfo,
																		kxManifoldResult* resultOut)
{
	// The convex-convex query reads each body's shape as a convex shape,
	// which the buoyant wrapper is not.
	kxCollisionShape* shape0 = body0->getCollisionShape();
	kxCollisionShape* shape1 = body1->getCollisionShape();
	// Until the shapes are put back, anything else reading these bodies sees the bare convex
	// shape.
	body0->setCollisionShape(wrappedShape(shape0));
	body1->setCollisionShape(wrappedShape(shape1));
	const kxScalar toi = m_convexConvexAlgorithm.calculateTimeOfImpact(body0, body1, dispatchInfo, resultOut);
	// Must be reached on every path: the buoyancy callback casts the body's shape to the buoyant
	// type.
	body0->setCollisionShape(shape0);
	body1->setCollisionShape(shape1);
	return toi;
}

void kxHfFluidBuoyantShapeCollisionAlgorithm::getAllContactManifolds(kxManifoldArray& manifoldArray)
{
	m_convexConvexAlgorithm.getAllContactManifolds(manifoldArray);
}

kxCollisionAlgorithm* kxHfFluidBuoyantShapeCollisionAlgorithm::CreateFunc::CreateCollisionAlgorithm(
	kxCollisionAlgorithmConstructionInfo& ci, const kxCollisionObjectWrapper* body0Wrap,
	const kxCollisionObjectWrapper* body1Wrap)
{
	// The size covers the inner algorithm as well, since it is a member by value.
	void* mem = ci.m_dispatcher1->allocateCollisionAlgorithm(int(sizeof(kxHfFluidBuoyantShapeCollisionAlgorithm)));
	if (!mem)
		return nullptr;
	return new (mem) kxHfFluidBuoyantShapeCollisionAlgorithm(ci, body0Wrap, body1Wrap, m_simplexSolver, m_pdSolver);
}
