#ifndef KX_DBVT_BROADPHASE_H
#define KX_DBVT_BROADPHASE_H

#include "collision/broadphase/kxBroadphaseInterface.h"
#include "collision/broadphase/kxDbvt.h"
#include "collision/broadphase/kxOverlappingPairCache.h"

// Proxy of the tree broadphase: its leaf, its links in the stage list and
// the stage it was last touched in.
struct kxDbvtProxy : public kxBroadphaseProxy
{
	kxDbvtNode* m_leaf;
	kxDbvtProxy* m_links[2];  // previous, next in the stage list
	int m_stage;
	// With deferred collision: the box last set and not yet applied to the
	// tree, and the proxy's place in the broadphase's pending list (-1: none).
	kxVector3 m_pendingAabbMin;
	kxVector3 m_pendingAabbMax;
	int m_pendingIndex;

	kxDbvtProxy(const kxVector3& aabbMin, const kxVector3& aabbMax, void* userPtr, short collisionFilterGroup,
				short collisionFilterMask)
		: kxBroadphaseProxy(aabbMin, aabbMax, userPtr, collisionFilterGroup, collisionFilterMask),
		  m_leaf(nullptr),
		  m_stage(0),
		  m_pendingIndex(-1)
	{
		m_links[0] = m_links[1] = nullptr;
	}
};

// Broadphase over two dynamic box trees: proxies that moved recently live in
// the dynamic set, proxies left alone for two collision passes migrate to the
// fixed set. Leaves are kept enlarged by a margin (plus a motion prediction)
// so that small moves do not touch the tree.
class kxDbvtBroadphase : public kxBroadphaseInterface
{
public:
	enum
	{
		DYNAMIC_SET = 0,
		FIXED_SET = 1,
		STAGECOUNT = 2  // stages 0 and 1 alternate; stage STAGECOUNT = in the fixed set
	};

	kxDbvt m_sets[2];
	kxDbvtProxy* m_stageRoots[STAGECOUNT + 1];
	kxOverlappingPairCache* m_pairCache;
	kxScalar m_prediction;  // fraction of the half extents added as velocity
	int m_stageCurrent;
	int m_fixedUpdatePercent;    // share of the fixed set optimised per pass
	int m_dynamicUpdatePercent;  // share of the dynamic set optimised per pass
	int m_cleanupPercent;        // share of the pairs checked per clean-up
	int m_newPairs;
	int m_fixedLeft;  // fixed leaves still to optimise
	unsigned int m_updatesCall;
	unsigned int m_updatesDone;
	kxScalar m_updatesRatio;
	int m_passCounter;
	int m_cleanupCursor;
	int m_uniqueIdCounter;
	bool m_releasePairCache;
	// No pair search on create/move, only in collide; and moves are applied
	// to the trees lazily, at the next collide or query (so that a tree kept
	// only to speed up rays costs nothing while nobody casts one).
	bool m_deferredCollide;
	bool m_needCleanup;
	// Proxies with a pending box (deferred collision only).
	kxAlignedObjectArray<kxDbvtProxy*> m_pendingUpdates;

	explicit kxDbvtBroadphase(kxOverlappingPairCache* pairCache = nullptr);
	~kxDbvtBroadphase() override;

	kxBroadphaseProxy* createProxy(const kxVector3& aabbMin, const kxVector3& aabbMax, int shapeType, void* userPtr,
								   short collisionFilterGroup, short collisionFilterMask, kxDispatcher* dispatcher,
								   void* multiSapProxy) override;
	void destroyProxy(kxBroadphaseProxy* proxy, kxDispatcher* dispatcher) override;
	void setAabb(kxBroadphaseProxy* proxy, const kxVector3& aabbMin, const kxVector3& aabbMax,
				 kxDispatcher* dispatcher) override;
	void getAabb(kxBroadphaseProxy* proxy, kxVector3& aabbMin, kxVector3& aabbMax) const override;
	void rayTest(const kxVector3& rayFrom, const kxVector3& rayTo, kxBroadphaseRayCallback& rayCallback,
				 const kxVector3& aabbMin = kxVector3(0, 0, 0), const kxVector3& aabbMax = kxVector3(0, 0, 0)) override;
	void aabbTest(const kxVector3& aabbMin, const kxVector3& aabbMax, kxBroadphaseAabbCallback& callback) override;
	void calculateOverlappingPairs(kxDispatcher* dispatcher) override;
	kxOverlappingPairCache* getOverlappingPairCache() override { return m_pairCache; }
	const kxOverlappingPairCache* getOverlappingPairCache() const override { return m_pairCache; }
	void getBroadphaseAabb(kxVector3& aabbMin, kxVector3& aabbMax) const override;
	// Restores the initial state once no proxy is left.
	void resetPool(kxDispatcher* dispatcher) override;
	void printStats() override {}

	// One collision pass: incremental optimisation, stage migration, the
	// deferred pair search if enabled, and a partial clean-up of stale pairs.
	void collide(kxDispatcher* dispatcher);
	// With a deferred-removal cache: drops duplicate and separated pairs.
	void performDeferredRemoval(kxDispatcher* dispatcher);
	// Rebuilds both trees top-down.
	void optimize();
	// Like setAabb, but always re-inserts the leaf with the exact box.
	void setAabbForceUpdate(kxBroadphaseProxy* proxy, const kxVector3& aabbMin, const kxVector3& aabbMax,
							kxDispatcher* dispatcher);

	// Validator (for KX_VALIDATE): both trees valid, every proxy in the stage
	// list and tree its stage says, its leaf pointing back at it and
	// enclosing its box.
	bool validate() const;

private:
	// Pair search of one leaf against both trees (unless collision is deferred).
	void collideLeaf(kxDbvtProxy* proxy);
	// The tree update of a move, applied at once.
	void applyAabb(kxDbvtProxy* proxy, const kxVector3& aabbMin, const kxVector3& aabbMax);
	// Applies every pending box, in the order the proxies were first moved.
	void flushPendingUpdates();
	void dropPendingUpdate(kxDbvtProxy* proxy);
	// Re-links the proxy at the head of the current stage's list.
	void moveToCurrentStage(kxDbvtProxy* proxy);
	// Validates in builds that check assertions: after a proxy is created,
	// destroyed or forced, after a batch of pending moves and once per pair
	// search. Not after each single move: a validation walks every proxy,
	// and a step moves every active body.
	void validateIfEnabled() const;
};

#endif
