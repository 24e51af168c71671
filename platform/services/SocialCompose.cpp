/*
 * Turns a share on Facebook or Twitter into a mail-style compose sheet. initForService accepts
 * only those two names and marks the message with its service in the subject and an extra header.
 * The text and the link are kept apart and joined into the body again whenever either changes, and
 * an image is attached as a JPEG. loadView renames the sheet's Send button, and finish reports to
 * the completion handler whether the post was really written.
 */
#include "platform/services/SocialCompose.h"

#include <algorithm>
#include <cctype>

#include "platform/ui/Button.h"

bool SocialComposeViewController::initForService(const std::string& service) {
    if (service != "Facebook" && service != "Twitter") return false;
    mService = service;
    mMessage.subject = service;
    mMessage.extraHeaders.push_back({"X-Tallyrig-Service", service});
    return true;
}

void SocialComposeViewController::setInitialText(const std::string& text) {
    mText = text;
    updateBody();
}

void SocialComposeViewController::addURL(const std::string& url) {
    mURL = url;
    updateBody();
}

bool SocialComposeViewController::addImage(const ImagePtr& image) {
    if (!image) return false;
    // Encodes at quality 0.8; an empty result means the encoding failed, so nothing is attached
    // and the caller gets false.
    const std::vector<uint8_t> jpeg = image->encodeJPEG(0.8);
    if (jpeg.empty()) return false;
    addAttachmentData(std::string(jpeg.begin(), jpeg.end()), "image/jpeg", "image.jpg");
    return true;
}

void SocialComposeViewController::updateBody() {
    // The link goes on its own line after the text, e.g. "Hi" and "x.org" give "Hi\nx.org"; with
    // no link the body is the text alone.
    setMessageBody(mURL.empty() ? mText : mText + "\n" + mURL);
}

std::string SocialComposeViewController::kind() const {
    // "Facebook" becomes "facebook"; before initForService succeeds the kind is "social".
    std::string k = mService.empty() ? "social" : mService;
    std::transform(k.begin(), k.end(), k.begin(), [](unsigned char c) { return std::tolower(c); });
    return k;
}

void SocialComposeViewController::loadView() {
    ComposeViewController::loadView();
    // The sheet's send key reads Post, as on the services' own sheets.
    std::function<void(View*)> rename = [&](View* v) {
        // The std::function captures itself by reference so it can walk the whole subtree; only
        // Buttons whose normal title is exactly "Send" are renamed.
        if (auto* b = dynamic_cast<Button*>(v); b && b->titleForState(ControlState::Normal) == "Send") b->setTitle("Post");
        for (const auto& s : v->subviews()) rename(s.get());
    };
    if (View* v = view()) rename(v);
}

void SocialComposeViewController::finish(bool sent, bool failed, const std::string&) {
    // A write that failed counts as not done even if the user pressed Post; the error text is not
    // used here.
    if (mCompletion) mCompletion(*this, sent && !failed);
}
