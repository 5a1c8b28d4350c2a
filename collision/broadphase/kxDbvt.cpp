/*
 * Maintains a binary tree of boxes in which an internal node's box encloses those of its two
 * children and payloads sit in the leaves. Insertion walks down to a nearby leaf and pairs with it
 * under a new internal node, removal lets the sibling take the parent's place, and both then refit
 * ancestor boxes upwards. A moved leaf is removed and reinserted, so its pointer stays valid as a
 * handle, also through the rebuilding and incremental optimisers. Queries walk the tree with
 * explicit stacks, skip subtrees whose box misses, and report surviving leaves to a policy object.
 * Pair queries and rayTestInternal borrow stacks stored in the tree, while the other queries use
 * local ones.
 */
#include "collision/broadphase/kxDbvt.h"

#include <new>

#include "foundation/kxAssert.h"

namespace
{
// Initial sizes of the query stacks; each grows by doubling.
const int kVolumeQueryStackSize = 64;
const int kPairStackSize = 128;
const int kRayStackSize = 128;
// Room kept free above the pushes of one step before a stack is doubled.
const int kRayStackReserve = 2;
const int kPairStackReserve = 4;

// The node must have a parent, so callers deal with the root before asking for a slot.
inline int indexOf(const kxDbvtNode* node)
{
	const int index = node->m_parent->m_children[1] == node ? 1 : 0;
	KX_ASSERT(node->m_parent->m_children[index] == node);  // the parent link is mutual
	return index;
}

// Chooses the child whose centre is nearer to the volume's (ties: child 1).
inline int selectChild(const kxDbvtVolume& volume, const kxDbvtVolume& volume0, const kxDbvtVolume& volume1)
{
	return kxDbvtAabbMm::proximity(volume, volume0) < kxDbvtAabbMm::proximity(volume, volume1) ? 0 : 1;
}

// Cost of a merged volume for the bottom-up build: its volume plus its
// edge lengths, so flat boxes still compare.
inline kxScalar mergeCost(const kxDbvtVolume& a, const kxDbvtVolume& b)
{
	kxDbvtVolume merged;
	kxDbvtAabbMm::merge(a, b, merged);
	const kxVector3 edges = merged.Lengths();
	// A flat 2 x 3 x 0 box has no volume but still costs 5, while 2 x 3 x 4 costs 24 + 9 = 33.
	return edges[0] * edges[1] * edges[2] + edges[0] + edges[1] + edges[2];
}

// Needs at least one leaf, because the first leaf's box seeds the union.
kxDbvtVolume bounds(const kxAlignedObjectArray<kxDbvtNode*>& leaves)
{
	kxDbvtVolume volume = leaves[0]->m_volume;
	for (int i = 1; i < leaves.size(); i++)
		kxDbvtAabbMm::merge(volume, leaves[i]->m_volume, volume);
	return volume;
}

// The side of the splitting plane through org with normal axis.
inline int splitSide(const kxDbvtNode* leaf, const kxVector3& org, const kxVector3& axis)
{
	// A centre exactly on the plane goes to side 0.
	return axis.dot(leaf->m_volume.Center() - org) > 0 ? 1 : 0;
}
}  // namespace

// A lookahead of -1 makes update reinsert from the root.
kxDbvt::kxDbvt() : m_root(nullptr), m_free(nullptr), m_lookahead(-1), m_leafCount(0), m_optimizePath(0) {}

kxDbvt::~kxDbvt() { clear(); }

// Takes the single spare node if there is one, otherwise allocates. A reused node is not
// constructed again, so links and payload are reset here; its box still holds the old value until
// the caller sets it.
kxDbvtNode* kxDbvt::createNode(kxDbvtNode* parent, void* data)
{
	kxDbvtNode* node;
	if (m_free)
	{
		node = m_free;
		m_free = nullptr;
	}
	else
		node = new (kxAlignedAllocInternal(sizeof(kxDbvtNode), 16)) kxDbvtNode();
	node->m_parent = parent;
	node->m_children[0] = nullptr;
	node->m_children[1] = nullptr;
	node->m_data = data;
	return node;
}

kxDbvtNode* kxDbvt::createNode(kxDbvtNode* parent, const kxDbvtVolume& volume, void* data)
{
	kxDbvtNode* node = createNode(parent, data);
	node->m_volume = volume;
	return node;
}

kxDbvtNode* kxDbvt::createNode(kxDbvtNode* parent, const kxDbvtVolume& volume0, const kxDbvtVolume& volume1, void* data)
{
	kxDbvtNode* node = createNode(parent, data);
	kxDbvtAabbMm::merge(volume0, volume1, node->m_volume);
	return node;
}

// Keeps the deleted node as the one spare and releases the spare held before. A move therefore
// needs no allocation: the parent dropped by removeLeaf is the node insertLeaf picks up next.
void kxDbvt::deleteNode(kxDbvtNode* node)
{
	kxAlignedFreeInternal(m_free);
	m_free = node;
}

// Frees all nodes but not what their payload pointers refer to. The lookahead also returns to -1,
// so a caller that had set it must set it again.
void kxDbvt::clear()
{
	if (m_root)
	{
		kxAlignedObjectArray<kxDbvtNode*> stack;
		stack.push_back(m_root);
		while (stack.size())
		{
			kxDbvtNode* node = stack.back();
			stack.pop_back();
			if (node->isinternal())
			{
				// Children are read before the node is freed below.
				stack.push_back(node->m_children[0]);
				stack.push_back(node->m_children[1]);
			}
			kxAlignedFreeInternal(node);
		}
		m_root = nullptr;
	}
	kxAlignedFreeInternal(m_free);
	m_free = nullptr;
	m_lookahead = -1;
	m_leafCount = 0;
	m_optimizePath = 0;
	m_stack.clear();
	m_rayTestStack.clear();
}

// Links an existing leaf into the tree, starting the descent at root, which must be a node of this
// tree unless the tree is empty. The leaf count is left to the caller, since moves and
// optimisation passes also come through here.
void kxDbvt::insertLeaf(kxDbvtNode* root, kxDbvtNode* leaf)
{
	if (!m_root)
	{
		m_root = leaf;
		leaf->m_parent = nullptr;
		return;
	}
	while (root->isinternal())
		root =
			root->m_children[selectChild(leaf->m_volume, root->m_children[0]->m_volume, root->m_children[1]->m_volume)];

	kxDbvtNode* prev = root->m_parent;
	// The new node takes the place of the leaf reached by the descent and becomes the parent of
	// both that leaf and the inserted one.
	kxDbvtNode* node = createNode(prev, leaf->m_volume, root->m_volume, nullptr);
	node->m_children[0] = root;
	root->m_parent = node;
	node->m_children[1] = leaf;
	leaf->m_parent = node;
	if (!prev)
	{
		m_root = node;
		return;
	}
	// The old node's parent link already points at the new node, so indexOf cannot find the slot;
	// prev's child pointers still hold the old node and are compared directly.
	prev->m_children[prev->m_children[1] == root ? 1 : 0] = node;
	// Refit upwards until an ancestor already encloses the grown subtree.
	do
	{
		// Once an ancestor encloses the new box, those above it do too, as each encloses its
		// children.
		if (prev->m_volume.contains(node->m_volume))
			break;
		kxDbvtAabbMm::merge(prev->m_children[0]->m_volume, prev->m_children[1]->m_volume, prev->m_volume);
		node = prev;
	} while ((prev = node->m_parent) != nullptr);
}

// Unlinks a leaf without freeing it or changing the leaf count; the leaf's parent link is stale
// until it is inserted again. Returns the lowest ancestor whose box did not change, or the root if
// there is none, as a starting point for reinsertion. Null means the tree is now empty.
kxDbvtNode* kxDbvt::removeLeaf(kxDbvtNode* leaf)
{
	if (leaf == m_root)
	{
		m_root = nullptr;
		return nullptr;
	}
	kxDbvtNode* parent = leaf->m_parent;
	kxDbvtNode* prev = parent->m_parent;
	kxDbvtNode* sibling = parent->m_children[1 - indexOf(leaf)];
	if (!prev)
	{
		m_root = sibling;
		sibling->m_parent = nullptr;
		deleteNode(parent);
		return m_root;
	}
	// The slot must be looked up while the parent is still linked to prev and not yet deleted.
	prev->m_children[indexOf(parent)] = sibling;
	sibling->m_parent = prev;
	deleteNode(parent);
	// Shrink ancestors to their children until one does not change.
	while (prev)
	{
		const kxDbvtVolume oldVolume = prev->m_volume;
		kxDbvtAabbMm::merge(prev->m_children[0]->m_volume, prev->m_children[1]->m_volume, prev->m_volume);
		if (!kxDbvtAabbMm::notEqual(oldVolume, prev->m_volume))
			break;
		prev = prev->m_parent;
	}
	return prev ? prev : m_root;
}

kxDbvtNode* kxDbvt::insert(const kxDbvtVolume& volume, void* data)
{
	kxDbvtNode* leaf = createNode(nullptr, volume, data);
	insertLeaf(m_root, leaf);
	m_leafCount++;
	return leaf;
}

// The leaf handle must not be used afterwards. Deleting the leaf releases the parent that
// removeLeaf left in the spare slot and keeps the leaf's memory there instead.
void kxDbvt::remove(kxDbvtNode* leaf)
{
	KX_ASSERT(leaf->isleaf() && m_leafCount > 0);
	removeLeaf(leaf);
	deleteNode(leaf);
	m_leafCount--;
}

// Moves a leaf by removing and reinserting it, keeping its address and payload. With a lookahead
// of 2, reinsertion starts up to two levels above the ancestor returned by removeLeaf; with 0 it
// starts at that ancestor. A low start shortens the descent but limits which neighbours can be
// chosen, and a box leaving that subtree is still covered by the upward refit.
void kxDbvt::update(kxDbvtNode* leaf, const kxDbvtVolume& volume)
{
	KX_ASSERT(leaf->isleaf());
	kxDbvtNode* root = removeLeaf(leaf);
	if (root)
	{
		if (m_lookahead >= 0)
		{
			for (int i = 0; i < m_lookahead && root->m_parent; i++)
				root = root->m_parent;
		}
		else
			root = m_root;
	}
	leaf->m_volume = volume;
	insertLeaf(root, leaf);
}

// Returns false and leaves the tree alone while the stored box still encloses the new one. The
// test uses the box before padding, but the padded box is what gets stored, so later small moves
// tend to need no tree work.
bool kxDbvt::update(kxDbvtNode* leaf, kxDbvtVolume volume, const kxVector3& velocity, kxScalar margin)
{
	if (leaf->m_volume.contains(volume))
		return false;
	volume.expand(kxVector3(margin, margin, margin));
	volume.signedExpand(velocity);
	update(leaf, volume);
	return true;
}

bool kxDbvt::update(kxDbvtNode* leaf, kxDbvtVolume volume, const kxVector3& velocity)
{
	if (leaf->m_volume.contains(volume))
		return false;
	volume.signedExpand(velocity);
	update(leaf, volume);
	return true;
}

bool kxDbvt::update(kxDbvtNode* leaf, kxDbvtVolume volume, kxScalar margin)
{
	if (leaf->m_volume.contains(volume))
		return false;
	volume.expand(kxVector3(margin, margin, margin));
	update(leaf, volume);
	return true;
}

// Collects the leaves and deletes the internal nodes on the way back up, after both children have
// been visited. Afterwards the leaves' parent links and m_root may refer to freed nodes, so the
// caller must rebuild the tree before anything else uses it.
void kxDbvt::fetchLeaves(kxDbvtNode* root, kxAlignedObjectArray<kxDbvtNode*>& leaves)
{
	if (root->isinternal())
	{
		fetchLeaves(root->m_children[0], leaves);
		fetchLeaves(root->m_children[1], leaves);
		deleteNode(root);
	}
	else
		leaves.push_back(root);
}

// Reduces the list in place until its single entry is the root of the joined tree. Each round
// rescans all remaining pairs, so 4 leaves cost 6 + 3 + 1 = 10 evaluations and the work grows with
// the cube of the count.
void kxDbvt::bottomUp(kxAlignedObjectArray<kxDbvtNode*>& leaves)
{
	// Repeatedly join the two subtrees whose union is cheapest.
	while (leaves.size() > 1)
	{
		kxScalar minCost = KX_INFINITY;
		int best0 = -1;
		int best1 = -1;
		for (int i = 0; i < leaves.size(); i++)
		{
			for (int j = i + 1; j < leaves.size(); j++)
			{
				const kxScalar cost = mergeCost(leaves[i]->m_volume, leaves[j]->m_volume);
				// Strict comparison keeps the first of equally cheap pairs and rejects infinite or
				// NaN costs.
				if (cost < minCost)
				{
					minCost = cost;
					best0 = i;
					best1 = j;
				}
			}
		}
		if (best0 < 0)  // only non-finite volumes left: join in order
		{
			best0 = 0;
			best1 = 1;
		}
		kxDbvtNode* n0 = leaves[best0];
		kxDbvtNode* n1 = leaves[best1];
		kxDbvtNode* parent = createNode(nullptr, n0->m_volume, n1->m_volume, nullptr);
		parent->m_children[0] = n0;
		parent->m_children[1] = n1;
		n0->m_parent = parent;
		n1->m_parent = parent;
		// The parent takes slot best0 and the last entry fills slot best1. With five entries and
		// the pair 1 and 3, entry 4 moves to slot 3 and four remain. As best0 is below best1, the
		// parent is never the entry popped.
		leaves[best0] = parent;
		leaves.swap(best1, leaves.size() - 1);
		leaves.pop_back();
	}
}

// Builds a subtree from a non-empty list by splitting it in two, handing lists of up to
// bu_threshold leaves to bottomUp, which rearranges them in place. Both halves always receive a
// leaf, whether split by axis or alternately, so the recursion ends.
kxDbvtNode* kxDbvt::topDown(kxAlignedObjectArray<kxDbvtNode*>& leaves, int bu_threshold)
{
	static const kxVector3 axes[3] = {kxVector3(1, 0, 0), kxVector3(0, 1, 0), kxVector3(0, 0, 1)};
	if (leaves.size() <= 1)
		return leaves[0];
	if (leaves.size() <= bu_threshold)
	{
		bottomUp(leaves);
		return leaves[0];
	}
	const kxDbvtVolume volume = bounds(leaves);
	const kxVector3 org = volume.Center();
	// Split on the axis that divides the leaf centres most evenly; if no
	// axis separates them, alternate leaves between the two halves.
	int splitCount[3][2] = {{0, 0}, {0, 0}, {0, 0}};
	for (int i = 0; i < leaves.size(); i++)
		for (int j = 0; j < 3; j++)
			splitCount[j][splitSide(leaves[i], org, axes[j])]++;
	int bestAxis = -1;
	// A separating axis leaves a difference of at most size - 2, so the first one found always
	// beats this start value. With 8 leaves split 5/3 on x, 4/4 on y and 8/0 on z, y wins with 0
	// and z is not considered.
	int bestBalance = leaves.size();
	for (int i = 0; i < 3; i++)
	{
		if (splitCount[i][0] > 0 && splitCount[i][1] > 0)
		{
			const int balance = splitCount[i][0] > splitCount[i][1] ? splitCount[i][0] - splitCount[i][1]
																	: splitCount[i][1] - splitCount[i][0];
			if (balance < bestBalance)
			{
				bestAxis = i;
				bestBalance = balance;
			}
		}
	}
	kxAlignedObjectArray<kxDbvtNode*> sets[2];
	for (int i = 0; i < leaves.size(); i++)
	{
		const int side = bestAxis >= 0 ? splitSide(leaves[i], org, axes[bestAxis]) : (i & 1);
		sets[side].push_back(leaves[i]);
	}
	kxDbvtNode* node = createNode(nullptr, volume, nullptr);
	node->m_children[0] = topDown(sets[0], bu_threshold);
	node->m_children[1] = topDown(sets[1], bu_threshold);
	// Parent links are set here because a returned child may be a bare leaf whose link is still
	// stale.
	node->m_children[0]->m_parent = node;
	node->m_children[1]->m_parent = node;
	return node;
}

// Replaces only internal nodes, so leaf pointers held elsewhere and the leaf count stay valid. The
// pair scan in bottomUp makes this costly for large trees.
void kxDbvt::optimizeBottomUp()
{
	if (!m_root)
		return;
	kxAlignedObjectArray<kxDbvtNode*> leaves;
	leaves.reserve(m_leafCount);
	fetchLeaves(m_root, leaves);
	bottomUp(leaves);
	m_root = leaves[0];
	m_root->m_parent = nullptr;
}

void kxDbvt::optimizeTopDown(int bu_threshold)
{
	if (!m_root)
		return;
	kxAlignedObjectArray<kxDbvtNode*> leaves;
	leaves.reserve(m_leafCount);
	fetchLeaves(m_root, leaves);
	m_root = topDown(leaves, bu_threshold);
	m_root->m_parent = nullptr;
}

// Swaps an internal node with its parent when the parent has the higher address, so parents tend
// to come first in memory. The shape is unchanged: q over p over (n, s), with n over (a, b),
// becomes q over n over (p, s), with p over (a, b). Returns the node now in n's old position, so a
// descent can go on from there.
kxDbvtNode* kxDbvt::sortByAddress(kxDbvtNode* n, kxDbvtNode*& root)
{
	kxDbvtNode* p = n->m_parent;
	// Addresses compared as integers: relational comparison of unrelated
	// pointers is unspecified.
	if (!p || reinterpret_cast<uintptr_t>(p) <= reinterpret_cast<uintptr_t>(n))
		return n;
	// Slots are read before any link changes, since indexOf relies on the old ones.
	const int i = indexOf(n);
	const int j = 1 - i;
	kxDbvtNode* s = p->m_children[j];
	kxDbvtNode* q = p->m_parent;
	if (q)
		q->m_children[indexOf(p)] = n;
	else
		root = n;
	s->m_parent = n;
	p->m_parent = n;
	n->m_parent = q;
	p->m_children[0] = n->m_children[0];
	p->m_children[1] = n->m_children[1];
	n->m_children[0]->m_parent = p;
	n->m_children[1]->m_parent = p;
	n->m_children[i] = p;
	n->m_children[j] = s;
	// Boxes belong to positions, so they are exchanged along with the nodes.
	kxSwap(p->m_volume, n->m_volume);
	return p;
}

// Improves the tree a little per call by reinserting one leaf per pass from the root. A negative
// count means as many passes as there are leaves.
void kxDbvt::optimizeIncremental(int passes)
{
	if (passes < 0)
		passes = m_leafCount;
	if (!m_root || passes <= 0)
		return;
	const unsigned int bitMask = sizeof(unsigned int) * 8 - 1;
	do
	{
		kxDbvtNode* node = m_root;
		unsigned int bit = 0;
		while (node->isinternal())
		{
			// The path counter's bits choose the child at each level, lowest bit at the root: 5
			// (binary 101) goes to child 1, then 0, then 1. Counting up flips the lowest bit each
			// pass, so passes alternate between the root's two sides.
			node = sortByAddress(node, m_root)->m_children[(m_optimizePath >> bit) & 1];
			// Wraps to bit 0 in deeper trees, because shifting by the full width of the type is
			// undefined.
			bit = (bit + 1) & bitMask;
		}
		removeLeaf(node);
		// m_root is read again because removing the leaf may have replaced it.
		insertLeaf(m_root, node);
		m_optimizePath++;
	} while (--passes);
}

// Numbers all nodes before writing, because Prepare needs the total and WriteNode needs its
// children's indices. Parents come before their children: with an internal child 0 holding two
// leaves and a leaf as child 1, the root is 0, child 0 is 1, its leaves are 2 and 3, and child 1
// is 4. An empty tree produces just the Prepare call with a null root and a count of 0.
void kxDbvt::write(IWriter* iwriter) const
{
	struct Record
	{
		const kxDbvtNode* node;
		int parent;
		int children[2];
	};
	struct Pending
	{
		const kxDbvtNode* node;
		int parent;
		int slot;
	};
	kxAlignedObjectArray<Record> records;
	if (m_root)
	{
		kxAlignedObjectArray<Pending> stack;
		stack.push_back(Pending{m_root, -1, 0});
		while (stack.size())
		{
			const Pending pending = stack.back();
			stack.pop_back();
			const int index = records.size();
			records.push_back(Record{pending.node, pending.parent, {-1, -1}});
			if (pending.parent >= 0)
				records[pending.parent].children[pending.slot] = index;
			if (pending.node->isinternal())
			{
				// Child 1 is pushed first so that child 0 is popped, and numbered, first.
				stack.push_back(Pending{pending.node->m_children[1], index, 1});
				stack.push_back(Pending{pending.node->m_children[0], index, 0});
			}
		}
	}
	iwriter->Prepare(m_root, records.size());
	for (int i = 0; i < records.size(); i++)
	{
		const Record& r = records[i];
		if (r.node->isinternal())
			iwriter->WriteNode(r.node, i, r.parent, r.children[0], r.children[1]);
		else
			iwriter->WriteLeaf(r.node, i, r.parent);
	}
}

// Copies the structure into dest, which must be a different tree because it is cleared before this
// one is read. Payload pointers are copied as they are; CloneLeaf gets each new leaf and can
// replace them. It runs while dest is still incomplete and its leaf count is 0.
void kxDbvt::clone(kxDbvt& dest, IClone* iclone) const
{
	dest.clear();
	if (!m_root)
		return;
	struct Pending
	{
		const kxDbvtNode* node;
		kxDbvtNode* parent;
		int slot;
	};
	kxAlignedObjectArray<Pending> stack;
	stack.push_back(Pending{m_root, nullptr, 0});
	while (stack.size())
	{
		const Pending pending = stack.back();
		stack.pop_back();
		kxDbvtNode* node = dest.createNode(pending.parent, nullptr);
		*node = *pending.node;  // volume and payload
		// The assignment also copied the links, which point into the source tree.
		node->m_parent = pending.parent;
		node->m_children[0] = nullptr;
		node->m_children[1] = nullptr;
		if (pending.parent)
			pending.parent->m_children[pending.slot] = node;
		else
			dest.m_root = node;
		if (pending.node->isinternal())
		{
			stack.push_back(Pending{pending.node->m_children[0], node, 0});
			stack.push_back(Pending{pending.node->m_children[1], node, 1});
		}
		else if (iclone)
			iclone->CloneLeaf(node);
	}
	dest.m_leafCount = m_leafCount;
}

// Checks mutual parent links, enclosing boxes and the leaf count. An empty tree is valid only with
// a count of 0.
bool kxDbvt::validate() const
{
	if (!m_root)
		return m_leafCount == 0;
	if (m_root->m_parent)
		return false;
	// A binary tree with n leaves has 2n - 1 nodes; more means a cycle or a
	// wrong count.
	const int maxNodes = 2 * m_leafCount - 1;
	int nodes = 0;
	int leaves = 0;
	kxAlignedObjectArray<const kxDbvtNode*> stack;
	stack.push_back(m_root);
	while (stack.size())
	{
		const kxDbvtNode* node = stack.back();
		stack.pop_back();
		// Three leaves allow 5 nodes, so a sixth visit fails; this also stops the walk when links
		// form a cycle.
		if (++nodes > maxNodes)
			return false;
		if (node->isleaf())
		{
			if (node->m_children[0])
				return false;
			leaves++;
			continue;
		}
		for (int i = 0; i < 2; i++)
		{
			const kxDbvtNode* child = node->m_children[i];
			if (!child || child->m_parent != node || !node->m_volume.contains(child->m_volume))
				return false;
			stack.push_back(child);
		}
	}
	return leaves == m_leafCount;
}

// Counts levels in nodes: null gives 0 and a lone leaf 1.
int kxDbvt::maxdepth(const kxDbvtNode* node)
{
	if (!node)
		return 0;
	if (node->isleaf())
		return 1;
	const int d0 = maxdepth(node->m_children[0]);
	const int d1 = maxdepth(node->m_children[1]);
	return 1 + (d0 > d1 ? d0 : d1);
}

int kxDbvt::countLeaves(const kxDbvtNode* node)
{
	if (!node)
		return 0;
	if (node->isinternal())
		return countLeaves(node->m_children[0]) + countLeaves(node->m_children[1]);
	return 1;
}

void kxDbvt::extractLeaves(const kxDbvtNode* node, kxAlignedObjectArray<const kxDbvtNode*>& leaves)
{
	if (!node)
		return;
	if (node->isinternal())
	{
		extractLeaves(node->m_children[0], leaves);
		extractLeaves(node->m_children[1], leaves);
	}
	else
		leaves.push_back(node);
}

// Reports a node before its children, internal nodes included.
void kxDbvt::enumNodes(const kxDbvtNode* root, ICollide& policy)
{
	if (!root)
		return;
	policy.Process(root);
	if (root->isinternal())
	{
		enumNodes(root->m_children[0], policy);
		enumNodes(root->m_children[1], policy);
	}
}

void kxDbvt::enumLeaves(const kxDbvtNode* root, ICollide& policy)
{
	if (!root)
		return;
	if (root->isinternal())
	{
		enumLeaves(root->m_children[0], policy);
		enumLeaves(root->m_children[1], policy);
	}
	else
		policy.Process(root);
}

// Reports pairs of leaves with intersecting boxes, one from each subtree. Passing the same root
// twice finds the pairs within one tree, each once and never a leaf with itself: a root over
// leaves A and B pushes (A,A), (B,B) and (A,B), and only the last can be reported. The stack is a
// member, so the policy must not start another collideTT on this tree.
void kxDbvt::collideTT(const kxDbvtNode* root0, const kxDbvtNode* root1, ICollide& policy)
{
	if (!root0 || !root1)
		return;
	int depth = 1;
	int threshold = kPairStackSize - kPairStackReserve;
	m_stack.resize(kPairStackSize);
	m_stack[0] = sStkNN(root0, root1);
	do
	{
		// Copied out, because the resize below may move the stack's storage.
		const sStkNN p = m_stack[--depth];
		// A step pushes at most four entries. At depth 124 they still fit in 128; above that the
		// stack doubles to 256 and the threshold becomes 252.
		if (depth > threshold)
		{
			m_stack.resize(m_stack.size() * 2);
			threshold = m_stack.size() - kPairStackReserve;
		}
		if (p.a == p.b)
		{
			// A subtree against itself: each child against itself and the two
			// children against each other.
			if (p.a->isinternal())
			{
				m_stack[depth++] = sStkNN(p.a->m_children[0], p.a->m_children[0]);
				m_stack[depth++] = sStkNN(p.a->m_children[1], p.a->m_children[1]);
				m_stack[depth++] = sStkNN(p.a->m_children[0], p.a->m_children[1]);
			}
		}
		else if (kxDbvtAabbMm::intersect(p.a->m_volume, p.b->m_volume))
		{
			if (p.a->isinternal())
			{
				if (p.b->isinternal())
				{
					m_stack[depth++] = sStkNN(p.a->m_children[0], p.b->m_children[0]);
					m_stack[depth++] = sStkNN(p.a->m_children[1], p.b->m_children[0]);
					m_stack[depth++] = sStkNN(p.a->m_children[0], p.b->m_children[1]);
					m_stack[depth++] = sStkNN(p.a->m_children[1], p.b->m_children[1]);
				}
				else
				{
					m_stack[depth++] = sStkNN(p.a->m_children[0], p.b);
					m_stack[depth++] = sStkNN(p.a->m_children[1], p.b);
				}
			}
			else if (p.b->isinternal())
			{
				m_stack[depth++] = sStkNN(p.a, p.b->m_children[0]);
				m_stack[depth++] = sStkNN(p.a, p.b->m_children[1]);
			}
			else
				policy.Process(p.a, p.b);
		}
	} while (depth);
}

// Reports the leaves whose boxes intersect the volume. The stack is local, so a policy may start
// further volume queries from its callback.
void kxDbvt::collideTV(const kxDbvtNode* root, const kxDbvtVolume& volume, ICollide& policy)
{
	if (!root)
		return;
	kxAlignedObjectArray<const kxDbvtNode*> stack;
	stack.reserve(kVolumeQueryStackSize);
	stack.push_back(root);
	do
	{
		const kxDbvtNode* node = stack.back();
		stack.pop_back();
		if (kxDbvtAabbMm::intersect(node->m_volume, volume))
		{
			if (node->isinternal())
			{
				stack.push_back(node->m_children[0]);
				stack.push_back(node->m_children[1]);
			}
			else
				policy.Process(node);
		}
	} while (stack.size() > 0);
}

// Walks the boxes hit by a ray in no particular distance order. The direction behind the inverse
// must be normalised so that the slab parameters are distances comparable with lambdaMax. The
// stack must already have its working size, since entries are written by index.
void kxDbvt::rayTraverse(const kxDbvtNode* root, const kxVector3& rayFrom, const kxVector3& rayDirectionInverse,
						 const unsigned int signs[3], kxScalar lambdaMax, const kxVector3& aabbMin,
						 const kxVector3& aabbMax, kxAlignedObjectArray<const kxDbvtNode*>& stack, ICollide& policy)
{
	if (!root)
		return;
	int depth = 1;
	int threshold = stack.size() - kRayStackReserve;
	stack[0] = root;
	do
	{
		const kxDbvtNode* node = stack[--depth];
		// The node box grown by the swept box, so that the query becomes a
		// thin ray against it.
		kxVector3 bounds[2];
		// The swept box's maximum shifts the node's minimum and the reverse: a node spanning 4 to
		// 6 and a swept extent of -1 to 2 give 2 to 7, the ray positions at which the two touch.
		bounds[0] = node->m_volume.Mins() - aabbMax;
		bounds[1] = node->m_volume.Maxs() - aabbMin;

		// Slab test: entry and exit parameters per axis, intersected.
		kxScalar tmin = (bounds[signs[0]][0] - rayFrom[0]) * rayDirectionInverse[0];
		// The sign selects the face reached first. For a slab from 2 to 7, a ray from 0 with
		// inverse 1 enters at 2 and leaves at 7; one from 10 with inverse -1 and sign 1 enters at
		// 3 and leaves at 8.
		kxScalar tmax = (bounds[1 - signs[0]][0] - rayFrom[0]) * rayDirectionInverse[0];
		const kxScalar tymin = (bounds[signs[1]][1] - rayFrom[1]) * rayDirectionInverse[1];
		const kxScalar tymax = (bounds[1 - signs[1]][1] - rayFrom[1]) * rayDirectionInverse[1];
		// The intervals do not overlap, so the ray misses. In this loop continue still evaluates
		// the depth condition, so a miss on the last entry ends the walk.
		if (tmin > tymax || tymin > tmax)
			continue;
		if (tymin > tmin)
			tmin = tymin;
		if (tymax < tmax)
			tmax = tymax;
		const kxScalar tzmin = (bounds[signs[2]][2] - rayFrom[2]) * rayDirectionInverse[2];
		const kxScalar tzmax = (bounds[1 - signs[2]][2] - rayFrom[2]) * rayDirectionInverse[2];
		if (tmin > tzmax || tzmin > tmax)
			continue;
		if (tzmin > tmin)
			tmin = tzmin;
		if (tzmax < tmax)
			tmax = tzmax;
		// Drops boxes starting at or beyond the ray's end and boxes lying behind its origin. The
		// negated form also drops a node whose parameters are NaN.
		if (!(tmin < lambdaMax && tmax > 0))
			continue;

		if (node->isinternal())
		{
			if (depth > threshold)
			{
				stack.resize(stack.size() * 2);
				threshold = stack.size() - kRayStackReserve;
			}
			stack[depth++] = node->m_children[0];
			stack[depth++] = node->m_children[1];
		}
		else
			policy.Process(node);
	} while (depth);
}

// Takes a precomputed inverse direction, signs and length, so a caller can reuse them over several
// trees. Although const, it writes to a stack kept in the tree, so calls on the same tree must not
// overlap or nest.
void kxDbvt::rayTestInternal(const kxDbvtNode* root, const kxVector3& rayFrom, const kxVector3& rayDirectionInverse,
							 const unsigned int signs[3], kxScalar lambdaMax, const kxVector3& aabbMin,
							 const kxVector3& aabbMax, ICollide& policy) const
{
	m_rayTestStack.resize(kRayStackSize);
	rayTraverse(root, rayFrom, rayDirectionInverse, signs, lambdaMax, aabbMin, aabbMax, m_rayTestStack, policy);
}

// Derives the slab data itself and uses its own stack. A zero-length ray has no direction and
// reports nothing. For a delta of (3, 0, -4) the length is 5, the direction (0.6, 0, -0.8) and the
// signs (0, 0, 1).
void kxDbvt::rayTest(const kxDbvtNode* root, const kxVector3& rayFrom, const kxVector3& rayTo, ICollide& policy)
{
	const kxVector3 delta = rayTo - rayFrom;
	const kxScalar length = delta.length();
	if (!root || length == 0)
		return;
	const kxVector3 direction = delta / length;
	kxVector3 inverse;
	unsigned int signs[3];
	for (int i = 0; i < 3; i++)
	{
		// A large finite value stands for 1 / 0, because infinity times a zero distance, with the
		// origin on a box face, would give NaN. Inside the slab the axis then sets no practical
		// limit; outside it, both parameters are huge with the same sign and the box is rejected.
		inverse[i] = direction[i] == 0 ? KX_LARGE_FLOAT : 1 / direction[i];
		signs[i] = inverse[i] < 0 ? 1 : 0;
	}
	kxAlignedObjectArray<const kxDbvtNode*> stack;
	stack.resize(kRayStackSize);
	rayTraverse(root, rayFrom, inverse, signs, length, kxVector3(0, 0, 0), kxVector3(0, 0, 0), stack, policy);
}
