#pragma once
// Shows an image (or its highlighted image) per the content mode; can play a list of frames.
#include <memory>
#include <vector>
#include "platform/foundation/RunLoop.h"
#include "platform/ui/View.h"

class ImageView : public View {
public:
    ~ImageView() override;
    bool initWithFrame(const Rect& frame) override;
    // Frame (0, 0, image size).
    bool initWithImage(ImagePtr image);
    bool initWithImageHighlighted(ImagePtr image, ImagePtr highlighted);

    ImagePtr image() const { return mImage; }
    void setImage(ImagePtr img);
    ImagePtr highlightedImage() const { return mHighlightedImage; }
    void setHighlightedImage(ImagePtr img);
    bool isHighlighted() const { return mHighlighted; }
    void setHighlighted(bool h);
    // The image drawn now (an animation frame, the highlighted image or the image).
    ImagePtr shownImage() const;

    // Frame animation: the frames shown in turn over animationDuration (0: 1/30 s a frame),
    // repeated animationRepeatCount times (0: for ever).
    void setAnimationImages(std::vector<ImagePtr> images);
    const std::vector<ImagePtr>& animationImages() const { return mFrames; }
    void setAnimationDuration(double d) { mFrameDuration = d; }
    double animationDuration() const { return mFrameDuration; }
    void setAnimationRepeatCount(int n) { mRepeatCount = n; }
    int animationRepeatCount() const { return mRepeatCount; }
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return mTimer != nullptr; }

    Size sizeThatFits(Size size) const override;
    void drawRect(Canvas& canvas, const Rect& rect) override;
    // The shown image when it covers the bounds exactly at `scale` (whatever the content mode,
    // it is then drawn at the bounds). A subclass that draws more must return nullptr.
    ImagePtr drawingImage(double scale) const override;
    bool hasCustomDrawing() const override { return true; }
    std::string debugImageName() const override;
    // Drawn at the image's own pixels when it has more than the screen shows (a photo to be
    // zoomed): the view keeps its detail when magnified. Off by default.
    void setKeepsImageDetail(bool keep);
    bool keepsImageDetail() const { return mKeepDetail; }
    double minimumContentScale() const override;
    void didMoveToWindow() override;

private:
    void tick();
    ImagePtr mImage, mHighlightedImage;
    bool mHighlighted = false;
    bool mKeepDetail = false;
    std::vector<ImagePtr> mFrames;
    double mFrameDuration = 0;
    int mRepeatCount = 0;
    std::shared_ptr<Timer> mTimer;
    double mAnimStart = 0;
    long mFrameIndex = -1;
};
