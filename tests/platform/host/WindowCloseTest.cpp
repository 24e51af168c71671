// The window's close ends the program at any moment, having saved what a quit saves: a close that
// comes while a start-up step runs, while an alert is up or while a frame is drawn, Ctrl+Q, and a
// signal that comes while the program launches. Each moment is reached by the program itself (a
// step of its start, its first frame), never by waiting. A program of its own: the window host
// makes its QApplication each time it runs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Canvas.h"
#include "platform/host/Host.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Make.h"
#include "platform/ui/Window.h"
#include "support/TestNames.h"
#include "support/TestSupport.h"

namespace {

// The device's screen in its desktop window.
QWindow* screenWindow() {
    for (QWindow* w : QGuiApplication::topLevelWindows())
        if (w->title() == "Tallyrig") return w;
    return nullptr;
}

// What the window manager's close button sends, and Ctrl+Q as the keyboard sends it: each comes
// after the event at hand, as the desktop's events do.
void postClose() {
    if (QWindow* w = screenWindow()) QCoreApplication::postEvent(w, new QCloseEvent);
}
void postCtrlQ() {
    if (QWindow* w = screenWindow())
        QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyPress, Qt::Key_Q, Qt::ControlModifier, "\x11"));
}

struct Record {
    int terminations = 0;
    int frames = 0;
    int framesAfterTheEnd = 0;  // drawings once the application has terminated
    bool closed = false;          // the close (or Ctrl+Q, or the signal) has been sent
    bool alertWasUp = false;
    bool panelMade = false;  // the simulator panel, the start's last step
};
Record gRecord;

// Draws on every frame and asks for the next: the program is never idle on its own.
class Busy : public View {
public:
    std::function<void()> onFirstDraw;
    void drawRect(Canvas& c, const Rect& r) override {
        c.setFillColor(Color(0.2, 0.4, 0.6, 1));
        c.fillRect(r);
        ++gRecord.frames;
        if (Application::shared().isTerminated()) ++gRecord.framesAfterTheEnd;
        if (auto fn = std::move(onFirstDraw)) {
            onFirstDraw = nullptr;
            fn();
        }
        std::weak_ptr<View> self = weak_from_this();
        RunLoop::main().performLater([self] {
            if (auto v = self.lock()) v->setNeedsDisplay();
        });
    }
    bool hasCustomDrawing() const override { return true; }
};

enum class Moment { Launch, StartUpWork, Alert, Frame };

// A program of one busy screen that is closed at `moment` by `how`, and saves on terminating as
// the application does.
class Closed : public ApplicationDelegate {
public:
    Closed(Moment moment, std::function<void()> how) : mMoment(moment), mHow(std::move(how)) {}
    // Released as the window host ends, while what it made still stands.
    ~Closed() override { gRecord.panelMade = !QApplication::topLevelWidgets().isEmpty(); }

    bool didFinishLaunching(const Value&) override {
        // A close that is lost would leave the loop running: it ends with another status then.
        QTimer::singleShot(60000, qApp, [] { QCoreApplication::exit(99); });
        mWindow = make<Window>(Screen::main().bounds());
        mBusy = make<Busy>(Screen::main().bounds());
        mWindow->addSubview(mBusy);
        mWindow->makeKeyAndVisible();
        auto close = [how = mHow] {
            gRecord.closed = true;
            how();
        };
        switch (mMoment) {
            case Moment::Launch:
                close();
                break;
            case Moment::StartUpWork:
                // Work put off until the first frame is on screen, as the menu's pictures are.
                Application::shared().performAfterFirstFrame(close);
                break;
            case Moment::Alert: {
                auto alert = makeWith<AlertView>(&AlertView::initWithTitle, std::string("Rate Tallyrig"),
                                                 std::string("A question at start."), std::string("No, Thanks"),
                                                 std::vector<std::string>{"Rate It Now"});
                alert->onDidPresent = [close](AlertView* shown) {
                    // Once the loop runs, with the alert on the screen.
                    QTimer::singleShot(0, qApp, [close, shown] {
                        const std::vector<AlertView*> up = AlertView::visibleAlerts();
                        gRecord.alertWasUp = std::find(up.begin(), up.end(), shown) != up.end();
                        close();
                    });
                };
                alert->show();
                break;
            }
            case Moment::Frame:
                mBusy->onFirstDraw = close;
                break;
        }
        return true;
    }
    void willTerminate() override {
        ++gRecord.terminations;
        Files::writeAtomically(Files::appendingPathComponent(Paths::documents(), "saved"), "yes\n");
    }

private:
    Moment mMoment;
    std::function<void()> mHow;
    std::shared_ptr<Window> mWindow;
    std::shared_ptr<Busy> mBusy;
};

struct CloseCase {
    const char* name;
    Moment moment;
    void (*how)();
};

class WindowClose : public ::testing::TestWithParam<CloseCase> {
protected:
    void SetUp() override {
        Log::setQuiet(!std::getenv("TALLYRIG_TEST_LOG"));
        gRecord = Record();
    }
    int runProgram() {
        HostConfig config;
        config.home = home.path();
        config.bundle = testsupport::bundleDir();
        config.machineDevices = false;
        const CloseCase c = GetParam();
        return runWindow(config, [c] { return std::make_shared<Closed>(c.moment, c.how); });
    }
    testsupport::TempDir home;
};

TEST_P(WindowClose, EndsTheProgramHavingSavedWhatAQuitSaves) {
    EXPECT_EQ(runProgram(), 0);
    EXPECT_TRUE(gRecord.closed);
    EXPECT_EQ(gRecord.terminations, 1);
    EXPECT_EQ(testsupport::readFile(home.file("Documents/saved")), "yes\n");
    // Nothing is drawn once the program is to end, and no step of the start is taken after the
    // close (each comes after the desktop's events that came before it).
    EXPECT_EQ(gRecord.framesAfterTheEnd, 0);
    EXPECT_FALSE(gRecord.panelMade);
    if (GetParam().moment == Moment::Alert) EXPECT_TRUE(gRecord.alertWasUp);
    // Asked to end while it launched, the program opens no window.
    if (GetParam().moment == Moment::Launch) EXPECT_EQ(gRecord.frames, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Moments, WindowClose,
    ::testing::Values(CloseCase{"close_during_start_up_work", Moment::StartUpWork, postClose},
                      CloseCase{"close_during_an_alert", Moment::Alert, postClose},
                      CloseCase{"close_during_a_frame", Moment::Frame, postClose},
                      CloseCase{"ctrl_q_during_start_up_work", Moment::StartUpWork, postCtrlQ},
                      CloseCase{"ctrl_q_during_a_frame", Moment::Frame, postCtrlQ},
                      // SIGTERM from the desktop's session while the program launches: it ends
                      // in order once launched, without opening its window.
                      CloseCase{"signal_during_the_launch", Moment::Launch, [] { std::raise(SIGTERM); }}),
    testsupport::nameFrom(&CloseCase::name));

}  // namespace

int main(int argc, char** argv) {
    testsupport::prepareTestEnvironment();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
