/*
 * Keeps the boxes of recently moved proxies in a dynamic tree and those of resting ones in a fixed
 * tree, and feeds intersecting leaves to the pair cache. A proxy's stage number names both the
 * list it hangs in and its tree: STAGECOUNT means fixed, a lower stage means dynamic, so leaf,
 * list and stage have to change together. Box changes take effect at once, or wait in a queue when
 * collision is deferred; queries and collide() flush that queue before they read the trees. Each
 * collide() pass also tunes the trees, retires resting proxies and drops stale pairs.
 */
#include "collision/broadphase/kxDbvtBroadphase.h"

#include <new>

#include "foundation/kxAssert.h"
#include "collision/broadphase/kxHashedOverlappingPairCache.h"

namespace
{
// Leaves of moving proxies are enlarged by this much on every side, so that
// small moves stay inside them.
const kxScalar kLeafMargin = kxScalar(0.05);

// Pushes at the head despite the name, so a list runs from its newest entry to its oldest. The
// item's old links are overwritten, so it must already be out of any other list.
void listAppend(kxDbvtProxy* item, kxDbvtProxy*& list)
{
	item->m_links[0] = nullptr;
	item->m_links[1] = list;
	if (list)
		list->m_links[0] = item;
	list = item;
}

// The list passed in must be the one holding the item, because removing a head entry writes that
// list's root. The item keeps its old links until it is appended again or freed.
void listRemove(kxDbvtProxy* item, kxDbvtProxy*& list)
{
	if (item->m_links[0])
		item->m_links[0]->m_links[1] = item->m_links[1];
	else
		list = item->m_links[1];
	if (item->m_links[1])
		item->m_links[1]->m_links[0] = item->m_links[0];
}

// Turns leaf pairs found by tree queries into pairs of the cache.
struct kxDbvtTreeCollider : kxDbvt::ICollide
{
	using kxDbvt::ICollide::Process;
	kxDbvtBroadphase* m_broadphase;

	explicit kxDbvtTreeCollider(kxDbvtBroadphase* broadphase) : m_broadphase(broadphase) {}
	void Process(const kxDbvtNode* na, const kxDbvtNode* nb) override
	{
		// Testing a proxy's leaf against the tree that contains it can also reach the leaf itself.
		if (na == nb)
			return;
		// The leaf data was stored as a kxDbvtProxy pointer turned into void*, so it has to be
		// cast back to exactly that type before any conversion to a base.
		kxDbvtProxy* pa = static_cast<kxDbvtProxy*>(na->m_data);
		kxDbvtProxy* pb = static_cast<kxDbvtProxy*>(nb->m_data);
		m_broadphase->m_pairCache->addOverlappingPair(pa, pb);
		// Counts reports, whether or not the cache already had the pair. The total sets the
		// minimum size of the next cleanup window in collide().
		m_broadphase->m_newPairs++;
	}
};

// Hands each proxy whose leaf a tree query reaches to a broadphase ray or
// box callback.
template <class Callback>
struct BroadphaseLeafTester : kxDbvt::ICollide
{
	using kxDbvt::ICollide::Process;
	Callback& m_callback;

	explicit BroadphaseLeafTester(Callback& callback) : m_callback(callback) {}
	void Process(const kxDbvtNode* leaf) override { m_callback.process(static_cast<const kxDbvtProxy*>(leaf->m_data)); }
};
typedef BroadphaseLeafTester<kxBroadphaseRayCallback> BroadphaseRayTester;
typedef BroadphaseLeafTester<kxBroadphaseAabbCallback> BroadphaseAabbTester;
}  // namespace

// Ownership of the cache is decided from the argument, since m_pairCache itself is filled in below
// when the argument is null.
kxDbvtBroadphase::kxDbvtBroadphase(kxOverlappingPairCache* pairCache)
	: m_pairCache(pairCache),
	  m_prediction(0),
	  m_stageCurrent(0),
	  m_fixedUpdatePercent(1),
	  m_dynamicUpdatePercent(0),
	  m_cleanupPercent(10),
	  m_newPairs(1),
	  m_fixedLeft(0),
	  m_updatesCall(0),
	  m_updatesDone(0),
	  m_updatesRatio(0),
	  m_passCounter(0),
	  m_cleanupCursor(0),
	  m_uniqueIdCounter(0),
	  m_releasePairCache(pairCache == nullptr),
	  m_deferredCollide(false),
	  m_needCleanup(true)
{
	if (!m_pairCache)
		m_pairCache = new kxHashedOverlappingPairCache();
	// There is one list more than STAGECOUNT: the extra one, at index STAGECOUNT, holds the
	// proxies of the fixed tree.
	for (int i = 0; i <= STAGECOUNT; i++)
		m_stageRoots[i] = nullptr;
}

kxDbvtBroadphase::~kxDbvtBroadphase()
{
	// Proxies still registered are released with the broadphase.
	for (int i = 0; i <= STAGECOUNT; i++)
	{
		kxDbvtProxy* proxy = m_stageRoots[i];
		while (proxy)
		{
			// The link has to be read before the proxy's memory is released.
			kxDbvtProxy* next = proxy->m_links[1];
			proxy->~kxDbvtProxy();
			kxAlignedFreeInternal(proxy);
			proxy = next;
		}
	}
	if (m_releasePairCache)
		delete m_pairCache;
}

// Tests one leaf against both trees, so a moved proxy also meets resting ones. In deferred mode it
// does nothing, and collide() finds the pairs for whole trees instead.
void kxDbvtBroadphase::collideLeaf(kxDbvtProxy* proxy)
{
	if (m_deferredCollide)
		return;
	kxDbvtTreeCollider collider(this);
	m_sets[DYNAMIC_SET].collideTT(m_sets[DYNAMIC_SET].m_root, proxy->m_leaf, collider);
	m_sets[FIXED_SET].collideTT(m_sets[FIXED_SET].m_root, proxy->m_leaf, collider);
}

// Marks the proxy as moved in this pass, which restarts its wait before retirement. Its leaf must
// already be in the dynamic tree, because the new stage says so to later callers.
void kxDbvtBroadphase::moveToCurrentStage(kxDbvtProxy* proxy)
{
	listRemove(proxy, m_stageRoots[proxy->m_stage]);
	proxy->m_stage = m_stageCurrent;
	listAppend(proxy, m_stageRoots[m_stageCurrent]);
}

kxBroadphaseProxy* kxDbvtBroadphase::createProxy(const kxVector3& aabbMin, const kxVector3& aabbMax, int shapeType,
												 void* userPtr, short collisionFilterGroup, short collisionFilterMask,
												 kxDispatcher* dispatcher, void* multiSapProxy)
{
	(void)shapeType;
	(void)dispatcher;
	(void)multiSapProxy;
	// Raw aligned storage with placement new, which is why destruction calls the destructor
	// explicitly and then the aligned free.
	kxDbvtProxy* proxy = new (kxAlignedAllocInternal(sizeof(kxDbvtProxy), 16))
		kxDbvtProxy(aabbMin, aabbMax, userPtr, collisionFilterGroup, collisionFilterMask);
	proxy->m_stage = m_stageCurrent;
	proxy->m_uniqueId = ++m_uniqueIdCounter;
	// The first leaf is exact, without margin. The margin is added once a later move leaves this
	// box.
	proxy->m_leaf = m_sets[DYNAMIC_SET].insert(kxDbvtVolume::FromMM(aabbMin, aabbMax), proxy);
	listAppend(proxy, m_stageRoots[m_stageCurrent]);
	collideLeaf(proxy);
	validateIfEnabled();
	return proxy;
}

void kxDbvtBroadphase::destroyProxy(kxBroadphaseProxy* absproxy, kxDispatcher* dispatcher)
{
	kxDbvtProxy* proxy = static_cast<kxDbvtProxy*>(absproxy);
	// The queue holds plain pointers, so the proxy has to leave it before its memory goes.
	dropPendingUpdate(proxy);
	if (proxy->m_stage == STAGECOUNT)
		m_sets[FIXED_SET].remove(proxy->m_leaf);
	else
		m_sets[DYNAMIC_SET].remove(proxy->m_leaf);
	listRemove(proxy, m_stageRoots[proxy->m_stage]);
	// The pairs are removed while the proxy is still alive, as the cache is handed its pointer.
	m_pairCache->removeOverlappingPairsContainingProxy(proxy, dispatcher);
	proxy->~kxDbvtProxy();
	kxAlignedFreeInternal(proxy);
	m_needCleanup = true;
	validateIfEnabled();
}

void kxDbvtBroadphase::setAabb(kxBroadphaseProxy* absproxy, const kxVector3& aabbMin, const kxVector3& aabbMax,
							   kxDispatcher* dispatcher)
{
	(void)dispatcher;
	kxDbvtProxy* proxy = static_cast<kxDbvtProxy*>(absproxy);
	if (!m_deferredCollide)
	{
		applyAabb(proxy, aabbMin, aabbMax);
		return;
	}
	// A proxy is queued once, with m_pendingIndex as its slot and -1 meaning not queued. Further
	// calls before the flush just overwrite the waiting box, so three moves in a row cost one tree
	// update.
	if (proxy->m_pendingIndex < 0)
	{
		proxy->m_pendingIndex = m_pendingUpdates.size();
		m_pendingUpdates.push_back(proxy);
	}
	proxy->m_pendingAabbMin = aabbMin;
	proxy->m_pendingAabbMax = aabbMax;
}

void kxDbvtBroadphase::flushPendingUpdates()
{
	for (int i = 0; i < m_pendingUpdates.size(); i++)
	{
		kxDbvtProxy* proxy = m_pendingUpdates[i];
		// The slot is given up before the box is applied, so getAabb reads the applied box from
		// here on.
		proxy->m_pendingIndex = -1;
		applyAabb(proxy, proxy->m_pendingAabbMin, proxy->m_pendingAabbMax);
	}
	if (m_pendingUpdates.size() > 0)
		validateIfEnabled();
	m_pendingUpdates.resize(0);
}

// Removes in constant time by moving the last entry into the gap: dropping A from A, B, C leaves
// C, B, with C now at slot 0.
void kxDbvtBroadphase::dropPendingUpdate(kxDbvtProxy* proxy)
{
	const int index = proxy->m_pendingIndex;
	if (index < 0)
		return;
	kxDbvtProxy* last = m_pendingUpdates[m_pendingUpdates.size() - 1];
	m_pendingUpdates[index] = last;
	last->m_pendingIndex = index;
	m_pendingUpdates.pop_back();
	// This has to come last: when the proxy is itself the last entry, the line above has just
	// given it a slot again.
	proxy->m_pendingIndex = -1;
}

// Moves the leaf only when needed, but records the exact box and refreshes the stage in every
// case. A move that stays inside the enlarged leaf therefore skips the pair search and still
// counts as motion.
void kxDbvtBroadphase::applyAabb(kxDbvtProxy* proxy, const kxVector3& aabbMin, const kxVector3& aabbMax)
{
	const kxDbvtVolume aabb = kxDbvtVolume::FromMM(aabbMin, aabbMax);
	bool docollide = false;
	if (proxy->m_stage == STAGECOUNT)
	{
		// A resting proxy that is given a box returns to the dynamic tree, even if the box is
		// unchanged.
		m_sets[FIXED_SET].remove(proxy->m_leaf);
		proxy->m_leaf = m_sets[DYNAMIC_SET].insert(aabb, proxy);
		docollide = true;
	}
	else
	{
		m_updatesCall++;
		if (kxDbvtAabbMm::intersect(proxy->m_leaf->m_volume, aabb))
		{
			// Predicted motion: a share of the half extents, pointing the
			// way the box moved on each axis.
			const kxVector3 delta = aabbMin - proxy->m_aabbMin;
			// With a prediction of 0.5, a box 2 wide that moved towards negative x gets -0.5 on
			// that axis, so its leaf grows by 0.5 on the low side, besides the margin. A
			// prediction of 0 leaves the margin alone.
			kxVector3 velocity = ((proxy->m_aabbMax - proxy->m_aabbMin) / 2) * m_prediction;
			for (int i = 0; i < 3; i++)
				if (delta[i] < 0)
					velocity[i] = -velocity[i];
			if (m_sets[DYNAMIC_SET].update(proxy->m_leaf, aabb, velocity, kLeafMargin))
			{
				m_updatesDone++;
				docollide = true;
			}
		}
		else
		{
			// The box jumped away: re-insert it exactly.
			m_sets[DYNAMIC_SET].update(proxy->m_leaf, aabb);
			m_updatesDone++;
			docollide = true;
		}
	}
	// The old box is needed above for the direction of motion, so it is replaced only now.
	proxy->m_aabbMin = aabbMin;
	proxy->m_aabbMax = aabbMax;
	moveToCurrentStage(proxy);
	if (docollide)
	{
		m_needCleanup = true;
		collideLeaf(proxy);
	}
}

// Applies the box immediately, even in deferred mode, and re-inserts the leaf without margin or
// prediction. The containment shortcut of applyAabb is not used.
void kxDbvtBroadphase::setAabbForceUpdate(kxBroadphaseProxy* absproxy, const kxVector3& aabbMin,
										  const kxVector3& aabbMax, kxDispatcher* dispatcher)
{
	(void)dispatcher;
	kxDbvtProxy* proxy = static_cast<kxDbvtProxy*>(absproxy);
	// The forced box replaces one still pending.
	dropPendingUpdate(proxy);
	const kxDbvtVolume aabb = kxDbvtVolume::FromMM(aabbMin, aabbMax);
	if (proxy->m_stage == STAGECOUNT)
	{
		m_sets[FIXED_SET].remove(proxy->m_leaf);
		proxy->m_leaf = m_sets[DYNAMIC_SET].insert(aabb, proxy);
	}
	else
	{
		m_sets[DYNAMIC_SET].update(proxy->m_leaf, aabb);
		m_updatesDone++;
	}
	proxy->m_aabbMin = aabbMin;
	proxy->m_aabbMax = aabbMax;
	moveToCurrentStage(proxy);
	m_needCleanup = true;
	collideLeaf(proxy);
	validateIfEnabled();
}

// Answers with the box last set, even if the trees have yet to receive it.
void kxDbvtBroadphase::getAabb(kxBroadphaseProxy* absproxy, kxVector3& aabbMin, kxVector3& aabbMax) const
{
	const kxDbvtProxy* proxy = static_cast<const kxDbvtProxy*>(absproxy);
	const bool pending = proxy->m_pendingIndex >= 0;
	aabbMin = pending ? proxy->m_pendingAabbMin : proxy->m_aabbMin;
	aabbMax = pending ? proxy->m_pendingAabbMax : proxy->m_aabbMax;
}

// The ray's direction, signs and length come from the callback, which must have them filled in
// beforehand. Leaves may be larger than the exact boxes, so a reported proxy is a candidate and
// not a certain hit.
void kxDbvtBroadphase::rayTest(const kxVector3& rayFrom, const kxVector3& rayTo, kxBroadphaseRayCallback& rayCallback,
							   const kxVector3& aabbMin, const kxVector3& aabbMax)
{
	(void)rayTo;
	flushPendingUpdates();
	BroadphaseRayTester callback(rayCallback);
	for (int i = 0; i < 2; i++)
		m_sets[i].rayTestInternal(m_sets[i].m_root, rayFrom, rayCallback.m_rayDirectionInverse, rayCallback.m_signs,
								  rayCallback.m_lambdaMax, aabbMin, aabbMax, callback);
}

// Compares against leaf volumes, so a proxy may be reported when only its enlarged leaf touches
// the box.
void kxDbvtBroadphase::aabbTest(const kxVector3& aabbMin, const kxVector3& aabbMax,
								kxBroadphaseAabbCallback& aabbCallback)
{
	flushPendingUpdates();
	BroadphaseAabbTester callback(aabbCallback);
	const kxDbvtVolume bounds = kxDbvtVolume::FromMM(aabbMin, aabbMax);
	kxDbvt::collideTV(m_sets[DYNAMIC_SET].m_root, bounds, callback);
	kxDbvt::collideTV(m_sets[FIXED_SET].m_root, bounds, callback);
}

void kxDbvtBroadphase::calculateOverlappingPairs(kxDispatcher* dispatcher)
{
	collide(dispatcher);
	performDeferredRemoval(dispatcher);
}

void kxDbvtBroadphase::collide(kxDispatcher* dispatcher)
{
	// Must precede the retirement step: a proxy whose move is still queued sits in an old stage
	// and would be taken for a resting one.
	flushPendingUpdates();
	// Optimise a share of each tree.
	m_sets[DYNAMIC_SET].optimizeIncremental(1 + (m_sets[DYNAMIC_SET].m_leafCount * m_dynamicUpdatePercent) / 100);
	if (m_fixedLeft)
	{
		// With 250 fixed leaves and 1 percent this gives 1 + 2 = 3 steps per pass. m_fixedLeft
		// falls by that amount until it reaches 0, after which the fixed tree is left alone until
		// new leaves arrive.
		const int count = 1 + (m_sets[FIXED_SET].m_leafCount * m_fixedUpdatePercent) / 100;
		m_sets[FIXED_SET].optimizeIncremental(count);
		m_fixedLeft = m_fixedLeft > count ? m_fixedLeft - count : 0;
	}

	// Proxies not moved for two passes migrate to the fixed set.
	m_stageCurrent = (m_stageCurrent + 1) % STAGECOUNT;
	// After the advance, this list holds proxies last touched when the same stage was current, a
	// full cycle ago. Emptying it also makes room for the proxies that move next.
	kxDbvtProxy* current = m_stageRoots[m_stageCurrent];
	if (current)
	{
		do
		{
			// Appending to the fixed list overwrites the links, so the successor is saved first.
			kxDbvtProxy* next = current->m_links[1];
			listRemove(current, m_stageRoots[current->m_stage]);
			listAppend(current, m_stageRoots[STAGECOUNT]);
			m_sets[DYNAMIC_SET].remove(current->m_leaf);
			// The leaf goes in with its exact box. Pairs that rested only on the old margin may
			// come apart, hence the cleanup request below.
			current->m_leaf =
				m_sets[FIXED_SET].insert(kxDbvtVolume::FromMM(current->m_aabbMin, current->m_aabbMax), current);
			current->m_stage = STAGECOUNT;
			current = next;
		} while (current);
		m_fixedLeft = m_sets[FIXED_SET].m_leafCount;
		m_needCleanup = true;
	}

	if (m_deferredCollide)
	{
		kxDbvtTreeCollider collider(this);
		// Dynamic leaves are tested against fixed ones and among themselves. Fixed against fixed
		// is left out, as neither side has moved since it retired.
		m_sets[DYNAMIC_SET].collideTT(m_sets[DYNAMIC_SET].m_root, m_sets[FIXED_SET].m_root, collider);
		m_sets[DYNAMIC_SET].collideTT(m_sets[DYNAMIC_SET].m_root, m_sets[DYNAMIC_SET].m_root, collider);
	}

	// Check a window of the pairs (at least the new ones) and drop those
	// whose leaves no longer intersect; the window moves on every pass.
	if (m_needCleanup)
	{
		kxBroadphasePairArray& pairs = m_pairCache->getOverlappingPairArray();
		if (pairs.size() > 0)
		{
			// With 200 pairs and 10 percent the share is 20. If 50 pairs were reported since the
			// last pass, the window is 50 instead.
			const int share = (pairs.size() * m_cleanupPercent) / 100;
			int count = m_newPairs > share ? m_newPairs : share;
			if (count > pairs.size())
				count = pairs.size();
			for (int i = 0; i < count; i++)
			{
				kxBroadphasePair& pair = pairs[(m_cleanupCursor + i) % pairs.size()];
				kxDbvtProxy* pa = static_cast<kxDbvtProxy*>(pair.m_proxy0);
				kxDbvtProxy* pb = static_cast<kxDbvtProxy*>(pair.m_proxy1);
				if (!kxDbvtAabbMm::intersect(pa->m_leaf->m_volume, pb->m_leaf->m_volume))
				{
					m_pairCache->removeOverlappingPair(pa, pb, dispatcher);
					// A removal shortens the window and repeats the index, since another pair may
					// now fill the slot. A window of 20 with 3 removals still makes 20 checks and
					// ends with count at 17, the distance the cursor then advances.
					count--;
					i--;
				}
			}
			m_cleanupCursor = pairs.size() > 0 ? (m_cleanupCursor + count) % pairs.size() : 0;
		}
	}

	m_passCounter++;
	m_newPairs = 1;
	m_needCleanup = false;
	// Share of dynamic box updates that changed the tree. Halving both counters afterwards lets
	// older passes fade: 4 of 10 gives 0.4 and carries over as 2 of 5.
	m_updatesRatio = m_updatesCall > 0 ? kxScalar(m_updatesDone) / kxScalar(m_updatesCall) : kxScalar(0);
	m_updatesDone /= 2;
	m_updatesCall /= 2;
	validateIfEnabled();
}

// Needed only for caches that postpone removal. Sorting brings equal pairs together, so comparing
// each with its predecessor is enough to find duplicates.
void kxDbvtBroadphase::performDeferredRemoval(kxDispatcher* dispatcher)
{
	if (!m_pairCache->hasDeferredRemoval())
		return;
	kxBroadphasePairArray& pairs = m_pairCache->getOverlappingPairArray();
	pairs.quickSort(kxBroadphasePairSortPredicate());

	int invalidPairs = 0;
	kxBroadphasePair previousPair;
	for (int i = 0; i < pairs.size(); i++)
	{
		kxBroadphasePair& pair = pairs[i];
		const bool isDuplicate = (pair == previousPair);
		// Copied before the pair may be cleared below, so that a third equal entry is still
		// recognised.
		previousPair = pair;
		bool needsRemoval = true;
		if (!isDuplicate)
		{
			const kxDbvtProxy* pa = static_cast<const kxDbvtProxy*>(pair.m_proxy0);
			const kxDbvtProxy* pb = static_cast<const kxDbvtProxy*>(pair.m_proxy1);
			needsRemoval = !kxDbvtAabbMm::intersect(pa->m_leaf->m_volume, pb->m_leaf->m_volume);
		}
		if (needsRemoval)
		{
			// The cache cleans the pair while both proxies are still set; clearing them first
			// would lose what the pair refers to.
			m_pairCache->cleanOverlappingPair(pair, dispatcher);
			pair.m_proxy0 = nullptr;
			pair.m_proxy1 = nullptr;
			invalidPairs++;
		}
	}
	// The cleared pairs sort to the end.
	pairs.quickSort(kxBroadphasePairSortPredicate());
	// Five entries with one duplicate and one separated pair leave three.
	pairs.resize(pairs.size() - invalidPairs);
}

// Rebuilds both trees at once, in contrast to the small steps taken by collide(). Queued boxes are
// applied first so that the rebuild works on current volumes.
void kxDbvtBroadphase::optimize()
{
	flushPendingUpdates();
	m_sets[DYNAMIC_SET].optimizeTopDown();
	m_sets[FIXED_SET].optimizeTopDown();
	validateIfEnabled();
}

void kxDbvtBroadphase::getBroadphaseAabb(kxVector3& aabbMin, kxVector3& aabbMax) const
{
	kxDbvtVolume bounds;
	const kxDbvtNode* dynamicRoot = m_sets[DYNAMIC_SET].m_root;
	const kxDbvtNode* fixedRoot = m_sets[FIXED_SET].m_root;
	if (dynamicRoot && fixedRoot)
		kxDbvtAabbMm::merge(dynamicRoot->m_volume, fixedRoot->m_volume, bounds);
	else if (dynamicRoot)
		bounds = dynamicRoot->m_volume;
	else if (fixedRoot)
		bounds = fixedRoot->m_volume;
	aabbMin = bounds.m_min;
	aabbMax = bounds.m_max;
	// Boxes still pending lie where the trees do not know them yet.
	for (int i = 0; i < m_pendingUpdates.size(); i++)
	{
		// A const method cannot flush the queue, so waiting boxes are merged in. The old leaves
		// still count too, which can make the result larger than needed.
		aabbMin.setMin(m_pendingUpdates[i]->m_pendingAabbMin);
		aabbMax.setMax(m_pendingUpdates[i]->m_pendingAabbMax);
	}
}

// Takes effect only when both trees are empty, and otherwise leaves everything as it was.
void kxDbvtBroadphase::resetPool(kxDispatcher* dispatcher)
{
	(void)dispatcher;
	if (m_sets[DYNAMIC_SET].m_leafCount + m_sets[FIXED_SET].m_leafCount != 0)
		return;
	m_sets[DYNAMIC_SET].clear();
	m_sets[FIXED_SET].clear();
	m_needCleanup = true;
	m_stageCurrent = 0;
	m_fixedLeft = 0;
	m_newPairs = 1;
	m_updatesCall = 0;
	m_updatesDone = 0;
	m_updatesRatio = 0;
	m_passCounter = 0;
	m_cleanupCursor = 0;
	// Numbering starts over, so new proxies can repeat the ids of destroyed ones.
	m_uniqueIdCounter = 0;
	for (int i = 0; i <= STAGECOUNT; i++)
		m_stageRoots[i] = nullptr;
}

// Checks that lists, stages and trees agree: each listed proxy must own a leaf that points back to
// it, encloses its exact box and belongs to the tree its stage names.
bool kxDbvtBroadphase::validate() const
{
	if (!m_sets[DYNAMIC_SET].validate() || !m_sets[FIXED_SET].validate())
		return false;
	int counts[2] = {0, 0};
	for (int stage = 0; stage <= STAGECOUNT; stage++)
	{
		const int set = stage == STAGECOUNT ? FIXED_SET : DYNAMIC_SET;
		const kxDbvtProxy* previous = nullptr;
		for (const kxDbvtProxy* proxy = m_stageRoots[stage]; proxy; proxy = proxy->m_links[1])
		{
			// Also ends the walk if a damaged list loops back on itself.
			if (++counts[set] > m_sets[set].m_leafCount)
				return false;
			if (proxy->m_links[0] != previous || proxy->m_stage != stage)
				return false;
			const kxDbvtNode* leaf = proxy->m_leaf;
			if (!leaf || leaf->isinternal() || leaf->m_data != proxy)
				return false;
			if (!leaf->m_volume.contains(kxDbvtVolume::FromMM(proxy->m_aabbMin, proxy->m_aabbMax)))
				return false;
			const kxDbvtNode* root = leaf;
			while (root->m_parent)
				root = root->m_parent;
			if (root != m_sets[set].m_root)
				return false;
			previous = proxy;
		}
	}
	// Equal totals show that no tree has a leaf without a listed proxy.
	return counts[DYNAMIC_SET] == m_sets[DYNAMIC_SET].m_leafCount && counts[FIXED_SET] == m_sets[FIXED_SET].m_leafCount;
}

void kxDbvtBroadphase::validateIfEnabled() const { KX_VALIDATE(validate()); }
