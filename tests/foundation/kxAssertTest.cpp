// Assertions reach the installed handler with the failed condition, and only
// in builds that check them.

#include <gtest/gtest.h>

#include <string>

#include "foundation/kxAssert.h"
#include "foundation/kxPoolAllocator.h"
#include "foundation/kxStackAlloc.h"
#include "support/AssertCapture.h"

namespace
{
int gFailures = 0;
std::string gLastCondition;

void recordFailure(const char* condition, const char* /*file*/, int /*line*/)
{
	gFailures++;
	gLastCondition = condition;
}
}  // namespace

TEST(kxAssert, FailedConditionReachesTheHandlerOnlyWhenChecked)
{
	const kxAssertHandler previous = kxSetAssertHandler(recordFailure);
	gFailures = 0;
	[[maybe_unused]] const int count = 3;
	KX_ASSERT(count == 3);
	KX_ASSERT(count < 0);
	KX_VALIDATE(count > 5);
	kxSetAssertHandler(previous);
	EXPECT_EQ(gFailures, kxAssertsEnabled() ? 2 : 0);
	if (kxAssertsEnabled())
	{
		EXPECT_EQ(gLastCondition, "count > 5");
	}
}

TEST(kxAssert, DefaultHandlerAbortsWithTheCondition)
{
	if (!kxAssertsEnabled())
		GTEST_SKIP() << "assertions are compiled out in this build";
	EXPECT_DEATH(KX_ASSERT(1 + 1 == 3), "assertion failed: 1 \\+ 1 == 3");
}

TEST(kxAssert, AllocatorMisuseIsReported)
{
	// Each misuse leaves the allocator in a state its destructor still
	// handles, so the test can go on after the report.
	struct Case
	{
		const char* what;
		void (*misuse)();
	};
	const Case cases[] = {
		{"stack block ended out of order",
		 []
		 {
			 kxStackAlloc stack(256);
			 kxBlock* outer = stack.beginBlock();
			 stack.beginBlock();
			 stack.endBlock(outer);
		 }},
		{"pool element freed twice",
		 []
		 {
			 kxPoolAllocator pool(32, 2);
			 void* element = pool.allocate(32);
			 pool.freeMemory(element);
			 pool.freeMemory(element);
		 }},
		{"foreign memory given to a pool",
		 []
		 {
			 kxPoolAllocator pool(32, 2);
			 pool.allocate(32);
			 alignas(16) unsigned char foreign[32];
			 pool.freeMemory(foreign);
		 }},
		{"request larger than a pool element",
		 []
		 {
			 kxPoolAllocator pool(32, 2);
			 pool.allocate(48);
		 }},
	};
	for (const Case& c : cases)
	{
		AssertCapture capture;
		c.misuse();
		EXPECT_EQ(capture.failures() > 0, AssertCapture::expected(1) > 0) << c.what;
	}
}
