/*
 * Writes and reads the NSKeyedArchiver property-list layout. That layout is a flat "$objects"
 * table whose entry 0 is "$null", entries that point to one another by UID, class records holding
 * "$classname" and "$classes", and a "$top" entry naming the root. KeyedArchiver::Impl appends
 * entries depth first, keeping one class record per class name and one entry per Archivable
 * pointer. Keys written from an object's encodeWithCoder land in the entry on top of `current`.
 * KeyedUnarchiver checks the table's header, then resolves UIDs back into Values, or, through
 * factories registered by class name, into Archivable objects. Those objects read their keys from
 * the entry on top of mCurrent, and any malformed reference makes later decode calls return empty
 * values.
 */
#include "platform/foundation/KeyedArchive.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"

#include <cmath>
#include <limits>
#include <mutex>

using PropertyList::makeUID;
using PropertyList::uidOf;

namespace {
// Caps nesting both in resolve and in the mCurrent stack of archivableAt, so a deeply nested
// archive fails instead of recursing without end.
constexpr int kMaxDepth = 256;
// Nodes one decode may produce: shared references cannot blow a small file up.
constexpr size_t kMaxDecodedNodes = 1u << 20;

// The factory registry is shared by all unarchivers and guarded by this mutex. Both are
// function-local statics, built on first use.
std::mutex& registryMutex() {
    static std::mutex m;
    return m;
}
std::map<std::string, KeyedUnarchiver::Factory>& registry() {
    static std::map<std::string, KeyedUnarchiver::Factory> r;
    return r;
}

// Sets and ordered sets decode as plain arrays too, in their stored order.
bool isArrayClass(const std::string& c) {
    return c == "NSArray" || c == "NSMutableArray" || c == "NSSet" || c == "NSMutableSet" || c == "NSOrderedSet" ||
           c == "NSMutableOrderedSet";
}
bool isDictionaryClass(const std::string& c) { return c == "NSDictionary" || c == "NSMutableDictionary"; }
bool isStringClass(const std::string& c) { return c == "NSString" || c == "NSMutableString"; }
bool isDataClass(const std::string& c) { return c == "NSData" || c == "NSMutableData"; }
} // namespace

// ---- Archiver ----

struct KeyedArchiver::Impl {
    // Entry 0 is "$null", so UID 0 means null everywhere, and encodeValue and encodeArchivable
    // return 0 for null input.
    Value::Array objects{Value("$null")};
    // UID of each Archivable pointer already encoded. A second encoding of the same pointer
    // becomes a reference, which also ends cycles.
    std::map<const Archivable*, size_t> seen;
    std::map<std::string, size_t> classes;
    // UIDs whose encodeWithCoder is running, innermost last. setKey writes into the top one.
    std::vector<size_t> current;

    size_t push(Value v) {
        objects.push_back(std::move(v));
        return objects.size() - 1;
    }

    // Takes the class's UID first: classUID may grow `objects`, and a reference taken into it
    // before that call would dangle.
    void setClass(size_t uid, size_t cls) { objects[uid].set("$class", makeUID(cls)); }

    // The chain is used only the first time a name is seen; later calls with another chain get the
    // first record.
    size_t classUID(const std::string& name, const std::vector<std::string>& chain) {
        auto it = classes.find(name);
        if (it != classes.end()) return it->second;
        Value::Array names;
        for (const auto& c : chain) names.push_back(Value(c));
        // The class record comes after the entries it describes. Encoding the array [1] first in
        // an archive gives the array entry at UID 1, the integer at 2 and the NSMutableArray
        // record at 3.
        size_t uid = push(Value{{"$classname", Value(name)}, {"$classes", Value(std::move(names))}});
        classes[name] = uid;
        return uid;
    }

    size_t encodeValue(const Value& v) {
        switch (v.type()) {
        case Value::Type::Null: return 0;
        case Value::Type::String:
            if (v.stringValue() == "$null") {  // inline it would read back as null
                size_t uid = push(Value{{"NS.string", v}});
                setClass(uid, classUID("NSString", {"NSString", "NSObject"}));
                return uid;
            }
            return push(v);
        case Value::Type::Bool:
        case Value::Type::Integer:
        case Value::Type::Real:
        case Value::Type::Data: return push(v);
        case Value::Type::Date: {
            size_t uid = push(Value::dictionary());
            // NS.time counts seconds from 2001. objectValue adds the same constant back when
            // reading.
            objects[uid].set("NS.time", Value(v.dateValue() - PropertyList::kSecondsFrom1970To2001));
            setClass(uid, classUID("NSDate", {"NSDate", "NSObject"}));
            return uid;
        }
        case Value::Type::Array: {
            size_t uid = push(Value::dictionary());
            Value::Array refs;
            for (const Value& e : v.arrayValue()) refs.push_back(makeUID(encodeValue(e)));
            objects[uid].set("NS.objects", Value(std::move(refs)));
            setClass(uid, classUID("NSMutableArray", {"NSMutableArray", "NSArray", "NSObject"}));
            return uid;
        }
        case Value::Type::Dictionary: {
            size_t uid = push(Value::dictionary());
            Value::Array keys, vals;
            // Each key is encoded as its own string entry. push always appends, so equal keys or
            // values met twice get separate entries.
            for (const auto& kv : v.dictionaryValue()) {
                keys.push_back(makeUID(encodeValue(Value(kv.first))));
                vals.push_back(makeUID(encodeValue(kv.second)));
            }
            objects[uid].set("NS.keys", Value(std::move(keys)));
            objects[uid].set("NS.objects", Value(std::move(vals)));
            setClass(uid, classUID("NSMutableDictionary", {"NSMutableDictionary", "NSDictionary", "NSObject"}));
            return uid;
        }
        }
        // Reached only for a type the switch does not list, which encodes as null.
        return 0;
    }

    size_t encodeArchivable(KeyedArchiver& coder, const Archivable* obj) {
        if (!obj) return 0;
        auto it = seen.find(obj);
        if (it != seen.end()) return it->second;  // shared and cyclic references
        size_t uid = push(Value::dictionary());
        // The UID is recorded before encodeWithCoder runs, so an object that reaches itself gets a
        // reference to its own entry while that entry is still filling.
        seen[obj] = uid;
        // Pushing and popping around encodeWithCoder makes this object's keys land in its own
        // entry, while nested objects push their own UIDs.
        current.push_back(uid);
        obj->encodeWithCoder(coder);
        current.pop_back();
        setClass(uid, classUID(obj->className(), obj->classHierarchy()));
        return uid;
    }

    void setKey(const std::string& key, Value v) {
        if (current.empty()) return;  // only meaningful inside encodeWithCoder
        objects[current.back()].set(key, std::move(v));
    }

    // objects is moved out, so the Impl holds no table afterwards and each archive uses a fresh
    // archiver.
    Value finish(size_t root) {
        return Value{{"$archiver", Value("NSKeyedArchiver")},
                     {"$version", Value(100000)},
                     {"$top", Value{{"root", makeUID(root)}}},
                     {"$objects", Value(std::move(objects))}};
    }
};

KeyedArchiver::KeyedArchiver() : d(std::make_unique<Impl>()) {}
KeyedArchiver::~KeyedArchiver() = default;

void KeyedArchiver::encodeObject(const Value& v, const std::string& key) {
    size_t uid = d->encodeValue(v);
    d->setKey(key, makeUID(uid));
}
void KeyedArchiver::encodeObject(const Archivable* obj, const std::string& key) {
    size_t uid = d->encodeArchivable(*this, obj);
    d->setKey(key, makeUID(uid));
}
void KeyedArchiver::encodeObjects(const std::vector<const Archivable*>& objs, const std::string& key) {
    // The array entry is pushed before its elements, so it gets a lower UID than they do. Every
    // element goes through encodeArchivable, so a shared pointer still maps to one entry and a
    // null pointer to UID 0.
    size_t uid = d->push(Value::dictionary());
    Value::Array refs;
    for (const Archivable* o : objs) refs.push_back(makeUID(d->encodeArchivable(*this, o)));
    d->objects[uid].set("NS.objects", Value(std::move(refs)));
    d->setClass(uid, d->classUID("NSMutableArray", {"NSMutableArray", "NSArray", "NSObject"}));
    d->setKey(key, makeUID(uid));
}
// Numbers are stored inline in the current entry, not as entries of their own. Outside
// encodeWithCoder, setKey drops them.
void KeyedArchiver::encodeInt(int v, const std::string& key) { d->setKey(key, Value(v)); }
void KeyedArchiver::encodeInt64(long long v, const std::string& key) { d->setKey(key, Value(v)); }
void KeyedArchiver::encodeBool(bool v, const std::string& key) { d->setKey(key, Value(v)); }
void KeyedArchiver::encodeDouble(double v, const std::string& key) { d->setKey(key, Value(v)); }
void KeyedArchiver::encodeFloat(float v, const std::string& key) { d->setKey(key, Value(v)); }

// The root object takes UID 1, the first entry after "$null".
Value KeyedArchiver::archiveStructure(const Archivable& root) {
    KeyedArchiver coder;
    size_t uid = coder.d->encodeArchivable(coder, &root);
    return coder.d->finish(uid);
}

std::string KeyedArchiver::archivedData(const Archivable& root) {
    return PropertyList::toBinaryWithUIDs(archiveStructure(root));
}

std::string KeyedArchiver::archivedDataWithRootValue(const Value& root) {
    KeyedArchiver coder;
    size_t uid = coder.d->encodeValue(root);
    return PropertyList::toBinaryWithUIDs(coder.d->finish(uid));
}

bool KeyedArchiver::archiveRootObject(const Archivable& root, const std::string& path) {
    std::string bytes = archivedData(root);
    // An empty result means the binary conversion produced nothing.
    if (bytes.empty()) {
        Log::write("Couldn't archive " + root.className() + " to " + path);
        return false;
    }
    return Files::writeAtomically(path, bytes);
}

// ---- Unarchiver ----

void KeyedUnarchiver::registerClass(const std::string& className, Factory factory) {
    std::lock_guard<std::mutex> lock(registryMutex());
    registry()[className] = std::move(factory);
}

// Accepts only a dictionary whose "$archiver" is "NSKeyedArchiver", with an integer "$version", a
// non-empty "$objects" array and a root UID inside that array. Anything else is logged and gives
// no unarchiver.
std::optional<KeyedUnarchiver> KeyedUnarchiver::fromBytes(const std::string& bytes) {
    auto plist = PropertyList::fromBytes(bytes);
    auto bad = [](const char* why) {
        Log::write(std::string("Couldn't read a keyed archive: ") + why);
        return std::nullopt;
    };
    if (!plist) return std::nullopt;  // already logged
    const Value& top = *plist;
    if (!top.isDictionary()) return bad("not a dictionary");
    if (top["$archiver"].stringValue() != "NSKeyedArchiver") return bad("no archiver");
    if (!top["$version"].isInteger()) return bad("no version");
    const Value& objects = top["$objects"];
    if (!objects.isArray() || objects.count() == 0) return bad("no objects");
    long long root = uidOf(top["$top"]["root"]);
    // A negative uidOf means the value is no UID at all.
    if (root < 0 || (unsigned long long)root >= objects.count()) return bad("bad root");
    KeyedUnarchiver u;
    u.mObjects = objects;
    u.mRoot = (size_t)root;
    // One flag per table entry, set while that entry is on the current decoding path, so reaching
    // it again is caught as a cycle.
    u.mOnPath.assign(objects.count(), 0);
    // The budget belongs to this unarchiver, and each resolve call spends one unit of it.
    u.mBudget = kMaxDecodedNodes;
    return u;
}

std::optional<KeyedUnarchiver> KeyedUnarchiver::fromFile(const std::string& path, size_t maxBytes) {
    auto bytes = Files::read(path, maxBytes);
    if (!bytes) {
        Log::write("Couldn't read keyed archive " + path);
        return std::nullopt;
    }
    return fromBytes(*bytes);
}

// A root that is "$null" decodes to nullptr without failing. Only a real failure is logged, with
// the root's class name.
std::shared_ptr<Archivable> KeyedUnarchiver::unarchiveObject(const std::string& bytes) {
    auto u = fromBytes(bytes);
    if (!u) return nullptr;
    auto obj = u->decodeRootObject();
    if (u->failed()) {
        Log::write("Couldn't decode a keyed archive of " + u->rootClassName());
        return nullptr;
    }
    return obj;
}

std::shared_ptr<Archivable> KeyedUnarchiver::unarchiveObjectWithFile(const std::string& path, size_t maxBytes) {
    auto bytes = Files::read(path, maxBytes);
    if (!bytes) return nullptr;  // no session: not worth a log line
    return unarchiveObject(*bytes);
}

std::optional<Value> KeyedUnarchiver::unarchiveValue(const std::string& bytes) {
    auto u = fromBytes(bytes);
    if (!u) return std::nullopt;
    Value v = u->decodeRootValue();
    if (u->failed()) {
        Log::write("Couldn't decode a keyed archive");
        return std::nullopt;
    }
    return v;
}

// Gives "" when "$class" is missing or out of range, or the record has no string "$classname".
// objectValue fails on "", and archivableAt finds no factory for it.
std::string KeyedUnarchiver::classNameOf(size_t uid) const {
    const Value& obj = mObjects[uid];
    long long cls = uidOf(obj["$class"]);
    if (cls < 0 || (unsigned long long)cls >= mObjects.count()) return {};
    const Value& name = mObjects[(size_t)cls]["$classname"];
    return name.isString() ? name.stringValue() : std::string();
}

std::string KeyedUnarchiver::rootClassName() const { return classNameOf(mRoot); }

// Before any factory runs, mCurrent is empty and the root's entry serves as the current one.
const Value& KeyedUnarchiver::current() const { return mObjects[mCurrent.empty() ? mRoot : mCurrent.back()]; }

Value KeyedUnarchiver::decodeRootValue() {
    if (mFailed) return Value();
    Value v = resolve(mRoot, 0);
    return mFailed ? Value() : v;
}

std::shared_ptr<Archivable> KeyedUnarchiver::decodeRootObject() {
    if (mFailed) return nullptr;
    auto obj = archivableAt(mRoot);
    return mFailed ? nullptr : obj;
}

// The value at `uid`: "$null" gives null, plain values themselves, objects by their class.
Value KeyedUnarchiver::resolve(size_t uid, int depth) {
    if (mFailed) return Value();
    // Each call spends budget even for plain values, and shared references are counted every time
    // they are reached. A list of 2000 references to one array of 1000 numbers needs about two
    // million calls, beyond the 1,048,576 allowed, so it fails.
    if (uid >= mObjects.count() || depth > kMaxDepth || mBudget == 0) {
        fail();
        return Value();
    }
    --mBudget;
    const Value& obj = mObjects[uid];
    if (obj.isString() && obj.stringValue() == "$null") return Value();
    if (uidOf(obj) >= 0) {  // an object is never a bare reference
        fail();
        return Value();
    }
    if (!obj.isDictionary()) {
        if (obj.isArray()) fail();  // arrays only appear inside objects
        return obj;
    }
    // Only dictionaries on the path being resolved are flagged, and the flag is cleared on the way
    // out. Two siblings may share an entry, but an entry inside itself fails.
    if (mOnPath[uid]) {
        fail();  // a value cannot contain itself
        return Value();
    }
    mOnPath[uid] = 1;
    Value v = objectValue(uid, depth);
    mOnPath[uid] = 0;
    return mFailed ? Value() : v;
}

Value KeyedUnarchiver::objectValue(size_t uid, int depth) {
    const Value& obj = mObjects[uid];
    std::string cls = classNameOf(uid);
    if (cls.empty()) {
        fail();
        return Value();
    }
    auto refs = [&](const Value& list, Value::Array& out) {
        // A list longer than the remaining budget fails before reserve, so a forged count cannot
        // force a huge allocation. Each element must be a UID.
        if (!list.isArray() || list.count() > mBudget) return fail();
        out.reserve(list.count());
        for (const Value& r : list.arrayValue()) {
            long long u = uidOf(r);
            if (u < 0) return fail();
            out.push_back(resolve((size_t)u, depth + 1));
            if (mFailed) return false;
        }
        return true;
    };
    if (cls == "NSDate") {
        const Value& t = obj["NS.time"];
        // `return fail(), Value();` marks the failure and then returns null through the comma
        // operator.
        if (!t.isInteger() && !t.isReal()) return fail(), Value();
        return Value::date(t.doubleValue() + PropertyList::kSecondsFrom1970To2001);
    }
    if (cls == "NSNull") return Value();
    if (isArrayClass(cls)) {
        Value::Array a;
        if (!refs(obj["NS.objects"], a)) return Value();
        return Value(std::move(a));
    }
    if (isDictionaryClass(cls)) {
        Value::Array keys, vals;
        if (!refs(obj["NS.keys"], keys) || !refs(obj["NS.objects"], vals)) return Value();
        // Keys and objects must pair up one to one, and every key must resolve to a string. A
        // later duplicate key overwrites an earlier one.
        if (keys.size() != vals.size()) return fail(), Value();
        Value::Dictionary d;
        for (size_t i = 0; i < keys.size(); ++i) {
            if (!keys[i].isString()) return fail(), Value();
            d[keys[i].stringValue()] = std::move(vals[i]);
        }
        return Value(std::move(d));
    }
    if (isStringClass(cls)) {
        const Value& s = obj["NS.string"];
        if (s.isString()) return s;
        // NS.string stored as data is copied byte for byte into the string.
        if (s.isData()) return Value(std::string(s.dataValue().begin(), s.dataValue().end()));
        return fail(), Value();
    }
    if (isDataClass(cls)) {
        const Value& b = obj["NS.bytes"];
        if (!b.isData()) return fail(), Value();
        return b;
    }
    // An object of another class: its keys, with references resolved.
    Value::Dictionary d;
    // An object of an unregistered-for-values class becomes a dictionary holding its class name
    // and its own keys. UID values are resolved, and others are copied as stored.
    d["$classname"] = Value(cls);
    for (const auto& kv : obj.dictionaryValue()) {
        if (kv.first == "$class") continue;
        long long u = uidOf(kv.second);
        if (u >= 0) {
            d[kv.first] = resolve((size_t)u, depth + 1);
            if (mFailed) return Value();
        } else {
            d[kv.first] = kv.second;
        }
    }
    return Value(std::move(d));
}

std::shared_ptr<Archivable> KeyedUnarchiver::archivableAt(size_t uid) {
    if (mFailed) return nullptr;
    // Nesting is measured by the mCurrent stack, which grows with each factory that decodes
    // another object.
    if (uid >= mObjects.count() || mCurrent.size() > (size_t)kMaxDepth) return fail(), nullptr;
    const Value& obj = mObjects[uid];
    if (obj.isString() && obj.stringValue() == "$null") return nullptr;
    auto done = mDecoded.find(uid);
    // mDecoded is filled only after a factory returns. A cycle back to an object still being built
    // therefore misses this cache and fails on mOnPath.
    if (done != mDecoded.end()) return done->second;  // a shared reference: the same object
    if (!obj.isDictionary() || mOnPath[uid]) return fail(), nullptr;
    std::string cls = classNameOf(uid);
    Factory factory;
    {
        std::lock_guard<std::mutex> lock(registryMutex());
        auto it = registry().find(cls);
        if (it != registry().end()) factory = it->second;
    }
    if (!factory) {
        Log::write("Keyed archive: no class registered for \"" + cls + "\"");
        return fail(), nullptr;
    }
    mOnPath[uid] = 1;
    mCurrent.push_back(uid);
    // The factory reads its keys through decode calls, which work against current(): this entry
    // while its UID is on top of mCurrent.
    std::shared_ptr<Archivable> made = factory(*this);
    mCurrent.pop_back();
    mOnPath[uid] = 0;
    if (mFailed) return nullptr;
    // A factory that returns null without failing still fails the decode.
    if (!made) return fail(), nullptr;
    mDecoded[uid] = made;
    return made;
}

bool KeyedUnarchiver::containsValueForKey(const std::string& key) const { return current().hasKey(key); }

std::vector<std::string> KeyedUnarchiver::allKeys() const {
    std::vector<std::string> keys;
    for (const auto& k : current().keys())
        if (k != "$class") keys.push_back(k);
    return keys;
}

std::string KeyedUnarchiver::classNameForKey(const std::string& key) const {
    long long u = uidOf(current()[key]);
    if (u < 0 || (unsigned long long)u >= mObjects.count()) return {};
    return classNameOf((size_t)u);
}

// A number stored under `key`, inline or (leniently) behind a reference.
bool KeyedUnarchiver::numberForKey(const std::string& key, Value& out) {
    const Value& v = current()[key];
    if (v.isNull()) {
        out = Value();
        // A missing key gives false without failing, so the decode calls return zero. A key
        // present with a null value fails.
        return !current().hasKey(key) ? false : fail();
    }
    if (v.isNumber()) {
        out = v;
        return true;
    }
    long long u = uidOf(v);
    // A UID pointing to a number entry is also accepted.
    if (u >= 0 && (unsigned long long)u < mObjects.count() && mObjects[(size_t)u].isNumber()) {
        out = mObjects[(size_t)u];
        return true;
    }
    return fail();
}

int KeyedUnarchiver::decodeInt(const std::string& key) {
    Value v;
    return numberForKey(key, v) ? v.intValue() : 0;
}
long long KeyedUnarchiver::decodeInt64(const std::string& key) {
    Value v;
    return numberForKey(key, v) ? v.longLongValue() : 0;
}
bool KeyedUnarchiver::decodeBool(const std::string& key) {
    Value v;
    return numberForKey(key, v) ? v.boolValue() : false;
}
double KeyedUnarchiver::decodeDouble(const std::string& key) {
    Value v;
    return numberForKey(key, v) ? v.doubleValue() : 0.0;
}
float KeyedUnarchiver::decodeFloat(const std::string& key) {
    Value v;
    return numberForKey(key, v) ? v.floatValue() : 0.0f;
}

Value KeyedUnarchiver::decodeObject(const std::string& key) {
    // A missing key gives null without failing. The depth starts from mCurrent's size, so values
    // inside nested objects count toward kMaxDepth.
    if (mFailed || !current().hasKey(key)) return Value();
    long long u = uidOf(current()[key]);
    if (u < 0) return fail(), Value();
    Value v = resolve((size_t)u, (int)mCurrent.size());
    return mFailed ? Value() : v;
}

std::shared_ptr<Archivable> KeyedUnarchiver::decodeArchivable(const std::string& key) {
    if (mFailed || !current().hasKey(key)) return nullptr;
    long long u = uidOf(current()[key]);
    if (u < 0) return fail(), nullptr;
    // Shared references return the same object, and a "$null" reference gives nullptr.
    return archivableAt((size_t)u);
}

std::vector<std::shared_ptr<Archivable>> KeyedUnarchiver::decodeArchivables(const std::string& key) {
    std::vector<std::shared_ptr<Archivable>> out;
    if (mFailed || !current().hasKey(key)) return out;
    long long u = uidOf(current()[key]);
    // The key must reference an entry of an array class. Its elements go through archivableAt, so
    // shared ones come back as the same objects and "$null" ones as nullptr.
    if (u < 0 || (unsigned long long)u >= mObjects.count() || !isArrayClass(classNameOf((size_t)u))) return fail(), out;
    const Value& list = mObjects[(size_t)u]["NS.objects"];
    if (!list.isArray() || list.count() > mBudget) return fail(), out;
    for (const Value& r : list.arrayValue()) {
        long long e = uidOf(r);
        // Any failure returns an empty vector, never a partial list.
        if (e < 0) return fail(), std::vector<std::shared_ptr<Archivable>>{};
        out.push_back(archivableAt((size_t)e));
        if (mFailed) return {};
    }
    return out;
}
