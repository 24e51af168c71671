#pragma once
// The crop editor over the photo mode after a library pick: the photo in a square window as
// wide as the screen (dimmed outside), moved by dragging and zoomed from the shorter side
// filling the window up to one photo pixel a point. "Choose" cuts the square out of the
// full-resolution photo on a worker and hands it to the photo mode; "Cancel" slides away.
#include <memory>

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"

class ProgressHUD;

class CropView : public View {
public:
    bool initWithFrame(const Rect& frame) override;
    void drawRect(Canvas& canvas, const Rect& rect) override;
    bool hasCustomDrawing() const override { return true; }
};

class ImageEditorView : public View, public ScrollViewDelegate {
public:
    bool initWithFrame(const Rect& frame, ImagePtr image);
    View* viewForZoomingInScrollView(ScrollView&) override { return mImageView.get(); }

    void choose();
    // The cut for the window as it is now (the photo's pixels), read on the main thread.
    Rect currentCropRect() const;
    void close(Button* button);
    ScrollView* scrollView() const { return mScrollView.get(); }
    Button* chooseButton() const { return mChooseButton.get(); }
    Button* cancelButton() const { return mCancelButton.get(); }

private:
    ImagePtr mOriginalImage;
    std::shared_ptr<ImageView> mImageView;
    std::shared_ptr<ScrollView> mScrollView;
    std::shared_ptr<CropView> mCropView;
    std::shared_ptr<Button> mChooseButton, mCancelButton;
    std::shared_ptr<ProgressHUD> mHud;
    bool mClosing = false;
};
