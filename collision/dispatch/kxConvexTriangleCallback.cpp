/*
 * Collides one convex object with the triangles of a concave one, a triangle at a time. The
 * constructor obtains a single manifold that lasts as long as the object, while
 * setTimeStepAndCounters must run before a walk because processTriangle reads the wrappers,
 * dispatch info and result it stores. Each triangle gets a short-lived algorithm that is handed
 * the shared manifold and is destroyed before processTriangle returns.
 */
#include "collision/dispatch/kxConvexTriangleCallback.h"

#include "collision/dispatch/kxCollisionAlgorithm.h"
#include "collision/dispatch/kxCollisionObject.h"
#include "collision/dispatch/kxDispatcher.h"
#include "collision/dispatch/kxManifoldResult.h"
#include "collision/shapes/kxTriangleShape.h"

kxConvexTriangleCallback::kxConvexTriangleCallback(kxDispatcher* dispatcher, const kxCollisionObjectWrapper* body0Wrap,
												   const kxCollisionObjectWrapper* body1Wrap, bool isSwapped)
	: m_convexBodyWrap(isSwapped ? body1Wrap : body0Wrap),
	  m_triBodyWrap(isSwapped ? body0Wrap : body1Wrap),
	  m_manifoldPtr(nullptr),
	  m_resultOut(nullptr),
	  m_dispatcher(dispatcher),
	  m_dispatchInfoPtr(nullptr),
	  m_collisionMarginTriangle(kxScalar(0))
{
	// The convex body comes first whatever isSwapped says, so the manifold's order may differ from
	// the result's; kxManifoldResult compares body 0 and swaps the sides when they differ.
	m_manifoldPtr =
		m_dispatcher->getNewManifold(m_convexBodyWrap->getCollisionObject(), m_triBodyWrap->getCollisionObject());
	clearCache();
}

kxConvexTriangleCallback::~kxConvexTriangleCallback()
{
	clearCache();
	if (m_manifoldPtr)
		m_dispatcher->releaseManifold(m_manifoldPtr);
}

void kxConvexTriangleCallback::clearCache()
{
	if (m_manifoldPtr)
		m_dispatcher->clearManifold(m_manifoldPtr);
}

void kxConvexTriangleCallback::setTimeStepAndCounters(kxScalar collisionMarginTriangle,
													  const kxDispatcherInfo& dispatchInfo,
													  const kxCollisionObjectWrapper* convexBodyWrap,
													  const kxCollisionObjectWrapper* triBodyWrap,
													  kxManifoldResult* resultOut)
{
	m_convexBodyWrap = convexBodyWrap;
	m_triBodyWrap = triBodyWrap;
	m_dispatchInfoPtr = &dispatchInfo;
	m_collisionMarginTriangle = collisionMarginTriangle;
	m_resultOut = resultOut;

	// The convex shape's box in the frame where the triangles are given.
	const kxTransform convexInTriangleSpace =
		m_triBodyWrap->getWorldTransform().inverse() * m_convexBodyWrap->getWorldTransform();
	m_convexBodyWrap->getCollisionShape()->getAabb(convexInTriangleSpace, m_aabbMin, m_aabbMax);
	// Growing both ends keeps triangles within the margin in reach: with a margin of 0.04, an x
	// range of -1 to 1 becomes -1.04 to 1.04.
	const kxVector3 extra(collisionMarginTriangle, collisionMarginTriangle, collisionMarginTriangle);
	m_aabbMax += extra;
	m_aabbMin -= extra;
}

void kxConvexTriangleCallback::processTriangle(kxVector3* triangle, int partId, int triangleIndex)
{
	if (!m_convexBodyWrap->getCollisionShape()->isConvex())
		return;

	// This shape and its wrapper live on the stack, so nothing may keep a pointer to them after
	// the call.
	kxTriangleShape tm(triangle[0], triangle[1], triangle[2]);
	tm.setMargin(m_collisionMarginTriangle);

	// The triangle as part of the concave object: its corners are local to
	// that object, so it takes the object's world transform.
	const kxCollisionObjectWrapper triObWrap(m_triBodyWrap, &tm, m_triBodyWrap->getCollisionObject(),
											 m_triBodyWrap->getWorldTransform());
	kxCollisionAlgorithm* colAlgo = m_dispatcher->findAlgorithm(m_convexBodyWrap, &triObWrap, m_manifoldPtr);
	if (!colAlgo)
		return;

	// Present the triangle on the concave object's side of the result, with
	// its part id and index, for the duration of the child's call.
	const bool concaveIsBody0 = m_resultOut->getBody0Internal() == m_triBodyWrap->getCollisionObject();
	// The wrapper put in below is a local, so the original must go back before returning or the
	// result would point at a dead object.
	const kxCollisionObjectWrapper* saved = concaveIsBody0 ? m_resultOut->getBody0Wrap() : m_resultOut->getBody1Wrap();
	if (concaveIsBody0)
	{
		m_resultOut->setBody0Wrap(&triObWrap);
		m_resultOut->setShapeIdentifiersA(partId, triangleIndex);
	}
	else
	{
		m_resultOut->setBody1Wrap(&triObWrap);
		m_resultOut->setShapeIdentifiersB(partId, triangleIndex);
	}

	colAlgo->processCollision(m_convexBodyWrap, &triObWrap, *m_dispatchInfoPtr, m_resultOut);

	if (concaveIsBody0)
		m_resultOut->setBody0Wrap(saved);
	else
		m_resultOut->setBody1Wrap(saved);

	// The record sits in dispatcher memory, so its destructor is run by hand;
	// freeCollisionAlgorithm expects that to be done already.
	colAlgo->~kxCollisionAlgorithm();
	m_dispatcher->freeCollisionAlgorithm(colAlgo);
}
