/*
 * Checks that warning text reaches stdout unformatted, newline added.
 */
#include <gtest/gtest.h>

#include "app/GLDebugDrawer.h"

TEST(GLDebugDrawer, WarningsArePrintedVerbatimWithANewline)
{
	GLDebugDrawer drawer;
	::testing::internal::CaptureStdout();
	// Used as a printf format, %n would write through a missing argument.
	drawer.reportErrorWarning("100% sure: %s %d %n");
	EXPECT_EQ(::testing::internal::GetCapturedStdout(), "100% sure: %s %d %n\n");
}
