#ifndef GL_DEBUG_FONT_H
#define GL_DEBUG_FONT_H

// The built-in bitmap font for on-screen text. The font image is 256 x 256
// grey RGB pixels (stored bottom row first, as OpenGL expects) holding a grid
// of 16 x 16 glyph cells of 16 x 16 pixels, white anti-aliased glyphs on
// black. Cell k lies in column k mod 16 and row k div 16, rows counted from
// the top of the image.
//
// String coordinates are window pixels with the origin at the top-left
// corner (y grows downwards); (x, y) is the lower left corner of the first
// glyph. Glyphs are drawn 15 pixels square (unless sized otherwise) and
// blended additively.

#include "foundation/kxVector3.h"

// Side of the font image and of one glyph cell, in pixels.
const int GLDEBUGFONT_IMAGE_SIZE = 256;
const int GLDEBUGFONT_CELL_SIZE = 16;
const int GLDEBUGFONT_CELLS_PER_ROW = GLDEBUGFONT_IMAGE_SIZE / GLDEBUGFONT_CELL_SIZE;

// Records the window size the strings are laid out in; the first call also
// creates the font texture (needs a current GL context). A call with the
// stored size does nothing.
void GLDebugResetFont(int screenWidth, int screenHeight);

void GLDebugDrawStringInternal(int x, int y, const char* string, const kxVector3& rgb, bool enableBlend, int spacing);
// The same with glyphs drawn glyphSize pixels square instead of 15 (the
// glyph cell scaled; a glyph's ink is about half its size wide).
void GLDebugDrawStringSized(int x, int y, const char* string, const kxVector3& rgb, bool enableBlend, int spacing,
							float glyphSize);
// Blended, 10 pixels per character.
void GLDebugDrawStringInternal(int x, int y, const char* string, const kxVector3& rgb);
// White, blended, 10 pixels per character.
void GLDebugDrawString(int x, int y, const char* string);

// Glyph cell of a text byte: (b - 32) mod 256 when that is below 128 (bytes
// 32..159), otherwise -1: the byte is skipped and does not advance the pen.
int GLDebugFontCell(unsigned char b);

// The font image, 256 * 256 * 3 bytes, bottom row first.
const unsigned char* GLDebugFontImage();

#endif
