#pragma once
// A named nine-patch image stretched over the view's bounds: the frames of the instrument
// faces and of the readout screens. Callers read its content insets to place what goes inside.
#include <optional>
#include <string>

#include "Common/ExtentionClasses/ImageExtensions.h"
#include "platform/ui/View.h"

class NinePatchImageView : public View {
public:
    bool initWithFrame(const Rect& frame) override;

    // Keeps the name and, when the image loads, its content insets; redraws in every case.
    void setImageName(const std::string& name);
    const std::string& imageName() const { return mImageName; }
    // Left, top, right and bottom content insets in points; absent until an image has loaded.
    const std::optional<NinePatchSizes>& getContentSizes() const { return mContentSizes; }
    // The same with absent entries read as zero.
    NinePatchSizes contentSizes() const { return mContentSizes.value_or(NinePatchSizes{0, 0, 0, 0}); }

    void layoutSubviews() override;
    void drawRect(Canvas& canvas, const Rect& rect) override;
    bool hasCustomDrawing() const override { return true; }
    std::string debugImageName() const override { return mImageName; }

private:
    std::string mImageName;
    std::optional<NinePatchSizes> mContentSizes;
};
