#ifndef ASSERT_CAPTURE_H
#define ASSERT_CAPTURE_H

// Counts KX_ASSERT / KX_VALIDATE failures instead of aborting, for as long as
// the object lives, so a test can show that a broken invariant is caught.
// In a build without assertions the count stays 0: compare with expected(n).

#include <string>

#include "foundation/kxAssert.h"

class AssertCapture
{
public:
	AssertCapture() : m_previous(kxSetAssertHandler(record)) { state() = State(); }
	~AssertCapture() { kxSetAssertHandler(m_previous); }
	AssertCapture(const AssertCapture&) = delete;
	AssertCapture& operator=(const AssertCapture&) = delete;

	int failures() const { return state().failures; }
	// The text of the last failed condition ("" when none failed).
	const std::string& lastCondition() const { return state().lastCondition; }
	// n where this build checks assertions, 0 where they are compiled out.
	static int expected(int n) { return kxAssertsEnabled() ? n : 0; }

private:
	struct State
	{
		int failures = 0;
		std::string lastCondition;
	};
	static State& state()
	{
		static State s;
		return s;
	}
	static void record(const char* condition, const char* /*file*/, int /*line*/)
	{
		state().failures++;
		state().lastCondition = condition;
	}

	kxAssertHandler m_previous;
};

#endif
