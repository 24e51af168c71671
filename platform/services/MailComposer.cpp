/*
 * Implements the shared part of the mail and text-message composers. It builds a full-screen,
 * read-only sheet that shows the recipients, subject, attachments and body under Cancel and Send
 * buttons, and it sends by writing the MIME message to a new file in the Outbox folder. Send,
 * cancel and fail all end in report, which marks the controller finished, lets the subclass's
 * finish tell the delegate and the completion, and dismisses a sheet shown over the key window. A
 * sheet shown that way keeps itself alive through mKeepAlive until dismiss releases it on a later
 * run-loop pass. mFinished makes every later send or cancel a no-op.
 */
#include "platform/services/MailComposer.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/devices/EventLog.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/OwnFiles.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"

namespace {

// Tags of the sheet's parts, so scripts and tests can find them.
constexpr int kSheetTag = 7400;
constexpr int kSendTag = 7401;
constexpr int kCancelTag = 7402;
constexpr int kBodyTag = 7403;

std::string join(const std::vector<std::string>& v) {
    std::string out;
    // For example, {"a", "b"} gives "a, b", and an empty list gives "".
    for (auto& s : v) out += (out.empty() ? "" : ", ") + s;
    return out;
}

// A phone number as a person types it; such recipients of a text message are not addresses.
bool isPhoneNumber(const std::string& s) {
    // At least one digit is required, and only the listed punctuation and spaces may appear
    // besides digits. For example, "(01) 234-5" passes, while "-" and "bob@x" fail.
    bool digit = false;
    for (char c : s) {
        if (c >= '0' && c <= '9') digit = true;
        else if (std::string(" +-().*#").find(c) == std::string::npos) return false;
    }
    return digit;
}

std::shared_ptr<Label> makeLabel(const Rect& frame, const std::string& text, double size, int lines = 1) {
    auto l = make<Label>(frame);
    l->setText(text);
    l->setFont(Font::system(size));
    l->setTextColor(Color::black());
    l->setNumberOfLines(lines);
    return l;
}

}  // namespace

bool ComposeViewController::outboxUsable() {
    // Without a home there is no Outbox. A missing folder is created, and then both write and
    // search permission must be granted for files to be made in it.
    if (Paths::home().empty()) return false;
    const std::string dir = Paths::outbox();
    if (!Files::isDirectory(dir) && !Files::makeDirectories(dir)) return false;
    return ::access(dir.c_str(), W_OK | X_OK) == 0;
}

void ComposeViewController::addAttachmentData(const std::string& bytes, const std::string& mimeType,
                                              const std::string& fileName) {
    // Attachments keep the order they were added in.
    mMessage.attachments.push_back({bytes, mimeType, fileName});
}

namespace {
// The messages' names (outboxFileName), in the registry of the program's own files.
const OwnFiles::File kOutboxMessage("Outbox", "#-#-#.eml");
}  // namespace

std::string ComposeViewController::outboxFileName(double date, int number) {
    // Negative dates clamp to the epoch and are rendered in UTC. For example, date 0 with number 3
    // gives "19700101-000000-3.eml".
    std::time_t t = std::time_t(date < 0 ? 0 : date);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec);
    return std::string(stamp) + "-" + std::to_string(number) + ".eml";
}

MailMessage ComposeViewController::preparedMessage() const {
    MailMessage m = mMessage;
    // mDate is set by send just before the bytes are built, so the message's date matches its file
    // name.
    m.date = mDate;
    if (kind() == "message") {
        // Phone numbers travel in a header of their own; To keeps real addresses.
        std::vector<std::string> to, phones;
        for (auto& r : m.to) (isPhoneNumber(r) ? phones : to).push_back(r);
        m.to = std::move(to);
        m.extraHeaders.push_back({"X-Tallyrig-Kind", "message"});
        if (!phones.empty()) m.extraHeaders.push_back({"X-Tallyrig-Recipients", join(phones)});
    }
    return m;
}

std::string ComposeViewController::messageBytes() const { return Mime::buildMessage(preparedMessage()); }

void ComposeViewController::loadView() {
    const Rect screen = Screen::main().bounds();
    auto sheet = make<View>(screen);
    sheet->setTag(kSheetTag);
    sheet->setHoldsTouches(true);
    sheet->setBackgroundColor(Color::whiteColor());
    sheet->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);

    const double w = screen.size.width;
    auto bar = make<View>(Rect(0, 0, w, 44));
    bar->setBackgroundColor(Color::white(0.92));
    bar->setAutoresizingMask(Autoresizing::FlexibleWidth);
    sheet->addSubview(bar);

    // Only a weak reference is captured, so buttons held by the controller's own view do not keep
    // the controller alive.
    std::weak_ptr<ViewController> weak = weak_from_this();
    auto button = [&](const std::string& title, int tag, Rect frame, void (ComposeViewController::*fn)()) {
        auto b = Button::buttonWithType(ButtonType::Custom);
        b->setFrame(frame);
        b->setTag(tag);
        b->setTitle(title);
        b->setTitleColor(Color::rgb255(0, 122, 255));
        b->addTarget(ControlEvent::TouchUpInside, [weak, fn](Control*) {
            // The cast holds because the weak reference was taken from this controller.
            if (auto self = weak.lock()) (static_cast<ComposeViewController*>(self.get())->*fn)();
        });
        bar->addSubview(b);
    };
    button("Cancel", kCancelTag, Rect(8, 0, 72, 44), &ComposeViewController::cancel);
    button("Send", kSendTag, Rect(w - 80, 0, 72, 44), &ComposeViewController::send);
    // The title sits between the two buttons, from x 84 to w − 84.
    bar->addSubview(makeLabel(Rect(84, 0, w - 168, 44), kind() == "mail" ? "New Message" : "New Text", 17));

    double y = 52;
    auto row = [&](const std::string& text, int lines = 1) {
        // Each row is 22 points per line plus a 6-point gap. For example, the first row sits at 52
        // and a second one-line row at 80.
        double h = 22.0 * lines;
        sheet->addSubview(makeLabel(Rect(12, y, w - 24, h), text, 15, lines));
        y += h + 6;
    };
    row("To: " + join(mMessage.to));
    if (!mMessage.cc.empty()) row("Cc: " + join(mMessage.cc));
    if (!mMessage.bcc.empty()) row("Bcc: " + join(mMessage.bcc));
    if (kind() == "mail") row("Subject: " + mMessage.subject);
    for (auto& a : mMessage.attachments)
        row("Attachment: " + Mime::safeFileName(a.fileName) + " (" + a.mimeType + ", " +
            std::to_string(a.data.size()) + " bytes)", 2);
    // The body takes the rest of the sheet, below the rows' last gap, and scrolls when it is
    // longer; its text lines up with the rows (the text view insets its text).
    const double inset = 12 - TextView::kInset, top = y - 6;
    auto body = make<TextView>(Rect(inset, top, w - 2 * inset, std::max(44.0, screen.size.height - top)));
    body->setTag(kBodyTag);
    body->setEditable(false);
    body->setFont(Font::system(15));
    body->setTextColor(Color::black());
    body->setBackgroundColor(Color::clear());
    body->setAlwaysBounceVertical(true);
    body->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
    body->setText(mMessage.body);
    sheet->addSubview(body);
    mBody = body;
    setView(sheet);
}

bool ComposeViewController::presentOverKeyWindow() {
    Window* w = Window::keyWindow();
    // This fails when there is no key window, when the composer has already finished, or when it
    // has no view.
    if (!w || mFinished) return false;
    View* v = view();
    if (!v) return false;
    v->setFrame(w->bounds());
    w->addSubview(viewPtr());
    mOverWindow = true;
    // This requires the controller to be owned by a shared_ptr. The reference is held until
    // dismiss.
    mKeepAlive = shared_from_this();
    return true;
}

void ComposeViewController::send() {
    if (mFinished) return;
    mDate = RunLoop::main().now();
    if (!outboxUsable()) {
        fail("The Outbox folder cannot be written.", "the Outbox folder cannot be written");
        return;
    }
    // The first name nothing stands at. A link there, even to nothing, is the user's: it is
    // passed over, never followed or replaced (writeNew puts the message only at a free name).
    const std::string bytes = messageBytes();
    constexpr int kMaxNumber = 100000;
    std::string name, path;
    int err = EEXIST;
    // Numbers are tried from 1 upward. A name that lstat finds taken, including a dangling link,
    // is skipped. The loop stops at the first successful write or at any error other than EEXIST.
    for (int n = 1; n <= kMaxNumber && err == EEXIST; ++n) {
        name = outboxFileName(mDate, n);
        path = Files::appendingPathComponent(Paths::outbox(), name);
        struct stat st;
        if (::lstat(path.c_str(), &st) == 0) continue;
        // A failure that left errno at 0 becomes EIO, so a failed write never reads as success.
        err = Files::writeNew(path, bytes) ? 0 : (errno != 0 ? errno : EIO);
    }
    // If all 100000 names are taken, err stays EEXIST and the message names the last path tried.
    if (err != 0) {
        // The file system's own words ("No space left on device") tell the user why; the host
        // keeps them English (keepSystemMessagesEnglish).
        const std::string why = std::strerror(err);
        fail(why + ".", "cannot write " + path + ": " + why);
        return;
    }
    mWritten = path;
    EventLog::shared().record(kind() + " sent Outbox/" + name);
    report(true, false, "");
}

void ComposeViewController::cancel() {
    if (mFinished) return;
    EventLog::shared().record(kind() + " cancelled");
    report(false, false, "");
}

void ComposeViewController::fail(const std::string& reason, const std::string& detail) {
    Log::printf("%s composer: %s", kind().c_str(), detail.c_str());
    EventLog::shared().record(kind() + " failed " + eventQuote(reason));
    mFailureReason = reason;
    report(false, true, reason);
}

void ComposeViewController::report(bool sent, bool failed, const std::string& error) {
    // mFinished is set before the delegate is told, so a send or cancel made from inside the
    // delegate or completion is ignored.
    mFinished = true;
    // The delegate may release its reference to us; stay alive until we are done.
    auto self = weak_from_this().lock();
    finish(sent, failed, error);
    // Only a sheet shown over the key window dismisses itself here. A modally presented one is
    // left to its presenter.
    if (mOverWindow) dismiss();
}

void ComposeViewController::dismiss() {
    if (ViewController* p = presentingViewController()) {
        p->dismissModalViewController(true);
    } else if (mOverWindow) {
        if (isViewLoaded()) view()->removeFromSuperview();
        mOverWindow = false;
    }
    // Moving the reference into a no-op task frees the controller on a later pass, after the
    // current call stack has unwound.
    if (mKeepAlive) RunLoop::main().performLater([keep = std::move(mKeepAlive)] {});
}

void MailComposeViewController::finish(bool sent, bool failed, const std::string& error) {
    // Failed takes precedence over sent. When neither holds, the result is Cancelled.
    MailComposeResult r = failed ? MailComposeResult::Failed : sent ? MailComposeResult::Sent : MailComposeResult::Cancelled;
    if (mDelegate) mDelegate->mailComposeControllerDidFinish(this, r, error);
    if (mCompletion) mCompletion(*this, r, error);
}

void MessageComposeViewController::finish(bool sent, bool failed, const std::string& error) {
    MessageComposeResult r = failed ? MessageComposeResult::Failed : sent ? MessageComposeResult::Sent : MessageComposeResult::Cancelled;
    // Unlike the mail delegate, the message delegate receives no error text.
    if (mDelegate) mDelegate->messageComposeViewControllerDidFinish(this, r);
    if (mCompletion) mCompletion(*this, r);
}
