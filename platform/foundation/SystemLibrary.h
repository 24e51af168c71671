#pragma once
// A system library the program does not link, opened when first needed (dlopen) and kept loaded
// to the end; its functions are bound into a table of pointers of the caller's:
//
//     SystemLibrary lib("libjpeg.so.62", "Image", "JPEG pictures cannot be read");
//     lib.bind(api.readHeader, "jpeg_read_header").bind(...);
//     if (!lib.complete()) return false;
//
// A library that cannot be opened, or lacks one of the functions, is said in one log line,
// "<subject>: <file> cannot be loaded (<why>); <without>", and nothing of it is used.
class SystemLibrary {
public:
    SystemLibrary(const char* file, const char* subject, const char* without);
    SystemLibrary(const SystemLibrary&) = delete;
    SystemLibrary& operator=(const SystemLibrary&) = delete;

    // Points `slot` at the library's function `symbol` (once a function was missing, binds no more).
    template <class F>
    SystemLibrary& bind(F& slot, const char* symbol) {
        if (mHandle && !mMissing) {
            slot = reinterpret_cast<F>(lookUp(symbol));
            mMissing = slot == nullptr;
        }
        return *this;
    }
    // True when the library is open with every function bound; otherwise logged and closed.
    bool complete();

private:
    void* lookUp(const char* symbol) const;
    const char* mFile;
    const char* mSubject;
    const char* mWithout;
    void* mHandle = nullptr;
    bool mMissing = false;
};
