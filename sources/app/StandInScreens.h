#pragma once
// Plain screens that stand in for the instruments, the menu and the settings screen until
// their own classes are registered (ToolRegistry.h). They measure nothing: an instrument's
// stand-in shows its name with the menu and settings buttons, the menu a button per
// instrument, the settings screen a Done button.
#include <memory>

#include "Common/BaseView.h"
#include "Common/ToolViewController.h"
#include "app/ToolRegistry.h"
#include "platform/ui/ViewController.h"

class Label;

class StandInToolView : public BaseView {
public:
    // make<StandInToolView>(frame) then setToolIndex and build().
    void setToolIndex(int index) { mIndex = index; }
    int toolIndex() const { return mIndex; }
    void build();
    void layoutControls() override;
    // Counted for tests: the shell's messages arrive.
    void pause() override { ++pauseCount; }
    void resume() override { ++resumeCount; }
    int pauseCount = 0;
    int resumeCount = 0;

private:
    int mIndex = 0;
    std::shared_ptr<Label> mName;
    std::shared_ptr<Button> mMenuButton, mSettingsButton;
};

class StandInToolViewController : public ToolViewController {
public:
    explicit StandInToolViewController(int index = 0) : mIndex(index) {}
    int toolIndex() const { return mIndex; }

protected:
    std::shared_ptr<BaseView> createToolView(const Rect& frame) override;
    ToolViewFrame toolViewFrame() const override;

private:
    int mIndex;
};

class StandInMenuView : public BaseView, public MenuScreen {
public:
    void build();
    void show() override;
    // What a tap on an instrument's button does (also used by tests).
    void choose(int index);

private:
    std::vector<std::shared_ptr<Button>> mButtons;
};

class StandInSettingsViewController : public ViewController, public SettingsScreen {
public:
    void loadView() override;
    void setRootViewController(ViewController* root) override { mRoot = root; }
    ViewController* rootViewController() const { return mRoot; }
    // Done: saves and flips back after the current event.
    void done();

private:
    ViewController* mRoot = nullptr;
};
