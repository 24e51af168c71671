#include "app/StandInScreens.h"

#include <algorithm>

#include "Common/Globals.h"
#include "Common/SettingsKeys.h"
#include "Common/Utilities.h"
#include "app/ShellMessages.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"

namespace {

// Bold white centred text on a clear background, so the tile's own colour shows through.
std::shared_ptr<Label> makeLabel(const Rect& frame, const std::string& text, double size) {
    auto label = make<Label>(frame);
    label->setText(text);
    label->setFont(Font::boldSystem(size));
    label->setTextColor(Color::whiteColor());
    label->setTextAlignment(TextAlignment::Center);
    label->setBackgroundColor(Color::clear());
    return label;
}

// A button usable without its bundle image: titled, and never smaller than a finger.
void giveTitle(Button& button, const std::string& title) {
    // A button that already has an image keeps its look; only a bare one is titled and greyed.
    if (button.currentBackgroundImage() || button.currentImage()) return;
    button.setTitle(title);
    button.setTitleColor(Color::whiteColor());
    button.setBackgroundColor(Color::white(0.25, 0.9));
    Rect f = button.frame();
    // The button only grows and keeps its origin: a 40 by 50 frame becomes 72 by 50.
    button.setFrame(Rect(f.x(), f.y(), std::max(f.width(), 72.0), std::max(f.height(), 36.0)));
}

}  // namespace

// ---- Instrument ----

void StandInToolView::build() {
    setTile(true);
    setTag(kToolViewTag);
    setBackgroundColor(Color::fromHex("202428"));
    // The layout view must exist before anything is added, because every control goes into
    // mLayoutView.
    initInfo();
    createLayoutView();
    // toolInfo can give null for an index with no table entry; the label is then empty.
    const ToolInfo* info = toolInfo(mIndex);
    mName = makeLabel(Rect(0, 0, bounds().width(), 40), info ? info->name : "", 24);
    mLayoutView->addSubview(mName);
    mMenuButton = makeMenuButton();
    giveTitle(*mMenuButton, "Menu");
    mLayoutView->addSubview(mMenuButton);
    mSettingsButton = makeSettingsButton();
    giveTitle(*mSettingsButton, "Settings");
    mLayoutView->addSubview(mSettingsButton);
    // The controls get their frames only after all three have been added.
    relayoutSubviews();
}

void StandInToolView::layoutControls() {
    if (!mLayoutView) return;
    Rect area = mLayoutView->bounds();
    // The margin and the spacing are never below 8 points, whatever the layout constants give,
    // including 0.
    double margin = std::max(dimenInt("GENERAL_BUTTON_VMARGIN"), 8);
    double space = std::max(dimenInt("GENERAL_BUTTON_SPACE"), 8);
    if (mSettingsButton) {
        Rect f = mSettingsButton->frame();
        // Pinned to the top-right corner: in a 320-point area with an 8-point margin, a 72-point
        // button starts at x 240.
        mSettingsButton->setFrame(Rect(area.width() - margin - f.width(), margin, f.width(), f.height()));
    }
    // The menu button is placed from the settings button's frame, so the settings button must be
    // placed first: with an 8-point space and a 72-point width it starts at 240 - 8 - 72 = 160.
    if (mMenuButton && mSettingsButton) {
        Rect s = mSettingsButton->frame();
        Rect f = mMenuButton->frame();
        mMenuButton->setFrame(Rect(s.x() - space - f.width(), margin, f.width(), f.height()));
    }
    // A 40-point band centred vertically across the full width.
    if (mName) mName->setFrame(Rect(0, area.height() / 2 - 20, area.width(), 40));
}

std::shared_ptr<BaseView> StandInToolViewController::createToolView(const Rect& frame) {
    // The order required by StandInToolView: the index is set before build reads it.
    auto view = make<StandInToolView>(frame);
    view->setToolIndex(mIndex);
    view->build();
    return view;
}

ToolViewFrame StandInToolViewController::toolViewFrame() const {
    // Upright for every index: the stand-in does not turn its content as the ruler and the
    // protractor will.
    return ToolViewFrame::MainScreenBounds;
}

// ---- Menu ----

void StandInMenuView::build() {
    setTile(true);
    setBackgroundColor(Color::fromHex("15171a"));
    createLayoutView();
    Rect area = bounds();
    auto title = makeLabel(Rect(0, 24, area.width(), 32), "Tallyrig", 24);
    mLayoutView->addSubview(title);
    const int columns = 3;
    // Three columns with 16-point gutters, including both outer ones: on a 320-point screen each
    // button is (320 - 64) / 3, about 85.3 points wide.
    double w = (area.width() - 16 * (columns + 1)) / columns;
    double h = 44;
    for (const ToolInfo& info : toolTable()) {
        // The grid position comes from the instrument index: index 4 gives row 1, column 1, so the
        // button sits at x 16 + 101.3 and y 80 + 56 = 136.
        int row = info.index / columns, column = info.index % columns;
        auto button = make<Button>(Rect(16 + column * (w + 16), 80 + row * (h + 12), w, h));
        button->setTitle(info.name);
        button->setTitleColor(Color::whiteColor());
        if (Label* t = button->titleLabel()) t->setFont(Font::boldSystem(13));
        button->setBackgroundColor(Color::fromHex("3a4250"));
        // Tag 100 plus the index, so a button can be found by its instrument.
        button->setTag(100 + info.index);
        int index = info.index;
        // Weak, so the button's handler does not keep the menu alive; a tap that arrives after the
        // menu has been released does nothing.
        std::weak_ptr<View> weak = weak_from_this();
        button->addTarget(ControlEvent::TouchUpInside, [weak, index](Control*) {
            if (auto self = std::dynamic_pointer_cast<StandInMenuView>(weak.lock())) self->choose(index);
        });
        mLayoutView->addSubview(button);
        mButtons.push_back(button);
    }
}

void StandInMenuView::show() {
    setHidden(false);
    // Shown at full opacity at once, with no fade.
    setAlpha(1);
    // No opening animation: the instrument goes out of sight after the current event.
    performOnShell([](AppDelegateInterface& shell) { shell.hideCurrentTool(); });
}

void StandInMenuView::choose(int index) {
    // The flashlight is not counted toward the switches that gate the interstitial.
    if (index != kToolFlashlight) ++gToolSwitchCount;
    // Two separate messages are queued: first choosing the instrument, then removing the menu and
    // resuming.
    performOnShell([index](AppDelegateInterface& shell) { shell.precreateTool(Value(index)); });
    std::weak_ptr<View> weak = weak_from_this();
    performOnShell([weak](AppDelegateInterface& shell) {
        // The menu removes itself only if it is still alive, but the delegate resumes and checks
        // the interstitial either way.
        if (auto self = weak.lock()) self->removeFromSuperview();
        shell.resume();
        shell.showInterstialAdAfter3ToolSwitches();
    });
}

// ---- Settings ----

void StandInSettingsViewController::loadView() {
    Rect screen = Screen::main().bounds();
    auto root = make<View>(screen);
    root->setBackgroundColor(Color::fromHex("2c3038"));
    root->addSubview(makeLabel(Rect(0, 24, screen.width(), 32), "Settings", 22));
    // 88 points in from the right edge, so the 72-point button leaves a 16-point margin.
    auto done = make<Button>(Rect(screen.width() - 88, 24, 72, 36));
    done->setTitle("Done");
    done->setTitleColor(Color::whiteColor());
    done->setBackgroundColor(Color::fromHex("3a6fd0"));
    // Weak for the same reason as the menu's buttons: the Done handler does not keep the
    // controller alive.
    std::weak_ptr<ViewController> weak = weak_from_this();
    done->addTarget(ControlEvent::TouchUpInside, [weak](Control*) {
        if (auto self = std::dynamic_pointer_cast<StandInSettingsViewController>(weak.lock())) self->done();
    });
    root->addSubview(done);
    setView(root);
}

void StandInSettingsViewController::done() {
    // The file is written and the change announced before the flip back is queued, so observers
    // and the file agree.
    saveSettingsAndTimerCells();
    NotificationCenter::defaultCenter().post(kNotifyUpdateSettingsChanged);
    performOnShell([](AppDelegateInterface& shell) { shell.switchFromSettingsToTool(); });
}
