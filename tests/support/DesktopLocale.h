#pragma once
// The locale the desktop gives for times and dates (LC_ALL, LC_TIME, LANG), set for the length of
// a test and given back after it, so that no test takes the machine's or the suite's own.
#include <array>
#include <cstdlib>
#include <optional>
#include <string>

namespace testsupport {

class DesktopLocale {
public:
    // Each variable set to its value, or unset for nullopt.
    DesktopLocale(std::optional<std::string> lcAll, std::optional<std::string> lcTime = std::nullopt,
                  std::optional<std::string> lang = std::nullopt) {
        for (size_t i = 0; i < kNames.size(); ++i)
            if (const char* v = std::getenv(kNames[i])) mOld[i] = v;
        set(std::move(lcAll), std::move(lcTime), std::move(lang));
    }
    ~DesktopLocale() {
        for (size_t i = 0; i < kNames.size(); ++i) put(kNames[i], mOld[i]);
    }
    DesktopLocale(const DesktopLocale&) = delete;
    DesktopLocale& operator=(const DesktopLocale&) = delete;

    void set(std::optional<std::string> lcAll, std::optional<std::string> lcTime = std::nullopt,
             std::optional<std::string> lang = std::nullopt) {
        put("LC_ALL", lcAll);
        put("LC_TIME", lcTime);
        put("LANG", lang);
    }

private:
    static constexpr std::array<const char*, 3> kNames = {"LC_ALL", "LC_TIME", "LANG"};
    static void put(const char* name, const std::optional<std::string>& value) {
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    std::array<std::optional<std::string>, 3> mOld;
};

}  // namespace testsupport
