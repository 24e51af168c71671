#pragma once
// Puts the process in a locale whose decimal separator is a comma, as a German user's
// would be, for the length of a test. Uses an installed de_DE locale or compiles one
// into a temporary folder; active() is false when neither is possible.
#include <clocale>
#include <cstdlib>
#include <string>

#include "tests/support/TestSupport.h"

class CommaLocale {
public:
    CommaLocale() {
        const char* old = std::setlocale(LC_ALL, nullptr);
        mOld = old ? old : "C";
        if (std::setlocale(LC_ALL, "de_DE.UTF-8")) {
            mActive = true;
            return;
        }
        static testsupport::TempDir dir;  // compiled once per test program (about 2 s)
        static bool built = std::system(("localedef -i de_DE -f UTF-8 " + dir.path() +
                                         "/de_DE.UTF-8 >/dev/null 2>&1").c_str()) == 0;
        if (!built) return;
        const char* oldPath = std::getenv("LOCPATH");
        mHadPath = oldPath != nullptr;
        if (oldPath) mOldPath = oldPath;
        setenv("LOCPATH", dir.path().c_str(), 1);
        mActive = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    }
    ~CommaLocale() {
        std::setlocale(LC_ALL, mOld.c_str());
        if (mHadPath)
            setenv("LOCPATH", mOldPath.c_str(), 1);
        else
            unsetenv("LOCPATH");
    }
    bool active() const { return mActive; }

private:
    std::string mOld, mOldPath;
    bool mHadPath = false;
    bool mActive = false;
};
