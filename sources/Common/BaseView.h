#pragma once
// The base of every instrument view, of the menu views, the about page, the popup panels and
// the keypad. One initialisation order for all: make<T>(frame) runs initWithFrame, which clears
// the state and runs the subclass's initImages at once (before the subclass's own initialiser
// body); the subclass then sends initInfo and initSubviews itself.
//
// It also carries the instrument pattern every instrument view follows: the standard
// observers, the menu and settings buttons, touch routing to onTouchDown/Move/Up, the help
// tooltips (tags 9981 to 9990), the banner hooks and relayoutSubviews.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/View.h"

class LedScreenView;
class NinePatchImageView;
class ViewController;

// What comes over an instrument for a while to be read or used then (the keypad, a list of
// presets, a popup panel, the seismometer's countdown, a timer's alarm): the help bubbles over it
// hide while it is there and show again when it has gone, so none is ever drawn over it. The
// overlay's view tells the instrument it lies in when it comes and goes (arrived, leaving, from
// its own did/willMoveToSuperview; a BaseView does so itself).
class HelpOverlay {
public:
    virtual ~HelpOverlay() = default;
    // What the bubbles leave clear, in the overlay's own coordinates; empty: the whole
    // instrument (every bubble hides).
    virtual Rect helpOverlayRect() const { return Rect(); }

    static void arrived(View* overlay);
    static void leaving(View* overlay, View* newSuperview);
};

class BaseView : public View {
public:
    bool initWithFrame(const Rect& frame) override;

    // Template operations, empty here.
    virtual void initImages() {}
    virtual void initNotifications() {}
    virtual void initInfo() {}
    virtual void initSubviews() {}
    virtual void onTouchDown(Point location) {}
    virtual void onTouchMove(Point location) {}
    virtual void onTouchUp(Point location) {}
    // Sent by the shell before the menu or the settings screen covers the view, and after.
    virtual void pause() {}
    virtual void resume() {}

    // Accessors.
    int orientation() const { return mViewOrientation; }
    bool getTile() const { return mTile; }
    void setTile(bool tile) { mTile = tile; }
    // "" stands for no file: the default background ("tile_canvas" tiled, else "background").
    std::string getBackgroundFile() const { return mBackgroundFile; }
    void setBackgroundFile(const std::string& file) { mBackgroundFile = file; }
    ViewController* getController() const { return mController; }
    void setController(ViewController* controller) { mController = controller; }
    bool isLocked() const { return mIsLocked; }
    void setLock(bool locked) { mIsLocked = locked; }
    View* layoutView() const { return mLayoutView.get(); }

    // The background: the bundle image, tiled over the redrawn rectangle or drawn once at (0, 0).
    void drawRect(Canvas& canvas, const Rect& rect) override;
    bool hasCustomDrawing() const override { return true; }
    // The background image name in use now.
    std::string backgroundImageName() const;

    // ---- Instrument pattern ----

    // The observers of an instrument view: help shown and hidden, the option picker closed,
    // the device orientation changed and a banner received. Removed with the view.
    void registerInstrumentObservers();
    // Adds an observer that lives as long as the view.
    void observe(const std::string& name, NotificationCenter::Handler handler, const void* sender = nullptr);

    // The menu button ("button_menu.png", onMenu) and the settings button ("button_info.png",
    // tag 1357, onInfo): two-state backgrounds (normal over pressed), each button as large as
    // one half; the instrument places them.
    std::shared_ptr<Button> makeMenuButton();
    std::shared_ptr<Button> makeSettingsButton();
    static constexpr int kSettingsButtonTag = 1357;
    // Menu button: the shell shows the menu.
    virtual void onMenu();
    // Settings button: a click (sound on, volume above 0), then the shell switches to the
    // settings screen with this view's controller, after the current event.
    virtual void onInfo();

    // Re-reads the instrument's settings when the option picker closes.
    virtual void updateSettingsChanged() {}
    // Turns the content to the device's orientation (animated).
    virtual void onOrientationChanged(const Notification& notification);
    // Each instrument decides which orientations it follows and stores mViewOrientation.
    virtual void rotateViewToOrientation(int orientation, bool animated) {}

    // Help tooltips: one per help tip (at most ten), tagged 9981, 9982, ...
    struct HelpTip {
        HelpTip() = default;
        HelpTip(std::string message, int anchorType, float anchorPos, Point position, bool applies = true,
                Rect control = {})
            : message(std::move(message)), anchorType(anchorType), anchorPos(anchorPos), position(position),
              applies(applies), control(control) {}
        std::string message;
        int anchorType = 0;     // side of the bubble with the arrow
        float anchorPos = 0.5f; // where along that side
        Point position;         // the arrow's tip, in the layout view
        bool applies = true;    // false: what it says cannot be done now (its control locked or
                                // disabled, its drawer open); no bubble shows it
        Rect control;           // what it points at, where the tip is not the middle of a side of
                                // it (empty: the view whose side's middle the tip is)
        bool operator==(const HelpTip&) const = default;
    };
    virtual std::vector<HelpTip> helpTips() { return {}; }
    virtual void showHelp();
    virtual void hideHelp();
    // What the hints say or which of them apply, or what the readings (those kept in sight too)
    // take up, may have changed: when help is on and they have, it is placed again.
    void refreshHelp();
    // The view that holds the tooltips: the layout view, else the view itself.
    View* helpContainer();
    // What the tooltips keep off, in the help container's coordinates: always every LED screen
    // of the view (unless an instrument says otherwise); unless no place allows it, what the
    // other readout screens show (their texts and digits); wherever a place allows it, the
    // readout screens whole (HoleScreenView and its kin).
    virtual std::vector<Rect> helpReadoutRects();
    virtual std::vector<Rect> helpReadingRects();
    // What the instrument measured or is set to, kept in sight whatever the help (the
    // metronome's lights by their middles and its time signature, the stopwatch's recorded rows,
    // the timers' digits, the sound meter's scale): no bubble's body or arrow lies over any of
    // it; one that finds no place off it is left out. The help is placed again when it changes
    // (refreshHelp).
    virtual std::vector<Rect> helpKeptReadingRects() { return {}; }
    // Where a view's text is drawn (a label's, its alignment kept), else its whole bounds, in the
    // help container's coordinates: a reading.
    Rect helpTextRect(View* v);
    virtual std::vector<Rect> helpScreenRects();
    // The controls a bubble turned to another side keeps off.
    virtual std::vector<Rect> helpControlRects();
    // The control a tip points at: the one it names, else the smallest view of the instrument
    // whose side the tip is the middle of, on the side of the tip's arrow (empty when none); the
    // bubble may turn to another side of it.
    Rect helpTargetFor(const HelpTip& tip);
    // Whether a bubble may turn to another side of its control; an instrument that moves its
    // tips itself as its parts move keeps them on the sides it gives.
    virtual bool helpTipsMayTurn() const { return true; }
    // The help hides while a keypad is open over the instrument and shows again when it goes,
    // and so does each bubble over another overlay (HelpOverlay); a bubble that a moving part
    // carried past the screen's edge or onto another bubble hides until it is back whole and
    // clear (`carried`: the tags of the bubbles that moved, which give way to the others).
    void updateHelpVisibility(const std::vector<int>& carried = {});
    // The screen the help bubbles keep inside, in the help container's coordinates.
    Rect helpScreen();
    bool isKeypadOpen();
    // What the overlays lying over the instrument now keep clear of bubbles, in the help
    // container's coordinates; `all` is set when one of them keeps the whole instrument clear.
    std::vector<Rect> helpOverlayRects(bool* all);
    void didMoveToSuperview() override;
    void willMoveToSuperview(View* newSuperview) override;

    // Banner hooks.
    virtual bool usesLandscapeBanner() const { return false; }
    virtual void prepareBannerAd();
    virtual void didReceiveAd();
    // The layout view below the banner, the controls placed, then the help when it is on.
    virtual void relayoutSubviews();
    // Places the instrument's controls for the layout view's present size.
    virtual void layoutControls() {}

    // Touch routing: a touch on the touch target goes to onTouchDown/Move/Up with its location
    // in the target; touches on other views are ignored. Without a target (the default) the
    // touches go on along the responder chain.
    virtual View* touchTarget() const { return nullptr; }
    void touchesBegan(const std::vector<Touch*>& touches, Event* event) override;
    void touchesMoved(const std::vector<Touch*>& touches, Event* event) override;
    void touchesEnded(const std::vector<Touch*>& touches, Event* event) override;

protected:
    // Creates mLayoutView: clear, clipping, over the whole bounds, added as a subview.
    void createLayoutView();

    ViewPtr mLayoutView;
    std::shared_ptr<NinePatchImageView> mFrameView;
    bool mIsLocked = false;
    uint8_t mIsMoved = 0;
    int mViewOrientation = 0;
    uint8_t mTile = 0;
    std::string mBackgroundFile;
    ViewController* mController = nullptr;  // not retained: the controller owns the view
    std::shared_ptr<LedScreenView> mNativeAdFrame;
    ViewPtr mNativeAdContainer;

private:
    Touch* routedTouch(const std::vector<Touch*>& touches, Point& location) const;
    ObserverBag mObservers;
    std::vector<HelpTip> mHelpShownFor;      // the hints the bubbles shown were placed for
    std::vector<Rect> mHelpReadingsShownFor;  // and what the readings took up then
    std::vector<Rect> mHelpKeptShownFor;      // and those kept in sight
};
