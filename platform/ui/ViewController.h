#pragma once
// View controllers: a lazily loaded view, appearance calls, modal presentation and the
// navigation controller with its bar.
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "platform/ui/View.h"

class NavigationController;
class NavigationBar;

// A bar button: a custom view, or a title with an action.
class BarButtonItem {
public:
    static std::shared_ptr<BarButtonItem> withCustomView(ViewPtr view);
    static std::shared_ptr<BarButtonItem> withTitle(const std::string& title, std::function<void()> action);
    ViewPtr customView;
    std::string title;
    std::function<void()> action;
    int tag = 0;
    bool enabled = true;
};

class NavigationItem {
public:
    static std::shared_ptr<NavigationItem> withTitle(const std::string& title);
    std::string title;
    ViewPtr titleView;
    std::shared_ptr<BarButtonItem> leftBarButtonItem, rightBarButtonItem, backBarButtonItem;
    bool hidesBackButton = false;
    std::string prompt;
};

class ViewController : public Responder, public std::enable_shared_from_this<ViewController> {
public:
    ViewController();
    ~ViewController() override;
    virtual bool init() { return true; }
    std::string className() const;

    // The view, loaded on first use (loadView then viewDidLoad).
    View* view();
    ViewPtr viewPtr();
    bool isViewLoaded() const { return mView != nullptr; }
    void setView(ViewPtr v);
    // Default: a plain view filling the screen's application frame.
    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool animated) {}
    virtual void viewDidAppear(bool animated) {}
    virtual void viewWillDisappear(bool animated) {}
    virtual void viewDidDisappear(bool animated) {}
    virtual void didReceiveMemoryWarning() {}
    virtual bool shouldAutorotateToInterfaceOrientation(int orientation) { return orientation == 1; }
    // Around a turn of the interface (Window::rotateToInterfaceOrientation), root controller first.
    virtual void willRotateToInterfaceOrientation(int orientation, double duration) {}
    virtual void didRotateFromInterfaceOrientation(int fromOrientation) {}
    // 1 portrait, 2 upside down, 3 landscape left, 4 landscape right.
    int interfaceOrientation() const { return mOrientation; }
    void setInterfaceOrientation(int o) { mOrientation = o; }

    const std::string& title() const { return mTitle; }
    void setTitle(const std::string& t);
    std::shared_ptr<NavigationItem> navigationItem();
    NavigationController* navigationController() const;
    ViewController* parentViewController() const { return mParent; }

    // Modal presentation over this controller's view (slides up over 0.3 s when animated).
    void presentModalViewController(std::shared_ptr<ViewController> vc, bool animated);
    void dismissModalViewController(bool animated);
    ViewController* modalViewController() const { return mModal.get(); }
    ViewController* presentingViewController() const { return mPresenting; }

    Responder* nextResponder() const override;

    // Internal: the appearance calls with their bookkeeping, for containers and the window.
    void beginAppearance(bool appearing, bool animated);
    void endAppearance(bool animated);
    bool isAppeared() const { return mAppeared; }
    void setParent(ViewController* p) { mParent = p; }

protected:
    Window* responderWindow() const override;

private:
    ViewPtr mView;
    std::string mTitle;
    std::shared_ptr<NavigationItem> mNavItem;
    ViewController* mParent = nullptr;
    ViewController* mPresenting = nullptr;
    std::shared_ptr<ViewController> mModal;
    bool mAppeared = false;
    int mOrientation = 1;
    int mAppearState = 0;  // 0 gone, 1 appearing, 2 shown, 3 disappearing
};

class NavigationBar : public View {
public:
    bool initWithFrame(const Rect& frame) override;
    void pushNavigationItem(std::shared_ptr<NavigationItem> item, bool animated);
    std::shared_ptr<NavigationItem> popNavigationItem(bool animated);
    void setItems(std::vector<std::shared_ptr<NavigationItem>> items, bool animated);
    const std::vector<std::shared_ptr<NavigationItem>>& items() const { return mItems; }
    NavigationItem* topItem() const { return mItems.empty() ? nullptr : mItems.back().get(); }
    NavigationItem* backItem() const { return mItems.size() < 2 ? nullptr : mItems[mItems.size() - 2].get(); }
    Color tintColor() const { return mTint; }
    void setTintColor(const Color& c) { mTint = c; setNeedsDisplay(); }
    // Back button (shown for a pushed item without a left item): called on tap.
    void setBackHandler(std::function<void()> fn) { mBack = std::move(fn); }
    void layoutSubviews() override;
    void drawRect(Canvas& canvas, const Rect& rect) override;
    Size sizeThatFits(Size size) const override { return {size.width, 44}; }
    static constexpr double kHeight = 44;

private:
    void rebuild();
    std::vector<std::shared_ptr<NavigationItem>> mItems;
    std::vector<ViewPtr> mShown;  // the views the bar placed for the top item
    View* mLeft = nullptr;
    View* mRight = nullptr;
    View* mTitle = nullptr;
    Color mTint{0.2, 0.2, 0.2, 1};
    std::function<void()> mBack;
};

class NavigationController : public ViewController {
public:
    bool initWithRootViewController(std::shared_ptr<ViewController> root);
    void loadView() override;
    void pushViewController(std::shared_ptr<ViewController> vc, bool animated);
    std::shared_ptr<ViewController> popViewController(bool animated);
    void popToRootViewController(bool animated);
    const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return mStack; }
    ViewController* topViewController() const { return mStack.empty() ? nullptr : mStack.back().get(); }
    NavigationBar* navigationBar();
    bool isNavigationBarHidden() const { return mBarHidden; }
    void setNavigationBarHidden(bool hidden, bool animated);
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;

private:
    void layoutContent();
    Rect contentFrame() const;
    std::vector<std::shared_ptr<ViewController>> mStack;
    std::shared_ptr<NavigationBar> mBar;
    ViewPtr mContainer;
    bool mBarHidden = false;
};
