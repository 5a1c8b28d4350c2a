#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "foundation/kxQuickprof.h"

namespace
{
// Distinct arrays with equal text: equal names, different pointers.
const char kStepA[] = "step";
const char kStepB[] = "step";
const char kOuter[] = "outer";
const char kInner[] = "inner";
const char kRecursive[] = "recursive";

class CProfileTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ASSERT_EQ(CProfileManager::Get_Current_Node(), CProfileManager::Get_Root());
		CProfileManager::CleanupMemory();
		CProfileManager::Reset();
	}
	void TearDown() override { CProfileManager::CleanupMemory(); }

	static CProfileNode* root() { return CProfileManager::Get_Root(); }
};

TEST_F(CProfileTest, NodesAreKeyedByNamePointerNewestFirst)
{
	{
		CProfileScope a(kStepA);
	}
	{
		CProfileScope b(kStepB);
	}
	{
		CProfileScope a(kStepA);
	}
	CProfileNode* first = root()->Get_Child();
	ASSERT_NE(first, nullptr);
	CProfileNode* second = first->Get_Sibling();
	ASSERT_NE(second, nullptr);
	EXPECT_EQ(second->Get_Sibling(), nullptr);
	EXPECT_EQ(first->Get_Name(), kStepB);  // created last, listed first
	EXPECT_EQ(second->Get_Name(), kStepA);
	EXPECT_EQ(first->Get_Total_Calls(), 1);
	EXPECT_EQ(second->Get_Total_Calls(), 2);
}

TEST_F(CProfileTest, SameNameUnderAnotherParentIsAnotherNode)
{
	{
		KX_PROFILE(kOuter);
		KX_PROFILE(kInner);
	}
	{
		KX_PROFILE(kInner);
	}
	CProfileNode* innerAtRoot = root()->Get_Child();
	CProfileNode* outer = innerAtRoot->Get_Sibling();
	ASSERT_NE(outer, nullptr);
	EXPECT_EQ(innerAtRoot->Get_Name(), kInner);
	EXPECT_EQ(outer->Get_Name(), kOuter);
	ASSERT_NE(outer->Get_Child(), nullptr);
	EXPECT_NE(outer->Get_Child(), innerAtRoot);
	EXPECT_EQ(outer->Get_Child()->Get_Parent(), outer);
	EXPECT_EQ(CProfileManager::Get_Current_Node(), root());
}

void busyWaitMicroseconds(unsigned int us)
{
	const unsigned int start = CProfileManager::Get_Ticks();
	while (CProfileManager::Get_Ticks() - start < us)
	{
	}
}

TEST_F(CProfileTest, RecursionCountsEveryCallButTimesOnce)
{
	const unsigned int before = CProfileManager::Get_Ticks();
	{
		CProfileScope s1(kRecursive);
		CProfileScope s2(kRecursive);
		{
			CProfileScope s3(kRecursive);
			busyWaitMicroseconds(3000);
		}
		// Still inside: the node stays current until the outermost exit.
		EXPECT_EQ(CProfileManager::Get_Current_Node()->Get_Name(), kRecursive);
		EXPECT_EQ(CProfileManager::Get_Current_Node()->Get_Total_Time(), 0.f);
	}
	const unsigned int span = CProfileManager::Get_Ticks() - before;

	CProfileNode* node = root()->Get_Child();
	ASSERT_NE(node, nullptr);
	EXPECT_EQ(node->Get_Sibling(), nullptr);
	EXPECT_EQ(node->Get_Child(), nullptr);  // no nested copy of itself
	EXPECT_EQ(node->Get_Total_Calls(), 3);
	EXPECT_EQ(node->Get_Recursion_Counter(), 0);
	// Timed once: the recorded time is one interval inside the observed span
	// (counting the three nested entries would need about three spans).
	EXPECT_GT(node->Get_Total_Time(), 0.f);
	EXPECT_LE(node->Get_Total_Time(), float(span) / 1000.f + 0.001f);
	EXPECT_EQ(CProfileManager::Get_Current_Node(), root());
}

TEST_F(CProfileTest, ResetKeepsNodesAndZeroesCounts)
{
	{
		KX_PROFILE(kOuter);
		KX_PROFILE(kInner);
		busyWaitMicroseconds(100);
	}
	CProfileManager::Increment_Frame_Counter();
	EXPECT_EQ(CProfileManager::Get_Frame_Count_Since_Reset(), 1);
	CProfileNode* outer = root()->Get_Child();
	CProfileNode* inner = outer->Get_Child();
	ASSERT_GT(outer->Get_Total_Time(), 0.f);

	CProfileManager::Reset();
	EXPECT_EQ(root()->Get_Child(), outer);
	EXPECT_EQ(outer->Get_Child(), inner);
	EXPECT_EQ(outer->Get_Total_Calls(), 0);
	EXPECT_EQ(outer->Get_Total_Time(), 0.f);
	EXPECT_EQ(inner->Get_Total_Calls(), 0);
	EXPECT_EQ(inner->Get_Total_Time(), 0.f);
	EXPECT_EQ(CProfileManager::Get_Frame_Count_Since_Reset(), 0);
	// The root has one call in progress.
	EXPECT_EQ(root()->Get_Total_Calls(), 1);
	EXPECT_GE(root()->Get_Recursion_Counter(), 1);
	EXPECT_GE(CProfileManager::Get_Time_Since_Reset(), 0.f);
}

TEST_F(CProfileTest, ScopeOpenedLongAfterTheResetTimesOnlyItself)
{
	// 20 ms after the reset a scope lasts about 2 ms: it must record about
	// 2 ms, not the time since the reset. A node timed before the reset is
	// timed afresh too.
	{
		KX_PROFILE(kStepA);
	}
	CProfileManager::Reset();
	busyWaitMicroseconds(20000);
	for (const char* name : {kStepA, kStepB})
	{
		SCOPED_TRACE(name);
		const unsigned int before = CProfileManager::Get_Ticks();
		{
			CProfileScope scope(name);
			busyWaitMicroseconds(2000);
		}
		const float span = float(CProfileManager::Get_Ticks() - before) / 1000.f;
		CProfileNode* node = root()->Get_Child();
		while (node && node->Get_Name() != name)
			node = node->Get_Sibling();
		ASSERT_NE(node, nullptr);
		EXPECT_GE(node->Get_Total_Time(), 2.f);
		EXPECT_LE(node->Get_Total_Time(), span + 0.001f);
	}
}

TEST_F(CProfileTest, ResetZeroesEveryNodeOfTheTree)
{
	// Three nodes under the root, two under the first of them, one below
	// that: siblings at each level and a subtree below a sibling.
	{
		KX_PROFILE(kOuter);
		{
			KX_PROFILE(kInner);
			KX_PROFILE(kRecursive);
		}
		KX_PROFILE(kStepA);
	}
	{
		KX_PROFILE(kStepA);
		busyWaitMicroseconds(100);
	}
	{
		KX_PROFILE(kStepB);
		busyWaitMicroseconds(100);
	}
	int nodes = 0;
	std::function<void(CProfileNode*, bool)> visit = [&](CProfileNode* first, bool afterReset)
	{
		for (CProfileNode* node = first; node; node = node->Get_Sibling())
		{
			nodes++;
			if (afterReset)
			{
				EXPECT_EQ(node->Get_Total_Calls(), 0) << node->Get_Name();
				EXPECT_EQ(node->Get_Total_Time(), 0.f) << node->Get_Name();
			}
			else
			{
				EXPECT_EQ(node->Get_Total_Calls(), 1) << node->Get_Name();
			}
			visit(node->Get_Child(), afterReset);
		}
	};
	visit(root()->Get_Child(), false);
	ASSERT_EQ(nodes, 6);

	CProfileManager::Reset();
	nodes = 0;
	visit(root()->Get_Child(), true);
	EXPECT_EQ(nodes, 6);  // the nodes are kept
}

TEST_F(CProfileTest, IteratorWalksAndStaysInRange)
{
	{
		KX_PROFILE(kOuter);
		KX_PROFILE(kInner);
	}
	{
		KX_PROFILE(kStepA);
	}
	CProfileIterator* it = CProfileManager::Get_Iterator();
	EXPECT_TRUE(it->Is_Root());
	EXPECT_STREQ(it->Get_Current_Parent_Name(), "Root");
	EXPECT_EQ(it->Get_Current_Name(), kStepA);
	it->Next();
	EXPECT_EQ(it->Get_Current_Name(), kOuter);
	it->Next();
	EXPECT_TRUE(it->Is_Done());

	// Past the end: parent unchanged, no current child.
	it->Enter_Child(2);
	EXPECT_TRUE(it->Is_Root());
	EXPECT_TRUE(it->Is_Done());

	it->Enter_Child(1);
	EXPECT_FALSE(it->Is_Root());
	EXPECT_EQ(it->Get_Current_Parent_Name(), kOuter);
	EXPECT_EQ(it->Get_Current_Name(), kInner);
	EXPECT_EQ(it->Get_Current_Total_Calls(), 1);

	it->Enter_Parent();
	EXPECT_TRUE(it->Is_Root());
	it->Enter_Parent();  // at the root: stays, rewinds to the first child
	EXPECT_TRUE(it->Is_Root());
	EXPECT_EQ(it->Get_Current_Name(), kStepA);
	CProfileManager::Release_Iterator(it);
}

TEST_F(CProfileTest, DumpPrintsTheTreeIndentedAndNamesVerbatim)
{
	// A name that looks like a format must come out literally.
	static const char kTricky[] = "%s%n%d";
	{
		KX_PROFILE(kOuter);
		KX_PROFILE(kTricky);
	}
	CProfileManager::Increment_Frame_Counter();
	testing::internal::CaptureStdout();
	CProfileManager::dumpAll();
	const std::string out = testing::internal::GetCapturedStdout();

	EXPECT_EQ(out.rfind("----------------------------------\nProfiling: Root (total running time: ", 0), 0u) << out;
	EXPECT_NE(out.find("\n0 -- outer ("), std::string::npos) << out;
	EXPECT_NE(out.find("(1 calls)\nUnaccounted: ("), std::string::npos) << out;
	EXPECT_NE(out.find("\n...----------------------------------\n...Profiling: outer (total running time: "),
			  std::string::npos)
		<< out;
	EXPECT_NE(out.find("\n...0 -- %s%n%d ("), std::string::npos) << out;
	EXPECT_NE(out.find("\n...Unaccounted: ("), std::string::npos) << out;
}

TEST(kxClock, MillisecondsBorrowAcrossANegativeMicrosecondDifference)
{
	// Reset at 10.900 s, read at 12.400 s.
	EXPECT_EQ(kxClock::millisecondsBetween(10, 900000, 12, 400000), 1500u);
	EXPECT_EQ(kxClock::microsecondsBetween(10, 900000, 12, 400000), 1500000u);
	// Truncation toward zero of the microsecond part.
	EXPECT_EQ(kxClock::millisecondsBetween(0, 0, 0, 1999), 1u);
	// Microseconds wrap modulo 2^32 (about 71.6 minutes).
	EXPECT_EQ(kxClock::microsecondsBetween(0, 0, 4295, 0), unsigned(4295000000ull - 4294967296ull));
}

TEST(kxClock, CopiesKeepTheStartTime)
{
	kxClock a;
	kxClock b = a;
	busyWaitMicroseconds(200);
	const unsigned int ta = a.getTimeMicroseconds();
	const unsigned int tb = b.getTimeMicroseconds();
	EXPECT_GE(ta, 200u);
	EXPECT_GE(tb, 200u);
	b.reset();
	EXPECT_LT(b.getTimeMicroseconds(), a.getTimeMicroseconds());
}
}  // namespace
