// Pixel memory for large images. Fresh memory costs a page fault on each 4 KiB page at its
// first touch, and a screen's worth of decoded bundle images is thousands of pages: more time
// than the decoding itself on some machines. Large images are therefore carved out of 2 MiB-
// aligned chunks that the kernel may back with huge pages (one fault a chunk). A chunk is
// returned to the system once every image carved from it is gone and it no longer takes new
// ones. Where the kernel gives no huge pages this is ordinary anonymous memory.
#include <sys/mman.h>

#include <atomic>
#include <cstdint>
#include <mutex>

#include "platform/graphics/QtBridge.h"

namespace {

constexpr size_t kHuge = size_t(2) << 20;         // a huge page
constexpr size_t kChunk = size_t(8) << 20;        // the usual chunk
constexpr size_t kLargeImage = size_t(256) << 10; // smaller images take the ordinary allocator
constexpr size_t kAlign = 64;                     // scan lines and images start on cache lines

struct Chunk {
    char* base = nullptr;
    size_t size = 0;
    size_t used = 0;
    std::atomic<int> holds{1};  // one per image carved from it, one while it takes new ones
};

std::mutex gMutex;
Chunk* gCurrent = nullptr;

Chunk* newChunk(size_t atLeast) {
    const size_t size = std::max(kChunk, (atLeast + kHuge - 1) / kHuge * kHuge);
    // Over-allocate to align the start on a huge page, then give back the ends.
    void* raw = mmap(nullptr, size + kHuge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (start + kHuge - 1) & ~uintptr_t(kHuge - 1);
    if (aligned > start) munmap(raw, aligned - start);
    const uintptr_t end = aligned + size;
    const uintptr_t rawEnd = start + size + kHuge;
    if (rawEnd > end) munmap(reinterpret_cast<void*>(end), rawEnd - end);
#ifdef MADV_HUGEPAGE
    madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
#endif
    auto* c = new Chunk;
    c->base = reinterpret_cast<char*>(aligned);
    c->size = size;
    return c;
}

void release(Chunk* c) {
    if (c->holds.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    munmap(c->base, c->size);
    delete c;
}

void releaseImage(void* info) { release(static_cast<Chunk*>(info)); }

// `bytes` from a chunk; null when no chunk could be had.
char* carve(size_t bytes, Chunk** owner) {
    std::lock_guard<std::mutex> lock(gMutex);
    const size_t need = (bytes + kAlign - 1) / kAlign * kAlign;
    if (!gCurrent || gCurrent->size - gCurrent->used < need) {
        Chunk* fresh = newChunk(need);
        if (!fresh) return nullptr;
        if (gCurrent) release(gCurrent);  // it takes no new images
        gCurrent = fresh;
    }
    char* p = gCurrent->base + gCurrent->used;
    gCurrent->used += need;
    gCurrent->holds.fetch_add(1, std::memory_order_relaxed);
    *owner = gCurrent;
    return p;
}

}  // namespace

namespace qtbridge {

QImage newImage(int width, int height, QImage::Format format) {
    if (width <= 0 || height <= 0) return QImage();
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    const qsizetype bytesPerLine = ((qsizetype(width) * depth + 31) / 32) * 4;
    const size_t bytes = size_t(bytesPerLine) * size_t(height);
    if (bytes < kLargeImage || bytesPerLine > (qsizetype(1) << 30)) return QImage(width, height, format);
    Chunk* owner = nullptr;
    char* p = carve(bytes, &owner);
    if (!p) return QImage(width, height, format);
    return QImage(reinterpret_cast<uchar*>(p), width, height, bytesPerLine, format, releaseImage, owner);
}

}  // namespace qtbridge
