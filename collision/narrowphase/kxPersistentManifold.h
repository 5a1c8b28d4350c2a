#ifndef KX_PERSISTENT_MANIFOLD_H
#define KX_PERSISTENT_MANIFOLD_H

#include "foundation/kxAssert.h"
#include "foundation/kxScalar.h"
#include "foundation/kxVector3.h"
#include "foundation/kxTransform.h"
#include "collision/narrowphase/kxManifoldPoint.h"

class kxCollisionObject;

// Hooks over the life of cached points; all null by default.
typedef bool (*kxContactDestroyedCallback)(void* userPersistentData);
typedef bool (*kxContactProcessedCallback)(kxManifoldPoint& cp, void* body0, void* body1);
// Called with a point's user data when the point is cleared or overwritten.
extern kxContactDestroyedCallback gContactDestroyedCallback;
// Called for every point that survives a refresh.
extern kxContactProcessedCallback gContactProcessedCallback;
// Selects the three-point area measure when a full cache picks a point to replace.
extern bool gContactCalcArea3Points;

// Typed-record tag of a contact manifold.
#define KX_PERSISTENT_MANIFOLD_TYPE 1025

// Up to four contact points between one pair of objects, kept from step to
// step in both bodies' local frames so that impulses can be warm-started.
// Body 0 is "A", body 1 is "B". Created and released by the dispatcher only.
class kxPersistentManifold
{
public:
	enum
	{
		MANIFOLD_CACHE_SIZE = 4
	};

	KX_DECLARE_ALIGNED_ALLOCATOR()

	kxPersistentManifold();
	kxPersistentManifold(const kxCollisionObject* body0, const kxCollisionObject* body1,
						 kxScalar contactBreakingThreshold, kxScalar contactProcessingThreshold);

	int getObjectType() const { return m_objectType; }

	const kxCollisionObject* getBody0() const { return m_body0; }
	const kxCollisionObject* getBody1() const { return m_body1; }
	void setBodies(const kxCollisionObject* body0, const kxCollisionObject* body1)
	{
		m_body0 = body0;
		m_body1 = body1;
	}

	int getNumContacts() const { return m_cachedPoints; }
	// Any slot of the cache; those from getNumContacts() on hold no live point.
	const kxManifoldPoint& getContactPoint(int index) const
	{
		KX_ASSERT(index >= 0 && index < MANIFOLD_CACHE_SIZE);
		return m_pointCache[index];
	}
	kxManifoldPoint& getContactPoint(int index)
	{
		KX_ASSERT(index >= 0 && index < MANIFOLD_CACHE_SIZE);
		return m_pointCache[index];
	}

	kxScalar getContactBreakingThreshold() const { return m_contactBreakingThreshold; }
	kxScalar getContactProcessingThreshold() const { return m_contactProcessingThreshold; }

	// Slot of the cached point whose A-side local point lies closest to the new
	// one's, within the breaking threshold; -1 when none does.
	int getCacheEntry(const kxManifoldPoint& newPoint) const;

	// Stores the point in a free slot or, with a full cache, over the slot that
	// keeps the deepest point and the largest contact area. Returns the slot.
	int addManifoldPoint(const kxManifoldPoint& newPoint);

	// Overwrites a slot with a point reported again near the same place,
	// keeping the slot's lifetime, user data and warm-start impulses.
	void replaceContactPoint(const kxManifoldPoint& newPoint, int insertIndex);

	// Removes a slot; the last used point moves into it.
	void removeContactPoint(int index);

	// Recomputes world positions and distances from the bodies' current
	// transforms, then drops points that separated or slid beyond the threshold.
	void refreshContactPoints(const kxTransform& trA, const kxTransform& trB);

	void clearManifold();
	// Releases the point's user data through the destroyed callback, if one is set.
	void clearUserCache(kxManifoldPoint& pt);

	bool validContactDistance(const kxManifoldPoint& pt) const { return pt.m_distance1 <= m_contactBreakingThreshold; }

	// Validator (for KX_VALIDATE), run after every change in builds that check
	// assertions: the record tag intact, 0 to MANIFOLD_CACHE_SIZE points, and
	// every live point with a finite distance, a unit normal, a lifetime of 0
	// or more and user data of its own (no two points share it, or the
	// destroyed callback would release it twice).
	bool validate() const;

private:
	// Slot to overwrite when a fifth point arrives (never the deepest one).
	int sortCachedPoints(const kxManifoldPoint& pt) const;

	int m_objectType;
	kxManifoldPoint m_pointCache[MANIFOLD_CACHE_SIZE];
	const kxCollisionObject* m_body0;
	const kxCollisionObject* m_body1;
	int m_cachedPoints;
	kxScalar m_contactBreakingThreshold;
	kxScalar m_contactProcessingThreshold;

public:
	// This manifold's index in the dispatcher's manifold list.
	int m_index1a;
};

#endif
