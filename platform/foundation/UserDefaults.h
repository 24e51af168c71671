#pragma once
// The platform's user defaults: a small dictionary of settings kept in the property list
// Library/Preferences/tallyrig.plist of the sandbox home. Registered defaults answer for
// keys never set; they are not written. Changes are written (atomically) by synchronize(),
// which also runs by itself after the current event once anything changed.
// Main thread only.
#include <string>
#include "platform/foundation/Value.h"

class UserDefaults {
public:
    static UserDefaults& standardUserDefaults();

    // File name (without ".plist") inside Library/Preferences.
    static constexpr const char* kDomain = "tallyrig";
    // The file in use; "" when no home is set (values then live in memory only).
    std::string path() const;

    Value objectForKey(const std::string& key);   // null when neither set nor registered
    void setObject(const Value& v, const std::string& key);  // null removes the key
    void removeObjectForKey(const std::string& key);
    bool boolForKey(const std::string& key) { return objectForKey(key).boolValue(); }
    long long integerForKey(const std::string& key) { return objectForKey(key).longLongValue(); }
    float floatForKey(const std::string& key) { return objectForKey(key).floatValue(); }
    double doubleForKey(const std::string& key) { return objectForKey(key).doubleValue(); }
    std::string stringForKey(const std::string& key);  // "" unless a string or number
    void setBool(bool v, const std::string& key) { setObject(Value(v), key); }
    void setInteger(long long v, const std::string& key) { setObject(Value(v), key); }
    void setFloat(float v, const std::string& key) { setObject(Value(v), key); }
    void setDouble(double v, const std::string& key) { setObject(Value(v), key); }

    // Values that answer for keys never set (merged into those registered before).
    void registerDefaults(const Value& dictionary);
    // Every set key with its value, registered defaults under them.
    Value dictionaryRepresentation();

    // Writes pending changes; true when the file holds the current values.
    bool synchronize();
    // Forgets everything in memory (registered defaults too) so the next access reads the
    // file of the current home afresh (tests, and a home changed at start-up).
    void reset();

private:
    UserDefaults() = default;
    void load();
    bool writeOut();
    std::string mLoadedPath;
    bool mLoaded = false;
    bool mDirty = false;
    Value mValues = Value::dictionary();
    Value mRegistered = Value::dictionary();
};
