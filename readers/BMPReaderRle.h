// Run-length decoding of BMP pixel data (RLE8 and RLE4) into a bitmap's rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Decodes RLE8 (rle4 false) or RLE4 data into rows of width pixels. Row y of
// the data (0 = the first row the data describes) goes to rows[y], or to
// rows[rows.size() - 1 - y] when topDown. Pixels beyond the width or below
// the last row are dropped, pixels no run touches keep their value, and
// decoding stops at the end-of-bitmap escape, below the last row, or when
// the data is used up. Returns false in the last case: the data ended
// before its end-of-bitmap escape (in the middle of a pair or a run too)
// while rows were still to come.
bool DecodeBitmapRle(const uint8_t* data, std::size_t size, bool rle4, int32_t width, bool topDown,
                     const std::vector<uint8_t*>& rows);
