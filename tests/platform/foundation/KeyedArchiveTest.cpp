/*
 * Tests the keyed archiver and unarchiver, which write values and Archivable objects as binary
 * property lists in the NSKeyedArchiver layout and read them back. Lap and Session are sample
 * classes. registerClasses runs once per suite and gives the unarchiver a factory for each class
 * name, so decoded objects come back as the right C++ types. The tests cover round trips, the
 * stored layout as seen through libplist and, where available, Python's plistlib, typed getters
 * and their failure flag, and the rejection of malformed, truncated, cyclic or oversized archives
 * built by hand with archiveOf.
 */
#include "platform/foundation/KeyedArchive.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <plist/plist.h>

#include <cstdlib>
#include <fstream>

namespace {

using testsupport::TempDir;

// A session object of the kind the stopwatch and timers save: dates or null, an int,
// a double, a bool and lists of numbers, plus a nested object shared twice.
class Lap : public Archivable {
public:
    // Encoded under "seconds", which the TestLap factory reads back.
    double seconds = 0;
    std::string className() const override { return "TestLap"; }
    void encodeWithCoder(KeyedArchiver& c) const override { c.encodeDouble(seconds, "seconds"); }
};

class Session : public Archivable {
public:
    // pauseTime stays null in the sample, so the null marker gets written and read.
    Value startTime, pauseTime;
    int state = 2;
    double interval = 0;
    float ratio = 0;
    long long big = 0;
    bool countdown = true;
    Value splits = Value::array();
    // In the sample, first and again point to one Lap, so the archive must store it once and
    // decoding must hand back one shared object.
    std::shared_ptr<Lap> first, again;
    std::vector<std::shared_ptr<Lap>> laps;

    std::string className() const override { return "TestSession"; }
    // Keys must match those read in the TestSession factory; several differ from the field names
    // (timeInterval, isCountdown, splitData).
    void encodeWithCoder(KeyedArchiver& c) const override {
        c.encodeObject(startTime, "startTime");
        c.encodeObject(pauseTime, "pauseTime");
        c.encodeInt(state, "state");
        c.encodeDouble(interval, "timeInterval");
        c.encodeFloat(ratio, "ratio");
        c.encodeInt64(big, "big");
        c.encodeBool(countdown, "isCountdown");
        c.encodeObject(splits, "splitData");
        // first and again get the same UID in the archive, as HasTheStandardShape checks.
        c.encodeObject(first.get(), "first");
        c.encodeObject(again.get(), "again");
        // encodeObjects takes plain pointers, so the shared_ptr list is converted first.
        std::vector<const Archivable*> l;
        for (const auto& p : laps) l.push_back(p.get());
        c.encodeObjects(l, "laps");
    }
};

void registerClasses() {
    // Factories are keyed by the className() strings; an archive naming an unregistered class does
    // not decode to an object.
    KeyedUnarchiver::registerClass("TestLap", [](KeyedUnarchiver& d) {
        auto l = std::make_shared<Lap>();
        l->seconds = d.decodeDouble("seconds");
        return l;
    });
    KeyedUnarchiver::registerClass("TestSession", [](KeyedUnarchiver& d) -> std::shared_ptr<Archivable> {
        auto s = std::make_shared<Session>();
        s->startTime = d.decodeObject("startTime");
        s->pauseTime = d.decodeObject("pauseTime");
        s->state = d.decodeInt("state");
        s->interval = d.decodeDouble("timeInterval");
        s->ratio = d.decodeFloat("ratio");
        s->big = d.decodeInt64("big");
        s->countdown = d.decodeBool("isCountdown");
        s->splits = d.decodeObject("splitData");
        // dynamic_pointer_cast yields null if another class sits under this key, instead of a
        // wrongly typed object.
        s->first = std::dynamic_pointer_cast<Lap>(d.decodeArchivable("first"));
        s->again = std::dynamic_pointer_cast<Lap>(d.decodeArchivable("again"));
        for (auto& a : d.decodeArchivables("laps")) s->laps.push_back(std::dynamic_pointer_cast<Lap>(a));
        return s;
    });
}

// Every value round-trips exactly: binary fractions for the double and float fields, 1 << 40 needs
// more than 32 bits, and the shared Lap also appears first in laps.
Session sampleSession() {
    Session s;
    s.startTime = Value::date(1767268800.125);
    s.state = 1;
    s.interval = 90.5;
    s.ratio = 0.25f;
    s.big = 1LL << 40;
    s.countdown = false;
    s.splits = Value(Value::Array{1.5, 2.25, 3});
    s.first = std::make_shared<Lap>();
    s.first->seconds = 12.5;
    s.again = s.first;
    auto other = std::make_shared<Lap>();
    other->seconds = 3;
    s.laps = {s.first, other};
    return s;
}

class KeyedArchiveTest : public ::testing::Test {
protected:
    // Registration is global to the unarchiver, so once per suite is enough.
    static void SetUpTestSuite() { registerClasses(); }
    void SetUp() override {
        Log::setQuiet(true);
        Log::clear();
    }
    void TearDown() override { Log::setQuiet(false); }
    TempDir dir;
};

TEST_F(KeyedArchiveTest, ValuesRoundTrip) {
    const Value cases[] = {
        Value::date(1767268800.5),
        Value::date(978307199.75),  // just before the archive's date origin
        Value(42),
        Value(-7),
        Value((long long)INT64_MIN),
        Value(2.5),
        Value(true),
        Value("text ✓"),
        Value(Value::Bytes{0, 255}),
        Value(Value::Array{1, 2.5, "x", Value::date(0), Value::Array{}}),
        Value{{"a", 1}, {"nested", Value{{"list", Value(Value::Array{Value::date(1e9)})}}}},
        Value(),
        Value("$null"),  // text that looks like the null marker stays text
        Value{{"$null", "$null"}, {"CF$UID", 3}},
    };
    for (const Value& v : cases) {
        SCOPED_TRACE(v.description());
        std::string bytes = KeyedArchiver::archivedDataWithRootValue(v);
        // Every archive begins with the binary property list magic.
        ASSERT_EQ(bytes.substr(0, 8), "bplist00");
        auto back = KeyedUnarchiver::unarchiveValue(bytes);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->type(), v.type());
        EXPECT_EQ(*back, v);
    }
    // Nulls inside arrays keep their place.
    auto back = KeyedUnarchiver::unarchiveValue(
        KeyedArchiver::archivedDataWithRootValue(Value(Value::Array{1, Value(), 2})));
    ASSERT_TRUE(back);
    // A length of three shows the null was stored as a placeholder, not dropped.
    ASSERT_EQ(back->count(), 3u);
    EXPECT_TRUE((*back)[1].isNull());
}

TEST_F(KeyedArchiveTest, HasTheStandardShape) {
    Session s = sampleSession();
    std::string bytes = KeyedArchiver::archivedData(s);
    plist_t raw = nullptr;
    // PropertyList holds UIDs as {"CF$UID": n} dictionaries, so libplist is used directly to
    // confirm that root is stored as a true UID node.
    plist_from_bin(bytes.data(), (uint32_t)bytes.size(), &raw);
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(plist_get_node_type(plist_dict_get_item(plist_dict_get_item(raw, "$top"), "root")), PLIST_UID);
    plist_free(raw);

    // Reads the same bytes as plain Values, UIDs as {"CF$UID": n}, so $objects can be walked by
    // index.
    Value a = *PropertyList::fromBytes(bytes);
    EXPECT_EQ(a["$archiver"], Value("NSKeyedArchiver"));
    EXPECT_EQ(a["$version"], Value(100000));
    EXPECT_TRUE(a["$version"].isInteger());
    const Value& objects = a["$objects"];
    // Index 0 holds the null marker, so UID 0 means null.
    EXPECT_EQ(objects[0], Value("$null"));
    long long root = PropertyList::uidOf(a["$top"]["root"]);
    // The root object is the first one written after the marker.
    ASSERT_EQ(root, 1);
    const Value& obj = objects[(size_t)root];
    EXPECT_EQ(obj["state"], Value(1));  // scalars inline
    EXPECT_EQ(obj["isCountdown"], Value(false));
    EXPECT_EQ(PropertyList::uidOf(obj["pauseTime"]), 0);  // null is "$null"
    EXPECT_EQ(PropertyList::uidOf(obj["first"]), PropertyList::uidOf(obj["again"]));  // shared once

    // Each object's $class is a UID to a class entry that holds its name and class chain.
    auto classOf = [&](const Value& o) { return objects[(size_t)PropertyList::uidOf(o["$class"])]; };
    EXPECT_EQ(classOf(obj)["$classname"], Value("TestSession"));
    EXPECT_EQ(classOf(obj)["$classes"], Value(Value::Array{"TestSession", "NSObject"}));
    const Value& date = objects[(size_t)PropertyList::uidOf(obj["startTime"])];
    EXPECT_EQ(classOf(date)["$classname"], Value("NSDate"));
    EXPECT_EQ(classOf(date)["$classes"], Value(Value::Array{"NSDate", "NSObject"}));
    // NS.time is relative to the archive's origin, so the 1970-based time is shifted by
    // kSecondsFrom1970To2001.
    EXPECT_DOUBLE_EQ(date["NS.time"].doubleValue(), 1767268800.125 - PropertyList::kSecondsFrom1970To2001);
    const Value& splits = objects[(size_t)PropertyList::uidOf(obj["splitData"])];
    EXPECT_EQ(classOf(splits)["$classname"], Value("NSMutableArray"));
    // An array stores UIDs in NS.objects, not the elements themselves.
    ASSERT_EQ(splits["NS.objects"].count(), 3u);
    EXPECT_EQ(objects[(size_t)PropertyList::uidOf(splits["NS.objects"][1])], Value(2.25));  // numbers by reference
}

TEST_F(KeyedArchiveTest, ObjectsRoundTripThroughAFileWithTypedGetters) {
    std::string path = dir.file("session.sav");
    ASSERT_TRUE(KeyedArchiver::archiveRootObject(sampleSession(), path));
    auto s = KeyedUnarchiver::unarchiveFile<Session>(path);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->startTime, Value::date(1767268800.125));
    EXPECT_TRUE(s->pauseTime.isNull());
    EXPECT_EQ(s->state, 1);
    EXPECT_EQ(s->interval, 90.5);
    EXPECT_EQ(s->ratio, 0.25f);
    EXPECT_EQ(s->big, 1LL << 40);
    EXPECT_FALSE(s->countdown);
    EXPECT_EQ(s->splits, Value(Value::Array{1.5, 2.25, 3}));
    ASSERT_TRUE(s->first);
    EXPECT_EQ(s->first->seconds, 12.5);
    EXPECT_EQ(s->first, s->again);  // one object, as written
    ASSERT_EQ(s->laps.size(), 2u);
    // The list's first entry is the same object as first and again, so sharing holds across
    // encodeObjects too.
    EXPECT_EQ(s->laps[0], s->first);
    EXPECT_EQ(s->laps[1]->seconds, 3);

    // A decoder at the root object, for reading key by key.
    auto u = KeyedUnarchiver::fromFile(path);
    ASSERT_TRUE(u);
    EXPECT_EQ(u->rootClassName(), "TestSession");
    EXPECT_TRUE(u->containsValueForKey("state"));
    EXPECT_FALSE(u->containsValueForKey("nothing"));
    EXPECT_EQ(u->decodeInt("nothing"), 0);  // missing: zero, not a fault
    // Missing keys do not mark the archive as failed.
    EXPECT_FALSE(u->failed());
    EXPECT_EQ(u->classNameForKey("startTime"), "NSDate");
    EXPECT_TRUE(u->decodeObject("startTime").isDate());
    EXPECT_EQ(u->decodeInt("startTime"), 0);  // a date is not a number: the archive is bad
    EXPECT_TRUE(u->failed());

    // A missing file gives null.
    EXPECT_FALSE(KeyedUnarchiver::unarchiveObjectWithFile(dir.file("none.sav")));
}

TEST_F(KeyedArchiveTest, ReadableByAnotherImplementation) {
    // Skipped where python3 or plistlib is not available.
    if (std::system("python3 -c 'import plistlib' >/dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
    std::string path = dir.file("session.sav");
    ASSERT_TRUE(KeyedArchiver::archiveRootObject(sampleSession(), path));
    std::string script = dir.file("check.py");
    // plistlib decodes UIDs as plistlib.UID, whose data is the index. The NS.time literal in the
    // script must stay equal to the sample start time minus kSecondsFrom1970To2001.
    std::ofstream(script) << R"(import plistlib, sys, datetime
a = plistlib.load(open(sys.argv[1], "rb"))
o = a["$objects"]
assert a["$archiver"] == "NSKeyedArchiver" and a["$version"] == 100000
root = o[a["$top"]["root"].data]
assert isinstance(a["$top"]["root"], plistlib.UID)
assert o[root["$class"].data]["$classname"] == "TestSession"
d = o[root["startTime"].data]
assert o[d["$class"].data]["$classname"] == "NSDate"
assert abs(d["NS.time"] - 788961600.125) < 1e-9, d
assert root["pauseTime"].data == 0 and o[0] == "$null"
)";
    // Zero only if the script ran and every assert passed.
    EXPECT_EQ(std::system(("python3 " + script + " " + path).c_str()), 0);
}

// Builds an archive from a plist structure, UIDs as {"CF$UID": n}.
std::string archiveOf(const Value::Array& objects, long long root = 1) {
    // toBinaryWithUIDs turns {"CF$UID": n} dictionaries into real UIDs; root defaults to 1, the
    // first object after the null marker.
    return PropertyList::toBinaryWithUIDs(Value{{"$archiver", "NSKeyedArchiver"},
                                                {"$version", 100000},
                                                {"$top", Value{{"root", PropertyList::makeUID(root)}}},
                                                {"$objects", Value(objects)}});
}

Value uid(long long n) { return PropertyList::makeUID(n); }
// An array entry: element UIDs under NS.objects and a UID to its class entry.
Value arrayObject(Value::Array refs, long long cls) {
    return Value{{"NS.objects", Value(std::move(refs))}, {"$class", uid(cls)}};
}
const Value kArrayClass{{"$classname", "NSArray"}, {"$classes", Value(Value::Array{"NSArray", "NSObject"})}};

TEST_F(KeyedArchiveTest, HostileArchivesAreNoArchive) {
    // Sanity: the hand-made shape itself is accepted.
    ASSERT_TRUE(KeyedUnarchiver::unarchiveValue(archiveOf({"$null", arrayObject({uid(0)}, 2), kArrayClass})));

    // 400 arrays, each holding the next, ending in the number 1; the class entry sits at index 1,
    // so the chain starts at index 2 and root is 2, with index 401 pointing at 402.
    std::string deep;
    {
        Value::Array objs{"$null", kArrayClass};
        for (int i = 0; i < 400; ++i) objs.push_back(arrayObject({uid(i + 3)}, 1));
        objs.push_back(Value(1));
        deep = archiveOf(objs, 2);
    }
    std::string wide;  // 2^30 paths through shared arrays
    {
        Value::Array objs{"$null", kArrayClass};
        // Each level refers to the next twice, so expanding every reference doubles the work per
        // level; the unarchiver must refuse rather than build it.
        for (int i = 0; i < 30; ++i) objs.push_back(arrayObject({uid(i + 3), uid(i + 3)}, 1));
        objs.push_back(Value(1));
        wide = archiveOf(objs, 2);
    }
    // Each case breaks one rule: no cycles, every UID in range, $class pointing at a class entry
    // (index 0 is only "$null"), elements as UIDs, dates with NS.time, dictionaries with as many
    // keys as objects, bounded depth and sharing, the right $archiver, a dictionary at the top, at
    // least the null object, and parseable bytes.
    const std::pair<const char*, std::string> cases[] = {
        {"array containing itself", archiveOf({"$null", arrayObject({uid(1)}, 2), kArrayClass})},
        {"two arrays in a cycle",
         archiveOf({"$null", arrayObject({uid(2)}, 3), arrayObject({uid(1)}, 3), kArrayClass})},
        {"element UID out of range", archiveOf({"$null", arrayObject({uid(99)}, 2), kArrayClass})},
        {"root UID out of range", archiveOf({"$null", Value(1)}, 5)},
        {"class UID out of range", archiveOf({"$null", arrayObject({}, 42)})},
        {"class entry not a class", archiveOf({"$null", arrayObject({}, 0)})},
        {"element not a UID", archiveOf({"$null", arrayObject({Value(3)}, 2), kArrayClass})},
        {"date without time", archiveOf({"$null", Value{{"$class", uid(2)}},
                                         Value{{"$classname", "NSDate"}, {"$classes", Value::array()}}})},
        {"dictionary with unequal lists",
         archiveOf({"$null", Value{{"NS.keys", Value(Value::Array{uid(0)})}, {"NS.objects", Value::array()},
                                   {"$class", uid(2)}},
                    Value{{"$classname", "NSDictionary"}}})},
        {"nested too deeply", deep},
        {"exponential sharing", wide},
        {"wrong archiver", PropertyList::toBinary(Value{{"$archiver", "Other"}, {"$version", 1}})},
        {"not a dictionary", PropertyList::toBinary(Value(Value::Array{1}))},
        {"empty objects", archiveOf({})},
        {"garbage", "bplist00garbage"},
        {"empty", ""},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        // Both the value reader and the object reader must refuse.
        EXPECT_FALSE(KeyedUnarchiver::unarchiveValue(bytes));
        EXPECT_FALSE(KeyedUnarchiver::unarchiveObject(bytes));
    }
}

TEST_F(KeyedArchiveTest, EveryTruncationAndUnknownClassIsNoArchive) {
    std::string bytes = KeyedArchiver::archivedData(sampleSession());
    // Every strict prefix, the empty one included, must fail.
    for (size_t n = 0; n < bytes.size(); ++n)
        ASSERT_FALSE(KeyedUnarchiver::unarchiveObject(bytes.substr(0, n))) << n;
    // Flipping any single byte never crashes (most flips are rejected).
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::string b = bytes;
        // Flips a fixed set of bits in one byte at a time; the results are not checked, only that
        // reading returns.
        b[i] = (char)(b[i] ^ 0x5A);
        KeyedUnarchiver::unarchiveObject(b);
        KeyedUnarchiver::unarchiveValue(b);
    }
    Lap lap;
    // A Lap archive, used below to ask for the wrong type.
    std::string other = KeyedArchiver::archivedData(lap);
    // Its class name is never registered, so the object reader fails and logs why.
    struct Unknown : Archivable {
        std::string className() const override { return "NobodyKnowsMe"; }
        void encodeWithCoder(KeyedArchiver&) const override {}
    } unknown;
    // Cleared so the check below sees only the message about the unknown class.
    Log::clear();
    EXPECT_FALSE(KeyedUnarchiver::unarchiveObject(KeyedArchiver::archivedData(unknown)));
    EXPECT_FALSE(Log::lines().empty());
    // The right class but asked for as another type gives null, not a wrong object.
    EXPECT_FALSE(KeyedUnarchiver::unarchive<Session>(other));
    EXPECT_TRUE(KeyedUnarchiver::unarchive<Lap>(other));
    // An object of an unregistered class still reads as a value with its keys.
    auto v = KeyedUnarchiver::unarchiveValue(KeyedArchiver::archivedData(sampleSession()));
    ASSERT_TRUE(v);
    EXPECT_EQ((*v)["$classname"], Value("TestSession"));
    EXPECT_EQ((*v)["state"], Value(1));
    // Nested objects also expand into their keys, so first reads as a map holding seconds.
    EXPECT_EQ((*v)["first"]["seconds"], Value(12.5));
}

} // namespace
