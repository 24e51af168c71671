#include "platform/foundation/UserDefaults.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/OwnFiles.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RunLoop.h"

UserDefaults& UserDefaults::standardUserDefaults() {
    static UserDefaults* d = new UserDefaults();  // never destroyed: usable during teardown
    return *d;
}

namespace {
// In the registry of the program's own files.
const OwnFiles::File kDefaultsFile("Library/Preferences", std::string(UserDefaults::kDomain) + ".plist");
}  // namespace

std::string UserDefaults::path() const {
    if (Paths::home().empty()) return {};
    return Paths::library() + "/Preferences/" + kDefaultsFile.name();
}

// Reads the file of the current home when it was not read yet or the home changed.
void UserDefaults::load() {
    std::string p = path();
    if (mLoaded && p == mLoadedPath) return;
    if (mLoaded && mDirty) writeOut();  // keep changes made under the previous home
    mLoaded = true;
    mLoadedPath = p;
    mDirty = false;
    mValues = Value::dictionary();
    if (p.empty() || !Files::exists(p)) return;
    auto v = PropertyList::read(p);  // logs when damaged
    if (v && v->isDictionary()) {
        mValues = *v;
    } else if (v) {
        Log::write("User defaults in " + p + " are not a dictionary; starting afresh");
    }
}

Value UserDefaults::objectForKey(const std::string& key) {
    load();
    if (mValues.hasKey(key)) return mValues[key];
    return mRegistered[key];
}

std::string UserDefaults::stringForKey(const std::string& key) {
    Value v = objectForKey(key);
    return v.isString() || v.isNumber() ? v.stringValue() : std::string();
}

void UserDefaults::setObject(const Value& v, const std::string& key) {
    load();
    if (v.isNull()) {
        if (!mValues.hasKey(key)) return;
        mValues.remove(key);
    } else {
        if (mValues.hasKey(key) && mValues[key] == v && mValues[key].type() == v.type()) return;
        mValues.set(key, v);
    }
    mDirty = true;
    // One perform per change (a no-op once written), so a perform dropped by a run-loop
    // reset cannot stop later changes from being saved.
    RunLoop::main().performLater([this] { synchronize(); });
}

void UserDefaults::removeObjectForKey(const std::string& key) { setObject(Value(), key); }

void UserDefaults::registerDefaults(const Value& dictionary) {
    for (const auto& kv : dictionary.dictionaryValue()) mRegistered.set(kv.first, kv.second);
}

Value UserDefaults::dictionaryRepresentation() {
    load();
    Value all = mRegistered;
    for (const auto& kv : mValues.dictionaryValue()) all.set(kv.first, kv.second);
    return all;
}

bool UserDefaults::synchronize() {
    load();
    return writeOut();
}

bool UserDefaults::writeOut() {
    if (!mDirty) return true;
    if (mLoadedPath.empty()) return false;  // no home: nothing to write to
    if (!PropertyList::write(mLoadedPath, mValues)) return false;  // logged; stays dirty
    mDirty = false;
    return true;
}

void UserDefaults::reset() {
    mLoaded = false;
    mDirty = false;
    mLoadedPath.clear();
    mValues = Value::dictionary();
    mRegistered = Value::dictionary();
}
