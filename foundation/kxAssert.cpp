/*
 * Routes failed checks through one process-wide function pointer, which starts out at a handler
 * that prints the condition and aborts.
 */
#include "foundation/kxAssert.h"

#include <cstdio>
#include <cstdlib>

namespace
{
void defaultAssertHandler(const char* condition, const char* file, int line)
{
	fprintf(stderr, "assertion failed: %s (%s:%d)\n", condition, file, line);
	fflush(stderr);
	abort();
}

kxAssertHandler gAssertHandler = defaultAssertHandler;
}  // namespace

kxAssertHandler kxSetAssertHandler(kxAssertHandler handler)
{
	const kxAssertHandler previous = gAssertHandler;
	// Null becomes the default here, so kxAssertFailed can call the pointer unchecked.
	gAssertHandler = handler ? handler : defaultAssertHandler;
	return previous;
}

void kxAssertFailed(const char* condition, const char* file, int line) { gAssertHandler(condition, file, line); }
