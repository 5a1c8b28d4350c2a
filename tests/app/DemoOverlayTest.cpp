// Laying out the demo's on-screen text: wrapping lines into the window,
// the status line's fields and the help panel's columns.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/DemoHelpPanel.h"
#include "app/DemoOverlay.h"
#include "app/DemoStatusLine.h"

namespace
{
typedef std::vector<std::string> Lines;
}  // namespace

TEST(DemoOverlay, WrapBreaksAtSpacesIndentsAndCutsOverlongWords)
{
	struct Case
	{
		const char* text;
		int width;
		int indent;
		Lines lines;
	};
	const Case cases[] = {
		{"short", 10, 2, {"short"}},
		{"exactly ten", 11, 2, {"exactly ten"}},
		{"one two three four", 9, 2, {"one two", "  three", "  four"}},
		{"1 -- internalSingleStepSimulation (12.5 %)",
		 20,
		 4,
		 {"1 --", "    internalSingleSt", "    epSimulation", "    (12.5 %)"}},
		{"abcdefghij", 4, 0, {"abcd", "efgh", "ij"}},
		{"", 5, 0, {""}},
		// A width too small for the indent still makes progress.
		{"ab cd ef", 2, 5, {"ab", " c", " d", " e", " f"}},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.text);
		const Lines lines = DemoOverlay::wrap(c.text, c.width, c.indent);
		EXPECT_EQ(lines, c.lines);
		for (const std::string& line : lines)
			EXPECT_LE(int(line.size()), c.width);
	}
}

TEST(DemoOverlay, BlockCoversItsLongestLineAndAllRowsWithPadding)
{
	const DemoOverlay::Font font = {11.0f, 6, 14};
	EXPECT_EQ(DemoOverlay::blockWidth({"abc", "abcdefgh", ""}, font), 8 * 6 + 2 * DemoOverlay::kPadding);
	EXPECT_EQ(DemoOverlay::blockHeight(3, font), 3 * 14 + 2 * DemoOverlay::kPadding);
}

TEST(DemoStatusLine, FieldsAreJoinedInOrder)
{
	DemoStatusLine status;
	EXPECT_EQ(status.text(), "");
	status.add("%u %s", 3u, "Drops");
	status.add("%.0f fps", 59.6);
	status.add("shot %d", 40);
	EXPECT_EQ(status.text(), "3 Drops | 60 fps | shot 40");
	status.clear();
	status.add("%s", "paused");
	EXPECT_EQ(status.text(), "paused");
}

TEST(DemoHelpPanel, EntriesFlowIntoEvenColumnsWithHeadingsKeptWithTheirFirstEntry)
{
	DemoHelpPanel help;
	help.addHeading("Keys");
	help.add("q", "quit");
	help.add("l r", "orbit the camera left and right, in steps of five degrees");
	help.add("z x", "zoom");
	help.addHeading("Mouse");
	help.add("wheel", "zoom");

	const std::string pad(DemoHelpPanel::kKeysWidth, ' ');
	auto entry = [](const char* keys, const char* action)
	{
		std::string text = keys;
		text.resize(DemoHelpPanel::kKeysWidth, ' ');
		return text + action;
	};
	const int width = DemoHelpPanel::kKeysWidth + 24;

	// One column with room for everything: the long entry wraps under its
	// action, a gap goes above the second heading.
	const std::vector<Lines> one = help.layout(width, 20, 1);
	ASSERT_EQ(one.size(), 1u);
	const Lines expected = {"Keys",
							entry("q", "quit"),
							entry("l r", "orbit the camera left"),
							pad + "and right, in steps of",
							pad + "five degrees",
							entry("z x", "zoom"),
							"",
							"Mouse",
							entry("wheel", "zoom")};
	EXPECT_EQ(one[0], expected);

	// Two columns share the nine lines; "Mouse" does not open the second
	// column alone, it goes with its entry.
	const std::vector<Lines> two = help.layout(width, 20, 2);
	ASSERT_EQ(two.size(), 2u);
	EXPECT_EQ(two[0], Lines(expected.begin(), expected.begin() + 5));
	EXPECT_EQ(two[1], (Lines{entry("z x", "zoom"), "", "Mouse", entry("wheel", "zoom")}));

	// Too few rows: what does not fit is left out, no column is longer than
	// the rows.
	const std::vector<Lines> cramped = help.layout(width, 3, 2);
	ASSERT_EQ(cramped.size(), 2u);
	for (const Lines& column : cramped)
		EXPECT_LE(column.size(), 3u);
	EXPECT_EQ(cramped[0], (Lines{"Keys", entry("q", "quit")}));
	EXPECT_EQ(cramped[1], Lines(expected.begin() + 2, expected.begin() + 5));
}
