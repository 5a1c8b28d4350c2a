/*
 * Lays out headings and key descriptions as a centred panel of one or two columns. draw() derives
 * the column width and the number of rows from the window size, layout() spreads the text over the
 * columns, and blocks() wraps it beforehand. Sizes are counted in characters and rows until draw()
 * turns them into pixels. Text beyond the last column's rows is left out.
 */
#include "app/DemoHelpPanel.h"

#include <algorithm>

#include "app/DemoOverlay.h"

namespace
{
// Characters between two columns.
const int kColumnGap = 3;
// Columns narrower than this are not worth a second column.
const int kMinColumnWidth = 36;
const int kMaxColumnWidth = 52;
// Pixels kept free around the panel.
const int kMargin = 12;
}  // namespace

void DemoHelpPanel::addHeading(const char* title) { m_lines.push_back({true, title, ""}); }

void DemoHelpPanel::add(const char* keys, const char* action) { m_lines.push_back({false, keys, action}); }

std::vector<DemoHelpPanel::Block> DemoHelpPanel::blocks(int columnWidth) const
{
	std::vector<Block> result;
	// A heading and the entry after it share one block, so a column break cannot part them.
	// Consecutive headings join the same block.
	bool afterHeading = false;
	for (const Line& line : m_lines)
	{
		std::vector<std::string> text;
		if (line.heading)
		{
			text = DemoOverlay::wrap(line.keys, columnWidth, 0);
		}
		else
		{
			std::string keys = line.keys;
			// Keys too long for their column still get one space before the action.
			keys.resize(std::max(keys.size() + 1, size_t(kKeysWidth)), ' ');
			text = DemoOverlay::wrap(keys + line.action, columnWidth, kKeysWidth);
		}
		if (afterHeading)
			result.back().lines.insert(result.back().lines.end(), text.begin(), text.end());
		else
			result.push_back({line.heading, text});
		afterHeading = line.heading;
	}
	return result;
}

std::vector<std::vector<std::string>> DemoHelpPanel::layout(int columnWidth, int rows, int maxColumns) const
{
	const std::vector<Block> parts = blocks(columnWidth);
	// Each heading counts one row more, for the gap above it. The share rounds up: 21 rows in two
	// columns make 11.
	size_t total = 0;
	for (const Block& part : parts)
		total += part.lines.size() + (part.heading ? 1 : 0);
	// Even columns: a column takes blocks until it holds its share.
	const size_t share = std::min(size_t(rows), (total + size_t(maxColumns) - 1) / size_t(maxColumns));

	std::vector<std::vector<std::string>> columns(1);
	for (const Block& part : parts)
	{
		const bool full = columns.back().size() >= share || columns.back().size() + part.lines.size() > size_t(rows);
		// An empty column takes its block even when that is taller than the column; the excess
		// lines are cut below.
		if (full && !columns.back().empty())
		{
			if (int(columns.size()) == maxColumns)
				break;
			columns.emplace_back();
		}
		std::vector<std::string>& column = columns.back();
		// A gap above a heading that does not open its column.
		if (part.heading && !column.empty() && column.size() < size_t(rows))
			column.push_back("");
		for (const std::string& text : part.lines)
			if (column.size() < size_t(rows))
				column.push_back(text);
	}
	return columns;
}

void DemoHelpPanel::draw(int windowWidth, int windowHeight) const
{
	const DemoOverlay::Font& font = DemoOverlay::kSmallFont;
	const int availableChars = (windowWidth - 2 * kMargin - 2 * DemoOverlay::kPadding) / font.advance;
	// Two columns need 75 characters: (75 - 3) / 2 = 36, while 74 gives only 35 and falls back to
	// one.
	const int twoColumnWidth = std::min(kMaxColumnWidth, (availableChars - kColumnGap) / 2);
	const bool two = twoColumnWidth >= kMinColumnWidth;
	const int columnWidth = two ? twoColumnWidth : std::min(kMaxColumnWidth, availableChars);
	const int rows = std::max(1, (windowHeight - 2 * kMargin - 2 * DemoOverlay::kPadding) / font.lineStep);
	const std::vector<std::vector<std::string>> columns = layout(columnWidth, rows, two ? 2 : 1);

	size_t usedRows = 0;
	for (const std::vector<std::string>& column : columns)
		usedRows = std::max(usedRows, column.size());
	const int columnPixels = (columnWidth + kColumnGap) * font.advance;
	// Each column's pixels include a gap after it, so the last one's is taken off.
	const int width = int(columns.size()) * columnPixels - kColumnGap * font.advance + 2 * DemoOverlay::kPadding;
	const int height = DemoOverlay::blockHeight(int(usedRows), font);
	// When the panel is larger than the window, its left and top edges stay in view.
	const int left = std::max(0, (windowWidth - width) / 2);
	const int top = std::max(0, (windowHeight - height) / 2);

	DemoOverlay::drawBackdrop(left, top, width, height);
	for (size_t c = 0; c < columns.size(); ++c)
		for (size_t r = 0; r < columns[c].size(); ++r)
			DemoOverlay::drawLine(columns[c][r], left + DemoOverlay::kPadding + int(c) * columnPixels,
								  top + DemoOverlay::kPadding + int(r) * font.lineStep, font);
}
