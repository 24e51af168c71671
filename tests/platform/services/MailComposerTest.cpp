/*
 * Tests the mail and text-message composers, which on send write a MIME message into the outbox
 * folder under the temporary home and report the result to a delegate or completion handler. A
 * small reader (parsePart, parseMultipart, unbase64) turns the written file back into headers and
 * decoded parts, so tests check content rather than raw bytes. The fixture installs a manual
 * clock, so file names share one second and differ only by a trailing sequence number. Further
 * tests cover taken names, cancel, an unusable outbox, the sheet's buttons, removal from the key
 * window and scrolling a long body.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <sys/stat.h>

#include "support/FileFaults.h"
#include "support/TestSupport.h"
#include "platform/devices/EventLog.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/services/MailComposer.h"
#include "platform/ui/Button.h"
#include "platform/ui/Window.h"

using testsupport::TempDir;

namespace {

class Recorder : public MailComposeDelegate {
public:
    void mailComposeControllerDidFinish(MailComposeViewController* c, MailComposeResult r,
                                        const std::string& error) override {
        results.push_back(r);
        errors.push_back(error);
    }
    std::vector<MailComposeResult> results;
    std::vector<std::string> errors;
};

// A small reader of what the composer writes: headers of the top part and the parts of a
// multipart body, with base64 decoded.
struct Part {
    std::map<std::string, std::string> headers;
    std::string body;
};

// Each alphabet character adds 6 bits to v. Whenever 8 or more bits are pending, the top 8 are
// emitted as a byte. Characters outside the alphabet, such as '=' padding and line breaks, are
// skipped.
std::string unbase64(const std::string& s) {
    static const std::string tbl = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    int bits = 0;
    unsigned v = 0;
    for (char c : s) {
        size_t p = tbl.find(c);
        if (p == std::string::npos) continue;
        v = (v << 6) | unsigned(p);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += char((v >> bits) & 0xff);
        }
    }
    return out;
}

// Headers end at the first blank line (CRLF CRLF); with none, the whole text is read as headers
// and the body is empty.
Part parsePart(const std::string& text) {
    Part p;
    size_t end = text.find("\r\n\r\n");
    std::string head = text.substr(0, end);
    p.body = end == std::string::npos ? "" : text.substr(end + 4);
    size_t i = 0;
    std::string last;
    // "<=" lets the last header line, which has no trailing CRLF, be read. Then i = j + 2 passes
    // the end and stops the loop.
    while (i <= head.size()) {
        size_t j = head.find("\r\n", i);
        if (j == std::string::npos) j = head.size();
        std::string line = head.substr(i, j - i);
        // A line starting with a space continues the previous header and is appended with that
        // space kept. Lines without ": " are ignored.
        if (!line.empty() && line[0] == ' ') {
            p.headers[last] += line;
        } else if (size_t colon = line.find(": "); colon != std::string::npos) {
            last = line.substr(0, colon);
            p.headers[last] = line.substr(colon + 2);
        }
        i = j + 2;
    }
    return p;
}

std::vector<Part> parseMultipart(const Part& top) {
    // at() throws if the top part has no Content-Type, so this is only called on multipart
    // messages.
    const std::string& type = top.headers.at("Content-Type");
    size_t b = type.find("boundary=\"");
    // Delimiters are the boundary parameter's value prefixed with "--".
    std::string boundary = "--" + type.substr(b + 10, type.find('"', b + 10) - b - 10);
    std::vector<Part> parts;
    size_t pos = top.body.find(boundary);
    while (pos != std::string::npos) {
        size_t start = pos + boundary.size();
        // A delimiter followed by "--" closes the body. Otherwise the CRLF after it is skipped.
        if (top.body.compare(start, 2, "--") == 0) break;
        start += 2;
        // Each part runs up to the CRLF before the next delimiter, which belongs to that
        // delimiter. For "--X\r\nA: b\r\n\r\nhi\r\n--X--" this yields one part whose body is "hi".
        size_t next = top.body.find("\r\n" + boundary, start);
        parts.push_back(parsePart(top.body.substr(start, next - start)));
        pos = next == std::string::npos ? next : next + 2;
    }
    return parts;
}

class MailComposerTest : public ::testing::Test {
protected:
    void SetUp() override {
        RunLoop::main().reset();
        RunLoop::main().setClock(std::make_shared<ManualClock>());  // 2026-01-01 12:00:00
        ASSERT_TRUE(Paths::setHome(home.path()));
        EventLog::shared().clear();
        Log::setQuiet(true);
    }
    void TearDown() override { RunLoop::main().reset(); }

    // Each call gives a new composer with the same subject, body and recipient. It reports to the
    // fixture's Recorder through a raw pointer, which stays valid because the fixture outlives the
    // test's composers.
    std::shared_ptr<MailComposeViewController> composer() {
        auto c = std::make_shared<MailComposeViewController>();
        c->setSubject("Seismometer data");
        c->setMessageBody("Thanks for using Tallyrig.\n");
        c->setToRecipients({"ann@example.com"});
        c->setMailComposeDelegate(&delegate);
        return c;
    }

    // Depth-first search of the view tree for a button whose normal-state title matches; returns
    // the first found or null.
    static Button* findButton(View* v, const std::string& title) {
        if (auto b = dynamic_cast<Button*>(v); b && b->titleForState(ControlState::Normal) == title) return b;
        for (auto& s : v->subviews())
            if (auto b = findButton(s.get(), title)) return b;
        return nullptr;
    }

    TempDir home;
    Recorder delegate;
};

}  // namespace

TEST_F(MailComposerTest, SendWritesAnEmlThatParsesBack) {
    std::string bytes;
    // All 256 byte values, so the round trip through base64 proves the attachment is binary-safe.
    for (int i = 0; i < 256; ++i) bytes += char(i);
    auto c = composer();
    c->addAttachmentData(bytes, "application/zip", "SeismometerData.zip");
    ASSERT_TRUE(MailComposeViewController::canSendMail());
    c->send();

    ASSERT_EQ(delegate.results, std::vector<MailComposeResult>{MailComposeResult::Sent});
    // The file name is the clock's second followed by a sequence number, here 1 for the first
    // message.
    EXPECT_EQ(c->writtenPath(), Paths::outbox() + "/20260101-120000-1.eml");
    EXPECT_EQ(EventLog::shared().texts(), std::vector<std::string>{"mail sent Outbox/20260101-120000-1.eml"});
    // Only the message is left: no temporary file beside it.
    EXPECT_EQ(Files::list(Paths::outbox()), std::vector<std::string>{"20260101-120000-1.eml"});

    Part top = parsePart(testsupport::readFile(c->writtenPath()));
    EXPECT_EQ(top.headers["To"], "ann@example.com");
    EXPECT_EQ(top.headers["Subject"], "Seismometer data");
    EXPECT_EQ(top.headers["Date"], "Thu, 01 Jan 2026 12:00:00 +0000");
    EXPECT_EQ(top.headers["MIME-Version"], "1.0");
    auto parts = parseMultipart(top);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].headers["Content-Type"], "text/plain; charset=utf-8");
    // The body's LF line ending is written as CRLF.
    EXPECT_EQ(parts[0].body, "Thanks for using Tallyrig.\r\n");
    EXPECT_EQ(parts[1].headers["Content-Type"], "application/zip; name=\"SeismometerData.zip\"");
    EXPECT_EQ(parts[1].headers["Content-Disposition"], "attachment; filename=\"SeismometerData.zip\"");
    EXPECT_EQ(unbase64(parts[1].body), bytes);

    // Sending twice is refused; a second composer in the same second gets the next number.
    c->send();
    c->cancel();
    EXPECT_EQ(delegate.results.size(), 1u);
    // A new composer in the same second takes sequence 2 instead of overwriting 1.
    composer()->send();
    EXPECT_TRUE(Files::exists(Paths::outbox() + "/20260101-120000-2.eml"));
}

// Whatever stands at the next name (a link even to nothing, a FIFO, a folder) is the user's:
// the message takes the next number, and the thing stays as it was, never followed or replaced.
class OutboxNameTaken : public MailComposerTest, public ::testing::WithParamInterface<testsupport::FileStandIn> {
protected:
    void TearDown() override {
        // Restored before the base teardown so later tests create files normally even if this one
        // stops midway.
        Files::simulateNoUnnamedFiles(false);
        MailComposerTest::TearDown();
    }
};

TEST_P(OutboxNameTaken, TheMessageTakesTheNextNumber) {
    const std::string taken = Paths::outbox() + "/20260101-120000-1.eml";
    testsupport::putStandIn(taken, GetParam());
    struct stat before {};
    ASSERT_EQ(::lstat(taken.c_str(), &before), 0);
    for (bool named : {false, true}) {
        // The first pass creates files normally and takes 2. The second simulates no unnamed files
        // and takes 3, since 2 is now used as well.
        Files::simulateNoUnnamedFiles(named);
        auto c = composer();
        c->send();
        EXPECT_EQ(c->writtenPath(), Paths::outbox() + (named ? "/20260101-120000-3.eml" : "/20260101-120000-2.eml"));
        EXPECT_NE(testsupport::readFile(c->writtenPath()).find("Thanks for using Tallyrig."), std::string::npos);
        testsupport::expectStandInAt(taken, GetParam(), before, taken);
    }
    EXPECT_EQ(delegate.results, (std::vector<MailComposeResult>{MailComposeResult::Sent, MailComposeResult::Sent}));
    std::vector<std::string> expected = {"20260101-120000-1.eml", "20260101-120000-2.eml", "20260101-120000-3.eml"};
    // Only with LinkToAFile does the outbox listing also hold an entry named
    // "users-file-20260101-120000-1.eml", so it is added to the expectation.
    if (GetParam() == testsupport::FileStandIn::LinkToAFile) expected.push_back("users-file-20260101-120000-1.eml");
    EXPECT_EQ(Files::list(Paths::outbox()), expected);  // nothing set aside, no temporary left
}

INSTANTIATE_TEST_SUITE_P(Table, OutboxNameTaken,
                         ::testing::Values(testsupport::FileStandIn::DanglingLink, testsupport::FileStandIn::LinkToAFile,
                                           testsupport::FileStandIn::Fifo, testsupport::FileStandIn::Folder),
                         [](const auto& info) { return std::string(testsupport::standInName(info.param)); });

TEST_F(MailComposerTest, CancelWritesNothing) {
    auto c = composer();
    int completions = 0;
    // The completion handler runs alongside the delegate; both are told exactly once.
    c->setCompletionHandler([&](MailComposeViewController&, MailComposeResult r, const std::string&) {
        EXPECT_EQ(r, MailComposeResult::Cancelled);
        ++completions;
    });
    c->cancel();
    EXPECT_EQ(delegate.results, std::vector<MailComposeResult>{MailComposeResult::Cancelled});
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(c->writtenPath().empty());
    EXPECT_TRUE(Files::list(Paths::outbox()).empty());
    EXPECT_EQ(EventLog::shared().texts(), std::vector<std::string>{"mail cancelled"});
}

TEST_F(MailComposerTest, UnusableOutboxFailsInsteadOfReportingSent) {
    ASSERT_TRUE(testsupport::removeTree(Paths::outbox()));
    // A regular file in place of the outbox folder makes canSendMail false and send report Failed
    // with a non-empty error.
    testsupport::writeFile(Paths::outbox(), "a file where the folder should be");
    EXPECT_FALSE(MailComposeViewController::canSendMail());
    auto c = composer();
    c->send();
    ASSERT_EQ(delegate.results, std::vector<MailComposeResult>{MailComposeResult::Failed});
    EXPECT_FALSE(delegate.errors[0].empty());
    EXPECT_TRUE(c->writtenPath().empty());
}

TEST_F(MailComposerTest, SheetButtonsSendAndCancel) {
    auto c = composer();
    // Building the sheet view creates its Send and Cancel buttons.
    View* sheet = c->view();
    ASSERT_NE(sheet, nullptr);
    Button* send = findButton(sheet, "Send");
    ASSERT_NE(send, nullptr);
    ASSERT_NE(findButton(sheet, "Cancel"), nullptr);
    // TouchUpInside on Send runs the same path as send() and reports Sent.
    send->sendActionsForControlEvents(ControlEvent::TouchUpInside);
    EXPECT_EQ(delegate.results, std::vector<MailComposeResult>{MailComposeResult::Sent});

    auto d = composer();
    findButton(d->view(), "Cancel")->sendActionsForControlEvents(ControlEvent::TouchUpInside);
    EXPECT_EQ(delegate.results.back(), MailComposeResult::Cancelled);
}

TEST_F(MailComposerTest, TextMessagesKeepPhoneNumbersOutOfTheAddressHeaders) {
    auto m = std::make_shared<MessageComposeViewController>();
    std::vector<MessageComposeResult> results;
    m->setCompletionHandler([&](MessageComposeViewController&, MessageComposeResult r) { results.push_back(r); });
    m->setRecipients({"+1 555 0100", "ann@example.com"});
    m->setBody("62 dB at noon");
    m->send();
    ASSERT_EQ(results, std::vector<MessageComposeResult>{MessageComposeResult::Sent});
    Part top = parsePart(testsupport::readFile(m->writtenPath()));
    // Recipients that are not mail addresses go into the separate recipients header, leaving only
    // the mail address in To.
    EXPECT_EQ(top.headers["To"], "ann@example.com");
    EXPECT_EQ(top.headers["X-Tallyrig-Kind"], "message");
    EXPECT_EQ(top.headers["X-Tallyrig-Recipients"], "+1 555 0100");
    EXPECT_EQ(top.body, "62 dB at noon\r\n");
    EXPECT_EQ(EventLog::shared().texts(), std::vector<std::string>{"message sent Outbox/20260101-120000-1.eml"});
}

TEST_F(MailComposerTest, OverTheKeyWindowTheSheetRemovesItself) {
    auto window = make<Window>(Rect(0, 0, 375, 667));
    window->makeKeyAndVisible();
    // Skipped rather than failed when this build of the views has no key window.
    if (Window::keyWindow() != window.get()) GTEST_SKIP() << "no key window in this build of the views";
    std::weak_ptr<MailComposeViewController> weak;
    {
        auto c = composer();
        weak = c;
        ASSERT_TRUE(c->presentOverKeyWindow());
    }
    ASSERT_FALSE(weak.expired());  // the window shows it, so it stays
    View* sheet = weak.lock()->view();
    EXPECT_EQ(sheet->superview(), window.get());
    findButton(sheet, "Send")->sendActionsForControlEvents(ControlEvent::TouchUpInside);
    EXPECT_EQ(delegate.results, std::vector<MailComposeResult>{MailComposeResult::Sent});
    // The sheet removes itself on the next run loop pass, after which the controller is freed and
    // the weak pointer expires.
    RunLoop::main().runPending();
    EXPECT_TRUE(weak.expired());
}

// A body longer than the sheet (a report of twenty laps and splits) scrolls by drag to its last line, on
// the small phone and the larger one; the sheet's text view holds it whole.
struct SheetScreen {
    const char* name;
    Size size;
};
// Lets googletest print a parameter by its name instead of its raw bytes.
void PrintTo(const SheetScreen& s, std::ostream* os) { *os << s.name; }

class MailComposerBody : public MailComposerTest, public ::testing::WithParamInterface<SheetScreen> {};

TEST_P(MailComposerBody, ALongBodyScrollsToItsLastLine) {
    const Size screen = GetParam().size;
    const Rect oldScreen = Screen::main().bounds();
    // The main screen is set to the parameter's size for this test and put back at the end.
    Screen::main().setBounds(screen);
    auto window = make<Window>(Rect(Point(), screen));
    window->makeKeyAndVisible();
    std::string body = "Stopwatch report\n\n";
    for (int i = 1; i <= 20; ++i) body += "Lap " + std::to_string(i) + "  -  00:00:0" + std::to_string(i) + ".00\n";
    body += "\nSplits\n";
    for (int i = 1; i <= 20; ++i) body += "Split " + std::to_string(i) + "  -  00:00:1" + std::to_string(i) + ".00\n";
    body += "\nFastest lap: Lap 01\nSlowest lap: Lap 20\nAverage lap: 00:00:04.50\nEnd of statistics";
    auto c = composer();
    c->setMessageBody(body);
    c->addAttachmentData("abc", "text/plain", "laps.txt");
    ASSERT_TRUE(c->presentOverKeyWindow());
    window->layoutIfNeeded();
    TextView* view = c->bodyView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->text(), body);
    EXPECT_FALSE(view->isEditable());
    const Rect onScreen = view->convertRect(view->bounds(), nullptr);
    // The body view stays at least 44 points below the screen's top and within its bottom edge.
    EXPECT_GE(onScreen.minY(), 44);
    EXPECT_LE(onScreen.maxY(), screen.height);
    // The text is taller than the view, so it can scroll, and it starts at offset 0.
    EXPECT_GT(view->contentSize().height, view->bounds().height());
    EXPECT_EQ(view->contentOffset().y, 0);
    // Drags up the sheet's body, as a finger would, until the content stops.
    const double x = onScreen.midX();
    // Four drags, each moving from 10 points above the view's bottom to 10 points below its top in
    // ten 0.02 second steps. For a 300 point view each step is 28 points. The 3 second run after
    // each release lets any deceleration finish.
    for (int n = 0; n < 4; ++n) {
        double t = RunLoop::main().now();
        window->sendTouch(TouchPhase::Began, Point(x, onScreen.maxY() - 10), t, 1);
        for (int i = 1; i <= 10; ++i) {
            t += 0.02;
            RunLoop::main().runFor(0.02);
            window->sendTouch(TouchPhase::Moved, Point(x, onScreen.maxY() - 10 - i * (onScreen.height() - 20) / 10), t, 1);
        }
        window->sendTouch(TouchPhase::Ended, Point(x, onScreen.minY() + 10), t, 1);
        RunLoop::main().runFor(3);
    }
    // After the drags the offset should rest at its maximum, content height minus view height, to
    // within half a point.
    EXPECT_NEAR(view->contentOffset().y, view->contentSize().height - view->bounds().height(), 0.5);
    c->cancel();
    Screen::main().setBounds(oldScreen.size);
}

INSTANTIATE_TEST_SUITE_P(Phones, MailComposerBody,
                         ::testing::Values(SheetScreen{"Small", Size(320, 480)}, SheetScreen{"Medium", Size(375, 667)}),
                         [](const ::testing::TestParamInfo<SheetScreen>& info) { return std::string(info.param.name); });
