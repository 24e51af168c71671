/*
 * Checks the shared helpers that persist settings and timer slots, size timer rows to the screen,
 * do small numeric work, pick the interface language, list files, gate location use, report the
 * version, hand off profile links and shrink labels to fit. Fixtures point the home or bundle
 * folder at a fresh temporary directory and reset the globals before and after each test, so no
 * state leaks between tests through the globals, the image cache, the screen or the device
 * languages. Logging is kept quiet but captured, so a failure can be asserted by looking for a
 * fragment of its message.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Common/ExtentionClasses/ImageExtensions.h"
#include "Common/Globals.h"
#include "Common/SettingsKeys.h"
#include "Common/UIDeviceHardware.h"
#include "Common/Utilities.h"
#include "platform/devices/Device.h"
#include "platform/devices/Simulator.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"
#include "support/TestSupport.h"

namespace {

// True when any captured log line contains the fragment anywhere in it. Callers clear the log
// first, so a match from an earlier test cannot count.
bool logged(const std::string& fragment) {
    for (const std::string& line : Log::lines())
        if (line.find(fragment) != std::string::npos) return true;
    return false;
}

// Every test here gets its own empty home, so the Documents listing holds only what
// saveSettingsAndTimerCells wrote in that test.
class SaveSettings : public ::testing::Test {
protected:
    void SetUp() override {
        Log::setQuiet(true);
        Log::clear();
        resetGlobals();
        // The settings and slot paths resolve under this home, so the test stops here if it cannot
        // be set rather than writing into a real home.
        ASSERT_TRUE(Paths::setHome(home.path()));
    }
    void TearDown() override { resetGlobals(); }
    // Returns bare file names, which is what the expectations below compare against.
    std::vector<std::string> documents() const { return Files::list(Paths::documents()); }
    testsupport::TempDir home;
};

// Builds one timer slot. The name is one-based ("Timer 1" for i = 0) while the duration holds the
// zero-based index, so slots read back apart.
Value slot(int i) {
    return Value{{kSettingTimerName, Value(stringWithFormat("Timer %d", i + 1))},
                 {kSettingTimerRepeat, Value(false)},
                 {kSettingTimerDefaultDuration, Value(i)}};
}

TEST_F(SaveSettings, WritesTheStoreAndTheSlotsInUse) {
    gSettings = Value{{kGeneralSoundEnable, Value(true)}, {kProtractorLastAngle, Value(1.5707964f)}};
    // Three slots are filled but the count is 2, so only the first two slot files may appear, not
    // timer_cell_3.dat.
    gTimerCount = 2;
    for (int i = 0; i < 3; ++i) gTimerSettings[i] = slot(i);
    EXPECT_TRUE(saveSettingsAndTimerCells());
    // Written atomically: no temporary file is left beside them.
    EXPECT_EQ(documents(), (std::vector<std::string>{"settings_1.3.0.dat", "timer_cell_1.dat", "timer_cell_2.dat"}));
    // The store's file name carries a version string, and slot files are numbered from 1: slot
    // index 0 maps to timer_cell_1.dat.
    EXPECT_EQ(settingsFilePath(), home.path() + "/Documents/settings_1.3.0.dat");
    EXPECT_EQ(timerCellFilePath(0), home.path() + "/Documents/timer_cell_1.dat");
    const std::optional<Value> settings = PropertyList::read(settingsFilePath());
    ASSERT_TRUE(settings);
    EXPECT_EQ(*settings, gSettings);
    // The store is written as an XML property list, so its text starts with the XML declaration.
    const std::string xml = testsupport::readFile(settingsFilePath());
    EXPECT_NE(xml.find("<?xml"), std::string::npos);
    const std::optional<Value> second = PropertyList::read(timerCellFilePath(1));
    ASSERT_TRUE(second);
    EXPECT_EQ((*second)[kSettingTimerName].stringValue(), "Timer 2");
}

// The count is left as resetGlobals leaves it. A filled slot 0 is still not written, because the
// count decides which slots are saved, not their content.
TEST_F(SaveSettings, WithoutSlotsOnlyTheStore) {
    gSettings = Value{{kGeneralShowHelp, Value(false)}};
    gTimerSettings[0] = slot(0);
    EXPECT_TRUE(saveSettingsAndTimerCells());
    EXPECT_EQ(documents(), std::vector<std::string>{"settings_1.3.0.dat"});
}

// gSettings is left as resetGlobals leaves it, and no settings file is expected, only the one
// slot.
TEST_F(SaveSettings, WithoutAStoreOnlyTheSlots) {
    gTimerCount = 1;
    gTimerSettings[0] = slot(0);
    EXPECT_TRUE(saveSettingsAndTimerCells());
    EXPECT_EQ(documents(), std::vector<std::string>{"timer_cell_1.dat"});
}

// A count of 25 is clamped to the storage size. With no store set, all ten files are slot files.
TEST_F(SaveSettings, ACountBeyondTheStorageWritesTenSlots) {
    gTimerCount = 25;
    for (int i = 0; i < kMaxTimerSlots; ++i) gTimerSettings[i] = slot(i);
    EXPECT_TRUE(saveSettingsAndTimerCells());
    EXPECT_EQ(documents().size(), 10u);
}

TEST_F(SaveSettings, AFailedWriteIsLoggedAndTheRestIsStillWritten) {
    gSettings = Value{{kGeneralShowHelp, Value(true)}};
    gTimerCount = 2;
    gTimerSettings[0] = slot(0);
    gTimerSettings[1] = slot(1);
    // A folder where the settings file should be: the write cannot replace it.
    ASSERT_TRUE(Files::makeDirectories(settingsFilePath() + "/blocked"));
    // The settings write fails and the call reports false, but the two slot files after it are
    // still written.
    EXPECT_FALSE(saveSettingsAndTimerCells());
    EXPECT_TRUE(logged("Could not save the settings"));
    EXPECT_TRUE(Files::exists(timerCellFilePath(0)));
    EXPECT_TRUE(Files::exists(timerCellFilePath(1)));
}

// Builds a bundle of 1x images at screen scale 1: a 40-point-high button, a 50-point-high cell
// background and a 12 x 12 nine-patch tile. With the 10-point margin in gDimens, the row count can
// be computed by hand.
class TimerRows : public ::testing::Test {
protected:
    void SetUp() override {
        Log::setQuiet(true);
        resetGlobals();
        Paths::setBundle(bundle.path());
        // Images cached from another test's bundle would otherwise be reused instead of the files
        // written here.
        clearImageCache();
        Screen::main().setScale(1);
        // Fixed device facts, so the hardware lookup does not depend on the machine running the
        // test.
        UIDeviceHardware::setFactsSource([] { return UIDeviceHardware::Facts{"iPhone5,1", "iPhone", 1.0}; });
        gDimens = Value{{"GENERAL_BUTTON_VMARGIN", Value(10)}};
        solid(20, 40)->writePNG(bundle.file("button_info_1x.png"));
        solid(20, 50)->writePNG(bundle.file("timer_cell_background_ninepatch_1x.png"));
        // 12 x 12 nine-patch whose right column is marked at row 6: insets top 5, bottom 4.
        std::vector<uint8_t> rgba(12 * 12 * 4, 0);
        // Byte offset of pixel (x 11, y 6) in a 12-pixel-wide RGBA buffer, plus 3 for the alpha
        // channel: (6 * 12 + 11) * 4 + 3 = 335. Only this pixel is made opaque.
        rgba[(6 * 12 + 11) * 4 + 3] = 255;
        Image::fromRGBA(12, 12, rgba.data(), 1)->writePNG(bundle.file("tile_base_1x.png"));
    }
    // Puts back scale 2 and a 375 x 667 screen, the values other tests start from.
    void TearDown() override {
        UIDeviceHardware::setFactsSource(nullptr);
        Screen::main().setScale(2);
        Screen::main().setBounds(Size(375, 667));
        clearImageCache();
        resetGlobals();
    }
    static ImagePtr solid(double w, double h) { return Image::solid(Size(w, h), Color::red(), 1); }
    testsupport::TempDir bundle;
};

TEST_F(TimerRows, FitTheScreenHeight) {
    struct Case { double height; int rows; };
    // floor((H - (40 + 2 * 10) - 5 - 4) / 50), clamped to 1..10.
    for (Case c : {Case{480, 8}, Case{569, 10}, Case{518, 8}, Case{519, 9}, Case{2000, 10}, Case{100, 1}, Case{0, 1}}) {
        // Traces: 480 - 60 - 9 = 411, and 411 / 50 gives 8. At 518, 449 gives 8; at 519, 450 gives
        // 9; at 569, 500 gives 10. At 100 the result is 0 and at 0 it is negative, and both clamp
        // to 1.
        Screen::main().setBounds(Size(320, c.height));
        EXPECT_EQ(timerCellsPerRow(), c.rows) << c.height;
    }
}

// Without the cell image the cell height would be zero, and the count falls back to one row.
TEST_F(TimerRows, AMissingCellImageGivesOneRowWithoutDividingByZero) {
    Files::remove(bundle.file("timer_cell_background_ninepatch_1x.png"));
    clearImageCache();
    Screen::main().setBounds(Size(320, 480));
    EXPECT_EQ(timerCellsPerRow(), 1);
}

// The sign bit decides: positive zero gives 1 and negative zero gives -1.
TEST(NumericHelpers, SignOf) {
    EXPECT_EQ(signOf(0.0f), 1);
    EXPECT_EQ(signOf(-0.0f), -1);
    EXPECT_EQ(signOf(-0.5f), -1);
    EXPECT_EQ(signOf(3.0f), 1);
}

// Rounds away from zero to a multiple of 3, keeping exact multiples: 4 gives 6, -0.1 gives -3 and
// 3 stays 3. Zero and NaN both give 3, never 0.
TEST(NumericHelpers, RoundAwayToMultipleOf3) {
    struct Case { float x, expected; };
    for (Case c : {Case{4, 6}, Case{-4, -6}, Case{3, 3}, Case{0, 3}, Case{0.1f, 3}, Case{-0.1f, -3}, Case{-3, -3},
                   Case{std::numeric_limits<float>::quiet_NaN(), 3}})
        EXPECT_EQ(roundAwayToMultipleOf3(c.x), c.expected) << c.x;
}

// Every numeric field is zeroed, and the timestamp text is emptied by its first character becoming
// the terminator.
TEST(NumericHelpers, ResetAccelerationSample) {
    AccelerationSample s;
    s.x = 1, s.y = 2, s.z = 3, s.monitor = 7;
    s.timestamp[0] = '1';
    resetAccelerationSample(s);
    EXPECT_EQ(s.x, 0);
    EXPECT_EQ(s.z, 0);
    EXPECT_EQ(s.monitor, 0);
    EXPECT_EQ(s.timestamp[0], '\0');
}

// Puts the preferred languages back to English only, since Device::current() is shared across
// tests.
class Languages : public ::testing::Test {
protected:
    void SetUp() override { Paths::setBundle(bundle.path()); }
    void TearDown() override { Device::current().setPreferredLanguages({"en"}); }
    testsupport::TempDir bundle;
};

TEST_F(Languages, FirstEnglishOrLocalisedLanguageDecides) {
    Device::current().setPreferredLanguages({"de", "en"});
    EXPECT_TRUE(shouldUseEnglish());
    Files::makeDirectories(bundle.file("de.lproj"));
    EXPECT_FALSE(shouldUseEnglish());
    // An English variant listed first wins even though de.lproj exists.
    Device::current().setPreferredLanguages({"en-GB", "de"});
    EXPECT_TRUE(shouldUseEnglish());
    // zh-Hans-CN reads as English until a zh-Hans.lproj folder exists, so the region part is
    // dropped when matching folders.
    Device::current().setPreferredLanguages({"zh-Hans-CN"});
    EXPECT_TRUE(shouldUseEnglish());
    Files::makeDirectories(bundle.file("zh-Hans.lproj"));
    EXPECT_FALSE(shouldUseEnglish());
    // Only a folder at the top of the bundle counts.
    Device::current().setPreferredLanguages({"fr"});
    Files::makeDirectories(bundle.file("sub/fr.lproj"));
    EXPECT_TRUE(shouldUseEnglish());
    // An empty preference list reads as English.
    Device::current().setPreferredLanguages({});
    EXPECT_TRUE(shouldUseEnglish());
}

// The listing descends into subfolders, returns paths relative to the given directory and matches
// the extension case-sensitively, so b.MP3 and e.wav are left out.
TEST(FileListing, FindsFilesBelowByExactExtension) {
    testsupport::TempDir dir;
    Files::makeDirectories(dir.file("timer_alarm/more"));
    for (const char* f : {"a.mp3", "b.MP3", "timer_alarm/c.mp3", "timer_alarm/more/d.mp3", "e.wav"})
        testsupport::writeFile(dir.file(f), "x");
    // The "stale" entry is gone afterwards, so the output vector is replaced, not appended to.
    std::vector<std::string> files{"stale"};
    EXPECT_TRUE(listFilesWithExtension(std::string("mp3"), files, dir.path()));
    // Sorted first, because the expectation does not depend on the order in which files are found.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"a.mp3", "timer_alarm/c.mp3", "timer_alarm/more/d.mp3"}));
    // With no extension given, the call returns false.
    EXPECT_FALSE(listFilesWithExtension(std::nullopt, files, dir.path()));
    // A directory that does not exist still returns true but leaves the list empty.
    EXPECT_TRUE(listFilesWithExtension(std::string("mp3"), files, dir.file("missing")));
    EXPECT_TRUE(files.empty());
}

// Location is usable only when heading is available, services are enabled and the status is 3 or
// 4. Status 2 or 0, or either flag false, makes it unusable.
TEST(LocationAvailability, NeedsHeadingServicesAndAuthorisation) {
    Simulator& sim = Simulator::shared();
    struct Case { bool heading, enabled; int status; bool usable; };
    for (Case c : {Case{true, true, 4, true}, Case{true, true, 3, true}, Case{true, true, 2, false},
                   Case{true, false, 4, false}, Case{false, true, 4, false}, Case{true, true, 0, false}}) {
        sim.headingAvailable = c.heading;
        sim.locationServicesEnabled = c.enabled;
        sim.locationAuthorizationStatus = c.status;
        // Seeded with the opposite of the expected result, so an update that changed nothing would
        // fail.
        gLocationServicesUsable = !c.usable;
        updateLocationServicesAvailability();
        EXPECT_EQ(gLocationServicesUsable, c.usable) << c.heading << c.enabled << c.status;
    }
    // The simulator is a shared singleton, so its location flags are reset for later tests.
    sim.reset();
}

TEST(AppVersion, ShortVersionAndBuild) {
    testsupport::TempDir bundle;
    Paths::setBundle(bundle.path());
    Log::setQuiet(true);
    // Without an Info.plist both parts are empty, leaving only the space and the parentheses.
    EXPECT_EQ(appVersionString(), " ()");
    ASSERT_TRUE(PropertyList::write(bundle.file("Info.plist"),
                                    Value{{"CFBundleShortVersionString", Value("1.3.0")}, {"CFBundleVersion", Value("42")}}));
    EXPECT_EQ(appVersionString(), "1.3.0 (42)");
}

TEST(ProfileHandOff, OpensTheMobileProfilePage) {
    std::string opened;
    // The opener records the address instead of leaving the process, and returns success.
    Application::shared().setURLOpener([&](const std::string& url) { opened = url; return true; });
    openTwitterProfile("tallyrig");
    EXPECT_EQ(opened, "https://mobile.twitter.com/tallyrig");
    // Removes the hook so later tests do not write into this test's local string.
    Application::shared().setURLOpener(nullptr);
}

// Width is that of the widest line, and height is the sum of the line heights.
TEST(LabelFitting, BoundingSizeSumsLines) {
    const Font font = Font::system(12);
    const Size one = Utilities::textBoundingSizeWithFont("wide line here", font);
    const Size two = Utilities::textBoundingSizeWithFont("wide line here\nx", font);
    // The short second line does not widen the box.
    EXPECT_EQ(two.width, one.width);
    EXPECT_EQ(two.height, one.height + font.measure("x").height);
}

TEST(LabelFitting, ShrinksUntilTheTextFits) {
    auto label = make<Label>(Rect(3, 4, 10, 10));
    label->setFont(Font::system(20.7));
    label->setText("Some text");
    const double wanted = Font::system(14).measure("Some text").width;
    // The target width is the width of the text at 14 points, so starting from 20.7 the font must
    // shrink to 14 or below. The 5-point target height is not what stops the shrinking, since 6
    // points is still allowed.
    Utilities::sizeLabel(*label, Rect(0, 0, wanted, 5));
    EXPECT_LE(label->font().pointSize(), 14);
    EXPECT_GE(label->font().pointSize(), 6);
    const Size measured = Utilities::textBoundingSizeWithFont("Some text", label->font());
    // The label keeps its own origin (3, 4), not the target rectangle's, and takes the measured
    // size of its text at the final font.
    EXPECT_EQ(label->frame(), Rect(Point(3, 4), measured));
}

TEST(LabelFitting, StopsAtSixPointsKeepingTheFrame) {
    auto label = make<Label>(Rect(3, 4, 10, 10));
    label->setFont(Font::system(20));
    label->setText("A text far too wide for a tiny rectangle");
    // With the third argument true and text that cannot fit, the font stops at 6 points and the
    // label's frame is left as it was.
    Utilities::sizeLabel(*label, Rect(0, 0, 2, 2), true);
    EXPECT_EQ(label->font().pointSize(), 6);
    EXPECT_EQ(label->frame(), Rect(3, 4, 10, 10));
}

}  // namespace
