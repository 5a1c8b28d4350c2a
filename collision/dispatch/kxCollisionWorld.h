#ifndef KX_COLLISION_WORLD_H
#define KX_COLLISION_WORLD_H

#include "foundation/kxAlignedObjectArray.h"
#include "foundation/kxTransform.h"
#include "foundation/kxVector3.h"
#include "collision/dispatch/kxCollisionObject.h"
#include "collision/dispatch/kxDispatcher.h"

class kxBroadphaseInterface;
class kxCollisionConfiguration;
class kxCollisionShape;
class kxConvexShape;
class kxIDebugDraw;
class kxOverlappingPairCache;
class kxSerializer;
class kxStackAlloc;
struct kxBroadphaseProxy;
class kxManifoldPoint;

// Margin (world units) added on every side of each box pushed to the
// broadphase, and the default contact-breaking distance of new manifolds.
extern kxScalar gContactBreakingThreshold;

// The list of collision objects and one collision-detection pass over them:
// boxes to the broadphase, overlapping pairs to the dispatcher. It also
// answers ray, sweep and contact queries and draws its content through the
// debug drawer. The world owns none of the objects, shapes, the dispatcher,
// the broadphase or the configuration; it must be destroyed before them.
// All positions, normals and boxes are world space unless named local.
class kxCollisionWorld
{
public:
	KX_DECLARE_ALIGNED_ALLOCATOR()

	// Which shape part a query hit: (mesh part, triangle index), or
	// (-1, child index) for a compound child.
	struct LocalShapeInfo
	{
		int m_shapePart;
		int m_triangleIndex;
	};

	struct LocalRayResult
	{
		LocalRayResult(const kxCollisionObject* collisionObject, LocalShapeInfo* localShapeInfo,
					   const kxVector3& hitNormalLocal, kxScalar hitFraction)
			: m_collisionObject(collisionObject),
			  m_localShapeInfo(localShapeInfo),
			  m_hitNormalLocal(hitNormalLocal),
			  m_hitFraction(hitFraction)
		{
		}

		const kxCollisionObject* m_collisionObject;
		LocalShapeInfo* m_localShapeInfo;  // may be null
		kxVector3 m_hitNormalLocal;        // world space when reported with normalInWorldSpace
		kxScalar m_hitFraction;            // along the ray, 0 at its start, 1 at its end
	};

	// Receiver of ray hits. Queries report a hit only when it is closer than
	// m_closestHitFraction, and stop once that fraction reaches 0.
	struct RayResultCallback
	{
		kxScalar m_closestHitFraction;
		const kxCollisionObject* m_collisionObject;
		short m_collisionFilterGroup;
		short m_collisionFilterMask;
		// Bits for triangle targets: 1 skip back faces, 2 always report the flipped normal.
		unsigned int m_flags;

		RayResultCallback()
			: m_closestHitFraction(kxScalar(1)),
			  m_collisionObject(nullptr),
			  m_collisionFilterGroup(1),
			  m_collisionFilterMask(-1),
			  m_flags(0)
		{
		}
		virtual ~RayResultCallback() {}

		bool hasHit() const { return m_collisionObject != nullptr; }
		// Group/mask test against the object's proxy, both ways.
		virtual bool needsCollision(const kxBroadphaseProxy* proxy0) const;
		// Records a hit; returns the fraction the query keeps as its bound.
		virtual kxScalar addSingleResult(LocalRayResult& rayResult, bool normalInWorldSpace) = 0;
	};

	// Keeps the last reported (hence closest) hit.
	struct ClosestRayResultCallback : public RayResultCallback
	{
		ClosestRayResultCallback(const kxVector3& rayFromWorld, const kxVector3& rayToWorld)
			: m_rayFromWorld(rayFromWorld), m_rayToWorld(rayToWorld)
		{
		}

		kxVector3 m_rayFromWorld;
		kxVector3 m_rayToWorld;
		kxVector3 m_hitNormalWorld;
		kxVector3 m_hitPointWorld;

		kxScalar addSingleResult(LocalRayResult& rayResult, bool normalInWorldSpace) override;
	};

	struct LocalConvexResult
	{
		LocalConvexResult(const kxCollisionObject* hitCollisionObject, LocalShapeInfo* localShapeInfo,
						  const kxVector3& hitNormalLocal, const kxVector3& hitPointLocal, kxScalar hitFraction)
			: m_hitCollisionObject(hitCollisionObject),
			  m_localShapeInfo(localShapeInfo),
			  m_hitNormalLocal(hitNormalLocal),
			  m_hitPointLocal(hitPointLocal),
			  m_hitFraction(hitFraction)
		{
		}

		const kxCollisionObject* m_hitCollisionObject;
		LocalShapeInfo* m_localShapeInfo;  // may be null
		kxVector3 m_hitNormalLocal;
		kxVector3 m_hitPointLocal;
		kxScalar m_hitFraction;  // along the sweep, 0 at its start
	};

	// Receiver of sweep hits; same closest-fraction contract as for rays.
	struct ConvexResultCallback
	{
		kxScalar m_closestHitFraction;
		short m_collisionFilterGroup;
		short m_collisionFilterMask;

		ConvexResultCallback() : m_closestHitFraction(kxScalar(1)), m_collisionFilterGroup(1), m_collisionFilterMask(-1)
		{
		}
		virtual ~ConvexResultCallback() {}

		bool hasHit() const { return m_closestHitFraction < kxScalar(1); }
		virtual bool needsCollision(const kxBroadphaseProxy* proxy0) const;
		virtual kxScalar addSingleResult(LocalConvexResult& convexResult, bool normalInWorldSpace) = 0;
	};

	struct ClosestConvexResultCallback : public ConvexResultCallback
	{
		ClosestConvexResultCallback(const kxVector3& convexFromWorld, const kxVector3& convexToWorld)
			: m_convexFromWorld(convexFromWorld), m_convexToWorld(convexToWorld), m_hitCollisionObject(nullptr)
		{
		}

		kxVector3 m_convexFromWorld;
		kxVector3 m_convexToWorld;
		kxVector3 m_hitNormalWorld;
		kxVector3 m_hitPointWorld;
		const kxCollisionObject* m_hitCollisionObject;

		kxScalar addSingleResult(LocalConvexResult& convexResult, bool normalInWorldSpace) override;
	};

	// Receiver of the contacts of contactTest / contactPairTest.
	struct ContactResultCallback
	{
		short m_collisionFilterGroup;
		short m_collisionFilterMask;

		ContactResultCallback() : m_collisionFilterGroup(1), m_collisionFilterMask(-1) {}
		virtual ~ContactResultCallback() {}

		virtual bool needsCollision(const kxBroadphaseProxy* proxy0) const;
		// cp holds world points on both objects, the normal on object 1 and the distance.
		virtual kxScalar addSingleResult(kxManifoldPoint& cp, const kxCollisionObjectWrapper* colObj0Wrap, int partId0,
										 int index0, const kxCollisionObjectWrapper* colObj1Wrap, int partId1,
										 int index1) = 0;
	};

	kxCollisionWorld(kxDispatcher* dispatcher, kxBroadphaseInterface* broadphasePairCache,
					 kxCollisionConfiguration* collisionConfiguration);
	// Releases every proxy still held by an object; the objects stay.
	virtual ~kxCollisionWorld();

	virtual void updateAabbs();
	virtual void setDebugDrawer(kxIDebugDraw* debugDrawer) { m_debugDrawer = debugDrawer; }
	virtual kxIDebugDraw* getDebugDrawer() { return m_debugDrawer; }
	// Contact points, wireframes and boxes, as the drawer's debug mode selects.
	virtual void debugDrawWorld();
	// Axes of the transform, then the shape's outline in color.
	virtual void debugDrawObject(const kxTransform& worldTransform, const kxCollisionShape* shape,
								 const kxVector3& color);
	virtual void rayTest(const kxVector3& rayFromWorld, const kxVector3& rayToWorld,
						 RayResultCallback& resultCallback) const;
	virtual void addCollisionObject(kxCollisionObject* collisionObject, short collisionFilterGroup = 1,
									short collisionFilterMask = -1);
	virtual void removeCollisionObject(kxCollisionObject* collisionObject);
	virtual void performDiscreteCollisionDetection();
	// A whole snapshot: every plain collision object, then every distinct shape.
	virtual void serialize(kxSerializer* serializer);

	// The box the broadphase gets for the object; an object whose box grows
	// past the overflow limit is taken out of the simulation instead.
	void updateSingleAabb(kxCollisionObject* colObj);

	// Sweeps castShape from convexFromWorld to convexToWorld; rotation between
	// the two poses is taken into account.
	void convexSweepTest(const kxConvexShape* castShape, const kxTransform& convexFromWorld,
						 const kxTransform& convexToWorld, ConvexResultCallback& resultCallback,
						 kxScalar allowedCcdPenetration = kxScalar(0)) const;

	// Every contact of colObj with the objects whose boxes overlap its own.
	void contactTest(kxCollisionObject* colObj, ContactResultCallback& resultCallback);
	// The contacts of one pair, without the broadphase.
	void contactPairTest(kxCollisionObject* colObjA, kxCollisionObject* colObjB, ContactResultCallback& resultCallback);

	// One object against a ray given by two poses (only their origins matter).
	static void rayTestSingle(const kxTransform& rayFromTrans, const kxTransform& rayToTrans,
							  const kxCollisionObject* collisionObject, const kxCollisionShape* collisionShape,
							  const kxTransform& colObjWorldTransform, RayResultCallback& resultCallback);
	static void rayTestSingleInternal(const kxTransform& rayFromTrans, const kxTransform& rayToTrans,
									  const kxCollisionObjectWrapper* collisionObjectWrap,
									  RayResultCallback& resultCallback);
	// One object against a sweep of castShape.
	static void objectQuerySingle(const kxConvexShape* castShape, const kxTransform& convexFromTrans,
								  const kxTransform& convexToTrans, const kxCollisionObject* collisionObject,
								  const kxCollisionShape* collisionShape, const kxTransform& colObjWorldTransform,
								  ConvexResultCallback& resultCallback, kxScalar allowedPenetration);
	static void objectQuerySingleInternal(const kxConvexShape* castShape, const kxTransform& convexFromTrans,
										  const kxTransform& convexToTrans, const kxCollisionObjectWrapper* colObjWrap,
										  ConvexResultCallback& resultCallback, kxScalar allowedPenetration);

	int getNumCollisionObjects() const { return m_collisionObjects.size(); }
	kxAlignedObjectArray<kxCollisionObject*>& getCollisionObjectArray() { return m_collisionObjects; }
	const kxAlignedObjectArray<kxCollisionObject*>& getCollisionObjectArray() const { return m_collisionObjects; }
	kxBroadphaseInterface* getBroadphase() { return m_broadphasePairCache; }
	const kxBroadphaseInterface* getBroadphase() const { return m_broadphasePairCache; }
	void setBroadphase(kxBroadphaseInterface* pairCache) { m_broadphasePairCache = pairCache; }
	kxOverlappingPairCache* getPairCache();
	kxDispatcher* getDispatcher() { return m_dispatcher1; }
	const kxDispatcher* getDispatcher() const { return m_dispatcher1; }
	kxDispatcherInfo& getDispatchInfo() { return m_dispatchInfo; }
	const kxDispatcherInfo& getDispatchInfo() const { return m_dispatchInfo; }
	bool getForceUpdateAllAabbs() const { return m_forceUpdateAllAabbs; }
	void setForceUpdateAllAabbs(bool forceUpdateAllAabbs) { m_forceUpdateAllAabbs = forceUpdateAllAabbs; }

protected:
	// The object and shape chunks of a snapshot, without starting or finishing
	// it (derived worlds write their own chunks around these).
	void serializeCollisionObjects(kxSerializer* serializer);

	// The broadphase box updateSingleAabb computes, before the overflow check.
	void computeBroadphaseAabb(const kxCollisionObject* colObj, kxVector3& aabbMin, kxVector3& aabbMax) const;

	kxAlignedObjectArray<kxCollisionObject*> m_collisionObjects;
	kxDispatcher* m_dispatcher1;
	kxDispatcherInfo m_dispatchInfo;
	kxStackAlloc* m_stackAlloc;
	kxBroadphaseInterface* m_broadphasePairCache;
	kxIDebugDraw* m_debugDrawer;
	bool m_forceUpdateAllAabbs;
};

#endif
