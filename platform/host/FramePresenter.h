#pragma once
// Puts the ui window's frames on a Qt window: renders, then copies only the damaged pixels into
// the window's backing store and flushes only that region. Frames at twice the window's pixel
// size (scale 2 at zoom 1) are halved by a 2x2 box filter, same-size frames copied; other
// ratios go through a smooth scaled draw.
#include <memory>

class QBackingStore;
class QRegion;
class QWindow;
class Window;

class FramePresenter {
public:
    // `target` is a raster-surface window; the presenter owns its backing store.
    explicit FramePresenter(QWindow* target);
    ~FramePresenter();
    FramePresenter(const FramePresenter&) = delete;
    FramePresenter& operator=(const FramePresenter&) = delete;

    // Renders `w` and presents what changed. Returns whether any pixel was presented.
    bool renderAndPresent(Window* w);
    // Renders `w` and presents the whole frame (expose, resize, a new window).
    void presentAll(Window* w);

    // The backing store presented into (tests read its pixels back).
    QBackingStore* backingStore() const { return mStore.get(); }
    // Counts since construction (the host's frame log, benchmarks).
    unsigned long presented() const { return mPresented; }
    unsigned long long presentedPixels() const { return mPixels; }

private:
    void present(Window* w, bool all);
    QWindow* mTarget;
    std::unique_ptr<QBackingStore> mStore;
    unsigned long mPresented = 0;
    unsigned long long mPixels = 0;
};
