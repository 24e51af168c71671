#pragma once
// The sandbox home (Documents, Library, tmp, Outbox) and the bundle folder, plus the file
// helpers the application uses. Writes are atomic: a temporary file in the same folder, then rename.
#include <optional>
#include <string>
#include <vector>

namespace Paths {
// Sets the home folder and creates Documents/, Library/, Library/Preferences/, Library/Logs/, tmp/, Outbox/.
bool setHome(const std::string& dir);
const std::string& home();
std::string documents();
std::string library();
std::string tmp();
std::string outbox();
void setBundle(const std::string& dir);
const std::string& bundle();
// "name.ext" or "folder/name.ext" in the bundle; "" when missing.
std::string bundleResource(const std::string& name, const std::string& ext = "");
}

namespace Files {
bool exists(const std::string& path);
bool isDirectory(const std::string& path);
bool remove(const std::string& path);              // file or folder, recursively
bool makeDirectories(const std::string& path);
std::optional<std::string> read(const std::string& path);     // whole file, bytes
bool writeAtomically(const std::string& path, const std::string& bytes);
bool append(const std::string& path, const std::string& bytes);
// Every file and folder below `dir`, as paths relative to it, sorted.
std::vector<std::string> listRecursive(const std::string& dir);
std::vector<std::string> list(const std::string& dir);  // names directly inside, sorted
std::optional<double> modificationDate(const std::string& path);  // seconds since 1970
bool setModificationDate(const std::string& path, double secondsSince1970);
long long size(const std::string& path);  // -1 when missing
std::string lastPathComponent(const std::string& path);
std::string deletingLastPathComponent(const std::string& path);
std::string pathExtension(const std::string& path);
std::string appendingPathComponent(const std::string& dir, const std::string& name);
}
