/*
 * Turns the menu's rotary selector by drag, tap, mouse wheel or a direct call, and reports the
 * chosen instrument to the owning superview. A touch runs through touchesBegan, touchesMoved (via
 * moveTo) and finishTouch: a drag adds the finger's angle change to mAllAngle and snaps on
 * release, while a tap queues phases. Taps and scroll notches become QXPhaseInfo phases in
 * mPhaseArray. doAnimationPhases animates the front phase, and animationStopped applies it, pops
 * it and starts the next, holding mAnimating at 1 until the queue empties. mAllAngle is the one
 * wheel angle: it turns the face, its negative turns the gear, and item and slot indices are
 * derived from it.
 */
#include "MenuView/MenuWheel.h"

#include <cmath>
#include <limits>

#include "Common/AccelerometerCore.h"
#include "Common/ExtentionClasses/ImageExtensions.h"
#include "Common/Globals.h"
#include "Common/InterfaceSounds.h"
#include "Common/QXMultiStateButton.h"
#include "Common/SettingsKeys.h"
#include "MenuView/WheelView.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/ImageView.h"

namespace {
constexpr double kPi = M_PI;
constexpr double kSlice = M_PI / 3;             // one item, 60 degrees
constexpr double kRing = MenuWheel::kItemCount * M_PI / 3;  // every item, 60 degrees each
static_assert(WheelView::kItemCount == MenuWheel::kItemCount, "the face shows the wheel's items");
// This is minus 60 degrees, the snapping step kept in mSlicesCount. Its sign only flips the
// quotient before rounding, so the snapped value is still the nearest multiple of 60 degrees.
constexpr float kSnapSlice = static_cast<float>(-M_PI / 3);

std::shared_ptr<ImageView> imageViewNamed(const char* name) { return pictureViewNamed(name, "MenuWheel"); }

double imageWidth(const char* name) { return bundleImageSize(name, "MenuWheel").width; }

// Index of the nearest multiple of 60 degrees in a period of `count` slices.
int sliceIndex(float x, float snapSlice, double period, int count) {
    // Non-finite input, such as the NaN from the centre or an infinity, gives index 0.
    if (!std::isfinite(x)) return 0;
    // The angle snaps to a 60-degree multiple first, so 1.1 rad becomes 1.0472 (one slice) before
    // wrapping.
    const float a = snapSlice * std::roundf(x / snapSlice);
    const double absA = std::fabs(static_cast<double>(a));
    // The remainder is taken on the magnitude, the sign is restored, and a negative remainder is
    // lifted by one period: -1.1 rad snaps to -1.0472, wraps to 5.236 and is slice 5 of six.
    float m = static_cast<float>(absA - std::floor(absA / period) * period);
    if (std::signbit(a)) m = -m;
    double md = m;
    if (md < 0) md += period;
    const long n = std::lround((md - std::floor(md / period) * period) / kSlice);
    // Float error can leave md just under the period, so it rounds to `count` slices, which is
    // slice 0 again.
    if (n == count) return 0;
    return static_cast<int>(((n % count) + count) % count);
}
}  // namespace

bool MenuWheel::initWithFrame(const Rect& frame, const Rect& wheelRect) {
    if (!BaseView::initWithFrame(frame)) return false;
    mWheelRect = wheelRect;
    setBackgroundColor(Color::clear());
    setOpaque(false);
    setClipsToBounds(true);
    initInfo();
    initImages();
    initSubviews();
    return true;
}

void MenuWheel::initInfo() {
    mAllAngle = mDownAngle = mMoveAngle = mLastPreloadAngle = 0;
    mLastPreloadIndex = 0;
    // All point angles and tap radii are measured from this centre, the middle of wheelRect.
    mOriginX = static_cast<float>(mWheelRect.midX());
    mOriginY = static_cast<float>(mWheelRect.midY());
    mSlicesCount = kSnapSlice;
    mIsMoved = 0;
}

void MenuWheel::initSubviews() {
    const Point o(mOriginX, mOriginY);
    mWheelRim = imageViewNamed("menu_wheel_rim.png");
    mWheelRim->setCenter(o);
    addSubview(mWheelRim);

    // A press counts as a tap only within half the face image's width; mInnerRadius below sets the
    // inner edge of that ring.
    mOuterRadius = static_cast<float>(imageWidth("menu_wheel_background.png") / 2);

    mWheel = make<WheelView>(Rect());
    mWheel->setCenter(o);
    addSubview(mWheel);

    // The remembered instrument is an index: its item, or the first for one on no item.
    int start = wheelItemOfTool(gSettings[kGeneralLastUsedTool].intValue());
    if (start < 0) start = 0;
    rotateMenuToItem(start, false);

    mWheelView = imageViewNamed("menu_wheel_gear.png");
    mWheelView->setCenter(o);
    addSubview(mWheelView);
    // The inner tap edge sits 15 points inside the gear's edge.
    mInnerRadius = static_cast<float>(mWheelView->bounds().width() / 2 - 15);

    mPivotView = imageViewNamed("menu_wheel_pivot.png");
    const Size pivot = mPivotView->bounds().size;
    mPivotView->setFrame(Rect(o.x - pivot.width / 2, o.y - pivot.height / 2, pivot.width, pivot.height));
    addSubview(mPivotView);

    const Size ok = bundleImageSize("menu_ok_button.png", "MenuWheel");
    const bool hasOk = ok.width > 0 && ok.height > 0;
    if (!hasOk) TR_LOG("MenuWheel: OK is a titled button");
    // When the picture exists the button is half its height; without it an 80 by 40 titled button
    // is used.
    const Size okSize = hasOk ? Size(ok.width, ok.height / 2) : Size(80, 40);
    mOKButton = Button::buttonWithType(ButtonType::Custom);
    mOKButton->setFrame(Rect(Point(0, 0), okSize));
    mOKButton->setCenter(o);
    if (hasOk) {
        Button* button = mOKButton.get();
        withMenuPicture("menu_ok_button.png", mOKButton, [button](const ImagePtr& image) {
            setNamedBackgroundImage(*button, image, "menu_ok_button.png");
        });
    } else {
        mOKButton->setTitle("OK");
        mOKButton->setTitleColor(Color::rgb255(109, 160, 226));
    }
    mOKButton->setBackgroundColor(Color::clear());
    // The button's target holds the wheel weakly, so it does not keep the wheel alive.
    // weak_from_this yields a View, hence the cast back to MenuWheel.
    std::weak_ptr<View> weak = weak_from_this();
    mOKButton->addTarget(ControlEvent::TouchUpInside, [weak](Control*) {
        if (auto self = std::static_pointer_cast<MenuWheel>(weak.lock())) self->onOK();
    });
    addSubview(mOKButton);
}

float MenuWheel::rimOffset() const {
    // With no rim its width counts as zero, and the result is half the wheel's own width.
    const double rim = mWheelRim ? mWheelRim->frame().width() : 0;
    return static_cast<float>((bounds().width() - rim) / 2);
}

void MenuWheel::applyRotation() {
    // The null checks let this run before the face or the gear exists.
    if (mWheel) mWheel->setLayerTransform(Transform3D::rotation(mAllAngle, 0, 0, 1));
    if (mWheelView) mWheelView->setLayerTransform(Transform3D::rotation(-mAllAngle, 0, 0, 1));
}

void MenuWheel::rotateMenuToItem(int item, bool) {
    if (item < 0 || item >= kItemCount) return;
    mCurrentItem = item;
    // Item k sits at k times 60 degrees: item 2 gives 2.094 rad, which getPieceIndexFromAngle maps
    // to piece 2.
    mAllAngle = static_cast<float>(item * kSlice);
    if (mWheel) mWheel->setSelectionWithItem(item, getPieceIndexFromAngle(mAllAngle));
    applyRotation();
}

// This is null when there is no superview or the superview is not a MenuWheelOwner; every caller
// here checks for that.
MenuWheelOwner* MenuWheel::owner() const { return dynamic_cast<MenuWheelOwner*>(superview()); }

void MenuWheel::playClick() {
    if (menuSoundEnabled()) playClickSound(1.0f);
}

// ---- Confirming ----

void MenuWheel::onOK() {
    if (mAnimating) return;
    // Nothing in this file clears the flag after OK, so touches, scrolling and further OK presses
    // are ignored until setAnimating clears it.
    mAnimating = 1;
    if (menuSoundEnabled()) playOkButtonSound(0.5f);
    const int tool = toolOfWheelItem(mCurrentItem);
    // The owner is held weakly and called on a later pass of the main run loop, so an owner gone
    // by then is not called.
    std::weak_ptr<View> weak = superview() ? superview()->weak_from_this() : std::weak_ptr<View>();
    RunLoop::main().performLater([weak, tool] {
        if (auto* o = dynamic_cast<MenuWheelOwner*>(weak.lock().get())) o->onOK(Value(tool));
    });
}

void MenuWheel::onFlashlight() {
    if (mAnimating) return;
    mAnimating = 1;
    if (menuSoundEnabled()) playOkButtonSound(0.5f);
    std::weak_ptr<View> weak = superview() ? superview()->weak_from_this() : std::weak_ptr<View>();
    RunLoop::main().performLater([weak] {
        if (auto* o = dynamic_cast<MenuWheelOwner*>(weak.lock().get())) o->onOK(Value(static_cast<int>(kToolFlashlight)));
    });
}

// ---- Index arithmetic ----

float MenuWheel::getAngleFromPoint(Point p) const {
    const float dx = static_cast<float>(p.x) - mOriginX;
    // Screen y grows downward; negating it makes up positive, so atan(dx/dy) measures clockwise
    // from straight up.
    const float dy = -(static_cast<float>(p.y) - mOriginY);
    // The centre has no direction (atan would give NaN).
    if (dx == 0 && dy == 0) return std::numeric_limits<float>::quiet_NaN();
    const float t = std::atan(dx / dy);
    // This tests signbit rather than dy < 0 because a point level with the centre gives dy = -0.0.
    // dx/-0 is then an infinity, so a point right of centre gets -pi/2 + pi = pi/2 and one left of
    // centre gets 3pi/2.
    if (std::signbit(dy)) return static_cast<float>(static_cast<double>(t) + kPi);
    // In the upper-left quadrant atan is negative: dx = -1, dy = 1 gives -pi/4, lifted here to
    // 7pi/4.
    if (dx < 0) return static_cast<float>(static_cast<double>(t) + 2 * kPi);
    return t;
}

int MenuWheel::getPieceIndexFromPoint(Point p) const {
    const float a = getAngleFromPoint(p);
    // The exact centre counts as piece 0.
    if (std::isnan(a)) return 0;
    const float r = AccelerometerCore::reverseAngle(a);
    // The angle is reversed and shifted by the AccelerometerCore helpers, then cut into 60-degree
    // pieces. The final wrap keeps the result in 0 to 5 whatever range the helpers return.
    const float shifted = AccelerometerCore::rotate360Angle(r, static_cast<float>(-kPi / 6));
    const int piece = static_cast<int>(shifted / kSlice);
    return ((piece % kPieceCount) + kPieceCount) % kPieceCount;
}

int MenuWheel::getPieceIndexFromAngle(float angle) const {
    return sliceIndex(angle, mSlicesCount, 2 * kPi, kPieceCount);
}

int MenuWheel::getItemIndexFromAngle(float angle) const {
    // Items repeat every kRing, the span of all items, while pieces repeat every 2 pi; both use
    // the same 60-degree snapping.
    return sliceIndex(angle, mSlicesCount, kRing, kItemCount);
}

int MenuWheel::getPreloadIndexWithAngle(float angle) {
    if (!std::isfinite(angle)) return 0;
    // The angle is shifted by -15 degrees through rotate360Angle and cut into twelve 30-degree
    // sectors; moveTo preloads the face when this sector changes.
    const float shifted = AccelerometerCore::rotate360Angle(angle, static_cast<float>(-kPi / 12));
    const int sector = static_cast<int>(shifted / (kPi / 6));
    return ((sector % 12) + 12) % 12;
}

int MenuWheel::updateMenuItemIndexWithPieceIndex(int piece, int currentItem) {
    // The slots past the bottom count back from the current item.
    if (piece >= 4) return (currentItem + piece - kPieceCount + kItemCount) % kItemCount;
    return (currentItem + piece) % kItemCount;
}

int MenuWheel::tapOffset(int piece, int currentItem) {
    const int target = updateMenuItemIndexWithPieceIndex(piece, currentItem);
    const int d = piece > 3 ? -1 : 1;
    // With kItemCount above 3, piece 2 from item 1 gives (kItemCount + 2) % kItemCount = 2. Piece
    // 5 from item 1 targets item 0, and (-kItemCount - 1 + 0) % kItemCount is -1 under C++'s
    // truncating %, so the offset is -1.
    return d * std::abs((kItemCount * d - currentItem + target) % kItemCount);
}

int MenuWheel::getMoveType(Point previous, Point current) {
    const float diff = mMoveAngle - mDownAngle;
    int type = 0;
    // A jump of more than pi between consecutive angles means the finger crossed the 0 / 2 pi
    // seam: a fall (diff < 0) is a clockwise crossing and gives +1, a rise gives -1.
    if (std::fabs(diff) > kPi) type = diff < 0 ? 1 : -1;
    // Locations in single precision, as the point angles take them: a point on the centre line
    // must count as on it for both, or the seam is crossed twice.
    const bool wasLeft = static_cast<float>(previous.x) < mOriginX;
    const bool isLeft = static_cast<float>(current.x) < mOriginX;
    const bool above = static_cast<float>(current.y) < mOriginY;
    // mRotatedCircle counts net crossings of the vertical line above the centre, adding one for
    // each left-to-right crossing, and moveTo adds that many turns to the raw angle. Example: the
    // anchor is 6.2 rad and the next point reads 0.1 rad after a crossing. The count becomes 1 and
    // diff is -6.1, so the move angle becomes 0.1 + 2 pi = 6.383, a step of 0.183 rad.
    if (wasLeft && !isLeft && above) ++mRotatedCircle;
    else if (!wasLeft && isLeft && above) --mRotatedCircle;
    return type;
}

// Example: 0.6 / -1.047 = -0.573 rounds to -1, giving 1.047 rad.
float MenuWheel::snappedAngle(float angle) const { return mSlicesCount * std::roundf(angle / mSlicesCount); }

// ---- Touches ----

void MenuWheel::touchesBegan(const std::vector<Touch*>& touches, Event*) {
    // mTouching is set even while animating, so scrollWheel stays out until the finger lifts.
    mTouching = true;
    mRotatedCircle = 0;
    mIsMoved = 0;
    mValidClick = 1;
    if (mAnimating || touches.empty()) {
        // The down angle would be the last touch's: a drag that goes on once the wheel is free
        // anchors at its first move instead of jumping by the difference.
        mDownAngle = std::numeric_limits<float>::quiet_NaN();
        return;
    }
    Touch* touch = touches.front();
    if (touch->view() != this) return;
    const Point p = touch->locationInView(this);
    // NaN at the centre: the first move away from it anchors the drag.
    mDownAngle = getAngleFromPoint(p);
    // This is the reference for the drag's direction; moveTo resets it at each preload.
    mLastPreloadAngle = mAllAngle;
    const float dx = static_cast<float>(p.x) - mOriginX, dy = static_cast<float>(p.y) - mOriginY;
    const float d = std::sqrt(dx * dx + dy * dy);
    // A press is a tap only on the ring between the two radii and off piece 3. A drag is still
    // honoured by finishTouch when this flag is 0.
    if (d > mOuterRadius || d < mInnerRadius || getPieceIndexFromPoint(p) == 3) mValidClick = 0;
}

void MenuWheel::touchesMoved(const std::vector<Touch*>& touches, Event*) {
    // The flag is set before the busy check, so a finger that moved while phases ran is not
    // treated as a tap at release.
    mIsMoved = 1;
    if (mAnimating || touches.empty()) return;
    Touch* touch = touches.front();
    if (touch->view() != this) return;
    moveTo(touch->locationInView(this), touch->previousLocationInView(this));
}

void MenuWheel::moveTo(Point location, Point previous) {
    const float raw = getAngleFromPoint(location);
    // Exactly on the centre the finger has no angle: the wheel stays where it is, and the
    // next point away from the centre picks the drag up again without a jump.
    if (std::isnan(raw)) {
        mDownAngle = raw;
        return;
    }
    mMoveAngle = raw;
    if (std::isnan(mDownAngle)) {
        // This is the first usable point after a NaN anchor. It only sets the anchor, in the same
        // unwrapped frame as the crossing count, and the wheel does not move.
        mMoveAngle = static_cast<float>(raw + mRotatedCircle * 2 * kPi);
        mDownAngle = mMoveAngle;
        return;
    }
    if (getMoveType(previous, location) != 0)
        mMoveAngle = static_cast<float>(static_cast<double>(mMoveAngle) + mRotatedCircle * 2 * kPi);
    // mAllAngle accumulates deltas and is never wrapped; the item and piece lookups do the
    // wrapping.
    mAllAngle += mMoveAngle - mDownAngle;
    mDownAngle = mMoveAngle;

    const bool enabled = View::areAnimationsEnabled();
    // Animations are switched off so the face follows the finger with no implicit animation; the
    // earlier setting is restored afterwards.
    View::setAnimationsEnabled(false);
    applyRotation();
    View::setAnimationsEnabled(enabled);

    const int item = getItemIndexFromAngle(mAllAngle);
    const int piece = getPieceIndexFromAngle(mAllAngle);
    // Direction is measured from the angle at the last preload, not from the previous move.
    const int direction = mAllAngle < mLastPreloadAngle ? -1 : 1;
    if (item != mCurrentItem) {
        if (mWheel) mWheel->changeHighlightIconWithCurrentItem(item, piece, direction);
        mCurrentItem = item;
        playClick();
        if (auto* o = owner()) o->updateLabelsWithObject(Value(item));
    }
    const int sector = getPreloadIndexWithAngle(mAllAngle);
    if (sector != mLastPreloadIndex) {
        // Only odd sectors preload, so a steady turn preloads once every two 30-degree sectors.
        if (sector % 2 == 1 && mWheel) mWheel->preloadIconWithCurrentItem(mCurrentItem, piece, direction);
        mLastPreloadIndex = sector;
        mLastPreloadAngle = mAllAngle;
    }
}

void MenuWheel::touchesEnded(const std::vector<Touch*>& touches, Event*) { finishTouch(touches, false); }

// A touch the system takes away ends like a released one: a drag snaps to the nearest item
// (else the wheel would stay between two items), a tap does nothing.
void MenuWheel::touchesCancelled(const std::vector<Touch*>& touches, Event*) { finishTouch(touches, true); }

void MenuWheel::finishTouch(const std::vector<Touch*>& touches, bool cancelled) {
    mTouching = false;
    // A press outside the ring or on piece 3 that never moved does nothing.
    if (!mValidClick && !mIsMoved) return;
    if (mAnimating || touches.empty()) return;
    Touch* touch = touches.front();
    if (touch->view() != this) return;
    if (mIsMoved) {
        // The snap animates over 0.15 s under an empty id, which animationStopped ignores.
        mAllAngle = snappedAngle(mAllAngle);
        View::beginAnimations("", nullptr);
        View::setAnimationBeginsFromCurrentState(true);
        View::setAnimationDuration(0.15);
        applyRotation();
        View::commitAnimations();
        // The item is read from the snapped angle, so it can differ from the one the drag last
        // highlighted.
        mCurrentItem = getItemIndexFromAngle(mAllAngle);
        // A drag that turned back before the next item left the bottom slot refilled for it.
        if (mWheel) mWheel->setSelectionWithItem(mCurrentItem, getPieceIndexFromAngle(mAllAngle));
        return;
    }
    if (cancelled) return;
    const int piece = getPieceIndexFromPoint(touch->locationInView(this));
    // The tap turns from the current angle by tapOffset items, for example -1 for piece 5.
    parseRotatePhaseWithAngle(mAllAngle, tapOffset(piece, mCurrentItem));
    doAnimationPhases();
}

bool MenuWheel::scrollWheel(Point delta, Point) {
    // A finger on the wheel has it; while the menu opens or closes, or after OK, the wheel is
    // busy without phases of its own.
    if (mTouching || (mAnimating && mPhaseArray.empty())) return true;
    const Point d = WheelSteps::alongAxes(*this, delta);
    // The delta is taken along whichever axis moved more, and mWheelSteps turns it into a step
    // count; a count of 0 turns nothing.
    const int steps = mWheelSteps.add(std::fabs(d.y) >= std::fabs(d.x) ? d.y : d.x);
    if (steps == 0) return true;
    const bool idle = mPhaseArray.empty();
    // While phases are queued, new ones continue from the last queued angle and the running chain
    // plays them on; only an idle wheel starts the chain.
    parseRotatePhaseWithAngle(idle ? mAllAngle : mPhaseArray.back().angle, steps);
    if (idle) doAnimationPhases();
    // This always returns true, so the event is consumed even when the wheel ignores it.
    return true;
}

// ---- Tap rotation ----

void MenuWheel::parseRotatePhaseWithAngle(float angle, int offset) {
    const int n = std::abs(offset);
    // An offset of 0 queues nothing.
    if (n < 1) return;
    const int d = offset < 0 ? -1 : 1;
    // Each item of the offset becomes three phases over 60 degrees: preload at 15, item change at
    // 30 and rest at 60. They last 0.0375, 0.0375 and 0.075 s, so each item takes 0.15 s. From
    // angle 0 with offset 2 the phase angles are 15, 30, 60, 75, 90 and 120 degrees.
    const double quarter = d * kPi / 12, half = d * kPi / 6, whole = d * kPi / 3;
    const double a = angle;
    float sum = 0;
    for (int i = 0; i < n; ++i) {
        QXPhaseInfo preload;
        preload.type = kPhasePreload;
        preload.angle = static_cast<float>(a + sum + quarter);
        preload.item = getItemIndexFromAngle(preload.angle);
        preload.piece = getPieceIndexFromAngle(preload.angle);
        preload.duration = 0.0375f;
        preload.direction = d;
        mPhaseArray.push_back(preload);

        QXPhaseInfo change;
        change.type = kPhaseChangeItem;
        change.angle = static_cast<float>(a + sum + half);
        // The new item is read 15 degrees further on, away from the halfway point where snapping
        // decides between two items.
        const float ahead = static_cast<float>(change.angle + quarter);
        change.item = getItemIndexFromAngle(ahead);
        change.piece = getPieceIndexFromAngle(ahead);
        change.duration = 0.0375f;
        change.direction = d;
        mPhaseArray.push_back(change);

        QXPhaseInfo normal;
        normal.type = kPhaseNormal;
        normal.angle = static_cast<float>(a + sum + whole);
        normal.item = getItemIndexFromAngle(normal.angle);
        normal.piece = getPieceIndexFromAngle(normal.angle);
        normal.duration = 0.075f;
        normal.direction = d;
        mPhaseArray.push_back(normal);

        sum = static_cast<float>(sum + whole);
    }
}

void MenuWheel::doAnimationPhases() {
    if (mPhaseArray.empty()) return;
    // The flag stays 1 until animationStopped empties the queue.
    mAnimating = 1;
    // Only the front phase animates, and it stays queued until its animation ends.
    const QXPhaseInfo& q = mPhaseArray.front();
    View::beginAnimations("rotatePhaseStopped", nullptr);
    View::setAnimationBeginsFromCurrentState(true);
    View::setAnimationDuration(q.duration);
    View::setAnimationCurve(AnimationCurve::Linear);
    ViewPtr keep = sharedFromThis();
    View::setAnimationDelegate(keep);
    std::weak_ptr<View> weak = keep;
    // The handler holds the wheel weakly, so an animation that ends after the wheel has gone does
    // nothing.
    View::setAnimationDidStopHandler([weak](const std::string& id, bool finished, void* ctx) {
        if (auto self = std::static_pointer_cast<MenuWheel>(weak.lock())) self->animationStopped(id, finished, ctx);
    });
    if (mWheel) mWheel->setLayerTransform(Transform3D::rotation(q.angle, 0, 0, 1));
    if (mWheelView) mWheelView->setLayerTransform(Transform3D::rotation(-q.angle, 0, 0, 1));
    View::commitAnimations();
}

void MenuWheel::animationStopped(const std::string& animationId, bool, void*) {
    // Other ids, such as the drag snap's empty one, are ignored. The finished flag is not read, so
    // an interrupted phase still advances the queue.
    if (animationId != "rotatePhaseStopped" || mPhaseArray.empty()) return;
    // The phase is copied because pop_front below would invalidate a reference to it.
    const QXPhaseInfo q = mPhaseArray.front();
    // Normal phases only record the angle; preload and change phases also update the face, and
    // change phases update the current item too.
    mAllAngle = q.angle;
    if (q.type == kPhasePreload) {
        if (mWheel) mWheel->preloadIconWithCurrentItem(q.item, q.piece, q.direction);
        mLastPreloadIndex = getPreloadIndexWithAngle(q.angle);
        mLastPreloadAngle = q.angle;
    } else if (q.type == kPhaseChangeItem) {
        if (mWheel) mWheel->changeHighlightIconWithCurrentItem(q.item, q.piece, q.direction);
        mCurrentItem = q.item;
        playClick();
        if (auto* o = owner()) o->updateLabelsWithObject(Value(mCurrentItem));
    }
    mPhaseArray.pop_front();
    if (!mPhaseArray.empty()) doAnimationPhases();
    else mAnimating = 0;
}
