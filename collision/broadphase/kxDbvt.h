#ifndef KX_DBVT_H
#define KX_DBVT_H

#include <cstdint>

#include "foundation/kxScalar.h"
#include "foundation/kxVector3.h"
#include "foundation/kxAlignedObjectArray.h"

// Axis-aligned box given by its two corners.
struct kxDbvtAabbMm
{
	kxVector3 m_min;
	kxVector3 m_max;

	static kxDbvtAabbMm FromMM(const kxVector3& mi, const kxVector3& mx)
	{
		kxDbvtAabbMm box;
		box.m_min = mi;
		box.m_max = mx;
		return box;
	}

	const kxVector3& Mins() const { return m_min; }
	const kxVector3& Maxs() const { return m_max; }
	kxVector3 Center() const { return (m_min + m_max) * kxScalar(0.5); }
	kxVector3 Lengths() const { return m_max - m_min; }

	// Grows the box by e on every side.
	void expand(const kxVector3& e)
	{
		m_min -= e;
		m_max += e;
	}
	// Grows the box towards the direction of v only: per axis the maximum by
	// a positive component, the minimum by a negative one.
	void signedExpand(const kxVector3& v)
	{
		for (int i = 0; i < 3; i++)
		{
			if (v[i] > 0)
				m_max[i] += v[i];
			else
				m_min[i] += v[i];
		}
	}
	bool contains(const kxDbvtAabbMm& b) const
	{
		for (int i = 0; i < 3; i++)
			if (m_min[i] > b.m_min[i] || m_max[i] < b.m_max[i])
				return false;
		return true;
	}

	// Closed intervals: touching boxes intersect.
	static bool intersect(const kxDbvtAabbMm& a, const kxDbvtAabbMm& b)
	{
		for (int i = 0; i < 3; i++)
			if (a.m_min[i] > b.m_max[i] || a.m_max[i] < b.m_min[i])
				return false;
		return true;
	}
	// Twice the Manhattan distance of the two centres.
	static kxScalar proximity(const kxDbvtAabbMm& a, const kxDbvtAabbMm& b)
	{
		const kxVector3 d = (a.m_min + a.m_max) - (b.m_min + b.m_max);
		return kxFabs(d[0]) + kxFabs(d[1]) + kxFabs(d[2]);
	}
	static void merge(const kxDbvtAabbMm& a, const kxDbvtAabbMm& b, kxDbvtAabbMm& r)
	{
		for (int i = 0; i < 3; i++)
		{
			r.m_min[i] = a.m_min[i] < b.m_min[i] ? a.m_min[i] : b.m_min[i];
			r.m_max[i] = a.m_max[i] > b.m_max[i] ? a.m_max[i] : b.m_max[i];
		}
	}
	static bool notEqual(const kxDbvtAabbMm& a, const kxDbvtAabbMm& b)
	{
		for (int i = 0; i < 3; i++)
			if (a.m_min[i] != b.m_min[i] || a.m_max[i] != b.m_max[i])
				return true;
		return false;
	}
};

typedef kxDbvtAabbMm kxDbvtVolume;

// A tree node: an internal node has two children and the union of their
// volumes; a leaf has no children and carries the user's data.
struct kxDbvtNode
{
	kxDbvtVolume m_volume;
	kxDbvtNode* m_parent;  // null at the root
	kxDbvtNode* m_children[2];
	// Leaf payload; one user writes and reads the same member (a pointer, or
	// an index kept at full pointer width).
	union
	{
		void* m_data;
		intptr_t m_dataAsInt;
	};

	bool isleaf() const { return m_children[1] == nullptr; }
	bool isinternal() const { return !isleaf(); }
};

// Dynamic bounding-volume tree of world- or shape-space boxes. Leaves are
// inserted, removed and moved incrementally; queries use explicit stacks.
struct kxDbvt
{
	KX_DECLARE_ALIGNED_ALLOCATOR();

	struct sStkNN
	{
		const kxDbvtNode* a;
		const kxDbvtNode* b;
		sStkNN() : a(nullptr), b(nullptr) {}
		sStkNN(const kxDbvtNode* na, const kxDbvtNode* nb) : a(na), b(nb) {}
	};

	// Query callback. Process(node, node) receives leaf pairs of tree-tree
	// queries, Process(node) leaves of volume and ray queries.
	struct ICollide
	{
		virtual ~ICollide() {}
		virtual void Process(const kxDbvtNode*, const kxDbvtNode*) {}
		virtual void Process(const kxDbvtNode*) {}
		virtual void Process(const kxDbvtNode* n, kxScalar) { Process(n); }
		virtual bool Descent(const kxDbvtNode*) { return true; }
		virtual bool AllLeaves(const kxDbvtNode*) { return true; }
	};

	// Receives the tree for serialisation: node indices follow a pre-order
	// walk, parent -1 at the root.
	struct IWriter
	{
		virtual ~IWriter() {}
		virtual void Prepare(const kxDbvtNode* root, int numnodes) = 0;
		virtual void WriteNode(const kxDbvtNode* node, int index, int parent, int child0, int child1) = 0;
		virtual void WriteLeaf(const kxDbvtNode* node, int index, int parent) = 0;
	};

	// Lets a caller fix up the data of every cloned leaf.
	struct IClone
	{
		virtual ~IClone() {}
		virtual void CloneLeaf(kxDbvtNode*) {}
	};

	kxDbvtNode* m_root;
	kxDbvtNode* m_free;  // one released node kept for reuse
	int m_lookahead;     // levels to climb before re-inserting in update; < 0: from the root
	int m_leafCount;
	unsigned int m_optimizePath;  // bit path followed by optimizeIncremental
	kxAlignedObjectArray<sStkNN> m_stack;
	mutable kxAlignedObjectArray<const kxDbvtNode*> m_rayTestStack;

	kxDbvt();
	~kxDbvt();
	kxDbvt(const kxDbvt&) = delete;
	kxDbvt& operator=(const kxDbvt&) = delete;

	void clear();
	bool empty() const { return m_root == nullptr; }

	void optimizeBottomUp();
	void optimizeTopDown(int bu_threshold = 128);
	void optimizeIncremental(int passes);

	kxDbvtNode* insert(const kxDbvtVolume& volume, void* data);
	void remove(kxDbvtNode* leaf);
	// Re-inserts the leaf with the exact new volume.
	void update(kxDbvtNode* leaf, const kxDbvtVolume& volume);
	// The forms below do nothing and answer false when the leaf's volume
	// already contains the new one; otherwise they enlarge the new volume by
	// the margin on every side and/or by the velocity towards its direction,
	// re-insert, and answer true.
	bool update(kxDbvtNode* leaf, kxDbvtVolume volume, const kxVector3& velocity, kxScalar margin);
	bool update(kxDbvtNode* leaf, kxDbvtVolume volume, const kxVector3& velocity);
	bool update(kxDbvtNode* leaf, kxDbvtVolume volume, kxScalar margin);

	void write(IWriter* iwriter) const;
	void clone(kxDbvt& dest, IClone* iclone = nullptr) const;

	// Validator (for KX_VALIDATE): parent links, children present, every
	// internal volume containing its children's, and the leaf count.
	bool validate() const;

	static int maxdepth(const kxDbvtNode* node);
	static int countLeaves(const kxDbvtNode* node);
	static void extractLeaves(const kxDbvtNode* node, kxAlignedObjectArray<const kxDbvtNode*>& leaves);
	static void enumNodes(const kxDbvtNode* root, ICollide& policy);
	static void enumLeaves(const kxDbvtNode* root, ICollide& policy);

	// Every pair of intersecting leaves, one from each subtree (or distinct
	// leaves of one subtree when root0 == root1), goes to Process(a, b).
	void collideTT(const kxDbvtNode* root0, const kxDbvtNode* root1, ICollide& policy);
	// Every leaf whose volume intersects volume goes to Process(leaf).
	static void collideTV(const kxDbvtNode* root, const kxDbvtVolume& volume, ICollide& policy);

	// Ray (or swept box) query using the tree's persistent stack. The ray
	// starts at rayFrom, runs along a unit direction whose per-axis inverse
	// and sign bits are given, for lambdaMax. aabbMin/aabbMax are the swept
	// box's extents relative to the ray (zero for a thin ray). A leaf is
	// reported when the ray enters its grown box before lambdaMax and leaves
	// it after 0.
	void rayTestInternal(const kxDbvtNode* root, const kxVector3& rayFrom, const kxVector3& rayDirectionInverse,
						 const unsigned int signs[3], kxScalar lambdaMax, const kxVector3& aabbMin,
						 const kxVector3& aabbMax, ICollide& policy) const;
	// Thin ray from rayFrom to rayTo with a stack local to the call.
	static void rayTest(const kxDbvtNode* root, const kxVector3& rayFrom, const kxVector3& rayTo, ICollide& policy);

private:
	kxDbvtNode* createNode(kxDbvtNode* parent, void* data);
	kxDbvtNode* createNode(kxDbvtNode* parent, const kxDbvtVolume& volume, void* data);
	kxDbvtNode* createNode(kxDbvtNode* parent, const kxDbvtVolume& volume0, const kxDbvtVolume& volume1, void* data);
	void deleteNode(kxDbvtNode* node);
	void insertLeaf(kxDbvtNode* root, kxDbvtNode* leaf);
	// Returns the node at which the refit stopped, the new root, or null
	// when the tree became empty.
	kxDbvtNode* removeLeaf(kxDbvtNode* leaf);
	// Moves every leaf of the subtree into leaves and releases its internal nodes.
	void fetchLeaves(kxDbvtNode* root, kxAlignedObjectArray<kxDbvtNode*>& leaves);
	void bottomUp(kxAlignedObjectArray<kxDbvtNode*>& leaves);
	kxDbvtNode* topDown(kxAlignedObjectArray<kxDbvtNode*>& leaves, int bu_threshold);
	// Rotates n above its parent when the parent lies at a higher address;
	// returns the node to continue from.
	static kxDbvtNode* sortByAddress(kxDbvtNode* n, kxDbvtNode*& root);

	static void rayTraverse(const kxDbvtNode* root, const kxVector3& rayFrom, const kxVector3& rayDirectionInverse,
							const unsigned int signs[3], kxScalar lambdaMax, const kxVector3& aabbMin,
							const kxVector3& aabbMax, kxAlignedObjectArray<const kxDbvtNode*>& stack, ICollide& policy);
};

#endif
