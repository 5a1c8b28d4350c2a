/*
 * Exercises the bounding volume tree on its own, then the broadphase built on a dynamic and a
 * fixed tree. Queries are answered twice, once by the tree and once by hand-worked numbers or a
 * brute-force loop over the leaves, and the two must agree. Structural damage is looked for with
 * validate() after edits, so a failure points at the operation that caused it. The helpers at the
 * top build boxes, record which leaves and pairs a query reports, and prepare ray data. Random
 * tests use fixed seeds.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <utility>
#include <vector>

#include "foundation/kxAabbUtil.h"
#include "collision/broadphase/kxDbvt.h"
#include "collision/broadphase/kxDbvtBroadphase.h"
#include "collision/broadphase/kxSortedOverlappingPairCache.h"
#include "collision/BroadphaseTestSupport.h"
#include "support/AssertCapture.h"

namespace
{
kxDbvtVolume box(float x0, float y0, float z0, float x1, float y1, float z1)
{
	return kxDbvtVolume::FromMM(kxVector3(x0, y0, z0), kxVector3(x1, y1, z1));
}

// Packs a small integer into the user data pointer; the tests here never dereference it.
void* tag(intptr_t i) { return reinterpret_cast<void*>(i); }

// Records what a query reports without hiding repeats. Leaves go into a multiset, so a leaf
// reported twice raises the count. The using declaration keeps the base's other Process overloads
// visible, which the two overrides would otherwise hide.
struct LeafCollector : kxDbvt::ICollide
{
	using kxDbvt::ICollide::Process;
	std::multiset<const kxDbvtNode*> leaves;
	std::set<std::pair<const kxDbvtNode*, const kxDbvtNode*>> pairs;
	int pairCalls = 0;
	void Process(const kxDbvtNode* leaf) override { leaves.insert(leaf); }
	void Process(const kxDbvtNode* a, const kxDbvtNode* b) override
	{
		// Counts raw calls, because the set below folds repeats and swapped orders into one entry.
		// A pair reported twice shows up as pairCalls exceeding pairs.size().
		pairCalls++;
		// The lower address goes first, so (a, b) and (b, a) are the same entry.
		pairs.insert(a < b ? std::make_pair(a, b) : std::make_pair(b, a));
	}
};

// Ray callback data as the collision world fills it.
struct Ray
{
	kxVector3 from, inverse;
	unsigned int signs[3];
	kxScalar lambdaMax;
	// From (-1, 0.5, 0.5) to (2, 0.5, 0.5) this gives dir (1, 0, 0), inverse (1, KX_LARGE_FLOAT,
	// KX_LARGE_FLOAT), signs all 0 and lambdaMax 3.
	Ray(const kxVector3& f, const kxVector3& t) : from(f)
	{
		const kxVector3 d = t - f;
		// A zero-length ray has no direction to normalise, so it takes the x axis; lambdaMax then
		// comes out as 0.
		const kxVector3 dir = d.length2() > 0 ? d.normalized() : kxVector3(1, 0, 0);
		for (int i = 0; i < 3; i++)
		{
			// An axis the ray does not move along gets a large finite value instead of a division
			// by zero.
			inverse[i] = dir[i] == 0 ? KX_LARGE_FLOAT : 1 / dir[i];
			signs[i] = inverse[i] < 0 ? 1 : 0;
		}
		// dir has unit length, so this is the distance from start to end, in the same units as the
		// boxes.
		lambdaMax = dir.dot(d);
	}
	// Passes zero query extents, which makes it a plain ray and not a swept box. The result counts
	// reports, so a leaf reported twice counts twice.
	size_t hits(const kxDbvt& tree) const
	{
		LeafCollector collector;
		tree.rayTestInternal(tree.m_root, from, inverse, signs, lambdaMax, kxVector3(0, 0, 0), kxVector3(0, 0, 0),
							 collector);
		return collector.leaves.size();
	}
};

// The extents start at 0, so max is not below min, but a box may be flat or nearly so. The max
// corner can pass range by up to maxSize.
kxDbvtVolume randomBox(TestRandom& random, float range, float maxSize)
{
	const kxVector3 mi(random.uniform(-range, range), random.uniform(-range, range), random.uniform(-range, range));
	const kxVector3 ext(random.uniform(0, maxSize), random.uniform(0, maxSize), random.uniform(0, maxSize));
	return kxDbvtVolume::FromMM(mi, mi + ext);
}
}  // namespace

// Runs once for each leaf removed, since the survivor may be either child of the root.
TEST(kxDbvt, TwoLeavesMakeARootOfFirstAndSecondAndRemovalLeavesTheOther)
{
	for (int removeFirst = 0; removeFirst < 2; removeFirst++)
	{
		kxDbvt tree;
		kxDbvtNode* a = tree.insert(box(0, 0, 0, 1, 1, 1), tag(1));
		// Chosen so that both leaves supply bounds of the root: a gives min x 0 and max y 1, b
		// gives min y -1, max x 4 and max z 2.
		kxDbvtNode* b = tree.insert(box(3, -1, 0, 4, 0.5f, 2), tag(2));
		ASSERT_TRUE(tree.m_root->isinternal());
		EXPECT_EQ(tree.m_root->m_children[0], a);
		EXPECT_EQ(tree.m_root->m_children[1], b);
		EXPECT_EQ(a->m_parent, tree.m_root);
		EXPECT_FALSE(kxDbvtAabbMm::notEqual(tree.m_root->m_volume, box(0, -1, 0, 4, 1, 2)));
		EXPECT_EQ(tree.m_leafCount, 2);

		kxDbvtNode* kept = removeFirst ? b : a;
		tree.remove(removeFirst ? a : b);
		EXPECT_EQ(tree.m_root, kept);
		// The survivor becomes the root itself, so its link to the former internal root has to be
		// cleared.
		EXPECT_EQ(kept->m_parent, nullptr);
		EXPECT_EQ(tree.m_leafCount, 1);
		EXPECT_TRUE(tree.validate());
	}
}

TEST(kxDbvt, UpdateInsideTheEnlargedVolumeDoesNothing)
{
	kxDbvt tree;
	// A second leaf gives the updated one a parent, so validate() at the end also covers the
	// ancestors' boxes.
	tree.insert(box(5, 5, 5, 6, 6, 6), nullptr);
	kxDbvtNode* leaf = tree.insert(box(0, 0, 0, 1, 1, 1), nullptr);

	// Outside: the new box grows by the margin, then towards the velocity.
	EXPECT_TRUE(tree.update(leaf, box(1, 0, 0, 2, 1, 1), kxVector3(0.5f, -0.25f, 0), 0.05f));
	// The velocity stretches only the side it points to. In x, 1 to 2 becomes 0.95 to 2.55; in y,
	// the negative velocity lowers the minimum to -0.3 and leaves the maximum at 1.05.
	const kxDbvtVolume& v = leaf->m_volume;
	EXPECT_FLOAT_EQ(v.m_min[0], 1 - 0.05f);
	EXPECT_FLOAT_EQ(v.m_max[0], 2 + 0.05f + 0.5f);
	EXPECT_FLOAT_EQ(v.m_min[1], 0 - 0.05f - 0.25f);
	EXPECT_FLOAT_EQ(v.m_max[1], 1 + 0.05f);
	EXPECT_FLOAT_EQ(v.m_min[2], -0.05f);
	EXPECT_FLOAT_EQ(v.m_max[2], 1.05f);

	// A small move stays inside: nothing changes.
	const kxDbvtVolume before = leaf->m_volume;
	// x 1.2 to 2.2 lies in 0.95 to 2.55, y -0.2 to 0.8 in -0.3 to 1.05, and z 0 to 1 in -0.05 to
	// 1.05. All three overloads must therefore return false and leave the volume alone, even with
	// a velocity or margin given.
	EXPECT_FALSE(tree.update(leaf, box(1.2f, -0.2f, 0, 2.2f, 0.8f, 1), kxVector3(0.5f, 0, 0), 0.05f));
	EXPECT_FALSE(tree.update(leaf, box(1.2f, -0.2f, 0, 2.2f, 0.8f, 1), 0.05f));
	EXPECT_FALSE(tree.update(leaf, box(1.2f, -0.2f, 0, 2.2f, 0.8f, 1), kxVector3(0.5f, 0, 0)));
	EXPECT_FALSE(kxDbvtAabbMm::notEqual(before, leaf->m_volume));
	EXPECT_TRUE(tree.validate());
}

TEST(kxDbvt, RayReportsCrossedLeavesButNotGrazedOnes)
{
	kxDbvt tree;
	kxDbvtNode* unit = tree.insert(box(0, 0, 0, 1, 1, 1), nullptr);
	tree.insert(box(10, 10, 10, 11, 11, 11), nullptr);

	// The leaf at 10 is out of reach of these rays; it makes the root an internal node, so the
	// walk has to descend. The rays starting at x = 1 and x = 0.999 sit on either side of the
	// limit: the distance to the exit face is 0 for one and about 0.001 for the other.
	struct Case
	{
		kxVector3 from, to;
		size_t hits;
	} cases[] = {
		{kxVector3(-1, 0.5f, 0.5f), kxVector3(2, 0.5f, 0.5f), 1},  // straight through
		{kxVector3(1, 0.5f, 0.5f), kxVector3(2, 0.5f, 0.5f), 0},   // leaves at the face: exit 0
		{kxVector3(0.999f, 0.5f, 0.5f), kxVector3(2, 0.5f, 0.5f), 1},
		{kxVector3(-1, 1, 0.5f), kxVector3(2, 1, 0.5f), 0},            // slides along the top face
		{kxVector3(-1, 0.5f, 0.5f), kxVector3(-0.5f, 0.5f, 0.5f), 0},  // stops short
		{kxVector3(2, 2, 2), kxVector3(-1, -1, -1), 1},                // diagonal, backwards
	};
	// Runs each case through both entry points, the member taking precomputed ray data and the
	// static one taking the end points, so they cannot drift apart.
	for (const Case& c : cases)
	{
		EXPECT_EQ(Ray(c.from, c.to).hits(tree), c.hits) << c.from[0] << "," << c.from[1] << " -> " << c.to[0];
		LeafCollector collector;
		kxDbvt::rayTest(tree.m_root, c.from, c.to, collector);
		EXPECT_EQ(collector.leaves.size(), c.hits);
	}
	// Zero length (lambdaMax 0) from outside reports nothing.
	Ray zero(kxVector3(-1, 0.5f, 0.5f), kxVector3(-1, 0.5f, 0.5f));
	EXPECT_EQ(zero.lambdaMax, 0);
	EXPECT_EQ(zero.hits(tree), 0u);

	// A swept box: the node grows by the query box, so a ray passing 0.3
	// above the leaf hits it with a box reaching 0.5 below the ray.
	LeafCollector swept;
	Ray above(kxVector3(-1, 1.3f, 0.5f), kxVector3(2, 1.3f, 0.5f));
	tree.rayTestInternal(tree.m_root, above.from, above.inverse, above.signs, above.lambdaMax,
						 kxVector3(-0.5f, -0.5f, -0.5f), kxVector3(0.5f, 0.5f, 0.5f), swept);
	EXPECT_EQ(swept.leaves, (std::multiset<const kxDbvtNode*>{unit}));
}

TEST(kxDbvt, RayStackGrowsPastItsInitialSizeWithoutLosingNodes)
{
	// Leaves inserted in a row along x each go next to the previous one,
	// which builds a chain deeper than the 128-entry stack.
	const int n = 300;
	kxDbvt tree;
	for (int i = 0; i < n; i++)
		tree.insert(box(float(i), 0, 0, i + 0.5f, 1, 1), nullptr);
	// A precondition for the rest: if insertion produced a shallower tree, the stack would not
	// need to grow and the checks below would prove nothing.
	ASSERT_GT(kxDbvt::maxdepth(tree.m_root), 130);
	// The ray runs from -1 to 301 and the last leaf covers 299 to 299.5, so all 300 must be
	// reported. A node lost while the stack grows would lower the count.
	EXPECT_EQ(Ray(kxVector3(-1, 0.5f, 0.5f), kxVector3(n + 1.f, 0.5f, 0.5f)).hits(tree), size_t(n));
	EXPECT_GT(tree.m_rayTestStack.size(), 128);
	// The stack is kept by the tree and starts each query at 128 entries.
	EXPECT_EQ(Ray(kxVector3(-1, 0.5f, 0.5f), kxVector3(10.25f, 0.5f, 0.5f)).hits(tree), 11u);
	// The short ray ends at 10.25, inside leaf 10 (10 to 10.5), hence 11 hits for leaves 0 to 10.
	EXPECT_EQ(tree.m_rayTestStack.size(), 128);
	LeafCollector local;
	// The static version gets only a root node, so it cannot use the tree's own stack and needs
	// its own check at this depth. The ray also runs the other way along the chain.
	kxDbvt::rayTest(tree.m_root, kxVector3(n + 1.f, 0.5f, 0.5f), kxVector3(-1, 0.5f, 0.5f), local);
	EXPECT_EQ(local.leaves.size(), size_t(n));
}

TEST(kxDbvt, RandomEditsKeepInvariantsAndQueriesMatchBruteForce)
{
	TestRandom random(2024);
	kxDbvt tree;
	std::vector<kxDbvtNode*> leaves;
	for (int op = 0; op < 3000; op++)
	{
		const int r = random.below(10);
		// Values 0 to 3 insert, 4 and 5 remove, and the rest update, one value per overload.
		// Forcing an insert below five leaves keeps the vector from running empty, which the
		// random index picks rely on.
		if (r < 4 || leaves.size() < 5)
			leaves.push_back(tree.insert(randomBox(random, 50, 6), nullptr));
		else if (r < 6)
		{
			const size_t i = size_t(random.below(int(leaves.size())));
			// Must come before the slot is overwritten, as the slot holds the pointer to remove.
			// The order of leaves does not matter, so the last one fills the gap.
			tree.remove(leaves[i]);
			leaves[i] = leaves.back();
			leaves.pop_back();
		}
		else
		{
			kxDbvtNode* leaf = leaves[size_t(random.below(int(leaves.size())))];
			const kxDbvtVolume next = randomBox(random, 50, 6);
			const kxVector3 velocity(random.uniform(-1, 1), random.uniform(-1, 1), random.uniform(-1, 1));
			switch (r)
			{
				case 6:
					tree.update(leaf, next);
					break;
				case 7:
					tree.update(leaf, next, 0.05f);
					break;
				case 8:
					tree.update(leaf, next, velocity);
					break;
				default:
					tree.update(leaf, next, velocity, 0.05f);
					break;
			}
			// Holds whether the update replaced the volume, enlarged it or returned early because
			// the old one already covered the new box.
			EXPECT_TRUE(leaf->m_volume.contains(next));
		}
		if (op % 100 == 0)
			tree.optimizeIncremental(1 + random.below(8));
		ASSERT_TRUE(tree.validate()) << "after operation " << op;
	}
	ASSERT_EQ(tree.m_leafCount, int(leaves.size()));
	EXPECT_EQ(kxDbvt::countLeaves(tree.m_root), tree.m_leafCount);

	// Box queries, including one that only touches a leaf's face.
	const kxDbvtVolume& first = leaves[0]->m_volume;
	std::vector<kxDbvtVolume> queries;
	// This query starts exactly at the leaf's max corner, so the two share a single point.
	queries.push_back(kxDbvtVolume::FromMM(first.m_max, first.m_max + kxVector3(1, 1, 1)));
	for (int q = 0; q < 30; q++)
		queries.push_back(randomBox(random, 50, 20));
	for (const kxDbvtVolume& query : queries)
	{
		LeafCollector found;
		kxDbvt::collideTV(tree.m_root, query, found);
		std::multiset<const kxDbvtNode*> expected;
		// Compares against the volumes stored in the leaves, not the boxes passed in, because
		// updates with a margin or velocity store larger ones.
		for (const kxDbvtNode* leaf : leaves)
			if (kxDbvtAabbMm::intersect(leaf->m_volume, query))
				expected.insert(leaf);
		EXPECT_EQ(found.leaves, expected);
	}
	LeafCollector touching;
	// Pins down that touching counts as intersecting. The comparison above uses the same
	// intersect(), so it would still agree if both sides turned strict.
	kxDbvt::collideTV(tree.m_root, queries[0], touching);
	EXPECT_EQ(touching.leaves.count(leaves[0]), 1u);

	// Self collision: every intersecting pair of distinct leaves, once.
	LeafCollector self;
	tree.collideTT(tree.m_root, tree.m_root, self);
	std::set<std::pair<const kxDbvtNode*, const kxDbvtNode*>> expectedPairs;
	for (size_t i = 0; i < leaves.size(); i++)
		for (size_t j = i + 1; j < leaves.size(); j++)
			if (kxDbvtAabbMm::intersect(leaves[i]->m_volume, leaves[j]->m_volume))
				expectedPairs.insert(leaves[i] < leaves[j] ? std::make_pair(leaves[i], leaves[j])
														   : std::make_pair(leaves[j], leaves[i]));
	EXPECT_EQ(self.pairs, expectedPairs);
	// Equal sets alone would not reveal a pair reported twice or in both orders; the raw call
	// count does.
	EXPECT_EQ(self.pairCalls, int(expectedPairs.size()));
}

TEST(kxDbvt, RebuildsAndCloneKeepTheLeaves)
{
	TestRandom random(5);
	kxDbvt tree;
	for (intptr_t i = 0; i < 400; i++)
	{
		kxDbvtNode* leaf = tree.insert(randomBox(random, 30, 3), nullptr);
		// Leaves are identified by number, not address, because the nodes of a clone live at other
		// addresses.
		leaf->m_dataAsInt = i;
	}
	auto leafData = [](const kxDbvt& t)
	{
		kxAlignedObjectArray<const kxDbvtNode*> leaves;
		kxDbvt::extractLeaves(t.m_root, leaves);
		std::set<intptr_t> data;
		for (int i = 0; i < leaves.size(); i++)
			data.insert(leaves[i]->m_dataAsInt);
		return data;
	};
	const std::set<intptr_t> all = leafData(tree);
	ASSERT_EQ(all.size(), 400u);

	tree.optimizeTopDown(16);
	EXPECT_TRUE(tree.validate());
	EXPECT_EQ(leafData(tree), all);
	// 400 leaves need at least 9 levels below the root, so 40 is a loose limit that still rules
	// out a chain-like tree.
	EXPECT_LT(kxDbvt::maxdepth(tree.m_root), 40);
	tree.optimizeBottomUp();
	EXPECT_TRUE(tree.validate());
	EXPECT_EQ(leafData(tree), all);
	tree.optimizeIncremental(-1);
	EXPECT_TRUE(tree.validate());
	EXPECT_EQ(leafData(tree), all);

	kxDbvt copy;
	tree.clone(copy);
	EXPECT_TRUE(copy.validate());
	EXPECT_EQ(leafData(copy), all);
	// Equal depth, on top of equal leaf data, is a sign that the clone kept the tree's shape.
	EXPECT_EQ(kxDbvt::maxdepth(copy.m_root), kxDbvt::maxdepth(tree.m_root));

	// The writer sees every node once, children after their parent.
	struct Writer : kxDbvt::IWriter
	{
		int count = 0, leaves = 0, bad = 0;
		std::vector<int> parentOf;
		void Prepare(const kxDbvtNode*, int numnodes) override
		{
			count = numnodes;
			// -2 marks a slot not yet written. It differs from -1, which the root reports as its
			// parent, so the count of -2 at the end finds skipped nodes.
			parentOf.assign(size_t(numnodes), -2);
		}
		void WriteNode(const kxDbvtNode*, int index, int parent, int c0, int c1) override
		{
			parentOf[size_t(index)] = parent;
			// Both children need an index above their parent's and below the announced count, so a
			// reader can go through the nodes in one forward pass.
			if (c0 <= index || c1 <= index || c0 >= count || c1 >= count)
				bad++;
		}
		void WriteLeaf(const kxDbvtNode*, int index, int parent) override
		{
			parentOf[size_t(index)] = parent;
			leaves++;
		}
	} writer;
	tree.write(&writer);
	// Each internal node has two children, so 400 leaves come with 399 internal nodes, 799 in all.
	EXPECT_EQ(writer.count, 2 * 400 - 1);
	EXPECT_EQ(writer.leaves, 400);
	EXPECT_EQ(writer.bad, 0);
	EXPECT_EQ(writer.parentOf[0], -1);
	EXPECT_EQ(std::count(writer.parentOf.begin(), writer.parentOf.end(), -2), 0);

	tree.clear();
	EXPECT_EQ(tree.m_root, nullptr);
	EXPECT_EQ(tree.m_leafCount, 0);
	EXPECT_TRUE(tree.validate());
}

TEST(kxDbvt, ValidatorCatchesEachBrokenInvariant)
{
	// Each case breaks one invariant of a valid tree and hands back the
	// repair, so that the tree can still be released.
	struct Case
	{
		const char* what;
		// Applies the damage and returns the function that undoes it. Locals are captured by value
		// because they are gone when the repair runs; the tree is captured by reference because it
		// outlives the repair.
		std::function<std::function<void()>(kxDbvt&, kxDbvtNode* deepLeaf)> breakIt;
	};
	const Case cases[] = {
		{"leaf whose parent link points at the root",
		 [](kxDbvt& tree, kxDbvtNode* leaf)
		 {
			 kxDbvtNode* parent = leaf->m_parent;
			 leaf->m_parent = tree.m_root;
			 return std::function<void()>([=] { leaf->m_parent = parent; });
		 }},
		{"leaf box sticking out of its parent's",
		 [](kxDbvt&, kxDbvtNode* leaf)
		 {
			 leaf->m_volume.m_max[1] += 10;
			 return std::function<void()>([=] { leaf->m_volume.m_max[1] -= 10; });
		 }},
		{"leaf count one too high",
		 [](kxDbvt& tree, kxDbvtNode*)
		 {
			 tree.m_leafCount++;
			 return std::function<void()>([&tree] { tree.m_leafCount--; });
		 }},
		{"root with a parent",
		 [](kxDbvt& tree, kxDbvtNode* leaf)
		 {
			 tree.m_root->m_parent = leaf;
			 return std::function<void()>([&tree] { tree.m_root->m_parent = nullptr; });
		 }},
		{"internal node missing a child",
		 [](kxDbvt&, kxDbvtNode* leaf)
		 {
			 kxDbvtNode* parent = leaf->m_parent;
			 kxDbvtNode* child = parent->m_children[0];
			 parent->m_children[0] = nullptr;
			 return std::function<void()>([=] { parent->m_children[0] = child; });
		 }},
	};
	for (const Case& c : cases)
	{
		kxDbvt tree;
		std::vector<kxDbvtNode*> leaves;
		leaves.reserve(8);
		for (int i = 0; i < 8; i++)
			leaves.push_back(tree.insert(box(2.f * i, 0, 0, 2.f * i + 1, 1, 1), tag(i)));
		// The first case redirects a leaf's parent link to the root, which breaks nothing if the
		// root is already its parent. The root has two children, so at least six of the eight
		// leaves qualify and the search cannot come back empty.
		kxDbvtNode* deepLeaf = *std::find_if(leaves.begin(), leaves.end(),
											 [&](const kxDbvtNode* n) { return n->m_parent != tree.m_root; });
		ASSERT_TRUE(tree.validate());
		const std::function<void()> repair = c.breakIt(tree, deepLeaf);
		EXPECT_FALSE(tree.validate()) << c.what;
		// Has to run before the tree goes out of scope, since its destructor would otherwise work
		// on the damaged links.
		repair();
		EXPECT_TRUE(tree.validate()) << c.what;
	}
}

TEST(kxDbvtBroadphase, BrokenTreeIsReportedByTheNextPairSearch)
{
	kxDbvtBroadphase bp;
	kxBroadphaseProxy* a =
		bp.createProxy(kxVector3(0, 0, 0), kxVector3(1, 1, 1), SHAPE_BOX, nullptr, 1, -1, nullptr, nullptr);
	kxDbvt& fixed = bp.m_sets[kxDbvtBroadphase::FIXED_SET];
	// Damages only the count, not the links, so the broadphase can go on working while validate()
	// fails.
	fixed.m_leafCount++;  // the empty fixed tree now claims a leaf
	EXPECT_FALSE(bp.validate());
	{
		// A single move is not checked (a step makes one per active body and
		// a check walks them all); the step's pair search that follows is,
		// where assertions are on.
		AssertCapture capture;
		// Passes the box the proxy already has, so the only thing wrong is the leaf count.
		bp.setAabb(a, kxVector3(0, 0, 0), kxVector3(1, 1, 1), nullptr);
		EXPECT_EQ(capture.failures(), 0);
		bp.calculateOverlappingPairs(nullptr);
		EXPECT_EQ(capture.failures(), AssertCapture::expected(1));
		// In builds without assertions nothing is captured, so there is no condition text to
		// compare.
		if (capture.failures())
		{
			EXPECT_EQ(capture.lastCondition(), "validate()");
		}
	}
	// Restores the count before the proxy is destroyed, so that the removal starts from a valid
	// broadphase.
	fixed.m_leafCount--;
	EXPECT_TRUE(bp.validate());
	bp.destroyProxy(a, nullptr);
}

TEST(kxDbvtBroadphase, UntouchedProxiesMigrateToTheFixedSetAndBack)
{
	kxDbvtBroadphase bp;
	kxBroadphaseProxy* a =
		bp.createProxy(kxVector3(0, 0, 0), kxVector3(1, 1, 1), SHAPE_BOX, nullptr, 1, -1, nullptr, nullptr);
	kxBroadphaseProxy* b =
		bp.createProxy(kxVector3(0.5f, 0, 0), kxVector3(2, 1, 1), SHAPE_BOX, nullptr, 1, -1, nullptr, nullptr);
	// The boxes share x 0.5 to 1, and the pair is present straight after creation, before any
	// calculateOverlappingPairs().
	EXPECT_EQ(bp.getOverlappingPairCache()->getNumOverlappingPairs(), 1);
	bp.calculateOverlappingPairs(nullptr);
	// One pass without movement is not enough to migrate; the second moves both proxies over. A
	// proxy in the fixed set is marked by m_stage being STAGECOUNT.
	EXPECT_EQ(bp.m_sets[kxDbvtBroadphase::FIXED_SET].m_leafCount, 0);
	bp.calculateOverlappingPairs(nullptr);
	EXPECT_EQ(bp.m_sets[kxDbvtBroadphase::FIXED_SET].m_leafCount, 2);
	EXPECT_EQ(static_cast<kxDbvtProxy*>(a)->m_stage, int(kxDbvtBroadphase::STAGECOUNT));
	EXPECT_TRUE(bp.validate());

	// Moving one brings it back; moving it away lets the clean-up drop the pair.
	bp.setAabb(b, kxVector3(5, 0, 0), kxVector3(6, 1, 1), nullptr);
	// Only b returns to the dynamic set, as a has not been moved.
	EXPECT_EQ(bp.m_sets[kxDbvtBroadphase::DYNAMIC_SET].m_leafCount, 1);
	EXPECT_NE(static_cast<kxDbvtProxy*>(b)->m_stage, int(kxDbvtBroadphase::STAGECOUNT));
	bp.calculateOverlappingPairs(nullptr);
	EXPECT_EQ(bp.getOverlappingPairCache()->getNumOverlappingPairs(), 0);
	EXPECT_TRUE(bp.validate());

	kxVector3 mi, mx;
	// The bounds have to merge both proxies, a at x 0 to 1 and b at 5 to 6. The exact comparison
	// also requires that b's jump was stored without a margin.
	bp.getBroadphaseAabb(mi, mx);
	EXPECT_EQ(mi, kxVector3(0, 0, 0));
	EXPECT_EQ(mx, kxVector3(6, 1, 1));
	bp.destroyProxy(a, nullptr);
	bp.destroyProxy(b, nullptr);
	EXPECT_TRUE(bp.validate());
}

TEST(kxDbvtBroadphase, RandomScenesFindEveryOverlapWithValidTrees)
{
	// The first round uses the broadphase's own pair cache with immediate collision, the second a
	// sorted cache passed in with deferred collision.
	for (int deferred = 0; deferred < 2; deferred++)
	{
		// Declared before bp so that it is destroyed after it; the broadphase holds a pointer to
		// it.
		kxSortedOverlappingPairCache sortedCache;
		kxDbvtBroadphase bp(deferred ? &sortedCache : nullptr);
		bp.m_deferredCollide = deferred != 0;
		bp.m_prediction = 0.5f;
		TestRandom random(31 + uint32_t(deferred));
		std::vector<kxBroadphaseProxy*> proxies;
		auto add = [&]()
		{
			const kxDbvtVolume v = randomBox(random, 40, 6);
			proxies.push_back(bp.createProxy(v.m_min, v.m_max, SHAPE_BOX, nullptr, 1, -1, nullptr, nullptr));
			EXPECT_TRUE(bp.validate() && bp.getOverlappingPairCache()->validate());
		};
		for (int i = 0; i < 150; i++)
			add();
		for (int step = 0; step < 60; step++)
		{
			for (kxBroadphaseProxy* proxy : proxies)
			{
				// In each step about 10 in 100 proxies shift slightly and 2 in 100 jump to a new
				// place. The others stay put, which gives them time to migrate to the fixed set.
				const int r = random.below(100);
				if (r < 10)
				{
					const kxVector3 d(random.uniform(-0.5f, 0.5f), random.uniform(-0.5f, 0.5f), 0);
					bp.setAabb(proxy, proxy->m_aabbMin + d, proxy->m_aabbMax + d, nullptr);
					ASSERT_TRUE(bp.validate() && bp.getOverlappingPairCache()->validate());
				}
				else if (r < 12)
				{
					const kxDbvtVolume v = randomBox(random, 40, 6);
					bp.setAabb(proxy, v.m_min, v.m_max, nullptr);
					ASSERT_TRUE(bp.validate() && bp.getOverlappingPairCache()->validate());
				}
			}
			if (random.below(3) == 0)
			{
				const size_t victim = size_t(random.below(int(proxies.size())));
				bp.destroyProxy(proxies[victim], nullptr);
				proxies[victim] = proxies.back();
				proxies.pop_back();
				ASSERT_TRUE(bp.validate() && bp.getOverlappingPairCache()->validate());
				// Replaces the destroyed proxy, which keeps the scene at 150.
				add();
			}
			bp.calculateOverlappingPairs(nullptr);
			ASSERT_TRUE(bp.validate() && bp.getOverlappingPairCache()->validate());

			std::set<std::pair<int, int>> present;
			const kxOverlappingPairCache* cache = bp.getOverlappingPairCache();
			for (int i = 0; i < cache->getNumOverlappingPairs(); i++)
			{
				const kxBroadphasePair& p = cache->getOverlappingPairArrayPtr()[i];
				// insert() reports false in second when the pair of ids is already there, which is
				// how a duplicate in the cache is noticed.
				ASSERT_TRUE(present.insert(std::make_pair(p.m_proxy0->m_uniqueId, p.m_proxy1->m_uniqueId)).second)
					<< "duplicate pair";
			}
			// The check goes one way: each overlap of the proxies' own boxes must be in the cache,
			// while further pairs are accepted.
			for (size_t i = 0; i < proxies.size(); i++)
				for (size_t j = i + 1; j < proxies.size(); j++)
					if (kxTestAabbAgainstAabb2(proxies[i]->m_aabbMin, proxies[i]->m_aabbMax, proxies[j]->m_aabbMin,
											   proxies[j]->m_aabbMax))
					{
						// Looks the pair up with the smaller id first, so this also requires the
						// cache to keep the lower id in m_proxy0.
						const int id0 = std::min(proxies[i]->m_uniqueId, proxies[j]->m_uniqueId);
						const int id1 = std::max(proxies[i]->m_uniqueId, proxies[j]->m_uniqueId);
						ASSERT_EQ(present.count(std::make_pair(id0, id1)), 1u) << "step " << step;
					}
		}
		for (kxBroadphaseProxy* proxy : proxies)
			bp.destroyProxy(proxy, nullptr);
		// Destroying a proxy must take its pairs along, in deferred mode too, with no further pair
		// search to clean up.
		EXPECT_EQ(bp.getOverlappingPairCache()->getNumOverlappingPairs(), 0);
	}
}
