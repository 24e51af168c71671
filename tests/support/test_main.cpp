#include <gtest/gtest.h>
#include <QGuiApplication>
#include <QDir>
#include <cstdlib>
#include <sys/stat.h>

#include "platform/host/Host.h"

int main(int argc, char** argv) {
    // Discovery runs the binary without the test environment: pick offscreen here.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (!std::getenv("XDG_RUNTIME_DIR")) {
        std::string dir = QDir::tempPath().toStdString() + "/tallyrig-test-runtime";
        mkdir(dir.c_str(), 0700);
        setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    }
    setenv("QT_SENSORS_LOAD_PLUGINS", "0", 0);
    QGuiApplication app(argc, argv);
    // As in the program: the system's reasons stay English, whatever LANG the suite runs under.
    keepSystemMessagesEnglish();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
