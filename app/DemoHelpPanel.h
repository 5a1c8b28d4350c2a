#ifndef DEMO_HELP_PANEL_H
#define DEMO_HELP_PANEL_H

// The demo's help panel (F1): every key and mouse action, one entry per
// line as "keys" and "what they do", in groups under headings, flowed into
// as many columns as the window holds (at most two, filled evenly) on one
// backdrop over the middle of the window. An entry whose text does not fit its column
// wraps onto indented lines; what does not fit the window's height is left
// out. A new key is one add() call.

#include <string>
#include <vector>

class DemoHelpPanel
{
public:
	// Width in characters of the keys part of an entry.
	static const int kKeysWidth = 16;

	void clear() { m_lines.clear(); }
	void addHeading(const char* title);
	void add(const char* keys, const char* action);

	// The panel's text in columns of at most columnWidth characters and
	// rows lines each, for at most maxColumns columns, as evenly filled as
	// whole entries allow (a heading stays with the entry after it).
	std::vector<std::vector<std::string>> layout(int columnWidth, int rows, int maxColumns) const;

	// Draws the panel centred in a window of the given size (pixels), in
	// the screen-space projection.
	void draw(int windowWidth, int windowHeight) const;

private:
	// A part of the panel's text that stays in one column: a heading with
	// its first entry, or one (wrapped) entry.
	struct Block
	{
		bool heading;
		std::vector<std::string> lines;
	};
	std::vector<Block> blocks(int columnWidth) const;

	struct Line
	{
		bool heading;
		std::string keys;
		std::string action;
	};
	std::vector<Line> m_lines;
};

#endif
