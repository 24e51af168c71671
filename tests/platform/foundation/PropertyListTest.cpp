/*
 * Tests PropertyList reading and writing in XML and binary form against Value trees. It covers
 * round trips of every value kind, output checked by a strict Qt XML reader, by libplist and by
 * Python's plistlib, and files from those writers read back. Malformed, truncated,
 * self-referencing or exploding binary input must read as no value and leave a log line, which the
 * fixture's logged helper finds after Log::clear. handMadeBinary builds the small binary files
 * those cases need, byte by byte.
 */
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"

#include "tests/support/TestSupport.h"
#include "tests/support/CommaLocale.h"

#include <gtest/gtest.h>
#include <QXmlStreamReader>
#include <plist/plist.h>

#include <cstdlib>
#include <fstream>

namespace {

using testsupport::TempDir;

// Every kind of value a property list holds, with the edges that break naive code.
Value everyKind() {
    // Bytes include 0 and 0xFF and cross the signed-char boundary at 0x7F/0x80.
    Value::Bytes bytes{0, 1, 2, 0xFF, 0x7F, 0x80};
    return Value{
        {"bool true", true},
        {"bool false", false},
        {"int", 42},
        {"negative", -5},
        {"min", Value((long long)INT64_MIN)},
        {"max", Value((long long)INT64_MAX)},
        {"big", Value(4294967296LL * 3)},
        {"real", 3.141592653589793},
        {"whole real", 2.0},
        {"negative real", -0.25},
        {"tiny", 1e-300},
        {"string", "a<&>\"' é ✓ 𝄞"},
        {"empty string", ""},
        {"data", Value(bytes)},
        {"empty data", Value(Value::Bytes{})},
        {"date", Value::date(1767268800.0)},
        {"old date", Value::date(946684800.0)},  // 2000: before the file format's origin
        {"array", Value(Value::Array{1, "two", 3.5, Value::Array{}, Value::dictionary()})},
        {"nested", Value{{"inner", Value{{"deep", Value(Value::Array{true})}}}}},
    };
}

// Walks both trees together with the path in SCOPED_TRACE, so a failure names the node. Type is
// compared first, so a real 2.0 never matches an integer 2. An ASSERT failing here ends only the
// current call, so sibling nodes are still compared.
void expectSameKinds(const Value& a, const Value& b, const std::string& path = "") {
    SCOPED_TRACE(path);
    ASSERT_EQ(a.type(), b.type()) << a.description() << " vs " << b.description();
    if (a.isArray()) {
        ASSERT_EQ(a.count(), b.count());
        for (size_t i = 0; i < a.count(); ++i) expectSameKinds(a[i], b[i], path + "/" + std::to_string(i));
    } else if (a.isDictionary()) {
        ASSERT_EQ(a.keys(), b.keys());
        for (const auto& k : a.keys()) expectSameKinds(a[k], b[k], path + "/" + k);
    } else {
        EXPECT_EQ(a, b);
    }
}

class PropertyListTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::setQuiet(true);
        Log::clear();
    }
    void TearDown() override { Log::setQuiet(false); }
    // True when any line logged since the last Log::clear contains part.
    bool logged(const std::string& part) const {
        for (const auto& l : Log::lines())
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
    TempDir dir;
};

TEST_F(PropertyListTest, EveryKindRoundTripsThroughXmlAndBinary) {
    Value v = everyKind();
    for (auto fmt : {PropertyList::Format::Xml, PropertyList::Format::Binary}) {
        std::string path = dir.file(fmt == PropertyList::Format::Xml ? "x.plist" : "b.plist");
        ASSERT_TRUE(PropertyList::write(path, v, fmt));
        auto back = PropertyList::read(path);
        ASSERT_TRUE(back.has_value());
        expectSameKinds(v, *back);
    }
    // The binary file must start with the bplist00 magic; the XML must keep 2.0 as a real and
    // write both dates as UTC strings, the one before the format's origin included.
    EXPECT_EQ(testsupport::readFile(dir.file("b.plist")).substr(0, 8), "bplist00");
    std::string xml = testsupport::readFile(dir.file("x.plist"));
    EXPECT_NE(xml.find("<real>2</real>"), std::string::npos) << xml;  // stays a real
    EXPECT_NE(xml.find("<integer>-5</integer>"), std::string::npos);
    EXPECT_NE(xml.find("<date>2026-01-01T12:00:00Z</date>"), std::string::npos);
    EXPECT_NE(xml.find("<date>2000-01-01T00:00:00Z</date>"), std::string::npos);
}

TEST_F(PropertyListTest, BinaryKeepsFractionalDates) {
    // Fractions down to a fraction of a millisecond, including times earlier than the format's
    // origin, must come back within a microsecond.
    for (double t : {1767268800.25, 1767268800.000125, 946684799.5, 978307199.75}) {
        auto back = PropertyList::fromBytes(PropertyList::toBinary(Value::date(t)));
        ASSERT_TRUE(back && back->isDate());
        EXPECT_NEAR(back->dateValue(), t, 1e-6) << std::fixed << t;
    }
}

TEST_F(PropertyListTest, BinaryKeepsWhatThirtyTwoBitSecondsAndCStringsWouldLose) {
    Value::Array many;
    for (int i = 0; i < 300; ++i) many.push_back(Value("item " + std::to_string(i)));  // 2-byte references
    // Dates far enough before and after the epoch to need more than 32 bits of seconds, a string
    // with an embedded NUL, a non-ASCII key, a string longer than 65535 bytes, and 4294967295,
    // which does not fit a signed 32-bit integer.
    Value v{
        {"1800", Value::date(-5364662400.0)},
        {"2200", Value::date(7258118400.5)},
        {"with nul", Value(std::string("a\0b", 3))},
        {"clé ✓", "non-ASCII key"},
        {"many", Value(many)},
        {"long", Value(std::string(70000, 'x'))},
        {"uint32", Value(4294967295LL)},
    };
    auto back = PropertyList::fromBytes(PropertyList::toBinary(v));
    ASSERT_TRUE(back);
    expectSameKinds(v, *back);
    // Text that is not UTF-8 is written with U+FFFD in place of the bad bytes, never dropped.
    Value bad{{std::string("k\xFF"), std::string("v\xC3")}};
    back = PropertyList::fromBytes(PropertyList::toBinary(bad));
    ASSERT_TRUE(back);
    // Each invalid byte becomes the three-byte UTF-8 form of U+FFFD: the 0xFF in the key, and the
    // lead byte 0xC3 cut off at the end of the value.
    EXPECT_EQ(*back, (Value{{"k\xEF\xBF\xBD", "v\xEF\xBF\xBD"}}));
}

// Whatever a string holds, the XML written is well-formed for a strict reader: bytes that are
// not UTF-8 and characters XML 1.0 has no form for become U+FFFD (logged), and a carriage
// return survives as a character reference. The same in keys.
TEST_F(PropertyListTest, XmlIsWellFormedWhateverTheStringsHold) {
    const std::string r = "\xEF\xBF\xBD";
    // Two bytes that are not UTF-8; NUL, ESC and BEL, which XML 1.0 cannot carry; a noncharacter;
    // CR, LF and TAB, which it can; and a key with a control byte and a cut lead byte.
    const Value v(Value::Array{Value("Song \xff\xfe 4"), Value(std::string("nul\0 esc\x1b bell\x07", 15)),
                               Value("noncharacter \xEF\xBF\xBF"), Value("line\r\nnext\ttab"),
                               Value{{"key\x01\xC3", "value"}}});
    const std::string xml = PropertyList::toXml(v);
    // Only reading every token to the end makes QXmlStreamReader report any well-formedness error.
    QXmlStreamReader reader(QByteArray::fromStdString(xml));
    while (!reader.atEnd()) reader.readNext();
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString() << "\n" << xml;
    EXPECT_TRUE(logged("written as U+FFFD"));
    const auto back = PropertyList::fromBytes(xml);
    ASSERT_TRUE(back);
    // One U+FFFD per bad byte or character, so FF FE become two; CR, LF and TAB come back
    // unchanged.
    EXPECT_EQ(*back, Value(Value::Array{Value("Song " + r + r + " 4"), Value("nul" + r + " esc" + r + " bell" + r),
                                        Value("noncharacter " + r), Value("line\r\nnext\ttab"),
                                        Value{{"key" + r + r, "value"}}}));
}

TEST_F(PropertyListTest, StrayHighBytesInAsciiStringsReadAsLatin1) {
    // Top object: an ASCII string of three bytes with 0xE9 in the middle.
    std::string bytes = "bplist00" + std::string("\x53" "a\xE9z", 4);
    // Eight header bytes plus four object bytes put the offset table at 12, and its one entry, 8,
    // points at the object just after the header; the trailer's 1s give one-byte offsets, one-byte
    // references and one object.
    bytes += (char)8;  // offset table
    std::string trailer(32, '\0');
    trailer[6] = 1;
    trailer[7] = 1;
    trailer[15] = 1;
    trailer[31] = 12;
    auto v = PropertyList::fromBytes(bytes + trailer);
    ASSERT_TRUE(v);
    // 0xE9 taken as Latin-1 is é, held in the Value as UTF-8.
    EXPECT_EQ(*v, Value("aéz"));
}

TEST_F(PropertyListTest, XmlRealsReadTheSameInACommaLocale) {
    // Written before the comma locale is active, so the last check shows writing under it gives
    // the same text.
    std::string xml = PropertyList::toXml(Value{{"pi", 3.25}, {"small", -0.03}});
    CommaLocale comma;
    if (!comma.active()) GTEST_SKIP() << "no comma locale can be made here";
    auto v = PropertyList::fromBytes(xml);
    ASSERT_TRUE(v);
    EXPECT_EQ((*v)["pi"], Value(3.25));
    EXPECT_EQ((*v)["small"], Value(-0.03));
    EXPECT_EQ(PropertyList::toXml(*v), xml);
}

TEST_F(PropertyListTest, NullsAreLeftOutAndTopLevelNullIsNotWritten) {
    Value v{{"keep", 1}, {"drop", Value()}};
    v.set("list", Value(Value::Array{1, Value(), 2}));
    // Nulls are dropped on writing, so list comes back with 2 of its 3 items; a null at the top
    // gives empty text, and write fails without making a file.
    auto back = PropertyList::fromBytes(PropertyList::toXml(v));
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->hasKey("drop"));
    EXPECT_EQ((*back)["list"].count(), 2u);
    EXPECT_EQ(PropertyList::toXml(Value()), "");
    EXPECT_FALSE(PropertyList::write(dir.file("null.plist"), Value()));
    EXPECT_FALSE(Files::exists(dir.file("null.plist")));
}

TEST_F(PropertyListTest, ReadsAFileWrittenByPythonsPlistlib) {
    if (std::system("python3 -c 'import plistlib' >/dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
    std::string script = dir.file("make.py");
    std::ofstream(script) << R"(import plistlib, datetime, sys
v = {"int": 7, "neg": -12, "real": 2.0, "pi": 3.25, "s": "caf\u00e9", "yes": True,
     "data": b"\x00\x01", "date": datetime.datetime(2026, 1, 1, 12, 0, 0),
     "list": [1, "a", [], {}], "dict": {"k": "v"}}
for name, fmt in (("py.xml", plistlib.FMT_XML), ("py.bin", plistlib.FMT_BINARY)):
    with open(sys.argv[1] + "/" + name, "wb") as f:
        plistlib.dump(v, f, fmt=fmt)
)";
    ASSERT_EQ(std::system(("python3 " + script + " " + dir.path()).c_str()), 0);
    // The date must equal the seconds value everyKind uses, and 2.0 must come back a real, not an
    // integer.
    Value expected{{"int", 7}, {"neg", -12}, {"real", 2.0}, {"pi", 3.25}, {"s", "café"}, {"yes", true},
                   {"data", Value(Value::Bytes{0, 1})}, {"date", Value::date(1767268800.0)},
                   {"list", Value(Value::Array{1, "a", Value::array(), Value::dictionary()})},
                   {"dict", Value{{"k", "v"}}}};
    for (const char* name : {"py.xml", "py.bin"}) {
        SCOPED_TRACE(name);
        auto v = PropertyList::read(dir.file(name));
        ASSERT_TRUE(v);
        expectSameKinds(expected, *v);
    }
    // And python reads ours.
    ASSERT_TRUE(PropertyList::write(dir.file("ours.bin"), expected, PropertyList::Format::Binary));
    ASSERT_TRUE(PropertyList::write(dir.file("ours.xml"), expected));
    std::string check = dir.file("check.py");
    std::ofstream(check) << R"(import plistlib, sys, datetime
for name in ("ours.bin", "ours.xml"):
    v = plistlib.load(open(sys.argv[1] + "/" + name, "rb"))
    assert v["neg"] == -12 and isinstance(v["real"], float) and v["s"] == "caf\u00e9", v
    assert v["date"] == datetime.datetime(2026, 1, 1, 12, 0, 0), v["date"]
)";
    // The script asserts on a few members and exits non-zero on any failure, which std::system
    // reports.
    EXPECT_EQ(std::system(("python3 " + check + " " + dir.path()).c_str()), 0);
}

TEST_F(PropertyListTest, MissingCorruptAndTruncatedInputsReadAsNoValue) {
    // A missing path logs a line containing "missing"; a folder path also reads as no value.
    EXPECT_FALSE(PropertyList::read(dir.file("missing.plist")));
    EXPECT_TRUE(logged("missing"));
    EXPECT_FALSE(PropertyList::read(dir.path()));  // a folder

    std::string xml = PropertyList::toXml(everyKind());
    std::string bin = PropertyList::toBinary(everyKind());
    // Empty and non-plist text, unclosed and mismatched XML, half and nearly whole binary, a
    // header alone, a header followed by 0xFF bytes, and valid XML behind a NUL.
    const std::string cases[] = {
        "",
        "hello",
        "<plist version=\"1.0\"><dict><key>a</key>",
        "<plist version=\"1.0\"><array><integer>1</integer></dict></plist>",
        xml.substr(0, xml.size() / 2),
        bin.substr(0, bin.size() / 2),
        bin.substr(0, bin.size() - 1),
        bin.substr(0, 8),
        "bplist00" + std::string(40, '\xff'),
        std::string(1, '\0') + xml,
    };
    for (const auto& bytes : cases) {
        SCOPED_TRACE(bytes.substr(0, 40));
        // Cleared each time, so each case must log its own "Couldn't read" line.
        Log::clear();
        EXPECT_FALSE(PropertyList::fromBytes(bytes));
        EXPECT_TRUE(logged("Couldn't read")) << bytes.size();
    }
}

// Builds a binary plist by hand: 1-byte offsets and references.
std::string handMadeBinary(const std::vector<std::string>& objects, uint8_t top = 0) {
    std::string out = "bplist00";
    std::vector<uint8_t> offsets;
    for (const auto& o : objects) {
        // Offsets are single bytes, so everything before the offset table must stay under 256
        // bytes.
        offsets.push_back((uint8_t)out.size());
        out += o;
    }
    size_t table = out.size();
    for (uint8_t o : offsets) out += (char)o;
    // Bytes 6 and 7 set one-byte offsets and references; the last byte of each big-endian field
    // ending at 15, 23 and 31 holds the object count, the top object's index and the offset
    // table's position.
    std::string trailer(32, '\0');
    trailer[6] = 1;
    trailer[7] = 1;
    trailer[15] = (char)objects.size();
    trailer[23] = (char)top;
    trailer[31] = (char)table;
    return out + trailer;
}

TEST_F(PropertyListTest, HostileBinaryStructuresAreRejected) {
    const std::string one = "\x10\x01";                          // integer 1
    // A one-item array referring to object 1 reads fine, so each failure below comes from the one
    // defect its case adds.
    EXPECT_TRUE(PropertyList::fromBytes(handMadeBinary({std::string("\xA1\x01", 2), one})));  // sanity
    const std::pair<const char*, std::string> cases[] = {
        {"self-containing array", handMadeBinary({std::string("\xA1\x00", 2)})},
        {"two-array cycle", handMadeBinary({std::string("\xA1\x01", 2), std::string("\xA1\x00", 2)})},
        {"reference out of range", handMadeBinary({std::string("\xA1\x07", 2), one})},
        {"count beyond the file", handMadeBinary({std::string("\xAF\x13\x7F\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 10), one})},
        {"string beyond the file", handMadeBinary({std::string("\x5F\x10\xF0", 3)})},
        {"top out of range", handMadeBinary({one}, 5)},
        {"unknown marker", handMadeBinary({std::string("\x70", 1)})},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(PropertyList::fromBytes(bytes));
    }
    // Ten arrays each referring 15 times to the next: 15^10 nodes once expanded.
    std::vector<std::string> objs;
    // Object i lists object i+1 fifteen times and object 10 is the integer, so the file stays
    // under 256 bytes while the tree behind it does not.
    for (int i = 0; i < 10; ++i) objs.push_back("\xAF" + std::string("\x10\x0F", 2) + std::string(15, (char)(i + 1)));
    objs.push_back(one);
    EXPECT_FALSE(PropertyList::fromBytes(handMadeBinary(objs)));
    EXPECT_TRUE(logged("too many objects"));

    std::string deep;
    // 2000 nested arrays, never closed, must also read as no value.
    for (int i = 0; i < 2000; ++i) deep += "<array>";
    EXPECT_FALSE(PropertyList::fromBytes("<plist version=\"1.0\">" + deep));
}

TEST_F(PropertyListTest, UIDsReadAsTheirDictionaryForm) {
    // A dictionary holding a UID, built with libplist; the reader gives the UID as a dictionary
    // form that uidOf recognises.
    plist_t d = plist_new_dict();
    plist_dict_set_item(d, "ref", plist_new_uid(7));
    char* bin = nullptr;
    uint32_t len = 0;
    plist_to_bin(d, &bin, &len);
    auto v = PropertyList::fromBytes(std::string(bin, len));
    plist_to_bin_free(bin);
    plist_free(d);
    ASSERT_TRUE(v);
    EXPECT_EQ(PropertyList::uidOf((*v)["ref"]), 7);
    // Ordinary output never turns such a dictionary into a UID; archive output does.
    EXPECT_EQ(PropertyList::uidOf((*PropertyList::fromBytes(PropertyList::toBinary(*v)))["ref"]), 7);
    // toBinaryWithUIDs writes that form back as a true UID, which libplist confirms by node type.
    std::string withUIDs = PropertyList::toBinaryWithUIDs(*v);
    plist_t back = nullptr;
    plist_from_bin(withUIDs.data(), (uint32_t)withUIDs.size(), &back);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(plist_get_node_type(plist_dict_get_item(back, "ref")), PLIST_UID);
    plist_free(back);
}

} // namespace
