/*
 * Breaks text into lines that fit a character width and draws them in white over a blended dark
 * rectangle. Wrapping counts characters; blockWidth and blockHeight turn the result into pixels
 * with the font's advance and line step. drawBlock sizes the backdrop with them and draws it
 * before the lines, so that the text lies on top.
 */
#include "app/DemoOverlay.h"

#include <GL/gl.h>

#include <algorithm>

#include "app/GLDebugFont.h"

namespace
{
// Backdrop colour and opacity.
const GLfloat kBackdrop[4] = {0.05f, 0.05f, 0.08f, 0.7f};
}  // namespace

const DemoOverlay::Font DemoOverlay::kProfileFont = {15.0f, 10, 20};
const DemoOverlay::Font DemoOverlay::kSmallFont = {11.0f, 6, 14};

std::vector<std::string> DemoOverlay::wrap(const std::string& text, int width, int indent)
{
	width = std::max(width, 1);
	// Keeps the indent below the width, so room is at least 1 and each pass shortens the rest;
	// otherwise the loop might not end.
	indent = std::min(std::max(indent, 0), width - 1);
	std::vector<std::string> lines;
	std::string rest = text;
	bool first = true;
	while (true)
	{
		const std::string lead = first ? std::string() : std::string(size_t(indent), ' ');
		const size_t room = size_t(width) - lead.size();
		if (rest.size() <= room)
		{
			lines.push_back(lead + rest);
			return lines;
		}
		// Break at the last space that keeps the line within its room; a
		// word longer than the room is cut.
		size_t cut = rest.rfind(' ', room);
		// The space at the break is dropped. It may sit at index room itself: "hello world" at
		// width 5 and indent 0 gives "hello" and "world".
		size_t next = cut + 1;
		if (cut == std::string::npos || cut == 0)
		{
			// A space at index 0 would give an empty line, so it is treated like no space at all.
			cut = room;
			next = room;
		}
		lines.push_back(lead + rest.substr(0, cut));
		rest = rest.substr(next);
		first = false;
	}
}

int DemoOverlay::blockWidth(const std::vector<std::string>& lines, const Font& font)
{
	size_t longest = 0;
	for (const std::string& line : lines)
		longest = std::max(longest, line.size());
	// A longest line of 20 characters in kSmallFont gives 20 * 6 + 2 * 4 = 128 pixels.
	return int(longest) * font.advance + 2 * kPadding;
}

int DemoOverlay::blockHeight(int numLines, const Font& font) { return numLines * font.lineStep + 2 * kPadding; }

void DemoOverlay::drawBackdrop(int x, int y, int width, int height)
{
	glDisable(GL_LIGHTING);
	glDisable(GL_TEXTURE_2D);
	glDisable(GL_DEPTH_TEST);
	glEnable(GL_BLEND);
	glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
	glColor4fv(kBackdrop);
	glBegin(GL_QUADS);
	glVertex2i(x, y);
	glVertex2i(x, y + height);
	glVertex2i(x + width, y + height);
	glVertex2i(x + width, y);
	glEnd();
	// State is set, not restored: a caller that had blending on finds it off.
	glDisable(GL_BLEND);
	glEnable(GL_DEPTH_TEST);
}

void DemoOverlay::drawLine(const std::string& line, int x, int top, const Font& font)
{
	// The string drawer places glyphs by their lower edge.
	GLDebugDrawStringSized(x, top + int(font.glyphSize), line.c_str(), kxVector3(1, 1, 1), true, font.advance,
						   font.glyphSize);
}

void DemoOverlay::drawBlock(const std::vector<std::string>& lines, int x, int top, const Font& font)
{
	if (lines.empty())
		return;
	drawBackdrop(x - kPadding, top - kPadding, blockWidth(lines, font), blockHeight(int(lines.size()), font));
	for (size_t i = 0; i < lines.size(); ++i)
		drawLine(lines[i], x, top + int(i) * font.lineStep, font);
}
