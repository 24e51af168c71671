/*
 * Shared fixture for the widget tests: a temporary bundle holding silent sound files, a 320 x 480
 * screen at scale 1, a manual clock driving the main run loop, fixed layout dimensions, and a
 * window whose root controller's view serves as the stage. PixelCanvas and ninePatch draw test
 * pictures, which tests write into the bundle with writeImage after SetUp. tap, touch and wait
 * send events and advance the loop, and sounds reads back the played sounds from the event log.
 * TearDown undoes the global state in a fixed order.
 */
#pragma once
// A fixture bundle at 1x on a 3.5-inch phone, a manual clock, a window with a stage view as the
// root controller's view, layout constants and a shell that hands the window to the alert.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Common/ExtentionClasses/ImageExtensions.h"
#include "Common/Globals.h"
#include "Common/InterfaceSounds.h"
#include "Common/SettingsKeys.h"
#include "Common/UIDeviceHardware.h"
#include "platform/devices/EventLog.h"
#include "platform/devices/Mixer.h"
#include "platform/devices/Simulator.h"
#include "platform/devices/SoundFile.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "support/TestSupport.h"

namespace widgets {

using Pixel = Image::Pixel;

// A minimal 16-bit mono PCM WAV: 441 frames at 44100 Hz, 10 ms of silence. The RIFF size is 36 +
// 882 = 918, the byte rate is 44100 × 2 = 88200 and the block size is 2.
inline std::string quietWav() {
    auto le32 = [](std::string& s, uint32_t v) { for (int i = 0; i < 4; ++i) s.push_back(char((v >> (8 * i)) & 0xff)); };
    auto le16 = [](std::string& s, uint16_t v) { s.push_back(char(v & 0xff)); s.push_back(char(v >> 8)); };
    const int frames = 441;
    std::string w = "RIFF";
    le32(w, 36 + frames * 2);
    w += "WAVEfmt ";
    le32(w, 16); le16(w, 1); le16(w, 1); le32(w, 44100); le32(w, 88200); le16(w, 2); le16(w, 16);
    w += "data";
    le32(w, frames * 2);
    w.append(frames * 2, '\0');
    return w;
}

// Pixels of a picture, row by row, straight RGBA.
class PixelCanvas {
public:
    // Pixels start as all zero, which is transparent; set ignores points outside the canvas, so a
    // fill may run past the edges.
    PixelCanvas(int w, int h) : mW(w), mH(h), mData(static_cast<size_t>(w) * h * 4, 0) {}
    void set(int x, int y, Pixel p) {
        if (x < 0 || y < 0 || x >= mW || y >= mH) return;
        uint8_t* d = &mData[(static_cast<size_t>(y) * mW + x) * 4];
        d[0] = p.r; d[1] = p.g; d[2] = p.b; d[3] = p.a;
    }
    void fill(int x, int y, int w, int h, Pixel p) {
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i) set(i, j, p);
    }
    ImagePtr image(double scale = 1) const { return Image::fromRGBA(mW, mH, mData.data(), scale); }
    int width() const { return mW; }
    int height() const { return mH; }

private:
    int mW, mH;
    std::vector<uint8_t> mData;
};

// Opaque black, the marker colour for the one-pixel nine-patch frame.
inline const Pixel kMark{0, 0, 0, 255};

// A nine-patch of `w` x `h` picture pixels inside its 1-pixel frame, filled with `fill`, with
// stretch caps and content insets (left, top, right, bottom) in pixels.
inline ImagePtr ninePatch(int w, int h, Pixel fill, const int caps[4], const int content[4]) {
    // Top and left marks give the stretch range and bottom and right the content range. For
    // PopupTest's 40 x 30 keyboard patch with caps of 6, the canvas is 42 x 32 and the top row is
    // marked at x 7 to 34 and the left column at y 7 to 24.
    PixelCanvas c(w + 2, h + 2);
    c.fill(1, 1, w, h, fill);
    for (int x = 1 + caps[0]; x <= w - caps[2]; ++x) c.set(x, 0, kMark);
    for (int y = 1 + caps[1]; y <= h - caps[3]; ++y) c.set(0, y, kMark);
    for (int x = 1 + content[0]; x <= w - content[2]; ++x) c.set(x, h + 1, kMark);
    for (int y = 1 + content[1]; y <= h - content[3]; ++y) c.set(w + 1, y, kMark);
    return c.image();
}

// Holds a non-owning window pointer for the global app delegate, set in SetUp after the window is
// made.
class ShellStub : public AppDelegateInterface {
public:
    Window* getMainWindow() override { return window; }
    Window* window = nullptr;
};

class StageController : public ViewController {
public:
    void loadView() override { setView(make<View>(Rect(0, 0, 320, 480))); }
};

class WidgetTest : public ::testing::Test {
protected:
    // The bundle path is set before the sound files are written, and the sound file cache is
    // cleared after they are written so that they are read again. The event log is cleared so that
    // sounds() sees only this test's plays. The layout constants are the numbers the tests compute
    // frames from, such as the alert's spacings of 16 and 8.
    void SetUp() override {
        Log::setQuiet(true);
        resetGlobals();
        RunLoop::main().reset();
        clock = std::make_shared<ManualClock>();
        RunLoop::main().setClock(clock);
        Paths::setBundle(bundle.path());
        clearImageCache();
        Screen::main().setBounds(Size(320, 480));
        Screen::main().setScale(1);
        UIDeviceHardware::setFactsSource([] { return UIDeviceHardware::Facts{"iPhone5,1", "iPhone", 1.0}; });
        Files::makeDirectories(bundle.file("soundfx"));
        for (const char* f : {"soundfx/beep.mp3", "soundfx/slide.mp3", "soundfx/menu_item_rotated.mp3"})
            testsupport::writeFile(bundle.file(f), quietWav());
        SoundFiles::clearCache();
        Mixer::shared().reset();
        resetInterfaceSounds();
        EventLog::shared().clear();
        Simulator::shared().outputVolume = 1.0;
        gSettings = Value{{kGeneralSoundEnable, Value(true)}};
        gDimens = Value{{"GENERAL_PICKER_WIDTH", Value(200)},
                        {"ACTION_VIEW_FONT_SIZE", Value(15)},
                        {"ACTION_VIEW_SPACE_BTW_BUTTONS", Value(8)},
                        {"ALERT_VIEW_BUTTON_AND_BUTTON_SPACE", Value(8)},
                        {"ALERT_VIEW_BUTTON_FONT_SIZE", Value(16)},
                        {"ALERT_VIEW_MESSAGE_AND_BUTTON_SPACE", Value(16)},
                        {"ALERT_VIEW_MESSAGE_FONT_SIZE", Value(15)},
                        {"ALERT_VIEW_TOP_MARGIN", Value(20)},
                        {"NUMPAD_VIEW_FONT_SIZE", Value(24)},
                        {"TABLEVIEW_SECTION_HEADER_HEIGHT", Value(30)},
                        {"TABLEVIEW_SECTION_FOOTER_HEIGHT", Value(20)},
                        {"SLIDER_ROW_WITH_ICONS_HMARGIN", Value(15)}};

        window = make<Window>(Rect(0, 0, 320, 480));
        window->setBackgroundColor(Color::black());
        stage = make<StageController>();
        window->setRootViewController(stage);
        window->makeKeyAndVisible();
        shell = std::make_shared<ShellStub>();
        shell->window = window.get();
        gAppDelegate = shell;
    }
    // Observers are removed first, then the window before the stage, then pending work runs before
    // the loop is reset; the screen scale goes back to 2.
    void TearDown() override {
        NotificationCenter::defaultCenter().removeAll();
        window.reset();
        stage.reset();
        RunLoop::main().runPending();
        RunLoop::main().reset();
        Application::shared().reset();
        UIDeviceHardware::setFactsSource(nullptr);
        Screen::main().setScale(2);
        Simulator::shared().reset();
        resetInterfaceSounds();
        Mixer::shared().reset();
        clearImageCache();
        resetGlobals();
    }

    void writeImage(const std::string& name, const ImagePtr& image) { ASSERT_TRUE(image->writePNG(bundle.file(name))); }
    void wait(double s) { RunLoop::main().runFor(s); }
    // Sends one phase for pointer 1 at the clock's current time and runs pending work so its
    // handlers finish before the caller continues.
    void touch(TouchPhase phase, Point p) {
        window->sendTouch(phase, p, clock->now(), 1);
        RunLoop::main().runPending();
    }
    void tap(Point p) {
        touch(TouchPhase::Began, p);
        touch(TouchPhase::Ended, p);
    }
    // The centre of a view in window points.
    Point centerOf(const View& v) const {
        const Rect b = v.bounds();
        // Adds the bounds origin, so a view whose bounds are shifted still gives its visible
        // centre in window points.
        return v.convertPoint(Point(b.x() + b.width() / 2, b.y() + b.height() / 2), nullptr);
    }
    View* stageView() { return stage->view(); }
    std::vector<std::string> sounds(const std::string& file) const {
        // Log entries are matched by the prefix "sound play " followed by the file path, so each
        // entry counts one play of that file.
        return EventLog::shared().textsWithPrefix("sound play " + file);
    }

    // A temporary directory used as the app bundle for each test.
    testsupport::TempDir bundle;
    std::shared_ptr<ManualClock> clock;
    std::shared_ptr<Window> window;
    std::shared_ptr<StageController> stage;
    std::shared_ptr<ShellStub> shell;
};

}  // namespace widgets
