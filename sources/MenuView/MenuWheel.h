#pragma once
// The rotary selector of the menu. Its items (kWheelTools, app/ToolRegistry.h) sit on a ring of
// kItemCount x 60 degrees; the face shows six slots 60 degrees apart and is refilled as it
// turns. The item in the top slot is the current one; OK opens its instrument. Dragging turns
// the wheel with the finger and snaps on release; tapping a visible slot turns it there in
// timed phases; OK confirms. The mouse wheel turns it a slot a notch in the same phases, toward
// the user to the next item.
//
// Angles are radians in single precision, positive clockwise on screen; a point's angle is
// measured at the wheel's centre clockwise from straight up, in [0, 2 pi).
#include <deque>
#include <memory>

#include "Common/BaseView.h"
#include "MenuView/MenuSupport.h"
#include "MenuView/QXPhaseInfo.h"
#include "app/ToolRegistry.h"
#include "platform/ui/WheelSteps.h"

class ImageView;
class WheelView;

class MenuWheel : public BaseView, public AnimationStopDelegate {
public:
    // One item for each entry of kWheelTools: every instrument but the flashlight, which the
    // menu's own button chooses.
    static constexpr int kItemCount = kWheelItemCount;
    static constexpr int kPieceCount = 6;

    // `frame` in the menu; `wheelRect` the wheel's rectangle in its own coordinates.
    bool initWithFrame(const Rect& frame, const Rect& wheelRect);
    using BaseView::initWithFrame;
    void initInfo() override;
    void initSubviews() override;

    // The wheel itself draws nothing: its parts are image views.
    void drawRect(Canvas&, const Rect&) override {}
    bool hasCustomDrawing() const override { return false; }

    // Half the difference between the wheel's width and its rim's, in the wheel's own points.
    float rimOffset() const;
    // Turns the wheel at once to an item 0 to kItemCount - 1 (others change nothing); never animated.
    void rotateMenuToItem(int item, bool animated);
    // The OK button and the menu's flashlight button.
    void onOK();
    void onFlashlight();

    bool isAnimating() const { return mAnimating != 0; }
    void setAnimating(bool animating) { mAnimating = animating ? 1 : 0; }
    int getCurrentItem() const { return mCurrentItem; }
    void setCurrentItem(int item) { mCurrentItem = item; }

    // ---- Index arithmetic ----
    // NaN at the exact centre, where a point has no angle.
    float getAngleFromPoint(Point p) const;
    int getPieceIndexFromPoint(Point p) const;
    int getPieceIndexFromAngle(float angle) const;
    int getItemIndexFromAngle(float angle) const;
    static int getPreloadIndexWithAngle(float angle);
    static int updateMenuItemIndexWithPieceIndex(int piece, int currentItem);
    // The signed number of items a tap on `piece` turns the wheel from `currentItem`.
    static int tapOffset(int piece, int currentItem);
    // The seam correction of a move: 0, +1 or -1; updates the crossing count from the touch's
    // previous and current locations.
    int getMoveType(Point previous, Point current);
    // The nearest item position, halves away from zero.
    float snappedAngle(float angle) const;

    // ---- Touches ----
    void touchesBegan(const std::vector<Touch*>& touches, Event* event) override;
    void touchesMoved(const std::vector<Touch*>& touches, Event* event) override;
    void touchesEnded(const std::vector<Touch*>& touches, Event* event) override;
    void touchesCancelled(const std::vector<Touch*>& touches, Event* event) override;
    // A notch turns the wheel one item; notches that come while it turns carry the turn on.
    bool scrollWheel(Point delta, Point location) override;

    // ---- Tap rotation ----
    void parseRotatePhaseWithAngle(float angle, int offset);
    void doAnimationPhases();
    void animationStopped(const std::string& animationId, bool finished, void* context) override;

    // ---- State, for the menu and tests ----
    float allAngle() const { return mAllAngle; }
    float downAngle() const { return mDownAngle; }
    int rotatedCircle() const { return mRotatedCircle; }
    bool isValidClick() const { return mValidClick != 0; }
    const std::deque<QXPhaseInfo>& phases() const { return mPhaseArray; }
    WheelView* wheelView() const { return mWheel.get(); }
    ImageView* gearView() const { return mWheelView.get(); }
    Button* okButton() const { return mOKButton.get(); }
    Point origin() const { return Point(mOriginX, mOriginY); }
    float outerRadius() const { return mOuterRadius; }
    float innerRadius() const { return mInnerRadius; }

private:
    // The face at the wheel angle, the gear at minus it.
    void applyRotation();
    // Moves and ends of a touch both reach here; `cancelled` touches never tap.
    void finishTouch(const std::vector<Touch*>& touches, bool cancelled);
    void moveTo(Point location, Point previous);
    MenuWheelOwner* owner() const;
    void playClick();

    std::shared_ptr<ImageView> mPivotView;
    std::shared_ptr<ImageView> mWheelView;
    std::shared_ptr<ImageView> mWheelRim;
    std::shared_ptr<WheelView> mWheel;
    std::shared_ptr<Button> mOKButton;
    float mOriginX = 0, mOriginY = 0;
    float mSlicesCount = 0;
    Rect mWheelRect;
    int mCurrentItem = 0;
    float mOuterRadius = 0;
    float mInnerRadius = 0;
    uint8_t mValidClick = 0;
    uint8_t mAnimating = 0;
    int mRotatedCircle = 0;
    int mLastPreloadIndex = 0;
    float mLastPreloadAngle = 0;
    std::deque<QXPhaseInfo> mPhaseArray;
    float mAllAngle = 0;
    float mDownAngle = 0;
    float mMoveAngle = 0;
    bool mTouching = false;  // a finger is on the wheel: it has the wheel, not the mouse's
    WheelSteps mWheelSteps;
};
