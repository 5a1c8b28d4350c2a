#include "collision/narrowphase/kxPersistentManifold.h"

kxContactDestroyedCallback gContactDestroyedCallback = nullptr;
kxContactProcessedCallback gContactProcessedCallback = nullptr;
bool gContactCalcArea3Points = true;

kxPersistentManifold::kxPersistentManifold()
	: m_objectType(KX_PERSISTENT_MANIFOLD_TYPE),
	  m_body0(nullptr),
	  m_body1(nullptr),
	  m_cachedPoints(0),
	  m_contactBreakingThreshold(kxScalar(0)),
	  m_contactProcessingThreshold(kxScalar(0)),
	  m_index1a(0)
{
}

kxPersistentManifold::kxPersistentManifold(const kxCollisionObject* body0, const kxCollisionObject* body1,
										   kxScalar contactBreakingThreshold, kxScalar contactProcessingThreshold)
	: m_objectType(KX_PERSISTENT_MANIFOLD_TYPE),
	  m_body0(body0),
	  m_body1(body1),
	  m_cachedPoints(0),
	  m_contactBreakingThreshold(contactBreakingThreshold),
	  m_contactProcessingThreshold(contactProcessingThreshold),
	  m_index1a(0)
{
}

void kxPersistentManifold::clearUserCache(kxManifoldPoint& pt)
{
	if (pt.m_userPersistentData && gContactDestroyedCallback)
	{
		(*gContactDestroyedCallback)(pt.m_userPersistentData);
		pt.m_userPersistentData = nullptr;
	}
}

void kxPersistentManifold::clearManifold()
{
	for (int i = 0; i < m_cachedPoints; i++)
		clearUserCache(m_pointCache[i]);
	m_cachedPoints = 0;
}

// Largest squared diagonal cross product over the three pairings of four points.
static kxScalar calcArea4Points(const kxVector3& p0, const kxVector3& p1, const kxVector3& p2, const kxVector3& p3)
{
	const kxScalar a0 = (p0 - p1).cross(p2 - p3).length2();
	const kxScalar a1 = (p0 - p2).cross(p1 - p3).length2();
	const kxScalar a2 = (p0 - p3).cross(p1 - p2).length2();
	return kxMax(a0, kxMax(a1, a2));
}

int kxPersistentManifold::sortCachedPoints(const kxManifoldPoint& pt) const
{
	// The deepest point (smaller distance than the newcomer) must survive.
	int maxPenetrationIndex = -1;
	kxScalar maxPenetration = pt.getDistance();
	for (int i = 0; i < MANIFOLD_CACHE_SIZE; i++)
	{
		if (m_pointCache[i].getDistance() < maxPenetration)
		{
			maxPenetrationIndex = i;
			maxPenetration = m_pointCache[i].getDistance();
		}
	}

	// res_i measures the area of the contact set if slot i were replaced by the
	// new point. The default measure is the squared cross product of two
	// fixed diagonals; the alternative takes the largest of the three ways to
	// pair the four points into diagonals, which does not depend on slot order.
	const kxVector3& n = pt.m_localPointA;
	const kxVector3& p0 = m_pointCache[0].m_localPointA;
	const kxVector3& p1 = m_pointCache[1].m_localPointA;
	const kxVector3& p2 = m_pointCache[2].m_localPointA;
	const kxVector3& p3 = m_pointCache[3].m_localPointA;
	kxScalar res[MANIFOLD_CACHE_SIZE];
	if (gContactCalcArea3Points)
	{
		res[0] = (n - p1).cross(p3 - p2).length2();
		res[1] = (n - p0).cross(p3 - p2).length2();
		res[2] = (n - p0).cross(p3 - p1).length2();
		res[3] = (n - p0).cross(p2 - p1).length2();
	}
	else
	{
		res[0] = calcArea4Points(n, p1, p2, p3);
		res[1] = calcArea4Points(p0, n, p2, p3);
		res[2] = calcArea4Points(p0, p1, n, p3);
		res[3] = calcArea4Points(p0, p1, p2, n);
	}

	// Largest magnitude wins; strict comparison keeps the lower slot on ties.
	// The deepest slot is skipped outright, so that even a degenerate set
	// (all areas zero) never loses its deepest point.
	int maxIndex = -1;
	kxScalar maxVal = -KX_LARGE_FLOAT;
	for (int i = 0; i < MANIFOLD_CACHE_SIZE; i++)
	{
		if (i != maxPenetrationIndex && kxFabs(res[i]) > maxVal)
		{
			maxIndex = i;
			maxVal = kxFabs(res[i]);
		}
	}
	return maxIndex;
}

int kxPersistentManifold::getCacheEntry(const kxManifoldPoint& newPoint) const
{
	kxScalar shortestDist = m_contactBreakingThreshold * m_contactBreakingThreshold;
	int nearestPoint = -1;
	for (int i = 0; i < m_cachedPoints; i++)
	{
		kxScalar distToManiPoint = (m_pointCache[i].m_localPointA - newPoint.m_localPointA).length2();
		if (distToManiPoint < shortestDist)
		{
			shortestDist = distToManiPoint;
			nearestPoint = i;
		}
	}
	return nearestPoint;
}

int kxPersistentManifold::addManifoldPoint(const kxManifoldPoint& newPoint)
{
	KX_ASSERT(m_cachedPoints >= 0 && m_cachedPoints <= MANIFOLD_CACHE_SIZE);
	int insertIndex;
	if (m_cachedPoints == MANIFOLD_CACHE_SIZE)
	{
		insertIndex = sortCachedPoints(newPoint);
		if (insertIndex < 0)
			insertIndex = 0;
		clearUserCache(m_pointCache[insertIndex]);
	}
	else
	{
		insertIndex = m_cachedPoints;
		m_cachedPoints++;
	}
	m_pointCache[insertIndex] = newPoint;
	KX_VALIDATE(validate());
	return insertIndex;
}

void kxPersistentManifold::replaceContactPoint(const kxManifoldPoint& newPoint, int insertIndex)
{
	KX_ASSERT(insertIndex >= 0 && insertIndex < m_cachedPoints);
	kxManifoldPoint& slot = m_pointCache[insertIndex];
	const int lifeTime = slot.m_lifeTime;
	void* userData = slot.m_userPersistentData;
	const kxScalar appliedImpulse = slot.m_appliedImpulse;
	const kxScalar appliedLateral1 = slot.m_appliedImpulseLateral1;
	const kxScalar appliedLateral2 = slot.m_appliedImpulseLateral2;

	slot = newPoint;
	slot.m_lifeTime = lifeTime;
	slot.m_userPersistentData = userData;
	slot.m_appliedImpulse = appliedImpulse;
	slot.m_appliedImpulseLateral1 = appliedLateral1;
	slot.m_appliedImpulseLateral2 = appliedLateral2;
	KX_VALIDATE(validate());
}

void kxPersistentManifold::removeContactPoint(int index)
{
	KX_ASSERT(index >= 0 && index < m_cachedPoints);
	clearUserCache(m_pointCache[index]);

	const int lastUsedIndex = m_cachedPoints - 1;
	if (index != lastUsedIndex)
	{
		m_pointCache[index] = m_pointCache[lastUsedIndex];
		kxManifoldPoint& vacated = m_pointCache[lastUsedIndex];
		vacated.m_userPersistentData = nullptr;
		vacated.m_appliedImpulse = kxScalar(0);
		vacated.m_lateralFrictionInitialized = false;
		vacated.m_appliedImpulseLateral1 = kxScalar(0);
		vacated.m_appliedImpulseLateral2 = kxScalar(0);
		vacated.m_lifeTime = 0;
	}
	m_cachedPoints--;
	KX_VALIDATE(validate());
}

void kxPersistentManifold::refreshContactPoints(const kxTransform& trA, const kxTransform& trB)
{
	for (int i = m_cachedPoints - 1; i >= 0; i--)
	{
		kxManifoldPoint& manifoldPoint = m_pointCache[i];
		manifoldPoint.m_positionWorldOnA = trA * manifoldPoint.m_localPointA;
		manifoldPoint.m_positionWorldOnB = trB * manifoldPoint.m_localPointB;
		manifoldPoint.m_distance1 =
			(manifoldPoint.m_positionWorldOnA - manifoldPoint.m_positionWorldOnB).dot(manifoldPoint.m_normalWorldOnB);
		manifoldPoint.m_lifeTime++;
	}

	// Downward scan: a removal moves the last point into the freed slot, which
	// has then already been examined, so every point is looked at once.
	const kxScalar breaking2 = m_contactBreakingThreshold * m_contactBreakingThreshold;
	for (int i = m_cachedPoints - 1; i >= 0; i--)
	{
		kxManifoldPoint& manifoldPoint = m_pointCache[i];
		if (!validContactDistance(manifoldPoint))
		{
			removeContactPoint(i);
			continue;
		}
		// Tangential drift: where A's point lands on B's side when projected
		// along the normal, compared with B's point.
		const kxVector3 projectedPoint =
			manifoldPoint.m_positionWorldOnA - manifoldPoint.m_normalWorldOnB * manifoldPoint.m_distance1;
		const kxScalar distance2d = (manifoldPoint.m_positionWorldOnB - projectedPoint).length2();
		if (distance2d > breaking2)
		{
			removeContactPoint(i);
		}
		else if (gContactProcessedCallback)
		{
			(*gContactProcessedCallback)(manifoldPoint, (void*)m_body0, (void*)m_body1);
		}
	}
	KX_VALIDATE(validate());
}

bool kxPersistentManifold::validate() const
{
	// Normals are normalised single-precision vectors: their squared length
	// stays far closer to 1 than this.
	static const kxScalar kUnitLength2Tolerance = kxScalar(1e-3);
	if (m_objectType != KX_PERSISTENT_MANIFOLD_TYPE || m_cachedPoints < 0 || m_cachedPoints > MANIFOLD_CACHE_SIZE)
		return false;
	for (int i = 0; i < m_cachedPoints; i++)
	{
		const kxManifoldPoint& pt = m_pointCache[i];
		// Written so that a NaN distance or normal fails too.
		if (!(kxFabs(pt.m_distance1) < KX_INFINITY) || pt.m_lifeTime < 0 ||
			!(kxFabs(pt.m_normalWorldOnB.length2() - kxScalar(1)) <= kUnitLength2Tolerance))
			return false;
		for (int j = 0; j < i; j++)
			if (pt.m_userPersistentData && pt.m_userPersistentData == m_pointCache[j].m_userPersistentData)
				return false;
	}
	return true;
}
