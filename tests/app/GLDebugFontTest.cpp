// Layout of the built-in font: which cell a byte selects, and that the
// image holds distinct, grey glyphs that fit the pen advance.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/GLDebugFont.h"

namespace
{
// Grey level of pixel (x, y) of a cell, y counted from the cell's top.
unsigned char cellPixel(const unsigned char* image, int cell, int x, int y)
{
	const int imageRow = (cell / GLDEBUGFONT_CELLS_PER_ROW) * GLDEBUGFONT_CELL_SIZE + y;
	const int imageColumn = (cell % GLDEBUGFONT_CELLS_PER_ROW) * GLDEBUGFONT_CELL_SIZE + x;
	const int memoryRow = GLDEBUGFONT_IMAGE_SIZE - 1 - imageRow;
	return image[(memoryRow * GLDEBUGFONT_IMAGE_SIZE + imageColumn) * 3];
}

std::vector<unsigned char> cellPixels(const unsigned char* image, int cell)
{
	std::vector<unsigned char> pixels;
	for (int y = 0; y < GLDEBUGFONT_CELL_SIZE; ++y)
		for (int x = 0; x < GLDEBUGFONT_CELL_SIZE; ++x)
			pixels.push_back(cellPixel(image, cell, x, y));
	return pixels;
}

bool isEmpty(const std::vector<unsigned char>& pixels)
{
	for (unsigned char p : pixels)
		if (p != 0)
			return false;
	return true;
}
}  // namespace

TEST(GLDebugFont, BytesSelectCellsOrAreSkipped)
{
	const struct
	{
		int byte;
		int cell;
	} cases[] = {
		{' ', 0},  {'!', 1},   {'/', 15}, {'0', 16}, {'A', 33}, {'a', 65}, {'~', 94},  {127, 95},
		{128, 96}, {159, 127}, {160, -1}, {255, -1}, {0, -1},   {31, -1},  {'\n', -1},
	};
	for (const auto& c : cases)
		EXPECT_EQ(GLDebugFontCell((unsigned char)c.byte), c.cell) << "byte " << c.byte;
}

TEST(GLDebugFont, ImageIsGreyWithEmptySpaceAndDelete)
{
	const unsigned char* image = GLDebugFontImage();
	for (int i = 0; i < GLDEBUGFONT_IMAGE_SIZE * GLDEBUGFONT_IMAGE_SIZE; ++i)
	{
		ASSERT_EQ(image[3 * i], image[3 * i + 1]) << "pixel " << i;
		ASSERT_EQ(image[3 * i], image[3 * i + 2]) << "pixel " << i;
	}
	EXPECT_TRUE(isEmpty(cellPixels(image, GLDebugFontCell(' '))));
	EXPECT_TRUE(isEmpty(cellPixels(image, GLDebugFontCell(127))));
}

TEST(GLDebugFont, PrintableGlyphsAreDistinctAndFitThePenAdvance)
{
	const unsigned char* image = GLDebugFontImage();
	std::vector<std::vector<unsigned char>> glyphs;
	for (int byte = '!'; byte <= '~'; ++byte)
	{
		const int cell = GLDebugFontCell((unsigned char)byte);
		glyphs.push_back(cellPixels(image, cell));
		EXPECT_FALSE(isEmpty(glyphs.back())) << "glyph " << char(byte);

		// Strings advance 10 pixels per glyph: ink beyond column 9 would run
		// into the next glyph.
		for (int y = 0; y < GLDEBUGFONT_CELL_SIZE; ++y)
			for (int x = 10; x < GLDEBUGFONT_CELL_SIZE; ++x)
				ASSERT_EQ(cellPixel(image, cell, x, y), 0) << "glyph " << char(byte) << " at " << x << "," << y;
	}
	for (size_t i = 0; i < glyphs.size(); ++i)
		for (size_t j = i + 1; j < glyphs.size(); ++j)
			EXPECT_NE(glyphs[i], glyphs[j]) << "glyphs " << char('!' + i) << " and " << char('!' + j);
}

TEST(GLDebugFont, CapitalAIsUprightInCellThirtyThree)
{
	// Cell 33 is row 2, column 1 of the grid. Upright 'A' has a narrow apex
	// and legs down the sides: in its first ink row the glyph's leftmost
	// column is dark, nine rows lower it is lit. A glyph stored upside down
	// (image rows top first) fails this.
	const unsigned char* image = GLDebugFontImage();
	const int cell = GLDebugFontCell('A');
	ASSERT_EQ(cell, 33);

	int firstInkRow = -1;
	for (int y = 0; y < GLDEBUGFONT_CELL_SIZE && firstInkRow < 0; ++y)
		for (int x = 0; x < GLDEBUGFONT_CELL_SIZE; ++x)
			if (cellPixel(image, cell, x, y) > 0)
				firstInkRow = y;
	ASSERT_GE(firstInkRow, 0);
	EXPECT_LT(firstInkRow, 3);

	int leftmostColumn = GLDEBUGFONT_CELL_SIZE;
	for (int y = 0; y < GLDEBUGFONT_CELL_SIZE; ++y)
		for (int x = 0; x < leftmostColumn; ++x)
			if (cellPixel(image, cell, x, y) > 0)
				leftmostColumn = x;
	EXPECT_EQ(cellPixel(image, cell, leftmostColumn, firstInkRow), 0);
	EXPECT_GT(cellPixel(image, cell, leftmostColumn, firstInkRow + 9), 128);
}
