// Every sheet that sends or posts, its write failing as on a full disk: the sheet goes, an alert
// says what was not sent and why, and what was to go stays where it was, so the same steps send it
// once there is room.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "app/ToolRegistry.h"
#include "platform/foundation/Paths.h"
#include "platform/host/ScriptDriver.h"
#include "support/FileFaults.h"
#include "support/TestNames.h"
#include "support/TestSupport.h"
#include "support/ToolOnDevice.h"

namespace {

struct SendCase {
    const char* name;
    int tool;
    std::vector<const char*> before;  // once, after the instrument opened
    std::vector<const char*> sheet;   // up to the open sheet, again for the second try
    const char* send;                 // the sheet's send key
    const char* told;                 // the alert's first line
    const char* carried;              // what the message that finally goes holds
};

void PrintTo(const SendCase& c, std::ostream* os) { *os << c.name; }

// The photo mode with a photo taken, as a person gets there from the sound meter.
const std::vector<const char*> kPhotoTaken = {"camera testcard", "tap-view img=decibel_button_camera.png", "wait 1",
                                              "tap-view img=phonoshot_icon_camera.png", "wait 1"};

std::vector<const char*> photoShare(const char* button) {
    return {"tap-view img=phonoshot_icon_share.png", "wait 0.5", button, "wait 1"};
}

const SendCase kCases[] = {
    {"teslameter", kToolTeslameter, {"wait 2"}, {"tap-view TeslameterGraphView", "tap-view \"Export Data via Email\"", "wait 1"},
     "Send", "The data could not be sent.", "TeslameterData.zip"},
    {"seismometer", kToolSeismometer, {"accel 0 0 -1", "wait 2"}, {"tap-view GraphView", "tap-view \"Export Data via Email\"", "wait 1"},
     "Send", "The data could not be sent.", "SeismometerData.zip"},
    {"sound_meter", kToolDecibel, {"mic 60", "wait 2"}, {"tap-view DecibelGraphView", "tap-view \"Export Data via Email\"", "wait 1"},
     "Send", "The data could not be sent.", "DecibelData.zip"},
    {"stopwatch", kToolStopWatch, {"tap-view img=stopwatch_button_start.png", "wait 3", "tap-view img=stopwatch_button_pause.png"},
     {"tap-view img=stopwatch_button_email.png", "wait 1"}, "Send", "The report could not be sent.", "Start: "},
    {"photo_mail", kToolDecibel, kPhotoTaken, photoShare("tap-view img=phonoshot_button_share_mail.png"), "Send",
     "The photo could not be sent.", "Phonoshot.jpg"},
    {"photo_message", kToolDecibel, kPhotoTaken, photoShare("tap-view img=phonoshot_button_share_message.png"), "Send",
     "The photo could not be sent.", "Phonoshot.jpg"},
    {"photo_facebook", kToolDecibel, kPhotoTaken, photoShare("tap-view img=phonoshot_button_share_facebook.png"), "Post",
     "The photo could not be posted.", "X-Tallyrig-Service: Facebook"},
    {"photo_twitter", kToolDecibel, kPhotoTaken, photoShare("tap-view img=phonoshot_button_share_twitter.png"), "Post",
     "The photo could not be posted.", "X-Tallyrig-Service: Twitter"},
};

class FailedSend : public ::testing::TestWithParam<SendCase> {
protected:
    bool shows(const std::string& text) { return tool.session->driver().showsText(tool.app()->getMainWindow(), text); }
    void runAll(const std::vector<const char*>& lines) {
        for (const char* l : lines) tool.run(l);
    }
    testsupport::ToolOnDevice tool;
};

TEST_P(FailedSend, TellsWhyAndTheSameStepsSendItOnceThereIsRoom) {
    const SendCase& c = GetParam();
    ASSERT_TRUE(tool.open(c.tool, "iphone6"));
    const std::string outbox = tool.home.path() + "/Outbox";
    runAll(c.before);
    runAll(c.sheet);
    ASSERT_TRUE(shows(c.send));
    {
        testsupport::WriteFailure full(outbox, ENOSPC);
        tool.run(std::string("tap-view \"") + c.send + "\"");
        tool.wait(1);
    }
    EXPECT_TRUE(Files::list(outbox).empty());
    EXPECT_FALSE(shows(c.send));  // the sheet went
    EXPECT_TRUE(shows(std::string(c.told) + "\nNo space left on device."));
    tool.run("tap-view \"OK\"");
    tool.wait(1);
    EXPECT_FALSE(shows(c.told));

    runAll(c.sheet);
    tool.run(std::string("tap-view \"") + c.send + "\"");
    tool.wait(2);
    const std::vector<std::string> sent = Files::list(outbox);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(testsupport::readFile(outbox + "/" + sent[0]).find(c.carried), std::string::npos);
    EXPECT_FALSE(shows(std::string(c.told) + "\nNo space left on device."));
}

INSTANTIATE_TEST_SUITE_P(Sheets, FailedSend, ::testing::ValuesIn(kCases), testsupport::nameFrom(&SendCase::name));

}  // namespace
