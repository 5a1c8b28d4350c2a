#ifndef DEMO_OVERLAY_H
#define DEMO_OVERLAY_H

// On-screen text of the demo: blocks of lines on a translucent dark
// backdrop, so that they read over any scene, laid out in window pixels
// (origin at the top-left corner, y growing downwards) and kept inside the
// window: lines too long for it are wrapped at spaces (or cut where a word
// alone is too long), lines below its bottom edge are left out.
//
// Drawing needs the screen-space projection of the demo framework
// (DemoApplication::setOrthographicProjection); it leaves lighting and
// texturing off and the depth test on.

#include <string>
#include <vector>

class DemoOverlay
{
public:
	// A text size of the bitmap font: glyph quad side, pen advance and line
	// step, pixels.
	struct Font
	{
		float glyphSize;
		int advance;
		int lineStep;
	};
	// The font's own size, used by the profile.
	static const Font kProfileFont;
	// Smaller text for the status line and the help panel.
	static const Font kSmallFont;

	// Pixels of backdrop around a block of text.
	static const int kPadding = 4;

	// Splits text into lines of at most width characters, breaking at
	// spaces where it can; continuation lines start with indent spaces
	// (indent < width). A width below 1 counts as 1.
	static std::vector<std::string> wrap(const std::string& text, int width, int indent);

	// Width and height in pixels that drawBlock covers for these lines.
	static int blockWidth(const std::vector<std::string>& lines, const Font& font);
	static int blockHeight(int numLines, const Font& font);

	// A translucent dark rectangle with its top-left corner at (x, y).
	static void drawBackdrop(int x, int y, int width, int height);
	// The lines on one backdrop, the first line's glyphs starting at (x,
	// top) (top edge); white text. Nothing for no lines.
	static void drawBlock(const std::vector<std::string>& lines, int x, int top, const Font& font);
	// One line of white text whose glyphs' top edge is at top.
	static void drawLine(const std::string& line, int x, int top, const Font& font);
};

#endif
