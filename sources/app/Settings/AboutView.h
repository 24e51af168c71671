#pragma once
// The about page: the maker's logo, the product name with its version, and three buttons:
// rate the application, share a link to it, follow the maker. They lie on a scroll view that
// moves only when the page is shorter than they need.
#include <memory>
#include <string>

#include "Common/BaseView.h"

class ActivitySheet;
class Label;
class ImageView;
class ScrollView;
class ViewController;

class AboutView : public BaseView {
public:
    static constexpr int kShareButtonTag = 123;
    // Configuration: the maker's account, the store's address format and the store identifier
    // used when the advertising settings name none.
    static constexpr const char* kMakerAccount = "tallyrig";
    static constexpr const char* kStoreAddressFormat = "https://apps.tallyrig.org/app/id%@";
    static constexpr const char* kDefaultStoreIdentifier = "1000000001";

    bool initWithFrame(const Rect& frame) override;
    void initSubviews() override;
    // Not retained: the controller the share sheet is presented from.
    void setMailController(ViewController* controller) { mailController = controller; }
    ViewController* getMailController() const { return mailController; }

    void reviewOnStore();
    void shareWithFriends();
    void followOnTwitter();

    // The store page of the application.
    static std::string storeAddress();
    // "Tallyrig 2 v<short version> (<build>)".
    static std::string versionText();

    ImageView* logoView() const { return mLogo.get(); }
    Label* versionLabel() const { return mVersion.get(); }
    Button* rateButton() const { return mRate.get(); }
    Button* shareButton() const { return mShare.get(); }
    Button* followButton() const { return mFollow.get(); }
    // The sheet last presented (tests).
    std::shared_ptr<ActivitySheet> lastSheet() const { return mSheet.lock(); }

private:
    void clickIfAllowed();
    std::shared_ptr<Button> makeButton(const Rect& frame, const std::string& title, void (AboutView::*action)());

    ViewController* mailController = nullptr;
    std::shared_ptr<ScrollView> mContent;
    std::shared_ptr<ImageView> mLogo;
    std::shared_ptr<Label> mVersion;
    std::shared_ptr<Button> mRate, mShare, mFollow;
    std::weak_ptr<ActivitySheet> mSheet;
};
