#pragma once
// Keyed archives: the platform's binary property list of objects that refer to each other
// by UID ("$archiver" "NSKeyedArchiver", "$version" 100000, "$objects" with "$null" first,
// "$top" {"root": UID}). Values encode as the platform's own classes: dates as NSDate
// ("NS.time", seconds since 2001), arrays as NSMutableArray ("NS.objects"), dictionaries as
// NSMutableDictionary, strings, numbers and data inline (the text "$null" itself as an
// NSString object, so it cannot read back as null), null as "$null". Objects of the
// application implement Archivable and are read back through registered factories.
//
// Reading never trusts the file: a truncated or hostile archive (UID out of range, cycles,
// wrong types, huge counts) reads as "no archive", never a crash.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "platform/foundation/Value.h"

class KeyedArchiver;
class KeyedUnarchiver;

class Archivable {
public:
    virtual ~Archivable() = default;
    virtual std::string className() const = 0;
    // "$classes" of the class entry, most derived first.
    virtual std::vector<std::string> classHierarchy() const { return {className(), "NSObject"}; }
    virtual void encodeWithCoder(KeyedArchiver& coder) const = 0;
};

class KeyedArchiver {
public:
    KeyedArchiver();
    ~KeyedArchiver();
    KeyedArchiver(const KeyedArchiver&) = delete;
    KeyedArchiver& operator=(const KeyedArchiver&) = delete;

    // Called from encodeWithCoder: each writes one key of the object being encoded.
    void encodeObject(const Value& v, const std::string& key);
    void encodeObject(const Archivable* obj, const std::string& key);   // null gives "$null"
    void encodeObject(const Archivable& obj, const std::string& key) { encodeObject(&obj, key); }
    void encodeObjects(const std::vector<const Archivable*>& objs, const std::string& key);  // NSMutableArray
    void encodeInt(int v, const std::string& key);
    void encodeInt64(long long v, const std::string& key);
    void encodeBool(bool v, const std::string& key);
    void encodeDouble(double v, const std::string& key);
    void encodeFloat(float v, const std::string& key);

    // Whole archives. The root object gets UID 1.
    static std::string archivedData(const Archivable& root);
    static std::string archivedDataWithRootValue(const Value& root);
    static bool archiveRootObject(const Archivable& root, const std::string& path);  // atomic write
    // The archive as a property-list value (UIDs as {"CF$UID": n}), before it is made binary.
    static Value archiveStructure(const Archivable& root);

    struct Impl;
private:
    std::unique_ptr<Impl> d;
};

class KeyedUnarchiver {
public:
    // Makes an object of a class from the unarchiver positioned on it (the design's initWithCoder:).
    using Factory = std::function<std::shared_ptr<Archivable>(KeyedUnarchiver&)>;
    static void registerClass(const std::string& className, Factory factory);

    // nullopt ("no archive") unless the bytes are a well-formed keyed archive.
    static std::optional<KeyedUnarchiver> fromBytes(const std::string& bytes);
    // Files: regular files of at most `maxBytes` (see Files::read).
    static constexpr size_t kDefaultMaxFileBytes = size_t(4) << 20;
    static std::optional<KeyedUnarchiver> fromFile(const std::string& path, size_t maxBytes = kDefaultMaxFileBytes);

    // Whole archives: null / nullopt when there is no archive or any part of it is bad.
    static std::shared_ptr<Archivable> unarchiveObject(const std::string& bytes);
    static std::shared_ptr<Archivable> unarchiveObjectWithFile(const std::string& path,
                                                               size_t maxBytes = kDefaultMaxFileBytes);
    static std::optional<Value> unarchiveValue(const std::string& bytes);
    template <class T>
    static std::shared_ptr<T> unarchive(const std::string& bytes) {
        return std::dynamic_pointer_cast<T>(unarchiveObject(bytes));
    }
    template <class T>
    static std::shared_ptr<T> unarchiveFile(const std::string& path, size_t maxBytes = kDefaultMaxFileBytes) {
        return std::dynamic_pointer_cast<T>(unarchiveObjectWithFile(path, maxBytes));
    }

    std::string rootClassName() const;
    // The root through its registered factory; null when unknown or bad.
    std::shared_ptr<Archivable> decodeRootObject();
    // The root as a value (an object of another class gives a dictionary of its keys and
    // "$classname").
    Value decodeRootValue();

    // Typed getters on the object being decoded: the root, or the nested object whose
    // factory is running. Missing keys give 0 / false / null; a key of the wrong kind marks
    // the archive as bad (failed()).
    bool containsValueForKey(const std::string& key) const;
    int decodeInt(const std::string& key);
    long long decodeInt64(const std::string& key);
    bool decodeBool(const std::string& key);
    double decodeDouble(const std::string& key);
    float decodeFloat(const std::string& key);
    Value decodeObject(const std::string& key);
    std::shared_ptr<Archivable> decodeArchivable(const std::string& key);
    std::vector<std::shared_ptr<Archivable>> decodeArchivables(const std::string& key);
    std::string classNameForKey(const std::string& key) const;
    std::vector<std::string> allKeys() const;

    // True once anything bad was met; whole-archive reads then give "no archive".
    bool failed() const { return mFailed; }

private:
    KeyedUnarchiver() = default;
    Value mObjects;     // "$objects"
    size_t mRoot = 0;
    std::vector<size_t> mCurrent;  // objects being decoded, innermost last
    std::vector<uint8_t> mOnPath;  // cycle guard
    std::map<size_t, std::shared_ptr<Archivable>> mDecoded;
    size_t mBudget = 0;
    bool mFailed = false;

    const Value& current() const;
    const Value* keyValue(const std::string& key);
    bool numberForKey(const std::string& key, Value& out);
    Value resolve(size_t uid, int depth);
    Value objectValue(size_t uid, int depth);
    std::string classNameOf(size_t uid) const;
    std::shared_ptr<Archivable> archivableAt(size_t uid);
    bool fail() { mFailed = true; return false; }
};
