#ifndef KX_ASSERT_H
#define KX_ASSERT_H

// Debug assertions and invariant validators.
//
// KX_ASSERT(condition) states an invariant the code relies on. It is checked
// when the build defines KX_ENABLE_ASSERTS (CMake option KX_ASSERTS: on in
// Debug builds, in the test builds and in the sanitizer build) and compiles
// to nothing otherwise, so the default optimised engine still does not check
// its arguments.
//
// KX_VALIDATE(call) runs a validator (a const member such as
// kxDbvt::validate that returns true when every invariant holds) and fails
// like an assertion when it returns false. Validators themselves are always
// compiled, so tests call them directly whatever the build.
//
// A failure goes to the current handler: by default it prints
// "assertion failed: <condition> (<file>:<line>)" to standard error and
// aborts. Tests install their own handler to see a failure without dying.

typedef void (*kxAssertHandler)(const char* condition, const char* file, int line);

// Installs handler (null restores the default) and returns the previous one.
kxAssertHandler kxSetAssertHandler(kxAssertHandler handler);
// The static analyzer takes a failed check as the end of a path (a handler
// may return, so the function is not noreturn for the compiler).
#if defined(__clang__)
#define KX_ANALYZER_NORETURN __attribute__((analyzer_noreturn))
#else
#define KX_ANALYZER_NORETURN
#endif

// Reports a failed condition to the current handler.
void kxAssertFailed(const char* condition, const char* file, int line) KX_ANALYZER_NORETURN;

// Whether this build checks KX_ASSERT (benchmarks say so beside their figures).
constexpr bool kxAssertsEnabled()
{
#if defined(KX_ENABLE_ASSERTS)
	return true;
#else
	return false;
#endif
}

#if defined(KX_ENABLE_ASSERTS)
#define KX_ASSERT(condition) ((condition) ? (void)0 : kxAssertFailed(#condition, __FILE__, __LINE__))
#define KX_VALIDATE(call) ((call) ? (void)0 : kxAssertFailed(#call, __FILE__, __LINE__))
#else
// Not evaluated, but still compiled: names used only in a check stay used.
#define KX_ASSERT(condition) ((void)sizeof(condition))
#define KX_VALIDATE(call) ((void)sizeof(call))
#endif

#endif
