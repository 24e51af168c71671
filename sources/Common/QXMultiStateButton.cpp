#include "Common/QXMultiStateButton.h"

#include <cmath>

#include "Common/ExtentionClasses/ImageExtensions.h"

bool QXMultiStateButton::initWithFrame(const Rect& frame) {
    if (!Button::initWithFrame(frame)) return false;
    mState = 0;
    mStateCount = 1;
    mStateImages.clear();
    return true;
}

void QXMultiStateButton::setBackgroundImage(const ImagePtr& image, int stateCount) {
    mStateCount = stateCount;
    mStateImages.clear();
    if (image && stateCount > 0) {
        const Size s = image->size();
        const int band = static_cast<int>(s.height / stateCount);
        for (int i = 0; i < stateCount; ++i)
            if (ImagePtr cut = imageInRect(image, Rect(0, i * band, std::trunc(s.width), band))) {
                // The bands keep the bundle name, so dumps and scripts still find the button.
                cut->setName(image->name());
                mStateImages.push_back(cut);
            }
    }
    updateState();
}

void QXMultiStateButton::setState(int state) {
    mState = state;
    updateState();
}

void QXMultiStateButton::updateState() {
    if (mState < 0 || mState >= mStateCount || static_cast<int>(mStateImages.size()) < mStateCount) return;
    setImage(mStateImages[mState], ControlState::Normal);
    setImage(mStateImages[mState], ControlState::Highlighted);
}

void setBackgroundImage(Button& button, const ImagePtr& image) {
    if (!image) return;
    const Size s = image->size();
    const double half = s.height / 2;
    // The halves keep the bundle name (a cut image has none), so dumps and scripts can find
    // the button by its image.
    auto stretch = [&image](const ImagePtr& part) {
        if (!part) return ImagePtr();
        part->setName(image->name());
        return part->stretchable(std::round(part->size().width / 2), 0);
    };
    button.setBackgroundImage(stretch(imageInRect(image, Rect(0, 0, s.width, half))), ControlState::Normal);
    button.setBackgroundImage(stretch(imageInRect(image, Rect(0, half, s.width, half))), ControlState::Highlighted);
}
