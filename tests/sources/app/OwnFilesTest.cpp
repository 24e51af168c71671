// The program's own files, as its writers declare them: a start removes what a killed write of
// each left and nothing that only looks alike, and every file a session leaves in the home is
// one they declare, so the start-up clean-up knows every name the program writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/ToolRegistry.h"
#include "platform/foundation/OwnFiles.h"
#include "platform/foundation/Paths.h"
#include "platform/host/AppDelegateHook.h"
#include "platform/host/Host.h"
#include "support/TestSupport.h"
#include "support/ToolOnDevice.h"

namespace {

TEST(OwnFiles, WhatKilledWritesOfEachFileLeftIsRemovedAtStartAndNothingElse) {
    Log::setQuiet(true);
    testsupport::TempDir home;
    // One of each: every file written whole, each archive's part, a photo being saved.
    const std::vector<std::string> leftovers = {
        "Documents/.settings_1.3.0.dat.tmp-Q1w2E3",      "Documents/.timer_cell_10.dat.tmp-aaaaaa",
        "Documents/.stopwatch_4.0.1b11.sav.tmp-0a1b2c",  "Documents/.timer_4.0.1b11_4003.sav.tmp-0a1b2c",
        "Documents/.calib_4.0.1b11.inf.tmp-Zz9Zz9",      "Documents/.metro_dat_2.3.0.plist.tmp-XXXXXX",
        "tmp/.SeismometerData.csv.tmp-abcdef",           "tmp/.TeslameterData.csv.tmp-abcdef",
        "tmp/.DecibelData.csv.tmp-abcdef",               "tmp/SeismometerData.zip.part",
        "tmp/TeslameterData.zip.part",                   "tmp/DecibelData.zip.part",
        "tmp/.Phonoshot.jpg.tmp-abcdef",                 "tmp/.instagram.igo.tmp-abcdef",
        "Library/.LocalNotifications.plist.tmp-abcdef",  "Library/Preferences/.tallyrig.plist.tmp-abcdef",
        "Library/Preferences/.RatingPrompt.plist.tmp-abcdef", "Outbox/.20260101-120000-1.eml.tmp-abcdef",
        "Pictures/Tallyrig/.saving-abcdef"};
    // Someone else's: a browser's download, an editor's temporary, names of ours in other folders.
    const std::vector<std::string> kept = {"tmp/holiday.zip.part",          "holiday.zip.part",
                                           "Documents/.foo.tmp-abcdef",     "Documents/.notes.txt.tmp-abcdef",
                                           "tmp/.saving-abcdef",            "Outbox/.draft.eml.tmp-abcdef",
                                           "Library/Logs/.tallyrig.log.tmp-abcdef", "Pictures/Tallyrig/.Phonoshot.jpg.tmp-abcdef",
                                           "Documents/.Phonoshot.jpg.tmp-abcdef", "tmp/.SeismometerData.zip.tmp-abcdef"};
    auto put = [&](const std::string& p, const std::string& bytes) {
        ASSERT_TRUE(Files::makeDirectories(Files::deletingLastPathComponent(home.file(p))));
        testsupport::writeFile(home.file(p), bytes);
        ASSERT_TRUE(Files::isRegularFile(home.file(p))) << p;
    };
    for (const std::string& p : leftovers) put(p, "left by a killed write");
    for (const std::string& p : kept) put(p, "someone else's");

    HostConfig config;
    config.headless = true;
    config.home = home.path();
    config.bundle = testsupport::bundleDir();
    std::string error;
    auto session = launch(config, makeTallyrigAppDelegate, &error);
    ASSERT_TRUE(session) << error;
    for (const std::string& p : leftovers) EXPECT_FALSE(Files::exists(home.file(p))) << p;
    for (const std::string& p : kept) EXPECT_EQ(testsupport::readFile(home.file(p)), "someone else's") << p;
    session.reset();
    resetGlobals();
}

// Every file a session writes in the home, as a person uses the instruments that write (their
// logs exported by mail, the photo handed on and saved, the timekeepers' sessions), is one that
// its writer declares: a name of the program's own the clean-up would not know shows here.
TEST(OwnFiles, EveryFileASessionWritesIsDeclared) {
    testsupport::ToolOnDevice tool;
    const std::vector<const char*> exportByMail = {"tap-view \"Export Data via Email\"", "wait 1", "tap-view \"Send\"", "wait 1"};
    struct Use {
        int tool;
        std::vector<const char*> steps;
        bool exported;  // its log then sent by mail
    };
    const std::vector<Use> uses = {
        {kToolSeismometer, {"accel 0 0 -1", "wait 2", "tap-view GraphView"}, true},
        {kToolTeslameter, {"wait 2", "tap-view TeslameterGraphView"}, true},
        {kToolDecibel, {"mic 60", "wait 2", "tap-view DecibelGraphView"}, true},
        {kToolDecibel,
         {"camera testcard", "tap-view img=decibel_button_camera.png", "wait 1", "tap-view img=phonoshot_icon_camera.png", "wait 1",
          "tap-view img=phonoshot_icon_share.png", "wait 0.5", "tap-view img=phonoshot_button_share_save.png", "wait 1",
          "tap-view img=phonoshot_icon_share.png", "wait 0.5", "tap-view img=phonoshot_button_share_other_apps.png", "wait 1",
          "tap-view img=phonoshot_icon_share.png", "wait 0.5", "tap-view img=phonoshot_button_share_instagram.png", "wait 1"},
         false},
        {kToolStopWatch, {"tap-view img=stopwatch_button_start.png", "wait 3", "tap-view img=stopwatch_button_pause.png"}, false},
        {kToolTimers, {"wait 1"}, false},
        {kToolMetronome, {"wait 1"}, false},
        {kToolPlumbBob, {"wait 1"}, false},
    };
    for (const Use& use : uses) {
        ASSERT_TRUE(tool.open(use.tool, "iphone6"));
        for (const char* step : use.steps) tool.run(step);
        if (use.exported)
            for (const char* step : exportByMail) tool.run(step);
        tool.close();
    }
    const std::vector<OwnFiles::Entry> entries = OwnFiles::entries();
    std::vector<std::string> written;
    for (const std::string& rel : Files::listRecursive(tool.home.path())) {
        if (!Files::isRegularFile(tool.home.file(rel))) continue;
        written.push_back(rel);
        const std::string folder = Files::deletingLastPathComponent(rel), name = Files::lastPathComponent(rel);
        // The home's lock and the event logs are never replaced, only emptied or appended to.
        if (rel == ".tallyrig.lock" || (folder == "Library/Logs" && Files::pathExtension(name) == "log")) continue;
        bool declared = false;
        for (const OwnFiles::Entry& e : entries)
            declared |= e.folder == folder && e.kind != OwnFiles::Kind::Temporary && OwnFiles::matches(e.name, name);
        // Photos are named anew each time, never replaced: their temporaries are their own.
        if (folder == OwnFiles::kPhotoFolder) declared |= name.rfind("Phonoshot-", 0) == 0;
        EXPECT_TRUE(declared) << rel << " is written but declared by no writer";
    }
    // The session did write what it was meant to.
    for (const char* expected : {"tmp/SeismometerData.zip", "tmp/TeslameterData.zip", "tmp/DecibelData.zip", "tmp/Phonoshot.jpg",
                                 "tmp/instagram.igo", "Documents/stopwatch_4.0.1b11.sav", "Documents/settings_1.3.0.dat"})
        EXPECT_NE(std::find(written.begin(), written.end(), expected), written.end()) << expected;
    EXPECT_GE(Files::list(tool.home.path() + "/Outbox").size(), 3u);
}

}  // namespace
