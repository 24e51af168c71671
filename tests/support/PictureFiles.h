#pragma once
// Picture files of a camera's size made in no time and a megabyte at most: one flat colour,
// written straight in the format's own terms, never drawn whole in memory first.
#include <cstdint>
#include <string>

namespace testsupport {

// A baseline colour JPEG of width x height pixels, all mid grey (128, 128, 128), its colour at
// half the resolution as cameras store it: every 8x8 block is two bits, "no change of the DC
// term" and "end of block" (200 megapixels in 1.2 MB). With `orientation` 1 to 8 it carries that
// EXIF orientation (6: to be turned a quarter clockwise to stand upright).
std::string flatJpeg(int width, int height, int orientation = 0);

// Where a JPEG is cut off: in its header (before the scan begins), right after the scan's
// header (not one byte of picture data), or a few bytes before its end (most of the data there,
// the end marker gone).
enum class JpegCut { InTheHeader, AfterTheHeader, NearTheEnd };
std::string cutJpeg(const std::string& jpeg, JpegCut cut);

// An RGB PNG of width x height pixels of one colour, compressed row by row.
std::string flatPng(int width, int height, uint8_t r, uint8_t g, uint8_t b);
// A PNG whose header says width x height RGB pixels and whose data holds not one row: what a
// reader learns before it decodes anything, and nothing to decode.
std::string pngWithoutRows(int width, int height);

}  // namespace testsupport
