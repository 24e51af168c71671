#pragma once
// A button with several looks cut from one strip image, one horizontal band per state (state
// 0 the top band), and the two-state background skin of the program's buttons.
#include <vector>

#include "platform/ui/Button.h"

class QXMultiStateButton : public Button {
public:
    bool initWithFrame(const Rect& frame) override;

    // Cuts the strip into `count` bands and shows the current state.
    void setBackgroundImage(const ImagePtr& image, int stateCount);
    using Button::setBackgroundImage;
    // Any value is kept; an out-of-range state leaves the last image shown.
    void setState(int state);
    int getState() const { return mState; }
    int stateCount() const { return mStateCount; }
    const std::vector<ImagePtr>& stateImages() const { return mStateImages; }
    void updateState();

private:
    int mState = 0;
    int mStateCount = 1;
    std::vector<ImagePtr> mStateImages;
};

// Two-state background: the image's top half for the normal state and its bottom half for the
// highlighted state, each stretchable with a left cap of half its width. The halves keep the
// image's bundle name (debugImageName, dumps, "img=" in scripts).
void setBackgroundImage(Button& button, const ImagePtr& image);
