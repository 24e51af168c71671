#pragma once
// The sandbox home (Documents, Library, tmp, Outbox) and the bundle folder, plus the file
// helpers the application uses. Writes are atomic: a new file in the same folder, unnamed where
// the file system allows it (else a temporary), put in place in one step.
// Reads take regular files only, up to the reader's cap: a FIFO, a device or a link to one in
// place of a data file is refused at once (logged), never waited on or read without end.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace Paths {
// Sets the home folder and creates Documents/, Library/, Library/Preferences/, Library/Logs/, tmp/, Outbox/.
// What a killed program's writes left in the home's folders is removed (logged): the leftovers of
// its own files' writes (OwnFiles), nothing else, and nothing through a link in place of a
// folder. `sharedFolders` are photo libraries the program also writes into (the desktop's
// pictures folder): only its photos' temporaries are removed there.
// False when a folder cannot be made: *why then says which and why in a few words for a person
// ("Permission denied", "cannot make Library/Logs in it: Read-only file system"); without `why`
// that is logged.
bool setHome(const std::string& dir, const std::vector<std::string>& sharedFolders = {}, std::string* why = nullptr);
// Whether setHome could make and use the home's folders, and the program those in `alsoMade`
// (folders in the home made when first needed, through links), looked at without making or
// changing anything, so a start refused for it leaves the home as it was. "" when they would do
// (missing: made; anything but a folder at Library or Library/Logs: set aside), else why on one
// line: setHome's words ("cannot make Documents in it: Not a directory"), or, for a folder there
// that takes no files or cannot be read, "cannot write in Documents: Permission denied" or
// "cannot read Documents: ...", and the bare reason for the home itself. A home that is missing
// or is no folder gives "" (made, or refused, by whoever makes it).
std::string homeProblem(const std::string& dir, const std::vector<std::string>& alsoMade = {});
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
// Removes a file of the program's own: a regular file at `path` is deleted. Anything else at
// that name (a folder, a link, a FIFO, a device) the program did not make as that file: it is
// set aside whole (setAsideUnlessFile), so nothing of the user's is ever deleted.
// True when something stood there and the name is free now.
bool remove(const std::string& path);
// Clears the way for a file of the program's own at `path`: anything there but a regular file
// (a link, dangling or not; a FIFO; a device; a folder) is set aside whole (setAside), with the
// line "PATH was a link, not a file of the program's own; it is kept as ...". True when the
// name is free or holds a regular file now; false (logged) when what is there could not be moved.
bool setAsideUnlessFile(const std::string& path);
// The folder and those on its way to it, made where missing; false when it is not a folder after
// all, with *error the errno of the step that failed (ENOTDIR for something else in its place).
bool makeDirectories(const std::string& path, int* error = nullptr);
// The cap of a read that names none: far above any file the program reads whole.
inline constexpr size_t kDefaultReadCap = size_t(256) << 20;
// The whole file, bytes. Nothing when it is missing or cannot be opened, and (with a log line)
// when it is not a regular file once opened (a FIFO, a device, a folder; opened without
// blocking and checked by fstat, so nothing stalls) or holds more than `maxBytes`. *why, when
// given, tells a person what was wrong ("not a regular file", "too large: ...").
std::optional<std::string> read(const std::string& path, size_t maxBytes = kDefaultReadCap, std::string* why = nullptr);
// A new version written unnamed in the same folder (a temporary ".NAME.tmp-XXXXXX" where the
// file system makes no unnamed files), synced, then put in place of `path` in one step
// (AtomicFile.h, which writers of their own use too). On a failure the old file stays as it
// was and the temporary is removed; errno tells why. A new file gets the mode every desktop
// program's new files get (0666 less the umask); a replaced one keeps its own.
// A link in the file's place (dangling or not), a FIFO or a device is set aside first
// (setAsideUnlessFile): nothing is written through a link. A folder there fails the write.
bool writeAtomically(const std::string& path, const std::string& bytes);
// A new file written as writeAtomically writes, put at `path` only where nothing stands: it
// never replaces anything (a file, a folder, a link even to nothing). False with EEXIST then.
bool writeNew(const std::string& path, const std::string& bytes);
bool append(const std::string& path, const std::string& bytes);
// Creates a new file from `pathTemplate`, whose name ends in "XXXXXX" (replaced by a free
// random name, written back into it), with mode 0666 less the umask, and holds an exclusive
// flock on it so the start-up sweep leaves it alone while this process lives. The descriptor
// (close-on-exec, read and write), or -1 with errno.
int createTemporary(std::string& pathTemplate);
// A new file with no name in the folder `dir` (O_TMPFILE), read and write, mode 0666 less the
// umask, locked as createTemporary's are: a writer killed before it names it leaves nothing.
// -1 (errno) where the file system makes no such files or the folder takes no new file.
int createUnnamed(const std::string& dir);
// Gives the unnamed file `fd` the name `path` in its folder, never replacing anything there
// (EEXIST). With `freeName`, `path` ends in "XXXXXX", replaced by the first free random name
// (written back).
bool linkUnnamed(int fd, std::string& path, bool freeName = false);
// Something set aside on the way to a file: what stood at `from` is now at `to`, untouched.
struct Moved {
    std::string from, to;
};
// Opens the folder `relative` below `root` (made where missing), one step at a time and never
// through a link: anything in a step's place that is not a folder (a link, even to a folder; a
// file; a FIFO) is set aside and a folder made there, so what is written below stays inside
// `root`. `root` itself is taken as named. The descriptor (read-only, close-on-exec), or -1 (errno).
// With `mend` false nothing is made or set aside: a step that is missing (ENOENT) or is not a
// folder of its own (ELOOP, ENOTDIR) fails the opening.
int openFolderBeneath(const std::string& root, const std::string& relative, std::vector<Moved>* setAside = nullptr,
                      bool mend = true);
// Opens a log for appending, never following a link and never waiting: anything in the log's
// place but a regular file of its own (a link, a FIFO, a device, a folder, a second hard link
// to another file) is set aside and a fresh log begun. When the log lies below `root` (the
// home), its folders are opened as openFolderBeneath opens them, so a link in place of one of
// them (Library, Library/Logs) is set aside too. *setAside gets what went where. The
// descriptor, or -1 (errno) when there is none.
int openLog(const std::string& path, std::vector<Moved>* setAside, const std::string& root = "");
// What openLog (or openFolderBeneath on the way to the log at `path`) set aside, as a log line.
std::string setAsideNotice(const Moved& moved, const std::string& path);
// Writes all of `bytes` to `fd`, again after an interrupted write; false on an error.
bool writeAll(int fd, const std::string& bytes);
// Appends all of `bytes` to `fd` (opened for appending) or nothing: a write that fails part-way
// (a full disk) is cut back, so the file never ends in a part of them. False (errno) on a failure.
bool appendWhole(int fd, const std::string& bytes);
// One whole append to a log opened as openLog opens it (appendWhole).
bool appendToLog(const std::string& path, const std::string& bytes, std::vector<Moved>* setAside,
                 const std::string& root = "");
// Appends to a file that exists (a missing one is not created: false). A write that fails
// part-way (a full disk) is cut back, so the file never ends in half a record.
bool appendToExisting(const std::string& path, const std::string& bytes);
// Renames an unreadable file (or anything else in a file's place) to "<path>.corrupt", or, when
// that name is taken, to the first free "<path>.corrupt.N" (N from 1): what the user had is kept
// for recovery by hand while a fresh file takes its place, and nothing set aside before is ever
// replaced. The new path, or "" (logged).
std::string setAside(const std::string& path);
// The same without a log line (for the log itself), and within the folder `dirFd`: the new
// name, or "" (errno).
std::string moveAsideAt(int dirFd, const std::string& name);
// The name of a temporary that writeAtomically makes for a file: ".NAME.tmp-XXXXXX".
bool isAtomicWriteTemporary(const std::string& name);
// The NAME such a temporary is written for, or "" when `name` is no such temporary.
std::string atomicWriteTarget(const std::string& name);
// Removes what killed writes of the program's own files left directly inside `dir`, a folder
// that holds what the home's `folder` holds (OwnFiles::isLeftover): regular files only, each
// logged, and never one that a living writer still holds (createTemporary's lock). `dir` is
// taken as named; nothing in it is followed. Returns how many.
int removeLeftoverTemporaries(const std::string& dir, const std::string& folder);
// True for a regular file itself, not through a link.
bool isRegularFile(const std::string& path);
// Tests: writeAtomically, append, appendToExisting and openLog of paths under `prefix` fail with `error`
// (EROFS for a read-only home, ENOSPC for a full disk) as the file system would; 0 stops it.
void simulateWriteFailure(const std::string& prefix, int error);
// Tests: AtomicFile writes as on a file system that makes no unnamed files (a named temporary).
void simulateNoUnnamedFiles(bool none);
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
