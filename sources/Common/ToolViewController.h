#pragma once
// The controller every instrument has: it owns one BaseView subclass, made on first use over
// the instrument's frame, and sets up the shared banner when the view appears.
//   class SpiritLevelViewController : public ToolViewControllerOf<SpiritLevelView> { ... };
#include <memory>

#include "Common/BaseView.h"
#include "platform/ui/ViewController.h"

enum class ToolViewFrame {
    ScreenWidthByHeight,  // (0, 0, gScreenWidth, gScreenHeight)
    ScreenHeightByWidth,  // (0, 0, gScreenHeight, gScreenWidth): laid out in landscape
    MainScreenBounds,
};

enum class BannerSetup { None, OnWillAppear, OnDidAppear };

class ToolViewController : public ViewController {
public:
    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

    BaseView* toolView();
    static Rect frameFor(ToolViewFrame kind);

protected:
    virtual std::shared_ptr<BaseView> createToolView(const Rect& frame) = 0;
    virtual ToolViewFrame toolViewFrame() const { return ToolViewFrame::MainScreenBounds; }
    virtual BannerSetup bannerSetup() const { return BannerSetup::OnWillAppear; }

private:
    void scheduleBannerSetup();
};

template <class V>
class ToolViewControllerOf : public ToolViewController {
protected:
    std::shared_ptr<BaseView> createToolView(const Rect& frame) override { return make<V>(frame); }
};
