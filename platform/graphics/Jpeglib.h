#pragma once
// libjpeg, loaded on first use: the program does not link it (Qt's JPEG plugin loads it only when
// a JPEG is first read too), so a start that reads no chosen JPEG does without it. Its types come
// from <jpeglib.h>; its functions are called through the table below.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

namespace Jpeglib {

struct Api {
    jpeg_error_mgr* (*stdError)(jpeg_error_mgr* err);
    void (*createDecompress)(j_decompress_ptr cinfo, int version, size_t structSize);
    void (*destroyDecompress)(j_decompress_ptr cinfo);
    void (*memSrc)(j_decompress_ptr cinfo, const unsigned char* buffer, unsigned long size);
    void (*saveMarkers)(j_decompress_ptr cinfo, int markerCode, unsigned int lengthLimit);
    int (*readHeader)(j_decompress_ptr cinfo, boolean requireImage);
    void (*calcOutputDimensions)(j_decompress_ptr cinfo);
    boolean (*startDecompress)(j_decompress_ptr cinfo);
    JDIMENSION (*readScanlines)(j_decompress_ptr cinfo, JSAMPARRAY scanlines, JDIMENSION maxLines);
    boolean (*finishDecompress)(j_decompress_ptr cinfo);
};

// The library, loaded at the first call (any thread); nullptr with one log line when it cannot
// be loaded, and then JPEGs are refused as unreadable pictures.
const Api* api();
// The library's file name, for that reason.
const char* libraryName();

}  // namespace Jpeglib
