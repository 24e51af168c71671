#include "TestSupport.h"
#include <QDir>
#include <QTemporaryDir>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testsupport {

TempDir::TempDir() {
    QTemporaryDir dir(QDir::tempPath() + "/tallyrig-test-XXXXXX");
    dir.setAutoRemove(false);
    if (!dir.isValid()) throw std::runtime_error("cannot make a temporary folder");
    mPath = dir.path().toStdString();
}

TempDir::~TempDir() { QDir(QString::fromStdString(mPath)).removeRecursively(); }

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

std::string bundleDir() { return TALLYRIG_BUNDLE_DIR; }
std::string sourceDir() { return TALLYRIG_SOURCE_DIR; }

} // namespace testsupport
