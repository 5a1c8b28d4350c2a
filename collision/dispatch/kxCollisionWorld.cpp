/*
 * Keeps a set of collision objects registered with a broadphase, finds their contacts on request,
 * and answers ray, sweep and contact queries against them. A detection pass refreshes boxes, lets
 * the broadphase form pairs, then has the dispatcher collide them. In a ray or sweep query the
 * broadphase hands candidate proxies to a callback, which filters them and casts against the
 * shape: directly if convex, by triangle if concave, by child if compound. The result callback's
 * closest hit fraction is shared along that path and bounds later casts. Queries see the boxes
 * last given to the broadphase, so moved objects need updateAabbs first.
 */
#include "collision/dispatch/kxCollisionWorld.h"

#include <cstdio>

#include "foundation/kxAabbUtil.h"
#include "foundation/kxAssert.h"
#include "foundation/kxIDebugDraw.h"
#include "foundation/kxQuickprof.h"
#include "foundation/kxSerializer.h"
#include "foundation/kxTransformUtil.h"
#include "collision/broadphase/kxBroadphaseInterface.h"
#include "collision/dispatch/kxCollisionAlgorithm.h"
#include "collision/dispatch/kxCollisionConfiguration.h"
#include "collision/shapes/kxCompoundShape.h"
#include "collision/shapes/kxConcaveShape.h"
#include "collision/narrowphase/kxContinuousConvexCollision.h"
#include "collision/narrowphase/kxConvexCast.h"
#include "collision/shapes/kxCylinderShape.h"
#include "collision/broadphase/kxDbvt.h"
#include "collision/narrowphase/kxGjkEpaPenetrationDepthSolver.h"
#include "collision/dispatch/kxManifoldResult.h"
#include "collision/broadphase/kxOverlappingPairCache.h"
#include "collision/narrowphase/kxPersistentManifold.h"
#include "collision/shapes/kxPolyhedralConvexShape.h"
#include "collision/shapes/kxConvexPolyhedron.h"
#include "collision/shapes/kxSphereShape.h"
#include "collision/narrowphase/kxSubsimplexConvexCast.h"
#include "collision/narrowphase/kxTriangleConvexcastCallback.h"
#include "collision/narrowphase/kxTriangleRaycastCallback.h"
#include "collision/narrowphase/kxVoronoiSimplexSolver.h"

// Distance added to every side of an object's box in computeBroadphaseAabb, so that two objects
// become a broadphase pair slightly before they touch. It is a mutable global: a change shows up
// in the broadphase only once the boxes are updated again.
kxScalar gContactBreakingThreshold = kxScalar(0.02);

namespace
{
// The AABB-overflow report is given once per process.
bool gReportAabbOverflow = true;

// Squared box diagonal from which a moving object is taken out of the
// simulation (a diagonal of 1e6).
const kxScalar kMaxAabbDiagonal2 = kxScalar(1e12);
// Given to the simplex solver by both the ray and the sweep against convex shapes, so the two
// kinds of query treat near-equal vertices alike.
const kxScalar kSimplexEqualVertexThreshold = kxScalar(0.0001);
// Cast results whose normal is this short (squared) carry no usable direction.
const kxScalar kMinNormalLength2 = kxScalar(0.0001);

const kxVector3 kContactPointColor(kxScalar(1), kxScalar(0.65), kxScalar(0));
const kxVector3 kAabbColor(kxScalar(1), kxScalar(0), kxScalar(0));
const kxVector3 kNormalColor(kxScalar(1), kxScalar(1), kxScalar(0));

// Both sides must agree: the proxy's group has to be in the query's mask and the query's group in
// the proxy's mask. With query group 1 and mask 2, a proxy of group 2 and mask 1 passes (2 & 2 and
// 1 & 1), while one of group 2 and mask 4 fails because 1 & 4 is 0. A zero mask on either side
// rejects everything.
bool filterAccepts(short group, short mask, const kxBroadphaseProxy* proxy0)
{
	return (proxy0->m_collisionFilterGroup & mask) != 0 && (group & proxy0->m_collisionFilterMask) != 0;
}

// Drops the object's pairs and proxy from the broadphase, if it has one.
void releaseProxy(kxBroadphaseInterface* broadphase, kxDispatcher* dispatcher, kxCollisionObject* collisionObject)
{
	// An object added when no proxy was left has a null handle, and so has one already released,
	// so a second call does nothing.
	kxBroadphaseProxy* bp = collisionObject->getBroadphaseHandle();
	if (!bp)
		return;
	// The cached pairs refer to the proxy, so they have to go while it still exists. Destroying
	// the proxy first would leave pairs pointing at a dead one.
	broadphase->getOverlappingPairCache()->cleanProxyFromPairs(bp, dispatcher);
	broadphase->destroyProxy(bp, dispatcher);
	// Clearing the handle makes updateSingleAabb skip the object and keeps it from reaching the
	// destroyed proxy.
	collisionObject->setBroadphaseHandle(nullptr);
}

// Wireframe colour of an object by its activation state.
kxVector3 activationStateColor(int state)
{
	switch (state)
	{
		case ACTIVE:
			return kxVector3(1, 1, 1);
		case ISLAND_SLEEPING:
			return kxVector3(0, 1, 0);
		case WANTS_DEACTIVATION:
			return kxVector3(0, 1, 1);
		case DISABLE_SIMULATION:
			return kxVector3(1, 1, 0);
		// Any state without a case of its own is drawn red.
		default:
			return kxVector3(1, 0, 0);
	}
}

// The direction data of a broadphase ray from 'from' to 'to': unit direction
// inverses (1e18 for a zero component, so slab tests stay finite), their
// sign bits and the ray length.
void setRayDirection(kxBroadphaseRayCallback& callback, const kxVector3& from, const kxVector3& to)
{
	// A ray from (0,0,0) to (0,-10,0) gives the direction (0,-1,0), the inverses (1e18,-1,1e18),
	// the signs (0,1,0) and a length of 10. The two end points must differ, since a zero vector
	// has no direction to normalize.
	kxVector3 rayDir = to - from;
	rayDir.normalize();
	for (int i = 0; i < 3; i++)
	{
		// Exact comparison is enough here: it only has to keep the division from producing an
		// infinity, which a slab test could multiply by zero into a NaN. Tiny non-zero components
		// are still divided as they are.
		callback.m_rayDirectionInverse[i] = rayDir[i] == kxScalar(0) ? KX_LARGE_FLOAT : kxScalar(1) / rayDir[i];
		callback.m_signs[i] = callback.m_rayDirectionInverse[i] < kxScalar(0) ? 1 : 0;
	}
	// Projecting the unnormalized segment on the unit direction yields its length, so distances
	// along the normalized ray can be compared with the end of the segment.
	callback.m_lambdaMax = rayDir.dot(to - from);
}

// Turns triangle hits of a concave shape into ray results of its object.
class kxBridgeTriangleRaycastCallback : public kxTriangleRaycastCallback
{
	kxCollisionWorld::RayResultCallback* m_resultCallback;
	const kxCollisionObject* m_collisionObject;
	// Kept because the ray is walked in the shape's own frame: the base class gets local end
	// points, and only the normal has to be brought back to world space.
	kxTransform m_colObjWorldTransform;

public:
	kxBridgeTriangleRaycastCallback(const kxVector3& from, const kxVector3& to,
									kxCollisionWorld::RayResultCallback* resultCallback,
									const kxCollisionObject* collisionObject, const kxTransform& colObjWorldTransform)
		: kxTriangleRaycastCallback(from, to, resultCallback->m_flags),
		  m_resultCallback(resultCallback),
		  m_collisionObject(collisionObject),
		  m_colObjWorldTransform(colObjWorldTransform)
	{
	}

	// The hit fraction passes through unchanged, since a rigid transform keeps ratios along the
	// ray: a hit halfway in the local frame is halfway in the world too. The normal is a
	// direction, so it takes the rotation alone and not the translation. The user callback's
	// return value goes back to the base class as the result of the hit.
	kxScalar reportHit(const kxVector3& hitNormalLocal, kxScalar hitFraction, int partId, int triangleIndex) override
	{
		// Lives on the stack for this call only. A result callback that wants the part or triangle
		// index later must copy the values, not keep the pointer.
		kxCollisionWorld::LocalShapeInfo shapeInfo;
		shapeInfo.m_shapePart = partId;
		shapeInfo.m_triangleIndex = triangleIndex;
		const kxVector3 hitNormalWorld = m_colObjWorldTransform.getBasis() * hitNormalLocal;
		kxCollisionWorld::LocalRayResult rayResult(m_collisionObject, &shapeInfo, hitNormalWorld, hitFraction);
		return m_resultCallback->addSingleResult(rayResult, true);
	}
};

// Turns triangle hits of a concave shape into sweep results of its object.
// The sweep runs in world space (the triangles are placed by the object's
// transform), so normals and points are world space.
class kxBridgeTriangleConvexcastCallback : public kxTriangleConvexcastCallback
{
	kxCollisionWorld::ConvexResultCallback* m_resultCallback;
	const kxCollisionObject* m_collisionObject;

public:
	// The cast shape's transforms stay in world space and triangleToWorld brings the triangles
	// there, unlike the ray bridge, which receives local end points. The mesh's margin goes to the
	// base class as well, because the triangles stand for a surface with that thickness.
	kxBridgeTriangleConvexcastCallback(const kxConvexShape* castShape, const kxTransform& from, const kxTransform& to,
									   kxCollisionWorld::ConvexResultCallback* resultCallback,
									   const kxCollisionObject* collisionObject, const kxConcaveShape* concaveShape,
									   const kxTransform& triangleToWorld)
		: kxTriangleConvexcastCallback(castShape, from, to, triangleToWorld, concaveShape->getMargin()),
		  m_resultCallback(resultCallback),
		  m_collisionObject(collisionObject)
	{
	}

	kxScalar reportHit(const kxVector3& hitNormalLocal, const kxVector3& hitPointLocal, kxScalar hitFraction,
					   int partId, int triangleIndex) override
	{
		// Hits beyond the user's current bound are dropped here, before the callback sees them.
		// One exactly at the bound still goes through, so a callback may be called twice with the
		// same fraction.
		if (hitFraction > m_resultCallback->m_closestHitFraction)
			return hitFraction;
		kxCollisionWorld::LocalShapeInfo shapeInfo;
		shapeInfo.m_shapePart = partId;
		shapeInfo.m_triangleIndex = triangleIndex;
		kxCollisionWorld::LocalConvexResult convexResult(m_collisionObject, &shapeInfo, hitNormalLocal, hitPointLocal,
														 hitFraction);
		return m_resultCallback->addSingleResult(convexResult, true);
	}
};

// Forwards the hits of one compound child (ray or sweep) to the user's
// callback, naming the child when the child's own hit carries no shape
// information, and keeps the user's closest fraction as its own bound.
template <class Callback, class LocalResult>
struct kxCompoundChildAdapter : public Callback
{
	// The callback is borrowed and must outlive the adapter. That holds here because adapters are
	// created on the stack for the cast of one child.
	Callback* m_userCallback;
	int m_childIndex;

	// The cast code reads m_closestHitFraction directly from whatever callback it is given, so the
	// user's bound has to be copied in; otherwise a child behind an earlier hit would be reported
	// as if nothing had been found yet.
	kxCompoundChildAdapter(int childIndex, Callback* user) : m_userCallback(user), m_childIndex(childIndex)
	{
		this->m_closestHitFraction = m_userCallback->m_closestHitFraction;
		this->m_collisionFilterGroup = m_userCallback->m_collisionFilterGroup;
		this->m_collisionFilterMask = m_userCallback->m_collisionFilterMask;
	}

	// Forwarded instead of relying on the copied group and mask, so that a user callback that
	// overrides the filter keeps its own rule inside compounds.
	bool needsCollision(const kxBroadphaseProxy* proxy) const override { return m_userCallback->needsCollision(proxy); }

	// In nested compounds the innermost adapter runs first and fills in the shape info, and the
	// outer adapters then leave it alone. The index the user receives is therefore that of the
	// child in the innermost compound. A hit on a triangle mesh child arrives with its part and
	// triangle already set, so for it the child index is not reported.
	kxScalar addSingleResult(LocalResult& result, bool normalInWorldSpace) override
	{
		// Declared outside the condition because the result may point at it while the user's
		// callback runs. The pointer is good only until this method returns.
		kxCollisionWorld::LocalShapeInfo shapeInfo;
		shapeInfo.m_shapePart = -1;
		shapeInfo.m_triangleIndex = m_childIndex;
		if (!result.m_localShapeInfo)
			result.m_localShapeInfo = &shapeInfo;
		const kxScalar fraction = m_userCallback->addSingleResult(result, normalInWorldSpace);
		// Read back from the user and not taken from the result, since the user's callback decides
		// what bound it keeps. One that collects all hits may leave it at 1, and then later hits
		// of this child must not be cut off.
		this->m_closestHitFraction = m_userCallback->m_closestHitFraction;
		return fraction;
	}
};

// Rays also pass on the user's triangle flags.
struct kxCompoundChildRayAdapter
	: public kxCompoundChildAdapter<kxCollisionWorld::RayResultCallback, kxCollisionWorld::LocalRayResult>
{
	kxCompoundChildRayAdapter(int childIndex, kxCollisionWorld::RayResultCallback* user)
		: kxCompoundChildAdapter(childIndex, user)
	{
		// The triangle callback takes its flags from the callback it is handed, which for a
		// compound's mesh child is this adapter. Without the copy the user's flags would be lost
		// below the compound.
		m_flags = user->m_flags;
	}
};

typedef kxCompoundChildAdapter<kxCollisionWorld::ConvexResultCallback, kxCollisionWorld::LocalConvexResult>
	kxCompoundChildConvexAdapter;

// Ray-tests the compound children that its box tree finds along the ray.
struct kxCompoundRayLeafCallback : public kxDbvt::ICollide
{
	// Parent of the wrappers made for the children. The transforms and callback below are held by
	// reference, so this object may not outlive the ray test that builds it.
	const kxCollisionObjectWrapper* m_compoundWrap;
	const kxCompoundShape* m_compoundShape;
	const kxTransform& m_rayFromTrans;
	const kxTransform& m_rayToTrans;
	kxCollisionWorld::RayResultCallback& m_resultCallback;

	kxCompoundRayLeafCallback(const kxCollisionObjectWrapper* compoundWrap, const kxCompoundShape* compoundShape,
							  const kxTransform& rayFromTrans, const kxTransform& rayToTrans,
							  kxCollisionWorld::RayResultCallback& resultCallback)
		: m_compoundWrap(compoundWrap),
		  m_compoundShape(compoundShape),
		  m_rayFromTrans(rayFromTrans),
		  m_rayToTrans(rayToTrans),
		  m_resultCallback(resultCallback)
	{
	}

	// Shared by both ways of walking a compound: the box tree calls it through Process, and the
	// plain loop calls it with each index. It recurses into rayTestSingleInternal, so a child may
	// itself be a mesh or another compound.
	void processChild(int index)
	{
		// The child's transform is relative to the compound, so the compound's goes on the left.
		// Without rotation, a compound at (10,0,0) with a child at (0,2,0) puts the child at
		// (10,2,0).
		const kxTransform childWorldTrans =
			m_compoundWrap->getWorldTransform() * m_compoundShape->getChildTransform(index);
		// The wrapper swaps in the child's shape and transform but keeps the compound's collision
		// object, so a hit names the object the user added to the world.
		kxCollisionObjectWrapper childWrap(m_compoundWrap, m_compoundShape->getChildShape(index),
										   m_compoundWrap->getCollisionObject(), childWorldTrans);
		kxCompoundChildRayAdapter adapter(index, &m_resultCallback);
		kxCollisionWorld::rayTestSingleInternal(m_rayFromTrans, m_rayToTrans, &childWrap, adapter);
	}

	// Each leaf carries the index of its child, which must match the order of the compound's child
	// list.
	void Process(const kxDbvtNode* leaf) override { processChild(int(leaf->m_dataAsInt)); }
};

// Hands the objects the broadphase finds along a ray to rayTestSingle.
struct kxSingleRayCallback : public kxBroadphaseRayCallback
{
	kxVector3 m_rayFromWorld;
	kxVector3 m_rayToWorld;
	kxTransform m_rayFromTrans;
	kxTransform m_rayToTrans;
	const kxCollisionWorld* m_world;
	kxCollisionWorld::RayResultCallback& m_resultCallback;

	kxSingleRayCallback(const kxVector3& rayFromWorld, const kxVector3& rayToWorld, const kxCollisionWorld* world,
						kxCollisionWorld::RayResultCallback& resultCallback)
		: m_rayFromWorld(rayFromWorld), m_rayToWorld(rayToWorld), m_world(world), m_resultCallback(resultCallback)
	{
		// A ray has no orientation, so both ends get an identity basis and differ in their origins
		// alone. The cast routines take transforms because they treat the ray as a moving shape.
		m_rayFromTrans.setIdentity();
		m_rayFromTrans.setOrigin(m_rayFromWorld);
		m_rayToTrans.setIdentity();
		m_rayToTrans.setOrigin(m_rayToWorld);
		setRayDirection(*this, rayFromWorld, rayToWorld);
	}

	bool process(const kxBroadphaseProxy* proxy) override
	{
		// A hit at the very start cannot be bettered.
		if (m_resultCallback.m_closestHitFraction == kxScalar(0))
			return false;
		const kxCollisionObject* collisionObject = static_cast<const kxCollisionObject*>(proxy->m_clientObject);
		// Filtering happens here, before any shape work. rayTestSingle itself applies no filter,
		// so code that calls it directly has to do its own.
		if (m_resultCallback.needsCollision(collisionObject->getBroadphaseHandle()))
			kxCollisionWorld::rayTestSingle(m_rayFromTrans, m_rayToTrans, collisionObject,
											collisionObject->getCollisionShape(), collisionObject->getWorldTransform(),
											m_resultCallback);
		return true;
	}
};

// Hands the objects the broadphase finds along a sweep to objectQuerySingle.
struct kxSingleSweepCallback : public kxBroadphaseRayCallback
{
	kxTransform m_convexFromTrans;
	kxTransform m_convexToTrans;
	const kxCollisionWorld* m_world;
	kxCollisionWorld::ConvexResultCallback& m_resultCallback;
	kxScalar m_allowedCcdPenetration;
	const kxConvexShape* m_castShape;

	// The ray set up for the broadphase joins the origins of the two transforms. The extent of the
	// cast shape is not part of it; convexSweepTest passes that to the broadphase as a separate
	// box.
	kxSingleSweepCallback(const kxConvexShape* castShape, const kxTransform& convexFromTrans,
						  const kxTransform& convexToTrans, const kxCollisionWorld* world,
						  kxCollisionWorld::ConvexResultCallback& resultCallback, kxScalar allowedPenetration)
		: m_convexFromTrans(convexFromTrans),
		  m_convexToTrans(convexToTrans),
		  m_world(world),
		  m_resultCallback(resultCallback),
		  m_allowedCcdPenetration(allowedPenetration),
		  m_castShape(castShape)
	{
		setRayDirection(*this, m_convexFromTrans.getOrigin(), m_convexToTrans.getOrigin());
	}

	bool process(const kxBroadphaseProxy* proxy) override
	{
		// As with rays, a fraction of zero cannot be improved on, so the remaining candidates are
		// refused without a cast.
		if (m_resultCallback.m_closestHitFraction == kxScalar(0))
			return false;
		const kxCollisionObject* collisionObject = static_cast<const kxCollisionObject*>(proxy->m_clientObject);
		if (m_resultCallback.needsCollision(collisionObject->getBroadphaseHandle()))
			kxCollisionWorld::objectQuerySingle(
				m_castShape, m_convexFromTrans, m_convexToTrans, collisionObject, collisionObject->getCollisionShape(),
				collisionObject->getWorldTransform(), m_resultCallback, m_allowedCcdPenetration);
		return true;
	}
};

// A manifold result that stores nothing: each reported contact goes to a
// contact query's callback as a fresh point, in the body order of the
// algorithm's manifold.
class kxBridgedManifoldResult : public kxManifoldResult
{
	kxCollisionWorld::ContactResultCallback& m_resultCallback;

public:
	kxBridgedManifoldResult(const kxCollisionObjectWrapper* obj0Wrap, const kxCollisionObjectWrapper* obj1Wrap,
							kxCollisionWorld::ContactResultCallback& resultCallback)
		: kxManifoldResult(obj0Wrap, obj1Wrap), m_resultCallback(resultCallback)
	{
	}

	// Called by the pair algorithm for every contact it finds. Nothing is merged or matched with
	// earlier points, so one query may deliver several points for the same pair.
	void addContactPoint(const kxVector3& normalOnBInWorld, const kxVector3& pointInWorld, kxScalar depth) override
	{
		const kxCollisionObject* obj0 = m_body0Wrap->getCollisionObject();
		const kxCollisionObject* obj1 = m_body1Wrap->getCollisionObject();
		// An algorithm may build its manifold with the bodies the other way round from the
		// wrappers. Without a manifold the wrapper order stands.
		const bool isSwapped = m_manifoldPtr && m_manifoldPtr->getBody0() != obj0;
		// The given point lies on B; moving it along B's normal by the depth gives the point on A.
		// With normal (0,1,0), point (0,1,0) and depth -0.1, A's point is (0,0.9,0), 0.1 below
		// B's: a negative depth means the bodies overlap.
		const kxVector3 pointA = pointInWorld + normalOnBInWorld * depth;
		// Side A of the point is the algorithm manifold's body 0.
		const kxCollisionObject* objA = isSwapped ? obj1 : obj0;
		const kxCollisionObject* objB = isSwapped ? obj0 : obj1;

		// Local points are taken in the frames of the collision objects, also when the contact is
		// with a compound's child, so they do not depend on the child's transform.
		kxManifoldPoint newPt(objA->getWorldTransform().invXform(pointA),
							  objB->getWorldTransform().invXform(pointInWorld), normalOnBInWorld, depth);
		newPt.m_positionWorldOnA = pointA;
		newPt.m_positionWorldOnB = pointInWorld;
		newPt.m_partId0 = isSwapped ? m_partId1 : m_partId0;
		newPt.m_partId1 = isSwapped ? m_partId0 : m_partId1;
		newPt.m_index0 = isSwapped ? m_index1 : m_index0;
		newPt.m_index1 = isSwapped ? m_index0 : m_index1;
		// The point's side 0 is the manifold's body 0: each wrapper travels with its own part id and index.
		const kxCollisionObjectWrapper* wrapA = isSwapped ? m_body1Wrap : m_body0Wrap;
		const kxCollisionObjectWrapper* wrapB = isSwapped ? m_body0Wrap : m_body1Wrap;
		m_resultCallback.addSingleResult(newPt, wrapA, newPt.m_partId0, newPt.m_index0, wrapB, newPt.m_partId1,
										 newPt.m_index1);
	}
};

// Runs a throw-away pair algorithm for two wrapped objects into a contact callback.
void collidePairInto(kxDispatcher* dispatcher, const kxDispatcherInfo& dispatchInfo,
					 const kxCollisionObjectWrapper& obj0Wrap, const kxCollisionObjectWrapper& obj1Wrap,
					 kxCollisionWorld::ContactResultCallback& resultCallback)
{
	// The wrappers live on the caller's stack, so the algorithm may use them only until this
	// function ends. A pair for which the dispatcher has no algorithm simply yields no contacts.
	kxCollisionAlgorithm* algorithm = dispatcher->findAlgorithm(&obj0Wrap, &obj1Wrap);
	if (!algorithm)
		return;
	kxBridgedManifoldResult contactPointResult(&obj0Wrap, &obj1Wrap, resultCallback);
	algorithm->processCollision(&obj0Wrap, &obj1Wrap, dispatchInfo, &contactPointResult);
	// The algorithm's memory belongs to the dispatcher, so it cannot be deleted: the destructor is
	// called by hand first, to release what the algorithm holds, and only then does the storage go
	// back. Reversing the two would run the destructor on freed memory.
	algorithm->~kxCollisionAlgorithm();
	dispatcher->freeCollisionAlgorithm(algorithm);
}

// Collides one object with each object the broadphase finds overlapping its box.
struct kxSingleContactCallback : public kxBroadphaseAabbCallback
{
	kxCollisionObject* m_collisionObject;
	kxCollisionWorld* m_world;
	kxCollisionWorld::ContactResultCallback& m_resultCallback;

	kxSingleContactCallback(kxCollisionObject* collisionObject, kxCollisionWorld* world,
							kxCollisionWorld::ContactResultCallback& resultCallback)
		: m_collisionObject(collisionObject), m_world(world), m_resultCallback(resultCallback)
	{
	}

	bool process(const kxBroadphaseProxy* proxy) override
	{
		const kxCollisionObject* collisionObject = static_cast<const kxCollisionObject*>(proxy->m_clientObject);
		// The queried object usually has a proxy of its own, which overlaps its own box, so it has
		// to be skipped or it would be collided with itself.
		if (collisionObject == m_collisionObject)
			return true;
		if (m_resultCallback.needsCollision(collisionObject->getBroadphaseHandle()))
		{
			// The queried object is always the first wrapper, whatever the order of the proxies.
			kxCollisionObjectWrapper ob0(nullptr, m_collisionObject->getCollisionShape(), m_collisionObject,
										 m_collisionObject->getWorldTransform());
			kxCollisionObjectWrapper ob1(nullptr, collisionObject->getCollisionShape(), collisionObject,
										 collisionObject->getWorldTransform());
			collidePairInto(m_world->getDispatcher(), m_world->getDispatchInfo(), ob0, ob1, m_resultCallback);
		}
		return true;
	}
};

// Draws the triangles of a concave shape, placed by a world transform.
class kxDebugDrawTriangleCallback : public kxTriangleCallback
{
	kxIDebugDraw* m_debugDrawer;
	kxVector3 m_color;
	kxTransform m_worldTrans;

public:
	kxDebugDrawTriangleCallback(kxIDebugDraw* debugDrawer, const kxTransform& worldTrans, const kxVector3& color)
		: m_debugDrawer(debugDrawer), m_color(color), m_worldTrans(worldTrans)
	{
	}

	// The vertices come in the shape's frame and are placed in the world before anything is drawn,
	// so the normal is computed from world points and needs no rotation of its own. The triangle
	// (0,0,0), (1,0,0), (0,1,0) gets a line from (1/3,1/3,0) to (1/3,1/3,1), which shows the side
	// it faces by its winding.
	void processTriangle(kxVector3* triangle, int, int) override
	{
		const kxVector3 wv0 = m_worldTrans * triangle[0];
		const kxVector3 wv1 = m_worldTrans * triangle[1];
		const kxVector3 wv2 = m_worldTrans * triangle[2];
		if (m_debugDrawer->getDebugMode() & kxIDebugDraw::DRAW_NORMALS)
		{
			const kxVector3 center = (wv0 + wv1 + wv2) * (kxScalar(1) / kxScalar(3));
			const kxVector3 normal = (wv1 - wv0).cross(wv2 - wv0).normalized();
			m_debugDrawer->drawLine(center, center + normal, kNormalColor);
		}
		m_debugDrawer->drawLine(wv0, wv1, m_color);
		m_debugDrawer->drawLine(wv1, wv2, m_color);
		m_debugDrawer->drawLine(wv2, wv0, m_color);
	}
};
}  // namespace

bool kxCollisionWorld::RayResultCallback::needsCollision(const kxBroadphaseProxy* proxy0) const
{
	return filterAccepts(m_collisionFilterGroup, m_collisionFilterMask, proxy0);
}

// Overwrites the stored hit without comparing fractions, so it relies on its callers to report
// nothing farther than m_closestHitFraction. The cast routines keep to this by seeding their bound
// from that field before they start.
kxScalar kxCollisionWorld::ClosestRayResultCallback::addSingleResult(LocalRayResult& rayResult, bool normalInWorldSpace)
{
	m_closestHitFraction = rayResult.m_hitFraction;
	m_collisionObject = rayResult.m_collisionObject;
	// The casts in this world pass true. The other branch rotates by the object's own transform,
	// so it suits a normal given in the object's frame and not one in the frame of a compound's
	// child.
	if (normalInWorldSpace)
		m_hitNormalWorld = rayResult.m_hitNormalLocal;
	else
		m_hitNormalWorld = m_collisionObject->getWorldTransform().getBasis() * rayResult.m_hitNormalLocal;
	// Ray results carry no point, so it is rebuilt from the fraction: from (0,10,0) to (0,-10,0)
	// at 0.25 it is (0,5,0). The callback must therefore hold the same end points as the ray being
	// tested.
	m_hitPointWorld.setInterpolate3(m_rayFromWorld, m_rayToWorld, rayResult.m_hitFraction);
	return rayResult.m_hitFraction;
}

bool kxCollisionWorld::ConvexResultCallback::needsCollision(const kxBroadphaseProxy* proxy0) const
{
	return filterAccepts(m_collisionFilterGroup, m_collisionFilterMask, proxy0);
}

// Works like the ray version and likewise trusts the caller to report nothing farther, but takes
// the hit point from the result: the fraction alone places the cast shape's origin and not the
// spot where it touches.
kxScalar kxCollisionWorld::ClosestConvexResultCallback::addSingleResult(LocalConvexResult& convexResult,
																		bool normalInWorldSpace)
{
	m_closestHitFraction = convexResult.m_hitFraction;
	m_hitCollisionObject = convexResult.m_hitCollisionObject;
	if (normalInWorldSpace)
		m_hitNormalWorld = convexResult.m_hitNormalLocal;
	else
		m_hitNormalWorld = m_hitCollisionObject->getWorldTransform().getBasis() * convexResult.m_hitNormalLocal;
	m_hitPointWorld = convexResult.m_hitPointLocal;
	return convexResult.m_hitFraction;
}

bool kxCollisionWorld::ContactResultCallback::needsCollision(const kxBroadphaseProxy* proxy0) const
{
	return filterAccepts(m_collisionFilterGroup, m_collisionFilterMask, proxy0);
}

// The dispatcher and broadphase are kept as pointers and never deleted by this class, so both have
// to outlive the world. The configuration is used only here, for its stack allocator, and must not
// be null.
kxCollisionWorld::kxCollisionWorld(kxDispatcher* dispatcher, kxBroadphaseInterface* broadphasePairCache,
								   kxCollisionConfiguration* collisionConfiguration)
	: m_dispatcher1(dispatcher),
	  m_broadphasePairCache(broadphasePairCache),
	  m_debugDrawer(nullptr),
	  m_forceUpdateAllAabbs(true)
{
	m_stackAlloc = collisionConfiguration->getStackAllocator();
	m_dispatchInfo.m_stackAllocator = m_stackAlloc;
}

kxCollisionWorld::~kxCollisionWorld()
{
	// Proxies are released while the broadphase and dispatcher are still needed for it. The
	// objects themselves are not deleted; they are left with a null handle and can be added to
	// another world.
	for (int i = 0; i < m_collisionObjects.size(); i++)
		releaseProxy(m_broadphasePairCache, m_dispatcher1, m_collisionObjects[i]);
}

kxOverlappingPairCache* kxCollisionWorld::getPairCache() { return m_broadphasePairCache->getOverlappingPairCache(); }

// The object's shape and world transform must be set before the call, since the first box is
// computed from them. That box has no contact margin; it gets one at the next updateSingleAabb.
void kxCollisionWorld::addCollisionObject(kxCollisionObject* collisionObject, short collisionFilterGroup,
										  short collisionFilterMask)
{
	// The search returns the size of the array when nothing is found. A second entry would also
	// replace the object's handle, and the first proxy could no longer be released through it.
	KX_ASSERT(m_collisionObjects.findLinearSearch(collisionObject) == m_collisionObjects.size());  // added once
	m_collisionObjects.push_back(collisionObject);

	kxVector3 minAabb, maxAabb;
	collisionObject->getCollisionShape()->getAabb(collisionObject->getWorldTransform(), minAabb, maxAabb);
	const int type = collisionObject->getCollisionShape()->getShapeType();
	kxBroadphaseProxy* proxy = getBroadphase()->createProxy(
		minAabb, maxAabb, type, collisionObject, collisionFilterGroup, collisionFilterMask, m_dispatcher1, nullptr);
	// Without a proxy the object stays in the list but takes part in no pair
	// and no query.
	if (!proxy)
		printf("kxCollisionWorld: no broadphase proxy left, object added without one\n");
	collisionObject->setBroadphaseHandle(proxy);
}

void kxCollisionWorld::removeCollisionObject(kxCollisionObject* collisionObject)
{
	// Comes first so that the broadphase holds no proxy whose client object has already left the
	// list.
	releaseProxy(m_broadphasePairCache, m_dispatcher1, collisionObject);
	m_collisionObjects.remove(collisionObject);
}

// With the default threshold a shape spanning 0 to 1 on an axis gets -0.02 to 1.02. If continuous
// detection applies and the interpolation transform puts the shape at 3 to 4, the two boxes are
// joined into -0.02 to 4.02, so that something standing in between is still found as a pair.
void kxCollisionWorld::computeBroadphaseAabb(const kxCollisionObject* colObj, kxVector3& minAabb,
											 kxVector3& maxAabb) const
{
	const kxVector3 contactThreshold(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
	colObj->getCollisionShape()->getAabb(colObj->getWorldTransform(), minAabb, maxAabb);
	minAabb -= contactThreshold;
	maxAabb += contactThreshold;

	// A moving body's box covers its whole motion over the step.
	if (m_dispatchInfo.m_useContinuous && colObj->getInternalType() == kxCollisionObject::CO_RIGID_BODY &&
		!colObj->isStaticOrKinematicObject())
	{
		// Static and kinematic objects and anything that is not a rigid body keep the box of their
		// current transform, even with continuous detection on.
		kxVector3 minAabb2, maxAabb2;
		colObj->getCollisionShape()->getAabb(colObj->getInterpolationWorldTransform(), minAabb2, maxAabb2);
		minAabb2 -= contactThreshold;
		maxAabb2 += contactThreshold;
		minAabb.setMin(minAabb2);
		maxAabb.setMax(maxAabb2);
	}
}

void kxCollisionWorld::updateSingleAabb(kxCollisionObject* colObj)
{
	kxBroadphaseProxy* proxy = colObj->getBroadphaseHandle();
	if (!proxy)
		return;

	kxVector3 minAabb, maxAabb;
	computeBroadphaseAabb(colObj, minAabb, maxAabb);

	// Static objects are let through at any size, as a large ground is legitimate. For the others
	// a cube of side 500000 passes (squared diagonal 7.5e11) and one of 600000 does not (1.08e12).
	// The test must stay in the form "less than": a NaN fails the comparison and so falls through
	// to the branch for bad state, where a reversed test would hand it to the broadphase.
	if (colObj->isStaticObject() || (maxAabb - minAabb).length2() < kMaxAabbDiagonal2)
	{
		m_broadphasePairCache->setAabb(proxy, minAabb, maxAabb, m_dispatcher1);
		return;
	}

	// A box this large means the object's state has gone bad (it flew off or
	// became non-finite): stop simulating it and leave its proxy as it was.
	colObj->setActivationState(DISABLE_SIMULATION);
	// Without a debug drawer the flag is not used up, so the report is still given at the first
	// overflow after one has been set.
	if (gReportAabbOverflow && m_debugDrawer)
	{
		gReportAabbOverflow = false;
		m_debugDrawer->reportErrorWarning("Overflow in AABB, object removed from simulation");
		m_debugDrawer->reportErrorWarning("If you can reproduce this, please email bugs@quokka-physics.example.org\n");
		m_debugDrawer->reportErrorWarning("Please include above information, your Platform, version of OS.\n");
		m_debugDrawer->reportErrorWarning("Thanks.\n");
	}
}

// With m_forceUpdateAllAabbs, which the constructor turns on, sleeping objects are refreshed too.
// With it off they are skipped, so one that is moved by hand while inactive keeps its old box
// until it wakes or updateSingleAabb is called for it.
void kxCollisionWorld::updateAabbs()
{
	KX_PROFILE("updateAabbs");
	for (int i = 0; i < m_collisionObjects.size(); i++)
	{
		kxCollisionObject* colObj = m_collisionObjects[i];
		if (m_forceUpdateAllAabbs || colObj->isActive())
			updateSingleAabb(colObj);
	}
}

// The order matters: pairs are formed from the boxes just updated, and the dispatcher works
// through the pairs just formed. With stale boxes, objects that have moved together since the last
// call would be missed.
void kxCollisionWorld::performDiscreteCollisionDetection()
{
	KX_PROFILE("performDiscreteCollisionDetection");
	updateAabbs();
	{
		KX_PROFILE("calculateOverlappingPairs");
		m_broadphasePairCache->calculateOverlappingPairs(m_dispatcher1);
		KX_VALIDATE(m_broadphasePairCache->getOverlappingPairCache()->validate());
	}
	{
		KX_PROFILE("dispatchAllCollisionPairs");
		if (m_dispatcher1)
			m_dispatcher1->dispatchAllCollisionPairs(m_broadphasePairCache->getOverlappingPairCache(), m_dispatchInfo,
													 m_dispatcher1);
	}
}

// The shape and transform are passed apart from the object, so an object can be tested with
// another shape or at another place than its own. The null parent marks the top of the wrapper
// chain.
void kxCollisionWorld::rayTestSingle(const kxTransform& rayFromTrans, const kxTransform& rayToTrans,
									 const kxCollisionObject* collisionObject, const kxCollisionShape* collisionShape,
									 const kxTransform& colObjWorldTransform, RayResultCallback& resultCallback)
{
	kxCollisionObjectWrapper colObWrap(nullptr, collisionShape, collisionObject, colObjWorldTransform);
	rayTestSingleInternal(rayFromTrans, rayToTrans, &colObWrap, resultCallback);
}

// Does the work for one wrapped shape and is called again for each child of a compound. A shape
// that is neither convex, concave nor compound is left without a hit.
void kxCollisionWorld::rayTestSingleInternal(const kxTransform& rayFromTrans, const kxTransform& rayToTrans,
											 const kxCollisionObjectWrapper* collisionObjectWrap,
											 RayResultCallback& resultCallback)
{
	const kxCollisionShape* collisionShape = collisionObjectWrap->getCollisionShape();
	const kxTransform& colObjWorldTransform = collisionObjectWrap->getWorldTransform();
	const kxCollisionObject* collisionObject = collisionObjectWrap->getCollisionObject();

	if (collisionShape->isConvex())
	{
		// A ray is the sweep of a point.
		kxSphereShape pointShape(kxScalar(0));
		kxConvexCast::CastResult castResult;
		// Starts the cast from the best hit so far. The comparison after it then lets through
		// strictly nearer hits only, so of two objects hit at the same fraction the first one
		// tested stays.
		castResult.m_fraction = resultCallback.m_closestHitFraction;

		const kxConvexShape* convexShape = static_cast<const kxConvexShape*>(collisionShape);
		kxVoronoiSimplexSolver simplexSolver;
		simplexSolver.setEqualVertexThreshold(kSimplexEqualVertexThreshold);
		kxSubsimplexConvexCast convexCaster(&pointShape, convexShape, &simplexSolver);
		// The target's transform is given twice because it stands still; only the point moves.
		if (convexCaster.calcTimeOfImpact(rayFromTrans, rayToTrans, colObjWorldTransform, colObjWorldTransform,
										  castResult))
		{
			// The length has to be checked before normalizing, which would blow a near-zero normal
			// up into an arbitrary direction.
			if (castResult.m_normal.length2() > kMinNormalLength2 &&
				castResult.m_fraction < resultCallback.m_closestHitFraction)
			{
				castResult.m_normal = rayFromTrans.getBasis() * castResult.m_normal;
				castResult.m_normal.normalize();
				LocalRayResult localRayResult(collisionObject, nullptr, castResult.m_normal, castResult.m_fraction);
				resultCallback.addSingleResult(localRayResult, true);
			}
		}
	}
	else if (collisionShape->isConcave())
	{
		// Triangles are walked in the shape's frame over the ray's local box.
		const kxConcaveShape* concaveShape = static_cast<const kxConcaveShape*>(collisionShape);
		const kxTransform worldTocollisionObject = colObjWorldTransform.inverse();
		const kxVector3 rayFromLocal = worldTocollisionObject * rayFromTrans.getOrigin();
		const kxVector3 rayToLocal = worldTocollisionObject * rayToTrans.getOrigin();

		kxBridgeTriangleRaycastCallback rcb(rayFromLocal, rayToLocal, &resultCallback, collisionObject,
											colObjWorldTransform);
		// The triangle callback has a bound of its own, which must be seeded: otherwise triangles
		// behind an object that was already hit would still be reported.
		rcb.m_hitFraction = resultCallback.m_closestHitFraction;
		// The box is spanned by the two local end points and may be flat. A ray from (0,5,0) to
		// (0,-5,0) gives (0,-5,0) to (0,5,0), since setMin and setMax work on each axis
		// separately.
		kxVector3 rayAabbMinLocal = rayFromLocal;
		rayAabbMinLocal.setMin(rayToLocal);
		kxVector3 rayAabbMaxLocal = rayFromLocal;
		rayAabbMaxLocal.setMax(rayToLocal);
		concaveShape->processAllTriangles(&rcb, rayAabbMinLocal, rayAabbMaxLocal);
	}
	else if (collisionShape->isCompound())
	{
		const kxCompoundShape* compoundShape = static_cast<const kxCompoundShape*>(collisionShape);
		kxCompoundRayLeafCallback leafCallback(collisionObjectWrap, compoundShape, rayFromTrans, rayToTrans,
											   resultCallback);
		// A compound may have no tree, and then every child is tested. Hits come in tree order and
		// not by distance, which is harmless because each child's adapter starts from the closest
		// fraction reached so far.
		const kxDbvt* tree = compoundShape->getDynamicAabbTree();
		if (tree)
		{
			// The leaves hold the children's boxes in the compound's frame.
			const kxTransform worldToCompound = colObjWorldTransform.inverse();
			kxDbvt::rayTest(tree->m_root, worldToCompound * rayFromTrans.getOrigin(),
							worldToCompound * rayToTrans.getOrigin(), leafCallback);
		}
		else
		{
			for (int i = 0; i < compoundShape->getNumChildShapes(); i++)
				leafCallback.processChild(i);
		}
	}
}

// Only objects with a proxy can be found, by the boxes the broadphase currently holds. What comes
// out, and whether it is the nearest hit or all of them, depends on the result callback.
void kxCollisionWorld::rayTest(const kxVector3& rayFromWorld, const kxVector3& rayToWorld,
							   RayResultCallback& resultCallback) const
{
	kxSingleRayCallback rayCB(rayFromWorld, rayToWorld, this, resultCallback);
	m_broadphasePairCache->rayTest(rayFromWorld, rayToWorld, rayCB);
}

void kxCollisionWorld::objectQuerySingle(const kxConvexShape* castShape, const kxTransform& convexFromTrans,
										 const kxTransform& convexToTrans, const kxCollisionObject* collisionObject,
										 const kxCollisionShape* collisionShape,
										 const kxTransform& colObjWorldTransform, ConvexResultCallback& resultCallback,
										 kxScalar allowedPenetration)
{
	kxCollisionObjectWrapper tmpOb(nullptr, collisionShape, collisionObject, colObjWorldTransform);
	objectQuerySingleInternal(castShape, convexFromTrans, convexToTrans, &tmpOb, resultCallback, allowedPenetration);
}

// Follows the same three branches as the ray test, with a shape that can also turn between its two
// transforms. Normals and hit points are passed on in world space in all of them.
void kxCollisionWorld::objectQuerySingleInternal(const kxConvexShape* castShape, const kxTransform& convexFromTrans,
												 const kxTransform& convexToTrans,
												 const kxCollisionObjectWrapper* colObjWrap,
												 ConvexResultCallback& resultCallback, kxScalar allowedPenetration)
{
	const kxCollisionShape* collisionShape = colObjWrap->getCollisionShape();
	const kxTransform& colObjWorldTransform = colObjWrap->getWorldTransform();
	const kxCollisionObject* collisionObject = colObjWrap->getCollisionObject();

	if (collisionShape->isConvex())
	{
		kxConvexCast::CastResult castResult;
		// Set before the cast, like the starting fraction, because both are inputs to
		// calcTimeOfImpact; the fraction is afterwards overwritten with the result.
		castResult.m_allowedPenetration = allowedPenetration;
		castResult.m_fraction = resultCallback.m_closestHitFraction;

		const kxConvexShape* convexShape = static_cast<const kxConvexShape*>(collisionShape);
		kxVoronoiSimplexSolver simplexSolver;
		simplexSolver.setEqualVertexThreshold(kSimplexEqualVertexThreshold);
		kxGjkEpaPenetrationDepthSolver gjkEpaPenetrationSolver;
		kxContinuousConvexCollision convexCaster(castShape, convexShape, &simplexSolver, &gjkEpaPenetrationSolver);
		if (convexCaster.calcTimeOfImpact(convexFromTrans, convexToTrans, colObjWorldTransform, colObjWorldTransform,
										  castResult))
		{
			if (castResult.m_normal.length2() > kMinNormalLength2 &&
				castResult.m_fraction < resultCallback.m_closestHitFraction)
			{
				castResult.m_normal.normalize();
				LocalConvexResult localConvexResult(collisionObject, nullptr, castResult.m_normal,
													castResult.m_hitPoint, castResult.m_fraction);
				resultCallback.addSingleResult(localConvexResult, true);
			}
		}
	}
	else if (collisionShape->isConcave())
	{
		// Triangles are walked in the shape's frame over the box swept by the
		// cast shape (at its end orientation) between the two local origins.
		const kxConcaveShape* concaveShape = static_cast<const kxConcaveShape*>(collisionShape);
		// The local frame serves only to choose which triangles to visit. The cast itself is done
		// in world space by the callback, which receives the untransformed end poses.
		const kxTransform worldTocollisionObject = colObjWorldTransform.inverse();
		const kxVector3 convexFromLocal = worldTocollisionObject * convexFromTrans.getOrigin();
		const kxVector3 convexToLocal = worldTocollisionObject * convexToTrans.getOrigin();
		// Built from rotations alone, so the box taken with it is centred on the cast shape's
		// origin and can be added to the swept segment. Keeping a translation here would count the
		// position twice.
		const kxTransform rotationXform(worldTocollisionObject.getBasis() * convexToTrans.getBasis());

		kxBridgeTriangleConvexcastCallback tccb(castShape, convexFromTrans, convexToTrans, &resultCallback,
												collisionObject, concaveShape, colObjWorldTransform);
		tccb.m_hitFraction = resultCallback.m_closestHitFraction;
		tccb.m_allowedPenetration = allowedPenetration;

		kxVector3 boxMinLocal, boxMaxLocal;
		castShape->getAabb(rotationXform, boxMinLocal, boxMaxLocal);
		kxVector3 rayAabbMinLocal = convexFromLocal;
		rayAabbMinLocal.setMin(convexToLocal);
		kxVector3 rayAabbMaxLocal = convexFromLocal;
		rayAabbMaxLocal.setMax(convexToLocal);
		// On an axis where the origin goes from 0 to 10 and the shape reaches 1 to each side, the
		// box runs from -1 to 11.
		rayAabbMinLocal += boxMinLocal;
		rayAabbMaxLocal += boxMaxLocal;
		concaveShape->processAllTriangles(&tccb, rayAabbMinLocal, rayAabbMaxLocal);
	}
	else if (collisionShape->isCompound())
	{
		KX_PROFILE("convexSweepCompound");
		const kxCompoundShape* compoundShape = static_cast<const kxCompoundShape*>(collisionShape);
		// All children are tried in order, without the box tree. The adapter made for each one
		// picks up the fraction left by those before it: after a hit at 0.4 a convex child is
		// reported only if it is met earlier than that.
		for (int i = 0; i < compoundShape->getNumChildShapes(); i++)
		{
			const kxTransform childWorldTrans = colObjWorldTransform * compoundShape->getChildTransform(i);
			kxCollisionObjectWrapper childWrap(colObjWrap, compoundShape->getChildShape(i), collisionObject,
											   childWorldTrans);
			kxCompoundChildConvexAdapter adapter(i, &resultCallback);
			objectQuerySingleInternal(castShape, convexFromTrans, convexToTrans, &childWrap, adapter,
									  allowedPenetration);
		}
	}
}

void kxCollisionWorld::convexSweepTest(const kxConvexShape* castShape, const kxTransform& convexFromWorld,
									   const kxTransform& convexToWorld, ConvexResultCallback& resultCallback,
									   kxScalar allowedCcdPenetration) const
{
	KX_PROFILE("convexSweepTest");
	// The broadphase sweeps the cast shape's box along the ray between the two
	// origins; the box itself covers the shape's rotation over the sweep.
	kxVector3 linVel, angVel;
	// With a time step of 1 the velocities equal the whole change between the two poses. Only the
	// angular one is used, because the broadphase adds the translation by moving the box along the
	// ray. Passing linVel on as well would stretch the box by the full path a second time.
	kxTransformUtil::calculateVelocity(convexFromWorld, convexToWorld, kxScalar(1), linVel, angVel);
	const kxVector3 zeroLinVel(kxScalar(0), kxScalar(0), kxScalar(0));
	// Takes the starting rotation and leaves out the position, so the box comes out relative to
	// the shape's origin, as the broadphase ray needs it.
	const kxTransform R(convexFromWorld.getBasis());
	kxVector3 castShapeAabbMin, castShapeAabbMax;
	castShape->calculateTemporalAabb(R, zeroLinVel, angVel, kxScalar(1), castShapeAabbMin, castShapeAabbMax);

	kxSingleSweepCallback convexCB(castShape, convexFromWorld, convexToWorld, this, resultCallback,
								   allowedCcdPenetration);
	m_broadphasePairCache->rayTest(convexFromWorld.getOrigin(), convexToWorld.getOrigin(), convexCB, castShapeAabbMin,
								   castShapeAabbMax);
}

// The object needs no proxy and need not be in the world; its box is computed on the spot from its
// current transform. It gets no contact margin here, so how near another object must be to count
// depends on the box stored for that one.
void kxCollisionWorld::contactTest(kxCollisionObject* colObj, ContactResultCallback& resultCallback)
{
	kxVector3 aabbMin, aabbMax;
	colObj->getCollisionShape()->getAabb(colObj->getWorldTransform(), aabbMin, aabbMax);
	kxSingleContactCallback contactCB(colObj, this, resultCallback);
	m_broadphasePairCache->aabbTest(aabbMin, aabbMax, contactCB);
}

// Goes straight to the pair algorithm: neither the boxes nor the callback's filter is consulted,
// and neither object has to be in the world.
void kxCollisionWorld::contactPairTest(kxCollisionObject* colObjA, kxCollisionObject* colObjB,
									   ContactResultCallback& resultCallback)
{
	kxCollisionObjectWrapper obA(nullptr, colObjA->getCollisionShape(), colObjA, colObjA->getWorldTransform());
	kxCollisionObjectWrapper obB(nullptr, colObjB->getCollisionShape(), colObjB, colObjB->getWorldTransform());
	collidePairInto(m_dispatcher1, m_dispatchInfo, obA, obB, resultCallback);
}

// Uses m_debugDrawer without a check, so it must be set; debugDrawWorld makes sure of that for its
// own calls. A shape that matches none of the branches below shows nothing but the transform drawn
// first.
void kxCollisionWorld::debugDrawObject(const kxTransform& worldTransform, const kxCollisionShape* shape,
									   const kxVector3& color)
{
	m_debugDrawer->drawTransform(worldTransform, kxScalar(1));

	switch (shape->getShapeType())
	{
		case SHAPE_COMPOUND:
		{
			const kxCompoundShape* compoundShape = static_cast<const kxCompoundShape*>(shape);
			// Each child is drawn by the same method, so nested compounds work and every child
			// also gets its own transform drawn.
			for (int i = compoundShape->getNumChildShapes() - 1; i >= 0; i--)
				debugDrawObject(worldTransform * compoundShape->getChildTransform(i), compoundShape->getChildShape(i),
								color);
			return;
		}
		case SHAPE_SPHERE:
			// The sphere's margin serves as its radius.
			m_debugDrawer->drawSphere(static_cast<const kxSphereShape*>(shape)->getMargin(), worldTransform, color);
			return;
		case SHAPE_CYLINDER:
		{
			const kxCylinderShape* cylinder = static_cast<const kxCylinderShape*>(shape);
			m_debugDrawer->drawCylinder(cylinder->getRadius(), cylinder->getHalfHeight(), cylinder->getUpAxis(),
										worldTransform, color);
			return;
		}
		default:
			break;
	}

	if (shape->isPolyhedral())
	{
		const kxPolyhedralConvexShape* polyshape = static_cast<const kxPolyhedralConvexShape*>(shape);
		// The face data is optional. Without it the shape is drawn from its edges, and no normals
		// can be shown.
		const kxConvexPolyhedron* poly = polyshape->getConvexPolyhedron();
		if (poly)
		{
			// Faces are triangles: each one's edge loop, and on request its normal.
			for (int t = 0; t + 2 < poly->m_indices.size(); t += 3)
			{
				const kxVector3& a = poly->m_vertices[int(poly->m_indices[t])];
				const kxVector3& b = poly->m_vertices[int(poly->m_indices[t + 1])];
				const kxVector3& c = poly->m_vertices[int(poly->m_indices[t + 2])];
				m_debugDrawer->drawLine(worldTransform * a, worldTransform * b, color);
				m_debugDrawer->drawLine(worldTransform * b, worldTransform * c, color);
				m_debugDrawer->drawLine(worldTransform * c, worldTransform * a, color);
				if (m_debugDrawer->getDebugMode() & kxIDebugDraw::DRAW_NORMALS)
				{
					// Computed in the shape's frame. The normal is then turned by the basis alone,
					// since applying the full transform would add the object's position to a
					// direction.
					const kxVector3 centroid = (a + b + c) * (kxScalar(1) / kxScalar(3));
					const kxVector3 normal = (b - a).cross(c - a).normalized();
					m_debugDrawer->drawLine(worldTransform * centroid,
											worldTransform * centroid + worldTransform.getBasis() * normal,
											kNormalColor);
				}
			}
		}
		else
		{
			for (int i = 0; i < polyshape->getNumEdges(); i++)
			{
				kxVector3 a, b;
				polyshape->getEdge(i, a, b);
				m_debugDrawer->drawLine(worldTransform * a, worldTransform * b, color);
			}
		}
	}
	else if (shape->isConcave())
	{
		const kxConcaveShape* concaveMesh = static_cast<const kxConcaveShape*>(shape);
		// A box this wide takes in every triangle, so the mesh walk leaves none out. The cost
		// grows with the size of the mesh each time the world is drawn.
		const kxVector3 aabbMax(KX_LARGE_FLOAT, KX_LARGE_FLOAT, KX_LARGE_FLOAT);
		const kxVector3 aabbMin(-KX_LARGE_FLOAT, -KX_LARGE_FLOAT, -KX_LARGE_FLOAT);
		kxDebugDrawTriangleCallback drawCallback(m_debugDrawer, worldTransform, color);
		concaveMesh->processAllTriangles(&drawCallback, aabbMin, aabbMax);
	}
}

// The mode is a set of bits, so the parts can be combined. Contact points are handled before the
// early return and appear even when neither wireframe nor boxes are asked for.
void kxCollisionWorld::debugDrawWorld()
{
	if (!m_debugDrawer)
		return;
	const int mode = m_debugDrawer->getDebugMode();

	if (mode & kxIDebugDraw::DRAW_CONTACT_POINTS)
	{
		// The manifolds are the ones the dispatcher holds now, so the points date from its last
		// collision pass and may lag behind objects moved since.
		const int numManifolds = getDispatcher()->getNumManifolds();
		for (int i = 0; i < numManifolds; i++)
		{
			const kxPersistentManifold* contactManifold = getDispatcher()->getManifoldByIndexInternal(i);
			for (int j = 0; j < contactManifold->getNumContacts(); j++)
			{
				const kxManifoldPoint& cp = contactManifold->getContactPoint(j);
				m_debugDrawer->drawContactPoint(cp.m_positionWorldOnB, cp.m_normalWorldOnB, cp.m_distance1,
												cp.m_lifeTime, kContactPointColor);
			}
		}
	}

	if (!(mode & (kxIDebugDraw::DRAW_WIREFRAME | kxIDebugDraw::DRAW_AABB)))
		return;
	for (int i = 0; i < m_collisionObjects.size(); i++)
	{
		kxCollisionObject* colObj = m_collisionObjects[i];
		if (colObj->getCollisionFlags() & kxCollisionObject::DISABLE_VISUALIZE_OBJECT)
			continue;
		if (mode & kxIDebugDraw::DRAW_WIREFRAME)
			debugDrawObject(colObj->getWorldTransform(), colObj->getCollisionShape(),
							activationStateColor(colObj->getActivationState()));
		if (mode & kxIDebugDraw::DRAW_AABB)
		{
			kxVector3 minAabb, maxAabb;
			// The box is computed afresh and not read from the proxy. For an object whose box was
			// not updated, the drawing therefore shows where the box would be and not what the
			// broadphase is using.
			computeBroadphaseAabb(colObj, minAabb, maxAabb);
			m_debugDrawer->drawAabb(minAabb, maxAabb, kAabbColor);
		}
	}
}

// Writes only plain collision objects; those of another internal type, such as rigid bodies, are
// passed over in the first loop. The second loop still covers the shapes of all objects, whatever
// their type.
void kxCollisionWorld::serializeCollisionObjects(kxSerializer* serializer)
{
	for (int i = 0; i < m_collisionObjects.size(); i++)
	{
		const kxCollisionObject* colObj = m_collisionObjects[i];
		if (colObj->getInternalType() == kxCollisionObject::CO_COLLISION_OBJECT)
			colObj->serializeSingleObject(serializer);
	}

	// A shape shared by several objects is written once; so is one that an
	// earlier compound already wrote as its child.
	for (int i = 0; i < m_collisionObjects.size(); i++)
	{
		const kxCollisionShape* shape = m_collisionObjects[i]->getCollisionShape();
		// The serializer's pointer lookup is what prevents duplicates: a shape it already knows is
		// skipped. This is also why the check is made just before each write and not once for the
		// whole list.
		if (!serializer->findPointer(shape))
			shape->serializeSingleShape(serializer);
	}
}

// Start and finish enclose everything that is written, so further data has to be added between the
// two calls.
void kxCollisionWorld::serialize(kxSerializer* serializer)
{
	serializer->startSerialization();
	serializeCollisionObjects(serializer);
	serializer->finishSerialization();
}
