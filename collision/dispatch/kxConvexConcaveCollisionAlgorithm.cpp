/*
 * Collides a convex object with a concave one by having the concave shape walk its triangles
 * inside a box and hand each to a callback. The contact path, processCollision, uses a callback
 * member that lives as long as the algorithm and holds the pair's manifold. The time-of-impact
 * path builds its own sphere-sweep callback per call and leaves that manifold alone. Both paths
 * pick the convex and concave side from the swapped flag set by the create functions, so calls
 * have to pass the bodies in the order used at creation.
 */
#include "collision/dispatch/kxConvexConcaveCollisionAlgorithm.h"

#include <new>

#include "collision/dispatch/kxCollisionObject.h"
#include "collision/shapes/kxConcaveShape.h"
#include "collision/narrowphase/kxConvexCast.h"
#include "collision/dispatch/kxDispatcher.h"
#include "collision/dispatch/kxManifoldResult.h"
#include "collision/narrowphase/kxPersistentManifold.h"
#include "collision/shapes/kxSphereShape.h"
#include "collision/narrowphase/kxSubsimplexConvexCast.h"
#include "collision/shapes/kxTriangleShape.h"
#include "collision/narrowphase/kxVoronoiSimplexSolver.h"

namespace
{
// A convex-concave algorithm in the dispatcher's algorithm memory; null when that is exhausted.
kxCollisionAlgorithm* newConvexConcaveAlgorithm(const kxCollisionAlgorithmConstructionInfo& ci,
												const kxCollisionObjectWrapper* body0Wrap,
												const kxCollisionObjectWrapper* body1Wrap, bool isSwapped)
{
	void* mem = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(kxConvexConcaveCollisionAlgorithm));
	if (!mem)
		return nullptr;
	// The storage belongs to the dispatcher, so the object is built in place and must not be freed
	// with a plain delete.
	return new (mem) kxConvexConcaveCollisionAlgorithm(ci, body0Wrap, body1Wrap, isSwapped);
}

// Sweeps a sphere from one pose to another (both in the concave shape's
// frame) against every triangle it is given and keeps the earliest hit.
struct kxSphereCastTriangleCallback : public kxTriangleCallback
{
	kxTransform m_ccdSphereFromTrans;
	kxTransform m_ccdSphereToTrans;
	kxScalar m_ccdSphereRadius;
	// Starts at the caller's bound and only shrinks, so the order in which triangles arrive does
	// not change the result.
	kxScalar m_hitFraction;

	kxSphereCastTriangleCallback(const kxTransform& from, const kxTransform& to, kxScalar ccdSphereRadius,
								 kxScalar hitFraction)
		: m_ccdSphereFromTrans(from),
		  m_ccdSphereToTrans(to),
		  m_ccdSphereRadius(ccdSphereRadius),
		  m_hitFraction(hitFraction)
	{
	}

	void processTriangle(kxVector3* triangle, int, int) override
	{
		// The triangle stays at the identity: its corners are already local.
		const kxTransform& ident = kxTransform::getIdentity();
		kxConvexCast::CastResult castResult;
		castResult.m_fraction = m_hitFraction;
		const kxSphereShape pointShape(m_ccdSphereRadius);
		const kxTriangleShape triShape(triangle[0], triangle[1], triangle[2]);
		// A new solver for each triangle, so no simplex carries over from the previous one.
		kxVoronoiSimplexSolver simplexSolver;
		simplexSolver.setEqualVertexThreshold(VORONOI_DEFAULT_EQUAL_VERTEX_THRESHOLD);
		kxSubsimplexConvexCast convexCaster(&pointShape, &triShape, &simplexSolver);
		if (convexCaster.calcTimeOfImpact(m_ccdSphereFromTrans, m_ccdSphereToTrans, ident, ident, castResult))
		{
			// Starting from 1, triangles hit at 0.6, 0.8 and 0.3 leave 0.6, 0.6 and then 0.3.
			if (m_hitFraction > castResult.m_fraction)
				m_hitFraction = castResult.m_fraction;
		}
	}
};
}  // namespace

kxConvexConcaveCollisionAlgorithm::kxConvexConcaveCollisionAlgorithm(const kxCollisionAlgorithmConstructionInfo& ci,
																	 const kxCollisionObjectWrapper* body0Wrap,
																	 const kxCollisionObjectWrapper* body1Wrap,
																	 bool isSwapped)
	: kxActivatingCollisionAlgorithm(ci, body0Wrap, body1Wrap),
	  m_isSwapped(isSwapped),
	  m_convexTriangleCallback(ci.m_dispatcher1, body0Wrap, body1Wrap, isSwapped)
{
}

kxConvexConcaveCollisionAlgorithm::~kxConvexConcaveCollisionAlgorithm() {}

void kxConvexConcaveCollisionAlgorithm::getAllContactManifolds(kxManifoldArray& manifoldArray)
{
	// All triangles share one manifold, so this adds at most one entry however many triangles
	// touch.
	if (m_convexTriangleCallback.m_manifoldPtr)
		manifoldArray.push_back(m_convexTriangleCallback.m_manifoldPtr);
}

void kxConvexConcaveCollisionAlgorithm::clearCache() { m_convexTriangleCallback.clearCache(); }

void kxConvexConcaveCollisionAlgorithm::processCollision(const kxCollisionObjectWrapper* body0Wrap,
														 const kxCollisionObjectWrapper* body1Wrap,
														 const kxDispatcherInfo& dispatchInfo,
														 kxManifoldResult* resultOut)
{
	const kxCollisionObjectWrapper* convexBodyWrap = m_isSwapped ? body1Wrap : body0Wrap;
	const kxCollisionObjectWrapper* triBodyWrap = m_isSwapped ? body0Wrap : body1Wrap;

	// The cast to the concave type below depends on this test; a pair that fails it leaves
	// resultOut untouched.
	if (!triBodyWrap->getCollisionShape()->isConcave() || !convexBodyWrap->getCollisionShape()->isConvex())
		return;
	// A dispatcher out of manifolds may have refused one: skip the pair.
	kxPersistentManifold* manifold = m_convexTriangleCallback.m_manifoldPtr;
	if (!manifold)
		return;

	const kxConcaveShape* concaveShape = static_cast<const kxConcaveShape*>(triBodyWrap->getCollisionShape());
	const kxScalar collisionMarginTriangle = concaveShape->getMargin();

	resultOut->setPersistentManifold(manifold);
	// Has to run before the triangle walk: it gives the callback this step's wrappers, margin and
	// result, and the callback's box is read only afterwards.
	m_convexTriangleCallback.setTimeStepAndCounters(collisionMarginTriangle, dispatchInfo, convexBodyWrap, triBodyWrap,
													resultOut);
	// The convex object is always the manifold's first body, even for a swapped pair: bodies
	// (mesh, ball) are stored as (ball, mesh).
	manifold->setBodies(convexBodyWrap->getCollisionObject(), triBodyWrap->getCollisionObject());

	concaveShape->processAllTriangles(&m_convexTriangleCallback, m_convexTriangleCallback.getAabbMin(),
									  m_convexTriangleCallback.getAabbMax());

	// Refreshed once, after the last triangle, because the points of all triangles sit in the same
	// manifold.
	resultOut->refreshContactPoints();

	// The wrappers live only for this call.
	m_convexTriangleCallback.m_convexBodyWrap = nullptr;
	m_convexTriangleCallback.m_triBodyWrap = nullptr;
}

kxScalar kxConvexConcaveCollisionAlgorithm::calculateTimeOfImpact(kxCollisionObject* body0, kxCollisionObject* body1,
																  const kxDispatcherInfo&, kxManifoldResult*)
{
	kxCollisionObject* convexbody = m_isSwapped ? body1 : body0;
	kxCollisionObject* triBody = m_isSwapped ? body0 : body1;

	// Objects that moved less than their motion threshold need no sweep.
	const kxScalar squareMot0 =
		(convexbody->getInterpolationWorldTransform().getOrigin() - convexbody->getWorldTransform().getOrigin())
			.length2();
	// Both sides are squared: with a stored 0.25, a move of 0.4 gives 0.16 and is skipped, while
	// 0.5 is swept. A stored zero never skips, since the test is strict.
	if (squareMot0 < convexbody->getCcdSquareMotionThreshold())
		return kxScalar(1);

	// Guards the cast below. The convex side needs no such test, as only its swept-sphere radius
	// is used, not its shape.
	if (!triBody->getCollisionShape()->isConcave())
		return kxScalar(1);

	// The sweep in the concave object's local frame, where its triangles are given.
	const kxTransform triInv = triBody->getWorldTransform().inverse();
	const kxTransform convexFromLocal = triInv * convexbody->getWorldTransform();
	// Both ends use the concave object's current pose, so it counts as standing still during the
	// sweep.
	const kxTransform convexToLocal = triInv * convexbody->getInterpolationWorldTransform();

	const kxScalar radius = convexbody->getCcdSweptSphereRadius();
	// Box around the whole sweep: the smaller and larger origin per axis, grown by the radius.
	// From (0,0,0) to (4,-2,0) with radius 0.5 it spans (-0.5,-2.5,-0.5) to (4.5,0.5,0.5).
	kxVector3 rayAabbMin = convexFromLocal.getOrigin();
	rayAabbMin.setMin(convexToLocal.getOrigin());
	kxVector3 rayAabbMax = convexFromLocal.getOrigin();
	rayAabbMax.setMax(convexToLocal.getOrigin());
	const kxVector3 radiusExtent(radius, radius, radius);
	rayAabbMin -= radiusExtent;
	rayAabbMax += radiusExtent;

	const kxScalar curHitFraction = convexbody->getHitFraction();
	kxSphereCastTriangleCallback raycastCallback(convexFromLocal, convexToLocal, radius, curHitFraction);

	const kxConcaveShape* triangleMesh = static_cast<const kxConcaveShape*>(triBody->getCollisionShape());
	triangleMesh->processAllTriangles(&raycastCallback, rayAabbMin, rayAabbMax);

	// Only a hit earlier than the one already stored counts. With 0.5 stored, a triangle at 0.7
	// changes nothing and the call returns 1, while one at 0.3 is stored and returned.
	if (raycastCallback.m_hitFraction < convexbody->getHitFraction())
	{
		convexbody->setHitFraction(raycastCallback.m_hitFraction);
		return raycastCallback.m_hitFraction;
	}
	return kxScalar(1);
}

kxCollisionAlgorithm* kxConvexConcaveCollisionAlgorithm::CreateFunc::CreateCollisionAlgorithm(
	kxCollisionAlgorithmConstructionInfo& ci, const kxCollisionObjectWrapper* body0Wrap,
	const kxCollisionObjectWrapper* body1Wrap)
{
	return newConvexConcaveAlgorithm(ci, body0Wrap, body1Wrap, false);
}

kxCollisionAlgorithm* kxConvexConcaveCollisionAlgorithm::SwappedCreateFunc::CreateCollisionAlgorithm(
	kxCollisionAlgorithmConstructionInfo& ci, const kxCollisionObjectWrapper* body0Wrap,
	const kxCollisionObjectWrapper* body1Wrap)
{
	// The wrappers are passed on in their given order; the flag alone records that body 0 is the
	// concave one.
	return newConvexConcaveAlgorithm(ci, body0Wrap, body1Wrap, true);
}
