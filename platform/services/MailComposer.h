#pragma once
// The mail and message composers. The program fills one in and presents it (modally from a
// view controller, or over the key window); it shows a sheet with Send and Cancel. Send
// writes the message as an RFC 5322 .eml file (MIME, base64 attachments) into Outbox/,
// atomically, and reports Sent; Cancel reports Cancelled; a failed write reports Failed with
// the reason in words for the user ("No space left on device."). The delegate (not retained)
// and the completion handler are told once, on the main thread. Recorded in the EventLog: mail sent Outbox/20260101-120000-1.eml, mail cancelled,
// mail failed "No space left on device.".
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "platform/services/MimeMessage.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"

enum class MailComposeResult { Cancelled = 0, Saved = 1, Sent = 2, Failed = 3 };
enum class MessageComposeResult { Cancelled = 0, Sent = 1, Failed = 2 };

class ComposeViewController : public ViewController {
public:
    // True when Outbox/ exists (or can be made) and is writable.
    static bool outboxUsable();

    void setSubject(const std::string& s) { mMessage.subject = s; }
    void setToRecipients(std::vector<std::string> r) { mMessage.to = std::move(r); }
    void setCcRecipients(std::vector<std::string> r) { mMessage.cc = std::move(r); }
    void setBccRecipients(std::vector<std::string> r) { mMessage.bcc = std::move(r); }
    void setMessageBody(const std::string& body, bool isHTML = false) { mMessage.body = body; mMessage.bodyIsHTML = isHTML; }
    void addAttachmentData(const std::string& bytes, const std::string& mimeType, const std::string& fileName);
    const MailMessage& message() const { return mMessage; }

    // The sheet (this controller's view): recipients, subject and attachments, then the body in
    // a text view that fills the rest of the sheet and scrolls when it is longer.
    void loadView() override;
    // The sheet's body (null until the sheet is loaded).
    TextView* bodyView() const { return mBody.lock().get(); }
    // Shows the sheet over the key window when no controller presents it.
    bool presentOverKeyWindow();

    // The sheet's buttons.
    void send();
    void cancel();
    bool isFinished() const { return mFinished; }
    // The .eml written by send() ("" before or on failure) and the bytes it holds.
    const std::string& writtenPath() const { return mWritten; }
    // Why the send failed, as the Failed result gives it ("" unless it failed): for the callers
    // whose result carries no error.
    const std::string& failureReason() const { return mFailureReason; }
    bool hasFailed() const { return !mFailureReason.empty(); }
    std::string messageBytes() const;
    // Hides the sheet: dismisses it from its presenter, or removes it from the window.
    void dismiss();

protected:
    virtual std::string kind() const = 0;  // "mail", "message"
    virtual void finish(bool sent, bool failed, const std::string& error) = 0;
    MailMessage mMessage;

    // The Outbox file name for a message sent at `date` (UTC) with `number`: "20260101-120000-1.eml".
    // A message takes the first number whose name nothing stands at.
    static std::string outboxFileName(double date, int number);

private:
    void report(bool sent, bool failed, const std::string& error);
    // A failed send: `reason` for the user, `detail` (with the path) for the log.
    void fail(const std::string& reason, const std::string& detail);
    MailMessage preparedMessage() const;
    bool mFinished = false;
    bool mOverWindow = false;
    std::string mWritten;
    std::string mFailureReason;
    double mDate = 0;
    std::weak_ptr<TextView> mBody;
    // Held while shown over the window, whose view tree does not own controllers.
    std::shared_ptr<ViewController> mKeepAlive;
};

class MailComposeViewController;
class MailComposeDelegate {
public:
    virtual ~MailComposeDelegate() = default;
    virtual void mailComposeControllerDidFinish(MailComposeViewController* controller,
                                                MailComposeResult result, const std::string& error) = 0;
};

class MailComposeViewController : public ComposeViewController {
public:
    static bool canSendMail() { return outboxUsable(); }
    void setMailComposeDelegate(MailComposeDelegate* d) { mDelegate = d; }
    MailComposeDelegate* mailComposeDelegate() const { return mDelegate; }
    using Completion = std::function<void(MailComposeViewController&, MailComposeResult, const std::string& error)>;
    void setCompletionHandler(Completion fn) { mCompletion = std::move(fn); }
protected:
    std::string kind() const override { return "mail"; }
    void finish(bool sent, bool failed, const std::string& error) override;
private:
    MailComposeDelegate* mDelegate = nullptr;
    Completion mCompletion;
};

class MessageComposeViewController;
class MessageComposeDelegate {
public:
    virtual ~MessageComposeDelegate() = default;
    virtual void messageComposeViewControllerDidFinish(MessageComposeViewController* controller,
                                                       MessageComposeResult result) = 0;
};

// Short text messages: recipients and a body (attachments allowed), left in Outbox/ as .eml
// files marked "X-Tallyrig-Kind: message".
class MessageComposeViewController : public ComposeViewController {
public:
    static bool canSendText() { return outboxUsable(); }
    static bool canSendAttachments() { return outboxUsable(); }
    void setRecipients(std::vector<std::string> r) { setToRecipients(std::move(r)); }
    void setBody(const std::string& body) { setMessageBody(body, false); }
    void setMessageComposeDelegate(MessageComposeDelegate* d) { mDelegate = d; }
    using Completion = std::function<void(MessageComposeViewController&, MessageComposeResult)>;
    void setCompletionHandler(Completion fn) { mCompletion = std::move(fn); }
protected:
    std::string kind() const override { return "message"; }
    void finish(bool sent, bool failed, const std::string& error) override;
private:
    MessageComposeDelegate* mDelegate = nullptr;
    Completion mCompletion;
};
