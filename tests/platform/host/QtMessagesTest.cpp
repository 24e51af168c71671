// Qt's own messages through the program's handler: routine ones to the log file only (a start
// prints nothing on the terminal), the others logged and printed as Qt prints them.
#include <gtest/gtest.h>

#include <QLoggingCategory>
#include <QString>

#include <algorithm>
#include <string>

#include "platform/foundation/Log.h"
#include "platform/host/QtMessages.h"
#include "tests/support/TestNames.h"

namespace {

struct MessageCase {
    const char* name;
    QtMsgType type;
    const char* category;
    const char* text;
    bool routine;
};

class QtMessageTable : public ::testing::TestWithParam<MessageCase> {};

TEST_P(QtMessageTable, RoutineOnlyWhereTheMachineLacksADeviceOrTheMessageIsANote) {
    const MessageCase& c = GetParam();
    EXPECT_EQ(isRoutineQtMessage(c.type, c.category, QString::fromUtf8(c.text)), c.routine);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, QtMessageTable,
    ::testing::Values(
        MessageCase{"no_sound_server", QtWarningMsg, "default", "PulseAudioService: pa_context_connect() failed", true},
        MessageCase{"runtime_folder", QtWarningMsg, "default", "QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '/tmp/runtime-root'", true},
        MessageCase{"multimedia_backend", QtWarningMsg, "qt.multimedia.gstreamer", "no camera", true},
        MessageCase{"positioning_backend", QtWarningMsg, "qt.positioning.geoclue2", "no service", true},
        MessageCase{"sensors_backend", QtWarningMsg, "qt.sensors", "no backend", true},
        MessageCase{"no_web_browser", QtWarningMsg, "default", "Unable to detect a web browser to launch 'https://example.com'", true},
        MessageCase{"no_launcher", QtWarningMsg, "default", "Unable to detect a launcher for 'file:///tmp/Phonoshot.jpg'", true},
        MessageCase{"debug_line", QtDebugMsg, "default", "anything", true},
        MessageCase{"info_line", QtInfoMsg, "qt.qpa.xcb", "anything", true},
        // A window platform where nothing stacks cannot raise a window asked to the front.
        MessageCase{"platform_cannot_raise", QtWarningMsg, "default", "This plugin does not support raise()", true},
        // A category that only begins like a device backend's is not one.
        MessageCase{"lookalike_category", QtWarningMsg, "qt.multimediafoo", "x", false},
        MessageCase{"platform_warning", QtWarningMsg, "qt.qpa.xcb", "could not connect to display", false},
        MessageCase{"plain_warning", QtWarningMsg, "default", "QFile::open: No file name specified", false},
        MessageCase{"no_category", QtWarningMsg, nullptr, "QPainter::begin: Paint device returned engine == 0", false},
        // A sound server that fails badly enough to be critical is for the user to see.
        MessageCase{"critical_from_a_backend", QtCriticalMsg, "qt.multimedia", "PulseAudioService: broken", false}),
    testsupport::nameFrom(&MessageCase::name));

bool logged(const std::string& line) {
    const auto& lines = Log::lines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(QtMessages, RoutineLinesGoToTheLogAndOthersAlsoToTheTerminal) {
    installQtMessageLog();
    Log::clear();
    QLoggingCategory backend("qt.multimedia.test");
    ::testing::internal::CaptureStderr();
    qCWarning(backend) << "no audio device here";
    qWarning("PulseAudioService: pa_context_connect() failed");
    const std::string quiet = ::testing::internal::GetCapturedStderr();
    ::testing::internal::CaptureStderr();
    qWarning("QFile::open: No file name specified");
    const std::string shown = ::testing::internal::GetCapturedStderr();
    qInstallMessageHandler(nullptr);

    EXPECT_EQ(quiet, "");
    EXPECT_TRUE(logged("Qt: qt.multimedia.test: no audio device here"));
    EXPECT_TRUE(logged("Qt: PulseAudioService: pa_context_connect() failed"));
    EXPECT_NE(shown.find("QFile::open: No file name specified"), std::string::npos) << shown;
    EXPECT_TRUE(logged("Qt: QFile::open: No file name specified"));
}

// A name in a message (a file's, say) cannot put a line break or an escape sequence on the
// terminal or in the log.
TEST(QtMessages, ControlCharactersInAMessageAreEscaped) {
    installQtMessageLog();
    Log::clear();
    ::testing::internal::CaptureStderr();
    qWarning("QFile::open: cannot open \"a\nFAKE\x1b[2J\"");
    const std::string shown = ::testing::internal::GetCapturedStderr();
    qInstallMessageHandler(nullptr);
    EXPECT_NE(shown.find("cannot open \"a\\nFAKE\\e[2J\""), std::string::npos) << shown;
    EXPECT_EQ(std::count(shown.begin(), shown.end(), '\n'), 1) << shown;
    EXPECT_TRUE(logged("Qt: QFile::open: cannot open \"a\\nFAKE\\e[2J\""));
}

}  // namespace
