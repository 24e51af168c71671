// A setlist change that cannot be written (a read-only or full home): the user is told by an
// alert and the list shows what the file holds; once the home can be written again, saving works.
// Beat sounds named by stored data never leave the bundle's beat folder.
#include <gtest/gtest.h>
#include <QXmlStreamReader>

#include <cerrno>
#include <sys/stat.h>

#include "Common/Globals.h"
#include "Common/SettingsKeys.h"
#include "app/TallyrigAppDelegate.h"
#include "app/ToolRegistry.h"
#include "platform/devices/EventLog.h"
#include "platform/devices/Simulator.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RunLoop.h"
#include "platform/host/AppDelegateHook.h"
#include "platform/host/Host.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "rhythm/Metronome/LoadView.h"
#include "rhythm/Metronome/MetronomeView.h"
#include "rhythm/Metronome/SaveView.h"
#include "support/FileFaults.h"
#include "support/TestNames.h"
#include "support/TestSupport.h"

namespace {

// Fixture for tests that run the whole app against a real Documents folder. A small settings file
// is written before launch so the app starts from stored settings, not from a first-run state.
class MetronomeFiles : public ::testing::Test {
protected:
    void SetUp() override {
        Log::setQuiet(true);
        Paths::setHome(home.path());
        Files::makeDirectories(home.path() + "/Documents");
        testsupport::writeFile(home.path() + "/Documents/settings_1.3.0.dat",
                               "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
                               "<key>kGeneralLastUsedTool</key><integer>8</integer></dict></plist>");
    }
    // Write access is given back to Documents first, so the temporary home can be removed even
    // after a test made it read-only; the session, the simulator and globals are then reset in
    // turn.
    void TearDown() override {
        ::chmod(docs().c_str(), 0755);
        session.reset();
        Simulator::shared().reset();
        resetGlobals();
    }
    std::string docs() const { return home.path() + "/Documents"; }
    TallyrigAppDelegate* app() { return dynamic_cast<TallyrigAppDelegate*>(Application::shared().delegate().get()); }
    void wait(double s) { RunLoop::main().runFor(s); }
    // Launches the app, waits for start-up, taps the menu OK button through the host script, then
    // fetches the metronome tool view; returns null if launch fails so the caller's assertion
    // stops the test.
    MetronomeView* open() {
        HostConfig config;
        config.headless = true;
        config.home = home.path();
        config.bundle = testsupport::bundleDir();
        std::string error;
        session = launch(config, makeTallyrigAppDelegate, &error);
        EXPECT_TRUE(session) << error;
        if (!session) return nullptr;
        wait(2);
        run("tap-view img=menu_ok_button.png");
        wait(3);
        auto* v = dynamic_cast<MetronomeView*>(app()->toolView(kToolMetronome));
        EXPECT_NE(v, nullptr);
        return v;
    }
    // Every script line must succeed; on failure the line and its output are reported.
    bool run(const std::string& line) {
        std::string out;
        const bool ok = session->run(line, &out);
        EXPECT_TRUE(ok) << line << ": " << out;
        return ok;
    }
    // Dumps the on-screen views as text and searches it; the tests use this to see whether the
    // alert is showing.
    bool shows(const std::string& text) {
        std::string out;
        session->run("dump", &out);
        return out.find(text) != std::string::npos;
    }
    // The view's centre is converted to window coordinates, and a began and an ended touch with
    // the same id 7 are sent there; runPending then delivers the resulting actions before
    // returning.
    void tap(View* view) {
        const Point c = view->convertPoint(Point(view->bounds().midX(), view->bounds().midY()), nullptr);
        app()->getMainWindow()->sendTouch(TouchPhase::Began, c, RunLoop::main().now(), 7);
        app()->getMainWindow()->sendTouch(TouchPhase::Ended, c, RunLoop::main().now(), 7);
        RunLoop::main().runPending();
    }
    // Counts the entries in the setlist file on disk; a missing or unreadable file counts as 0.
    size_t storedPresets() {
        auto v = PropertyList::read(docs() + "/metro_dat_2.3.0.plist");
        return v ? v->arrayValue().size() : 0;
    }
    // Opens the save panel, types the name, taps Save, then waits half a second for the write and
    // any alert.
    void save(MetronomeView* v, const std::string& name) {
        tap(v->saveButton());
        ASSERT_NE(v->savePanel(), nullptr);
        v->savePanel()->textField()->setText(name);
        tap(v->savePanel()->button(SaveView::kSaveTag));
        wait(0.5);
    }
    // Reads the row count from the load panel, then cancels so the panel is closed again for the
    // next step.
    size_t listedPresets(MetronomeView* v) {
        tap(v->loadButton());
        EXPECT_NE(v->loadPanel(), nullptr);
        if (!v->loadPanel()) return 0;
        const size_t n = size_t(v->loadPanel()->tableView()->numberOfRowsInSection(0));
        tap(v->loadPanel()->button(LoadView::kCancelTag));
        return n;
    }
    testsupport::TempDir home;
    std::unique_ptr<HostSession> session;
};

// The four ways the home is made to refuse writes, one for each instantiated case.
enum class Failure { ReadOnly, Full, FullPartWay, RealReadOnlyFolder };

struct FailureCase {
    const char* name;
    Failure failure;
};

class SetlistSaveFailure : public MetronomeFiles, public ::testing::WithParamInterface<FailureCase> {
protected:
    // The home stops taking writes while this lives.
    struct Fault {
        std::unique_ptr<testsupport::WriteFailure> simulated;
        std::unique_ptr<testsupport::FileSizeLimit> limit;
        std::string folder;
        // folder is set only in the real read-only case, and write access is restored here when
        // the Fault goes out of scope.
        ~Fault() {
            if (!folder.empty()) ::chmod(folder.c_str(), 0755);
        }
    };
    // EROFS and ENOSPC make writes under the home fail with those errors, and the 64-byte limit
    // lets a write begin and then fail once the file grows past it.
    std::unique_ptr<Fault> fail() {
        auto f = std::make_unique<Fault>();
        switch (GetParam().failure) {
        case Failure::ReadOnly: f->simulated = std::make_unique<testsupport::WriteFailure>(home.path(), EROFS); break;
        case Failure::Full: f->simulated = std::make_unique<testsupport::WriteFailure>(home.path(), ENOSPC); break;
        case Failure::FullPartWay: f->limit = std::make_unique<testsupport::FileSizeLimit>(64); break;
        case Failure::RealReadOnlyFolder:
            f->folder = docs();
            ::chmod(docs().c_str(), 0555);
            break;
        }
        return f;
    }
};

TEST_P(SetlistSaveFailure, AFailedSaveShowsAnAlertAndTheListShowsTheFile) {
    // The helper returns a reason when a read-only folder cannot be had here; an empty reason
    // means the case runs.
    if (GetParam().failure == Failure::RealReadOnlyFolder) {
        const std::string why = testsupport::readOnlyFolderUnavailable();
        if (!why.empty()) GTEST_SKIP() << why << "; the simulated read-only home stands in";
    }
    MetronomeView* v = open();
    ASSERT_NE(v, nullptr);
    // A fresh home starts with the three default presets.
    ASSERT_EQ(storedPresets(), 3u);
    {
        auto fault = fail();
        save(v, "Lost");
        EXPECT_TRUE(shows("The setlist could not be saved.")) << GetParam().name;
        run("tap-view \"OK\"");
        wait(0.5);
        // The list still shows 3 rows after the failed save of "Lost", matching the file rather
        // than what was attempted.
        EXPECT_EQ(listedPresets(v), 3u);
        // A delete that cannot be written keeps the row too.
        tap(v->loadButton());
        ASSERT_NE(v->loadPanel(), nullptr);
        // Row 0 is selected first so delItem has a row to act on; the failed write leaves all 3
        // rows.
        v->loadPanel()->didSelectRowAtIndexPath(*v->loadPanel()->tableView(), IndexPath(0, 0));
        v->loadPanel()->delItem();
        EXPECT_EQ(v->loadPanel()->tableView()->numberOfRowsInSection(0), 3);
        wait(0.5);  // the alert pops in
        EXPECT_TRUE(shows("The setlist could not be saved."));
        run("tap-view \"OK\"");
        wait(0.5);
        tap(v->loadPanel()->button(LoadView::kCancelTag));
    }
    // The file was never changed by either failed write.
    EXPECT_EQ(storedPresets(), 3u);
    // The home takes writes again.
    save(v, "Kept");
    // A write that succeeds shows no alert and raises the count to 4, both in the file and in the
    // list.
    EXPECT_FALSE(shows("The setlist could not be saved."));
    EXPECT_EQ(storedPresets(), 4u);
    EXPECT_EQ(listedPresets(v), 4u);
    // No temporary file from an atomic write is left in Documents after the failed attempts.
    for (const std::string& name : Files::list(docs())) EXPECT_FALSE(Files::isAtomicWriteTemporary(name)) << name;
}

INSTANTIATE_TEST_SUITE_P(Table, SetlistSaveFailure,
                         ::testing::Values(FailureCase{"read_only_home", Failure::ReadOnly}, FailureCase{"full_disk", Failure::Full},
                                           FailureCase{"disk_full_part_way", Failure::FullPartWay},
                                           FailureCase{"real_read_only_folder", Failure::RealReadOnlyFolder}),
                         testsupport::nameFrom(&FailureCase::name));

// A name typed as bytes that are not UTF-8, or with a control character in it, is saved as
// valid text, and the setlist stays well-formed XML for every reader.
TEST_F(MetronomeFiles, ANameTypedAsBytesThatAreNotUtf8KeepsTheSetlistWellFormed) {
    // The field is cleared and tapped so it becomes first responder; the script's "type" command
    // then goes into it.
    MetronomeView* v = open();
    ASSERT_NE(v, nullptr);
    tap(v->saveButton());
    ASSERT_NE(v->savePanel(), nullptr);
    v->savePanel()->textField()->setText("");
    tap(v->savePanel()->textField());
    ASSERT_TRUE(v->savePanel()->textField()->isFirstResponder());
    run("type Song \xff\xfe\x01 4");
    tap(v->savePanel()->button(SaveView::kSaveTag));
    wait(0.5);
    const std::string xml = testsupport::readFile(docs() + "/metro_dat_2.3.0.plist");
    QXmlStreamReader reader(QByteArray::fromStdString(xml));
    while (!reader.atEnd()) reader.readNext();
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString() << "\n" << xml;
    // Each of the three typed bytes that cannot be kept comes out as the same three-byte sequence,
    // and the name is still followed by " 4" and the field separator.
    EXPECT_NE(xml.find("Song \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD 4-"), std::string::npos) << xml;
    // The three defaults plus the new entry.
    EXPECT_EQ(storedPresets(), 4u);
}

// A beat sound that names a file outside the beat folder plays the key's default instead.
TEST_F(MetronomeFiles, ABeatSoundOutsideItsFolderPlaysTheDefault) {
    // The outside file holds a real bundled sound, so only its path can make the player refuse it.
    testsupport::TempDir outside;
    testsupport::writeFile(outside.file("x.wav"), testsupport::readFile(testsupport::bundleDir() + "/metronome_beat/Bell 1.mp3"));
    MetronomeView* v = open();
    ASSERT_NE(v, nullptr);
    // The first beat gets a relative path that climbs out through ".." segments, and the main beat
    // gets an absolute path; both point at the outside file.
    gSettings.set(kSettingMetronomeSoundFirstBeat, "../../../../../../../../../.." + outside.file("x.wav"));
    gSettings.set(kSettingMetronomeSoundMainBeat, outside.file("x.wav"));
    // Cleared so only plays from this start and stop are checked.
    EventLog::shared().clear();
    tap(v->startStopButton());
    wait(3);
    tap(v->startStopButton());
    const auto plays = EventLog::shared().textsWithPrefix("sound play");
    ASSERT_FALSE(plays.empty());
    for (const std::string& p : plays) EXPECT_EQ(p.find("x.wav"), std::string::npos) << p;
    // Wood 6 and Wood 5 are the defaults shown for the first and main beat on the settings page.
    EXPECT_FALSE(EventLog::shared().textsWithPrefix("sound play metronome_beat/Wood 6.mp3").empty());
    EXPECT_FALSE(EventLog::shared().textsWithPrefix("sound play metronome_beat/Wood 5.mp3").empty());
}

}  // namespace
