/*
 * Lets a buoyant body collide through the convex shape it wraps: a wrapper or the body itself is
 * given that shape, and the call goes on to an inner algorithm which the dispatcher chose for the
 * unwrapped pair. The constructor finds the inner algorithm, the queries forward to it in the
 * pair's own body order, and the destructor gives it back. Without an inner algorithm the pair
 * makes no contacts and the impact query answers 1.
 */
#include "fluid/kxHfFluidBuoyantUnwrapAlgorithm.h"

#include <new>

#include "collision/dispatch/kxCollisionObject.h"
#include "collision/dispatch/kxDispatcher.h"
#include "collision/shapes/kxConvexShape.h"
#include "fluid/kxHfFluidBuoyantConvexShape.h"

namespace
{
// The wrapper of the buoyant side, with its wrapped shape.
kxCollisionObjectWrapper unwrapped(const kxCollisionObjectWrapper* wrap)
{
	// Object and transform are taken over unchanged; only the shape differs.
	return kxCollisionObjectWrapper(wrap, kxHfFluidBuoyantUnwrapAlgorithm::unwrappedShape(wrap->getCollisionShape()),
									wrap->getCollisionObject(), wrap->getWorldTransform());
}
}  // namespace

const kxCollisionShape* kxHfFluidBuoyantUnwrapAlgorithm::unwrappedShape(const kxCollisionShape* shape)
{
	// The type tag is what makes the downcast below valid; a shape of another type comes back as
	// the same pointer.
	if (shape->getShapeType() != SHAPE_HF_FLUID_BUOYANT_CONVEX)
		return shape;
	return static_cast<const kxHfFluidBuoyantConvexShape*>(shape)->getConvexShape();
}

kxHfFluidBuoyantUnwrapAlgorithm::kxHfFluidBuoyantUnwrapAlgorithm(const kxCollisionAlgorithmConstructionInfo& ci,
																 const kxCollisionObjectWrapper* body0Wrap,
																 const kxCollisionObjectWrapper* body1Wrap,
																 bool isSwapped)
	: kxCollisionAlgorithm(ci), m_isSwapped(isSwapped), m_inner(nullptr)
{
	// This wrapper ends with the constructor, so processCollision builds a fresh one for each
	// call.
	const kxCollisionObjectWrapper buoyant = unwrapped(isSwapped ? body1Wrap : body0Wrap);
	m_inner =
		isSwapped ? m_dispatcher->findAlgorithm(body0Wrap, &buoyant) : m_dispatcher->findAlgorithm(&buoyant, body1Wrap);
}

kxHfFluidBuoyantUnwrapAlgorithm::~kxHfFluidBuoyantUnwrapAlgorithm()
{
	if (!m_inner)
		return;
	// The algorithm sits in memory managed by the dispatcher, so its destructor is run by hand and
	// the block returned afterwards; a plain delete would not give it back to the dispatcher.
	m_inner->~kxCollisionAlgorithm();
	m_dispatcher->freeCollisionAlgorithm(m_inner);
}

void kxHfFluidBuoyantUnwrapAlgorithm::processCollision(const kxCollisionObjectWrapper* body0Wrap,
													   const kxCollisionObjectWrapper* body1Wrap,
													   const kxDispatcherInfo& dispatchInfo,
													   kxManifoldResult* resultOut)
{
	if (!m_inner)
		return;
	const kxCollisionObjectWrapper buoyant = unwrapped(m_isSwapped ? body1Wrap : body0Wrap);
	// The order must match the one used for the lookup in the constructor, as the inner algorithm
	// was chosen for the types in that order.
	if (m_isSwapped)
		m_inner->processCollision(body0Wrap, &buoyant, dispatchInfo, resultOut);
	else
		m_inner->processCollision(&buoyant, body1Wrap, dispatchInfo, resultOut);
}

kxScalar kxHfFluidBuoyantUnwrapAlgorithm::calculateTimeOfImpact(kxCollisionObject* body0, kxCollisionObject* body1,
																const kxDispatcherInfo& dispatchInfo,
																kxManifoldResult* resultOut)
{
	if (!m_inner)
		return kxScalar(1);
	// The inner query reads the body's own shape, which must be the wrapped one.
	kxCollisionObject* buoyantBody = m_isSwapped ? body1 : body0;
	kxCollisionShape* shape = buoyantBody->getCollisionShape();
	buoyantBody->setCollisionShape(const_cast<kxCollisionShape*>(unwrappedShape(shape)));
	const kxScalar toi = m_inner->calculateTimeOfImpact(body0, body1, dispatchInfo, resultOut);
	// Without this the body would stay plain after the query, and its buoyant type and voxels
	// would be lost to later steps.
	buoyantBody->setCollisionShape(shape);
	return toi;
}

void kxHfFluidBuoyantUnwrapAlgorithm::getAllContactManifolds(kxManifoldArray& manifoldArray)
{
	if (m_inner)
		m_inner->getAllContactManifolds(manifoldArray);
}

kxCollisionAlgorithm* kxHfFluidBuoyantUnwrapAlgorithm::CreateFunc::CreateCollisionAlgorithm(
	kxCollisionAlgorithmConstructionInfo& ci, const kxCollisionObjectWrapper* body0Wrap,
	const kxCollisionObjectWrapper* body1Wrap)
{
	void* mem = ci.m_dispatcher1->allocateCollisionAlgorithm(int(sizeof(kxHfFluidBuoyantUnwrapAlgorithm)));
	if (!mem)
		return nullptr;
	return new (mem) kxHfFluidBuoyantUnwrapAlgorithm(ci, body0Wrap, body1Wrap, m_swapped);
}
