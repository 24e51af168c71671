#pragma once
// A file replaced whole or not at all. What is written goes into a new file beside it with no
// name yet (createUnnamed), so a writer killed before its commit leaves nothing; where the file
// system makes no unnamed files, into a temporary (createTemporary's ".NAME.tmp-XXXXXX", locked
// while it lives). commit() syncs it and puts it in place of the file in one step: linked in
// where nothing stands, else linked to a free temporary name and renamed over the file; a link
// at the name (dangling or not), a FIFO or a device is set aside first (Files::setAsideUnlessFile),
// never written through or replaced, and a folder there fails the commit. A
// failed write, a failed commit or a writer let go before its commit removes what was written,
// so the file keeps what it had. A replaced file keeps its mode, a new one gets the umask's.
// The first failure is kept with its errno to tell why.
#include <string>

namespace Files {

class AtomicFile {
public:
    AtomicFile() = default;
    ~AtomicFile();  // an uncommitted temporary is removed
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Begins a new version of `path` (a writer still open is abandoned first). False, with
    // error() and errno, when no temporary can be made beside it.
    bool open(const std::string& path);
    bool isOpen() const { return mFd >= 0; }
    // The temporary's descriptor, for an encoder that writes by itself; -1 when none is open.
    int fd() const { return mFd; }
    const std::string& path() const { return mPath; }
    // The named temporary; "" while what is written has no name.
    const std::string& temporaryPath() const { return mTemporary; }

    // Appends all of `bytes`. A failure removes the temporary and returns false.
    bool write(const std::string& bytes);
    // A write made through fd() failed with `error`: the temporary goes, the file stays.
    void fail(int error);
    // Syncs what was written, puts it in place of the file and syncs the folder. False (error(),
    // errno), what was written removed and the file as it was, when a step or an earlier write
    // failed.
    bool commit();
    // As commit(), but only where nothing stands at the name: it never replaces anything (a
    // file, a folder, a link even to nothing), and fails with EEXIST instead.
    bool commitNew();
    // Removes the temporary; the file stays as it was.
    void abandon();

    // errno of the first failure, 0 when none; and as words.
    int error() const { return mError; }
    std::string errorText() const;

private:
    void failWith(int error);
    bool place(bool replace);
    std::string temporaryTemplate() const;
    std::string mPath, mTemporary;
    int mFd = -1;
    int mError = 0;
};

}  // namespace Files
