#pragma once
// The social compose sheets (Facebook, Twitter): a sheet like the mail composer with the text,
// a link and an image, whose Post leaves the post in Outbox/ as an .eml marked with its service
// ("X-Tallyrig-Service: Facebook"). Nothing leaves the machine. Recorded in the EventLog as
// "facebook sent Outbox/..." or "facebook cancelled".
#include <functional>
#include <string>

#include "platform/graphics/Image.h"
#include "platform/services/MailComposer.h"

class SocialComposeViewController : public ComposeViewController {
public:
    // "Facebook" or "Twitter"; false for another service.
    bool initForService(const std::string& service);
    static bool isAvailableForService(const std::string& service) {
        return (service == "Facebook" || service == "Twitter") && outboxUsable();
    }
    const std::string& service() const { return mService; }
    void setInitialText(const std::string& text);
    void addURL(const std::string& url);
    // The image as a JPEG attachment ("image.jpg").
    bool addImage(const ImagePtr& image);
    // done: the user posted. A post that could not be written is not done either: hasFailed()
    // and failureReason() tell it from a cancel.
    using Completion = std::function<void(SocialComposeViewController&, bool done)>;
    void setCompletionHandler(Completion fn) { mCompletion = std::move(fn); }
    void loadView() override;

protected:
    std::string kind() const override;
    void finish(bool sent, bool failed, const std::string& error) override;

private:
    void updateBody();
    std::string mService, mText, mURL;
    Completion mCompletion;
};
