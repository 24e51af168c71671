#include <gtest/gtest.h>
#include <QGuiApplication>
#include <cstdlib>

#include "support/TestSupport.h"
#include "platform/host/Host.h"

int main(int argc, char** argv) {
    testsupport::prepareTestEnvironment();
    setenv("QT_SENSORS_LOAD_PLUGINS", "0", 0);
    QGuiApplication app(argc, argv);
    // As in the program: the system's reasons stay English, whatever LANG the suite runs under.
    keepSystemMessagesEnglish();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
