/*
 * Sets up the test process and supplies small helpers: environment defaults applied before Qt
 * starts, a temporary folder owned by a `TempDir`, whole-file reads and writes, build-time folder
 * paths, and the conversion of free text into gtest case names.
 */
#include "TestSupport.h"
#include "TestNames.h"
#include <QDir>
#include <QTemporaryDir>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>

namespace testsupport {

void prepareTestEnvironment() {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (!std::getenv("XDG_RUNTIME_DIR")) {
        const std::string dir = QDir::tempPath().toStdString() + "/tallyrig-test-runtime";
        // The folder name is fixed, so later runs reuse the same folder.
        mkdir(dir.c_str(), 0700);
        setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    }
}

TempDir::TempDir() {
    QTemporaryDir dir(QDir::tempPath() + "/tallyrig-test-XXXXXX");
    // Without this the local QTemporaryDir would delete the folder on return; the destructor
    // removes it instead.
    dir.setAutoRemove(false);
    if (!dir.isValid()) throw std::runtime_error("cannot make a temporary folder");
    mPath = dir.path().toStdString();
}

TempDir::~TempDir() { QDir(QString::fromStdString(mPath)).removeRecursively(); }

bool removeTree(const std::string& path) {
    std::error_code ec;
    // False for an empty path, for a path where nothing existed (remove_all counts 0), or on any
    // error.
    return !path.empty() && std::filesystem::remove_all(path, ec) > 0 && !ec;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Both paths come from compile-time definitions set by the build.
std::string bundleDir() { return TALLYRIG_BUNDLE_DIR; }
std::string sourceDir() { return TALLYRIG_SOURCE_DIR; }

std::string testName(const std::string& text) {
    auto alnum = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); };
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (alnum(c)) {
            out += c;
        } else if (c == '-' && (i == 0 || !alnum(text[i - 1])) && i + 1 < text.size() &&
                   (digit(text[i + 1]) || text[i + 1] == '.')) {
            out += "minus";
        } else if (!out.empty() && out.back() != '_') {
            // A '_' is never added at the start, and a run of symbols adds only one.
            out += '_';
        }
    }
    while (!out.empty() && out.back() == '_') out.pop_back();
    return out.empty() ? "empty" : out;
}

} // namespace testsupport
