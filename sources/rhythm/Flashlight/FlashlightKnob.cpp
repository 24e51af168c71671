// The brightness knob: turned with one finger between stops 60 degrees either side of straight
// up; the angle maps linearly to a brightness 0..1, stored at once and given to a lit torch.
#include <algorithm>
#include <cmath>

#include "Common/Globals.h"
#include "Common/SettingsKeys.h"
#include "app/SettingsStore.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Button.h"
#include "rhythm/Flashlight/FlashlightView.h"

namespace {
constexpr double kTwoPi = 2 * M_PI;
double degrees(double radians) { return radians * 180 / M_PI; }
double radians(double degrees) { return degrees * M_PI / 180; }
}  // namespace

float FlashlightView::brightnessOfAngle(double a) {
    return static_cast<float>(a >= 300 ? (a - 300) / 120 : (a + 60) / 120);
}

float FlashlightView::angleOfBrightness(float brightness) {
    const double b = std::isfinite(brightness) ? std::clamp(static_cast<double>(brightness), 0.0, 1.0) : 1.0;
    double a = 120 * b - 60;
    if (a < 0) a += 360;
    return static_cast<float>(radians(a));
}

float FlashlightView::storedBrightness() {
    const StoredNumber b = readStoredNumber(gSettings, kSettingFlashlightBrightness, 0, 1);
    if (b.adjusted)
        TR_LOG("Flashlight: stored brightness %s %s; %s is used", b.stored.c_str(), b.problem.c_str(),
               Value(b.value).stringValue().c_str());
    return static_cast<float>(b.value);
}

int FlashlightView::storedMorseSpeed() {
    // NaN, zero or a negative speed is no speed: the default, not the slowest.
    return storedInteger(gSettings, kSettingFlashlightMorseTransmissionSpeed, MorseCode::kMinimumWPM, MorseCode::kMaximumWPM);
}

void FlashlightView::placeKnob() {
    mAllAngle = angleOfBrightness(storedBrightness());
    rotateKnob();
}

void FlashlightView::rotateKnob() {
    if (mWheelView) mWheelView->setTransform(AffineTransform::rotation(mAllAngle));
}

View* FlashlightView::touchTarget() const { return mWheelBkgrView.get(); }

bool FlashlightView::shouldBodyReceiveTouch(Touch* touch) const {
    if (!touch || !mWheelBkgrView) return true;
    // The switch has its own drag.
    if (mSwitchButton && touch->view() && touch->view()->isDescendantOfView(mSwitchButton.get())) return false;
    const Point p = touch->locationInView(mWheelBkgrView.get());
    const double w = mWheelBkgrView->bounds().width(), h = mWheelBkgrView->bounds().height();
    const double dx = p.x - w / 2, dy = p.y - h / 2;
    return dx * dx + dy * dy >= w * w / 4;
}

float FlashlightView::getAngleFromPoint(Point point) const {
    const float dx = static_cast<float>(point.x - mKnobCenter.x);
    const float dy = static_cast<float>(mKnobCenter.y - point.y);
    if (dx == 0 && dy == 0) return std::nanf("");
    // atan2 rather than atan(dx / dy): a touch level with the centre points right or left.
    float a = std::atan2(dx, dy);
    if (a < 0) a += static_cast<float>(kTwoPi);
    return a;
}

int FlashlightView::getMoveType(Point current, Point previous) {
    const double d = getAngleFromPoint(current) - mDownAngle;
    int type = 0;
    if (std::fabs(d) > M_PI) type = d < 0 ? 1 : -1;
    if (current.y < mKnobCenter.y) {
        if (previous.x < mKnobCenter.x && mKnobCenter.x <= current.x)
            ++mRotatedCircle;
        else if (previous.x >= mKnobCenter.x && mKnobCenter.x > current.x)
            --mRotatedCircle;
    }
    return type;
}

namespace {
bool inKnobZone(const View& knob, Point p) {
    const double w = knob.bounds().width(), h = knob.bounds().height();
    const double dx = p.x - w / 2, dy = p.y - h / 2;
    return dx * dx + dy * dy <= w * w / 4;
}
}  // namespace

void FlashlightView::touchesBegan(const std::vector<Touch*>& touches, Event* event) {
    mRotatedCircle = 0;
    BaseView::touchesBegan(touches, event);
}

void FlashlightView::onTouchDown(Point location) {
    if (!mWheelBkgrView || !inKnobZone(*mWheelBkgrView, location)) return;
    const float a = getAngleFromPoint(location);
    if (std::isfinite(a)) mDownAngle = a;
}

void FlashlightView::touchesMoved(const std::vector<Touch*>& touches, Event* event) {
    BaseView::touchesMoved(touches, event);
    if (!mWheelBkgrView || touches.empty()) return;
    Touch* touch = touches.front();
    if (!touch || touch->view() != mWheelBkgrView.get()) return;
    const Point p = touch->locationInView(mWheelBkgrView.get());
    if (!inKnobZone(*mWheelBkgrView, p)) return;
    // The very centre has no direction: such a move does not turn the knob.
    const float angle = getAngleFromPoint(p);
    if (!std::isfinite(angle)) return;
    mMoveAngle = angle;
    if (getMoveType(p, touch->previousLocationInView(mWheelBkgrView.get())) != 0)
        mMoveAngle = static_cast<float>(mMoveAngle + mRotatedCircle * kTwoPi);
    double s = std::fmod(degrees(mAllAngle), 360.0);
    if (s < 0) s += 360;
    // The knob stands in [300, 360) or [0, 60]: split at 180, since the float angle of the
    // left stop reads 299.99998 degrees and would otherwise count as +300.
    if (s >= 180) s -= 360;
    const double h = degrees(static_cast<double>(mMoveAngle) - mDownAngle);
    const double turned = std::clamp(s + h, -60.0, 60.0);
    double a = radians(turned);
    a -= kTwoPi * std::floor(a / kTwoPi);
    mAllAngle = static_cast<float>(a);
    mDownAngle = mMoveAngle;
    rotateKnob();
    // From the signed angle, not the stored float: at the left stop that reads 299.99998
    // degrees, which the table would take for full brightness.
    const float b = static_cast<float>(std::clamp((turned + 60) / 120, 0.0, 1.0));
    gSettings.set(kSettingFlashlightBrightness, Value(b));
    if (mTorchOn) setTorchToLevel(b);
}
