/*
 * Keeps a mutex-guarded registry of the files the program writes, filled by File constructors, and
 * decides whether a directory entry is what a killed write left. isLeftover checks the name
 * against each entry of the same folder, according to that entry's kind. A whole-file temporary is
 * reduced to its target name, and an archive's name loses its ".part"; both are then tested with
 * matches, where each "#" takes a run of digits. A temporary's stem must match literally, followed
 * by exactly six letters or digits.
 */
#include "platform/foundation/OwnFiles.h"

#include <algorithm>
#include <cctype>
#include <mutex>

#include "platform/foundation/Paths.h"

namespace OwnFiles {

namespace {

struct Registry {
    std::mutex mutex;
    std::vector<Entry> entries;
};

// Made on first use: files declared at namespace scope register before main, in any order.
Registry& registry() {
    // This is never deleted, so registering and lookups stay usable from any static constructor or
    // destructor.
    static Registry* r = new Registry();  // never destroyed
    return *r;
}

constexpr size_t kRandom = 6;  // the "XXXXXX" of a temporary's name

bool isRandomTail(const std::string& name, size_t from) {
    // The tail must be exactly six characters, so ".saving-a1B2c3d" is one too many.
    if (name.size() != from + kRandom) return false;
    return std::all_of(name.begin() + std::ptrdiff_t(from), name.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool matchesFrom(const std::string& pattern, size_t p, const std::string& name, size_t n) {
    for (; p < pattern.size(); ++p, ++n) {
        if (pattern[p] != '#') {
            if (n >= name.size() || name[n] != pattern[p]) return false;
            continue;
        }
        // A number: at least one digit, as many as the rest of the pattern leaves.
        if (n >= name.size() || !isDigit(name[n])) return false;
        size_t end = n + 1;
        while (end < name.size() && isDigit(name[end])) ++end;
        // Tries the longest run first, then shorter ones. For "v#1" against "v21", "#" first takes
        // both digits and leaves "1" unmatched, then takes one digit, and that matches.
        for (size_t to = end; to > n; --to)
            if (matchesFrom(pattern, p + 1, name, to)) return true;
        return false;
    }
    return n == name.size();
}

// What a killed write of `e` leaves, when `name` is that.
bool isLeftoverOf(const Entry& e, const std::string& name) {
    switch (e.kind) {
    case Kind::Whole: {
        const std::string target = Files::atomicWriteTarget(name);
        return !target.empty() && matches(e.name, target);
    }
    case Kind::Archive: {
        static const std::string kPart = ".part";
        return name.size() > kPart.size() && name.compare(name.size() - kPart.size(), kPart.size(), kPart) == 0 &&
               matches(e.name, name.substr(0, name.size() - kPart.size()));
    }
    case Kind::Temporary: {
        // Guards the subtraction below against an entry name shorter than six.
        if (e.name.size() < kRandom) return false;
        const size_t stem = e.name.size() - kRandom;
        return name.compare(0, stem, e.name, 0, stem) == 0 && isRandomTail(name, stem);
    }
    }
    return false;
}

}  // namespace

// mName is copied in the initializer before the body moves name away.
File::File(std::string folder, std::string name, Kind kind) : mName(name) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.entries.push_back({std::move(folder), std::move(name), kind});
}

std::vector<Entry> entries() {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    // Returns a copy, so callers walk it without holding the lock.
    return r.entries;
}

std::vector<std::string> folders() {
    std::vector<std::string> out;
    for (const Entry& e : entries()) out.push_back(e.folder);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

bool matches(const std::string& pattern, const std::string& name) { return matchesFrom(pattern, 0, name, 0); }

bool isLeftover(const std::string& folder, const std::string& name) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return std::any_of(r.entries.begin(), r.entries.end(),
                       [&](const Entry& e) { return e.folder == folder && isLeftoverOf(e, name); });
}

}  // namespace OwnFiles
