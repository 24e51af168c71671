#pragma once
// Picture files of a camera's size made in no time and a megabyte at most: one flat colour,
// written straight in the format's own terms, never drawn whole in memory first.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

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

// A PNG of any colour type, bit depth and interlace, in four quarters of one colour each, written
// straight in the format's own terms: the rows of each half are alike, so even 200 megapixels
// take a megabyte or two. Samples are given as the file stores them (at its bit depth; for a
// palette, the index).
struct PngPicture {
    int width = 0, height = 0;
    int colourType = 2;  // 0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGBA
    int bitDepth = 8;
    bool interlaced = false;  // Adam7
    // The samples of a pixel of the top left, top right, bottom left and bottom right quarters.
    std::array<std::vector<uint16_t>, 4> quarters;
    std::vector<std::array<uint8_t, 4>> palette;  // RGBA; a tRNS chunk when any alpha is below 255
    std::vector<uint16_t> transparent;            // the tRNS key of a grey or RGB picture, if any
};
std::string png(const PngPicture& picture);
// The samples of a colour type's pixel: 1 (grey, palette), 2 (grey and alpha), 3 (RGB), 4 (RGBA).
int pngChannels(int colourType);

// A JPEG as a damaged file holds it: cut off halfway through its picture data, the same closed
// with an end marker, or its frame header claiming width x height (its data left as it is).
std::string jpegCutHalfway(const std::string& jpeg, bool closed);
std::string jpegClaiming(const std::string& jpeg, int width, int height);
// A PNG whose header says width x height RGB pixels and whose data holds not one row: what a
// reader learns before it decodes anything, and nothing to decode.
std::string pngWithoutRows(int width, int height);

}  // namespace testsupport
