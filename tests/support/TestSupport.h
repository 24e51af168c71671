#pragma once
#include <string>

namespace testsupport {

// A fresh temporary folder, removed when the object goes away.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return mPath; }
    std::string file(const std::string& name) const { return mPath + "/" + name; }
private:
    std::string mPath;
};

std::string readFile(const std::string& path);
// Removes `path` with everything below it (the program itself never removes a folder); true
// when something was there.
bool removeTree(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);

// What every test program sets before Qt starts (discovery runs it without the test
// environment): the offscreen platform unless another is asked for, and a private runtime folder.
void prepareTestEnvironment();

// Folder of the built bundle and of the source tree (for fixtures).
std::string bundleDir();
std::string sourceDir();

} // namespace testsupport
