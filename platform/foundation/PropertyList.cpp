/*
 * Reads and writes property lists as Value trees in XML and binary form. Binary bytes go through
 * BinaryReader: it checks the trailer and offset table, then walks the object graph once to reject
 * cycles, out-of-range references, deep nesting and oversized expansion, and only then builds
 * values, sharing each object once built. XML is first given a rough nesting check, then parsed by
 * libplist under the C locale and converted by toValue against a node budget. For writing, toXml
 * turns the tree into libplist nodes through toNode and escapes carriage returns, while toBinary
 * lays out objects itself through BinaryWriter. UIDs are stored as one-key "CF$UID" dictionaries
 * (makeUID, uidOf).
 */
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Utf8.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"

#include <plist/plist.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale.h>
#include <map>
#include <memory>
#include <optional>
#include <algorithm>
#include <vector>

namespace PropertyList {
namespace {

// Limits for hostile files: nesting, and nodes after shared references are expanded
// (a small binary file can reference one array from many places).
constexpr int kMaxDepth = 512;
// 1 << 21 is 2,097,152 nodes, counted with every shared reference expanded; kMaxBytes is 256 << 20
// bytes, the same figure as Files::kDefaultReadCap.
constexpr uint64_t kMaxNodes = 1u << 21;
constexpr size_t kMaxBytes = 256u << 20;

// libplist reads XML reals with strtod: in a comma locale (Qt sets the user's locale at
// start-up) "3.25" would read as 3. Its XML is parsed and written in the C locale instead.
class CLocaleScope {
public:
    // The C locale is made once per process and kept for its lifetime. If newlocale fails, mOld
    // stays null and nothing is switched, so parsing then runs in the thread's own locale.
    CLocaleScope() {
        static locale_t c = newlocale(LC_ALL_MASK, "C", (locale_t)0);
        mOld = c ? uselocale(c) : (locale_t)0;
    }
    // uselocale changes only the calling thread's locale, so the switch is undone here on the same
    // thread that made it.
    ~CLocaleScope() {
        if (mOld) uselocale(mOld);
    }
    // Copying is deleted so the old locale is restored exactly once.
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;
private:
    locale_t mOld;
};

// PlistPtr owns the root of a libplist tree and frees the whole tree when it goes out of scope, on
// every return path.
struct PlistDeleter {
    void operator()(void* p) const { plist_free((plist_t)p); }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

// ---- UTF-8 ----

// Code points of UTF-8 text; a malformed sequence gives U+FFFD for its first byte.
std::vector<uint32_t> codePoints(const std::string& s) {
    // Reserving one slot per byte is enough, since every code point takes at least one byte.
    std::vector<uint32_t> out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        size_t len = 1;
        const char32_t c = utf8::decodeWellFormed(s, i, &len);
        // putString relies on this: an ill-formed byte is written as U+FFFD in UTF-16, and
        // decoding carries on after that byte.
        out.push_back(c == utf8::kIllFormed ? 0xFFFD : static_cast<uint32_t>(c));
        i += len;
    }
    return out;
}

// XML 1.0 has no form for most control characters, U+FFFE and U+FFFF, not even as a character
// reference: a reader must reject them. Such a character, and any byte that is not UTF-8, is
// written as U+FFFD so the file stays well-formed for every reader.
bool xmlCharacter(char32_t c) {
    // Below 0x20 only tab, line feed and carriage return are allowed; an escape byte (0x1B), for
    // example, is replaced.
    if (c < 0x20) return c == 0x9 || c == 0xA || c == 0xD;
    return c != 0xFFFE && c != 0xFFFF && c != utf8::kIllFormed;
}

// Valid characters are copied byte for byte. *replaced must not be null; it is only ever set,
// never cleared, so one flag gathers every replacement across a whole tree. U+0000 is also
// replaced, so the c_str() calls in toNode lose nothing at an embedded NUL.
std::string xmlText(const std::string& s, bool* replaced) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        size_t len = 1;
        const char32_t c = utf8::decodeWellFormed(s, i, &len);
        if (xmlCharacter(c)) {
            out.append(s, i, len);
        } else {
            utf8::append(out, 0xFFFD);
            *replaced = true;
        }
        i += len;
    }
    return out;
}

// ---- Binary property lists, read by our own code ----
// libplist loses the sign of a date between -1 and 0 s from its origin and trusts the
// file's structure, so binary files are checked and decoded here.

class BinaryReader {
public:
    // The reader keeps a pointer into the caller's buffer without copying it, so the buffer must
    // outlive run().
    BinaryReader(const uint8_t* p, size_t n) : p(p), n(n) {}

    // The order matters. The trailer and offset table are checked first so that every later read
    // stays inside the buffer. walk() must succeed before build(), because build() recurses with
    // no depth or cycle checks of its own.
    bool run(Value& out, std::string& why) {
        // The file needs at least the 8-byte "bplist00" header and the 32-byte trailer.
        if (n < 8 + 32) return fail(why, "too short");
        // Trailer layout: byte 6 is the offset size, byte 7 the reference size, then three
        // big-endian 8-byte fields: object count, top object and offset-table start.
        const uint8_t* t = p + n - 32;
        offSize = t[6];
        refSize = t[7];
        numObjects = be(t + 8, 8);
        top = be(t + 16, 8);
        tableOff = be(t + 24, 8);
        if (offSize < 1 || offSize > 8 || refSize < 1 || refSize > 8) return fail(why, "bad trailer sizes");
        // Each object takes at least one byte, so a count above the file size cannot be real.
        // Rejecting it also bounds the offsets allocation below.
        if (numObjects == 0 || numObjects > n || top >= numObjects) return fail(why, "bad object count");
        // The table must lie between the header and the trailer. Both numObjects ≤ n and offSize ≤
        // 8 hold here, so the product cannot overflow. Example: with n = 100 the trailer starts at
        // 68, and tableOff 60 with 3 objects of 2 bytes needs 6 ≤ 8.
        if (tableOff < 8 || tableOff >= n - 32 || numObjects * offSize > n - 32 - tableOff)
            return fail(why, "bad offset table");
        offsets.resize(numObjects);
        for (uint64_t i = 0; i < numObjects; ++i) {
            offsets[i] = be(p + tableOff + i * offSize, offSize);
            // Every object must start after the header and before the table, so header() can read
            // p[at] without a further check.
            if (offsets[i] < 8 || offsets[i] >= tableOff) return fail(why, "object offset out of range");
        }
        if (!walk(why)) return false;
        memo.assign(numObjects, std::nullopt);
        // This can still fail on input that passed walk(), for example a dictionary key that is
        // not a string.
        if (!build(top, out)) return fail(why, "malformed object");
        return true;
    }

private:
    const uint8_t* p;
    size_t n;
    int offSize = 0, refSize = 0;
    uint64_t numObjects = 0, top = 0, tableOff = 0;
    std::vector<uint64_t> offsets;
    // Once an object is built, any later reference to it copies the stored Value instead of
    // decoding it again.
    std::vector<std::optional<Value>> memo;  // shared references share storage

    static bool fail(std::string& why, const char* w) {
        why = w;
        return false;
    }
    // This reads `size` bytes as a big-endian unsigned number; callers keep `size` between 1 and
    // 8.
    static uint64_t be(const uint8_t* q, int size) {
        uint64_t v = 0;
        for (int i = 0; i < size; ++i) v = (v << 8) | q[i];
        return v;
    }
    // Returns the i-th reference of a container whose reference list begins at `start`.
    uint64_t ref(uint64_t start, uint64_t i) const { return be(p + start + i * (uint64_t)refSize, refSize); }

    // Marker, element count and start of the payload of object `idx`; false when malformed.
    bool header(uint64_t idx, uint8_t& type, uint64_t& count, uint64_t& start) const {
        uint64_t at = offsets[idx];
        uint8_t m = p[at];
        type = m >> 4;
        count = m & 0x0F;
        start = at + 1;
        // For length-carrying types, a low nibble of 0xF means the real count follows as an
        // integer object.
        bool counted = type == 0x4 || type == 0x5 || type == 0x6 || type == 0xA || type == 0xB ||
                       type == 0xC || type == 0xD;
        if (counted && count == 0x0F) {
            if (start >= tableOff) return false;
            uint8_t im = p[start];
            // The integer's marker must be 0x1N with a payload of 2^N bytes, where N is at most 3.
            // Example: 0x5F, 0x11, 0x01 0x2C gives count 300, and the payload starts 4 bytes after
            // the marker.
            if ((im >> 4) != 0x1 || (im & 0x0F) > 3) return false;
            int size = 1 << (im & 0x0F);
            if (start + 1 + (uint64_t)size > tableOff) return false;
            count = be(p + start + 1, size);
            start += 1 + (uint64_t)size;
            // Capping count at the file size keeps the products below (count * 2 * refSize) far
            // from overflow.
            if (count > n) return false;
        }
        // need is the payload size in bytes, as build() reads it. Examples: an integer with count
        // 3 needs 8 bytes, a real with count 2 needs 4, and a UID with count 1 needs 2.
        uint64_t need = 0;
        switch (type) {
        case 0x0: return count == 8 || count == 9;  // false, true; null and fill are not supported
        case 0x1: if (count > 4) return false; need = 1ull << count; break;
        case 0x2: if (count != 2 && count != 3) return false; need = 1ull << count; break;
        case 0x3: if (count != 3) return false; need = 8; break;
        case 0x4:
        case 0x5: need = count; break;
        case 0x6: need = count * 2; break;
        case 0x8: need = count + 1; break;
        case 0xA:
        case 0xC: need = count * (uint64_t)refSize; break;
        case 0xD: need = count * 2 * (uint64_t)refSize; break;
        default: return false;  // 0xB (ordered set) is not used by any writer
        }
        // The payload must end at or before the offset table.
        return start <= tableOff && need <= tableOff - start;
    }

    // Depth-first over the object graph from the top: no cycles, references in range,
    // bounded depth and bounded expanded size.
    bool walk(std::string& why) {
        // An object is marked "on the path" while its children are being walked, so meeting it
        // again from below reveals a cycle.
        std::vector<uint8_t> state(numObjects, 0);  // 0 new, 1 on the path, 2 done
        // weight is the expanded node count of a finished subtree. A shared object is then counted
        // at every reference without being walked again. Example: an array of 1,000 references to
        // one 1,000-string array weighs 1 + 1,000 × 1,001.
        std::vector<uint64_t> weight(numObjects, 0);
        struct Frame {
            uint64_t idx, start, count, next;
            uint64_t sum;
        };
        std::vector<Frame> stack;
        // A container is pushed with sum 1, for itself. A dictionary's count is doubled because
        // its keys and values are all references to walk. Leaves are finished at once with weight
        // 1.
        auto enter = [&](uint64_t idx) -> int {  // 1 pushed, 0 leaf done, -1 error
            uint8_t type;
            uint64_t count, start;
            if (!header(idx, type, count, start)) return -1;
            if (type == 0xA || type == 0xC || type == 0xD) {
                if (type == 0xD) count *= 2;
                state[idx] = 1;
                stack.push_back({idx, start, count, 0, 1});
                return 1;
            }
            state[idx] = 2;
            weight[idx] = 1;
            return 0;
        };
        int r = enter(top);
        if (r < 0) return fail(why, "malformed object");
        while (!stack.empty()) {
            // The stack size is the current nesting depth, so it is checked before each step.
            if ((int)stack.size() > kMaxDepth) return fail(why, "nested too deeply");
            Frame& f = stack.back();
            // When all references of a frame are done, its total becomes its weight and is added
            // to the parent's sum.
            if (f.next == f.count) {
                state[f.idx] = 2;
                weight[f.idx] = f.sum;
                uint64_t w = f.sum;
                stack.pop_back();
                if (!stack.empty()) {
                    stack.back().sum += w;
                    if (stack.back().sum > kMaxNodes) return fail(why, "too many objects");
                }
                continue;
            }
            uint64_t r2 = ref(f.start, f.next);
            ++f.next;
            if (r2 >= numObjects) return fail(why, "reference out of range");
            // State 1 means the target is an ancestor on the current path, which is a cycle.
            if (state[r2] == 1) return fail(why, "reference cycle");
            // A finished object is not walked again; only its weight is added.
            if (state[r2] == 2) {
                f.sum += weight[r2];
                if (f.sum > kMaxNodes) return fail(why, "too many objects");
                continue;
            }
            // The parent is kept by index because enter() may push onto the stack and move it,
            // which would leave f dangling.
            uint64_t parent = stack.size() - 1;
            r = enter(r2);
            if (r < 0) return fail(why, "malformed object");
            if (r == 0) {
                // Only leaves are counted here; a container's weight reaches its parent when its
                // frame is popped.
                stack[parent].sum += 1;
                if (stack[parent].sum > kMaxNodes) return fail(why, "too many objects");
            }
        }
        return true;
    }

    // UTF-16 (big-endian) to UTF-8; a lone surrogate becomes U+FFFD.
    std::string utf16(uint64_t start, uint64_t count) const {
        std::string s;
        s.reserve(count * 2);
        for (uint64_t i = 0; i < count; ++i) {
            uint32_t c = (uint32_t)be(p + start + 2 * i, 2);
            // A high surrogate followed by a low one is combined. Example: D83D DE00 gives 0x10000
            // + (0x3D << 10) + 0x200 = U+1F600. If the next unit is not a low surrogate, only the
            // high one becomes U+FFFD, and the next unit is read on its own.
            if (c >= 0xD800 && c < 0xDC00 && i + 1 < count) {
                uint32_t lo = (uint32_t)be(p + start + 2 * (i + 1), 2);
                if (lo >= 0xDC00 && lo < 0xE000) {
                    c = 0x10000 + ((c - 0xD800) << 10) + (lo - 0xDC00);
                    ++i;
                } else {
                    c = 0xFFFD;
                }
            } else if (c >= 0xD800 && c < 0xE000) {
                c = 0xFFFD;
            }
            utf8::append(s, c);
        }
        return s;
    }

    // The bit pattern is copied into a float or double with memcpy; a 4-byte float is widened to
    // double.
    double real(uint64_t start, int size) const {
        if (size == 4) {
            uint32_t bits = (uint32_t)be(p + start, 4);
            float f;
            std::memcpy(&f, &bits, 4);
            return f;
        }
        uint64_t bits = be(p + start, 8);
        double d;
        std::memcpy(&d, &bits, 8);
        return d;
    }

    // Builds the value of an object the walk has accepted (so recursion is bounded).
    bool build(uint64_t idx, Value& out) {
        if (memo[idx]) {
            out = *memo[idx];
            return true;
        }
        uint8_t type;
        uint64_t count, start;
        if (!header(idx, type, count, start)) return false;
        switch (type) {
        case 0x0: out = Value(count == 9); break;
        case 0x1:
            // Count 4 means 16 bytes, of which only the last 8 are read.
            if (count == 4) start += 8;  // 128-bit: the low half carries every value a writer stores
            // Counts 0 to 3 give 1, 2, 4 or 8 bytes. Only the 8-byte form can yield a negative
            // value, through the cast to long long.
            out = Value((long long)be(p + start, count == 4 ? 8 : 1 << count));
            break;
        case 0x2: out = Value(real(start, 1 << count)); break;
        // The stored double counts seconds from the 2001 reference, so the offset moves it to
        // seconds since 1970.
        case 0x3: out = Value::date(real(start, 8) + kSecondsFrom1970To2001); break;
        case 0x4: out = Value(Value::Bytes(p + start, p + start + count)); break;
        case 0x5: {  // ASCII; stray high bytes are taken as Latin-1
            std::string a;
            a.reserve(count);
            // Each byte becomes the code point of the same value, so 0xE9 turns into the two UTF-8
            // bytes of U+00E9.
            for (uint64_t i = 0; i < count; ++i) utf8::append(a, p[start + i]);
            out = Value(std::move(a));
            break;
        }
        case 0x6: out = Value(utf16(start, count)); break;
        // A UID has count + 1 bytes, read as at most 8; makeUID then clears the top bit.
        case 0x8: out = makeUID(be(p + start, (int)std::min<uint64_t>(count + 1, 8))); break;
        case 0xA:
        case 0xC: {
            Value::Array a;
            a.reserve(count);
            for (uint64_t i = 0; i < count; ++i) {
                Value v;
                if (!build(ref(start, i), v)) return false;
                a.push_back(std::move(v));
            }
            out = Value(std::move(a));
            break;
        }
        case 0xD: {
            Value::Dictionary d;
            for (uint64_t i = 0; i < count; ++i) {
                Value k, v;
                // Keys must be strings. When a key repeats, the later value replaces the earlier
                // one.
                if (!build(ref(start, i), k) || !k.isString()) return false;
                if (!build(ref(start, count + i), v)) return false;
                d[k.stringValue()] = std::move(v);
            }
            out = Value(std::move(d));
            break;
        }
        default: return false;
        }
        // The stored copy serves every later reference to this index.
        memo[idx] = out;
        return true;
    }
};

// A rough nesting check for XML, so a hostile file cannot exhaust the parser's stack.
bool xmlDepthOk(const std::string& s) {
    int depth = 0;
    for (size_t i = 0; i + 1 < s.size(); ++i) {
        if (s[i] != '<') continue;
        bool closing = s[i + 1] == '/';
        size_t nameStart = closing ? i + 2 : i + 1;
        bool container = s.compare(nameStart, 5, "array") == 0 || s.compare(nameStart, 4, "dict") == 0;
        if (!container) continue;
        size_t gt = s.find('>', nameStart);
        // An unclosed tag is left for libplist to reject.
        if (gt == std::string::npos) return true;  // the parser rejects it
        // gt is at least nameStart, so gt - 1 is never before the tag's '<'.
        bool empty = s[gt - 1] == '/';
        if (closing) --depth;
        else if (!empty) ++depth;
        if (depth > kMaxDepth) return false;
    }
    return true;
}

// Example: sec = -2 and usec = 250000 give -2.25.
double dateFromNode(plist_t node) {
    int32_t sec = 0, usec = 0;
    plist_get_date_val(node, &sec, &usec);
    // XML dates only (binary ones are read above). libplist hands back the whole seconds
    // truncated toward zero and the fraction unsigned.
    double t = sec < 0 ? (double)sec - usec / 1e6 : (double)sec + usec / 1e6;
    return t + kSecondsFrom1970To2001;
}

// Non-finite input becomes 0, the 2001 reference date itself.
plist_t dateNode(double secondsSince1970) {
    double t = secondsSince1970 - kSecondsFrom1970To2001;
    if (!std::isfinite(t)) t = 0;
    // XML dates go through libplist's 32-bit seconds (1933-2069); binary ones keep any date.
    double lo = (double)std::numeric_limits<int32_t>::min() + 1, hi = (double)std::numeric_limits<int32_t>::max() - 1;
    if (t < lo || t > hi) {
        Log::write("Property list: a date outside 1933-2069 is written as XML at the nearest end of that range");
        t = std::clamp(t, lo, hi);
    }
    // The value is split into a floor and a non-negative fraction. Example: -1.25 gives whole -2
    // and frac 750000. A fraction that rounds to 1e6 (0.9999996 s) is carried into the whole
    // seconds.
    double whole = std::floor(t);
    double frac = std::round((t - whole) * 1e6);
    if (frac >= 1e6) {
        whole += 1;
        frac = 0;
    }
    // libplist adds the parts as given; a negative whole with a positive fraction is exact.
    return plist_new_date((int32_t)whole, (int32_t)frac);
}

// budget is shared by the whole tree and loses one per node, so the total is capped as well as the
// depth. Any failure makes parse() report "unsupported content".
bool toValue(plist_t node, Value& out, int depth, uint64_t& budget) {
    if (!node || depth > kMaxDepth || budget == 0) return false;
    --budget;
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t b = 0;
        plist_get_bool_val(node, &b);
        out = Value(b != 0);
        return true;
    }
    case PLIST_UINT: {
        uint64_t u = 0;
        plist_get_uint_val(node, &u);
        // A negative integer written by toNode comes back here as the same bits.
        out = Value((long long)u);  // negatives come back as their two's complement
        return true;
    }
    case PLIST_REAL: {
        double d = 0;
        plist_get_real_val(node, &d);
        out = Value(d);
        return true;
    }
    case PLIST_STRING:
    case PLIST_KEY: {
        uint64_t len = 0;
        // A string is read through its pointer and length; a key, or a string with no pointer, is
        // read as a copied C string that is then freed.
        const char* s = plist_get_node_type(node) == PLIST_STRING ? plist_get_string_ptr(node, &len) : nullptr;
        if (s) {
            out = Value(utf8::makeValid(std::string(s, len)));
        } else {
            char* k = nullptr;
            plist_get_key_val(node, &k);
            out = Value(utf8::makeValid(k ? k : ""));
            free(k);
        }
        return true;
    }
    case PLIST_DATA: {
        uint64_t len = 0;
        const char* d = plist_get_data_ptr(node, &len);
        // A null data pointer gives empty bytes.
        out = Value(Value::Bytes(d, d + (d ? len : 0)));
        return true;
    }
    case PLIST_DATE: out = Value::date(dateFromNode(node)); return true;
    case PLIST_UID: {
        uint64_t u = 0;
        plist_get_uid_val(node, &u);
        out = makeUID(u);
        return true;
    }
    case PLIST_ARRAY: {
        Value::Array a;
        uint32_t n = plist_array_get_size(node);
        // The up-front reservation is capped, so a large claimed size does not allocate before the
        // elements are actually read.
        a.reserve(std::min<uint32_t>(n, 4096));
        for (uint32_t i = 0; i < n; ++i) {
            Value v;
            if (!toValue(plist_array_get_item(node, i), v, depth + 1, budget)) return false;
            a.push_back(std::move(v));
        }
        out = Value(std::move(a));
        return true;
    }
    case PLIST_DICT: {
        Value::Dictionary d;
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(node, &it);
        bool ok = true;
        for (;;) {
            char* key = nullptr;
            plist_t val = nullptr;
            // Iteration ends when no value is returned. The key is freed on every path, including
            // the failure path.
            plist_dict_next_item(node, it, &key, &val);
            if (!val) {
                free(key);
                break;
            }
            Value v;
            if (!toValue(val, v, depth + 1, budget)) {
                free(key);
                ok = false;
                break;
            }
            // A key is made valid UTF-8. Two keys that become equal this way keep the later value.
            d[utf8::makeValid(key ? key : "")] = std::move(v);
            free(key);
        }
        free(it);
        if (!ok) return false;
        out = Value(std::move(d));
        return true;
    }
    // Any other node type fails the whole conversion.
    default: return false;
    }
}

// A null root gives nullptr, so toXml returns "" and write() reports "nothing to write". Null
// elements and null dictionary values are skipped, not written.
plist_t toNode(const Value& v, bool uids, int depth, bool* replaced) {
    if (depth > kMaxDepth) return nullptr;
    switch (v.type()) {
    case Value::Type::Null: return nullptr;
    case Value::Type::Bool: return plist_new_bool(v.boolValue() ? 1 : 0);
    // A negative integer is handed over as its two's-complement bits, which PLIST_UINT reading
    // reverses.
    case Value::Type::Integer: return plist_new_uint((uint64_t)v.longLongValue());
    case Value::Type::Real: return plist_new_real(v.doubleValue());
    case Value::Type::String: return plist_new_string(xmlText(v.stringValue(), replaced).c_str());
    case Value::Type::Data: {
        const auto& b = v.dataValue();
        return plist_new_data(reinterpret_cast<const char*>(b.data()), b.size());
    }
    case Value::Type::Date: return dateNode(v.dateValue());
    case Value::Type::Array: {
        plist_t a = plist_new_array();
        for (const Value& e : v.arrayValue()) {
            if (e.isNull()) continue;
            plist_t n = toNode(e, uids, depth + 1, replaced);
            if (!n) {
                plist_free(a);
                return nullptr;
            }
            plist_array_append_item(a, n);
        }
        return a;
    }
    case Value::Type::Dictionary: {
        // toXml passes false here, so a CF$UID dictionary is written to XML as a plain dictionary.
        if (uids) {
            long long u = uidOf(v);
            if (u >= 0) return plist_new_uid((uint64_t)u);
        }
        plist_t d = plist_new_dict();
        for (const auto& kv : v.dictionaryValue()) {
            if (kv.second.isNull()) continue;
            plist_t n = toNode(kv.second, uids, depth + 1, replaced);
            if (!n) {
                plist_free(d);
                return nullptr;
            }
            // Keys are cleaned with xmlText just as string values are.
            plist_dict_set_item(d, xmlText(kv.first, replaced).c_str(), n);
        }
        return d;
    }
    }
    return nullptr;
}

// ---- Binary property lists, written by our own code ----
// libplist stores dates as 32-bit seconds and drops keys that are not valid UTF-8; this
// writer keeps every double date and writes text as ASCII or UTF-16.

class BinaryWriter {
public:
    explicit BinaryWriter(bool uids) : uids(uids) {}

    // Objects are first collected so their count fixes refSize. They are then emitted in index
    // order while their offsets are recorded. offSize comes from the table's own start, which is
    // above every offset. Example: 300 objects give refSize 2, and a table at byte 70,000 gives
    // offSize 4.
    std::string run(const Value& v) {
        long long top = collect(v, 0);
        // A null root, or nesting beyond kMaxDepth, yields an empty result.
        if (top < 0) return {};
        refSize = bytesFor(objects.size());
        std::string out = "bplist00";
        std::vector<uint64_t> offsets;
        offsets.reserve(objects.size());
        for (const Object& o : objects) {
            offsets.push_back(out.size());
            emit(out, o);
        }
        uint64_t table = out.size();
        int offSize = bytesFor(table);
        for (uint64_t off : offsets) putBE(out, off, offSize);
        std::string trailer(6, '\0');
        trailer += (char)offSize;
        trailer += (char)refSize;
        putBE(trailer, objects.size(), 8);
        putBE(trailer, (uint64_t)top, 8);
        putBE(trailer, table, 8);
        return out + trailer;
    }

private:
    // An Object holds a pointer into the caller's tree, which must stay alive until run() returns.
    struct Object {
        const Value* value = nullptr;  // null for text (strings and dictionary keys)
        std::string text;
        long long uid = -1;            // >= 0 for a UID
        std::vector<uint64_t> refs;    // arrays: elements; dictionaries: keys then values
    };
    bool uids;
    int refSize = 1;
    std::vector<Object> objects;
    // A dictionary key and a string value with the same text share one object.
    std::map<std::string, uint64_t> strings;  // each distinct string written once

    // Only 1, 2, 4 or 8 bytes are ever used; 3-byte sizes never occur.
    static int bytesFor(uint64_t n) { return n < 0x100 ? 1 : n < 0x10000 ? 2 : n < 0x100000000ull ? 4 : 8; }
    static void putBE(std::string& out, uint64_t v, int size) {
        for (int i = size - 1; i >= 0; --i) out += (char)((v >> (8 * i)) & 0xFF);
    }

    uint64_t stringObject(const std::string& text) {
        auto it = strings.find(text);
        if (it != strings.end()) return it->second;
        objects.push_back({nullptr, text, -1, {}});
        strings[text] = objects.size() - 1;
        return objects.size() - 1;
    }

    // Index of the object for v, or -1 when it cannot be written.
    long long collect(const Value& v, int depth) {
        // Nested nulls are skipped by the caller, so -1 here comes only from a null root or from
        // excess depth.
        if (depth > kMaxDepth || v.isNull()) return -1;
        if (v.isString()) return (long long)stringObject(v.stringValue());
        if (uids && v.isDictionary()) {
            long long u = uidOf(v);
            if (u >= 0) {
                objects.push_back({&v, {}, u, {}});
                return (long long)objects.size() - 1;
            }
        }
        // The container takes its index before its children, and its refs are filled in later by
        // index, because push_back may move the vector's storage.
        size_t self = objects.size();
        objects.push_back({&v, {}, -1, {}});
        if (v.isArray()) {
            std::vector<uint64_t> refs;
            for (const Value& e : v.arrayValue()) {
                if (e.isNull()) continue;
                long long r = collect(e, depth + 1);
                if (r < 0) return -1;
                refs.push_back((uint64_t)r);
            }
            objects[self].refs = std::move(refs);
        } else if (v.isDictionary()) {
            std::vector<uint64_t> ks, vs;
            for (const auto& kv : v.dictionaryValue()) {
                if (kv.second.isNull()) continue;
                // The key's object is created before the objects of its value.
                ks.push_back(stringObject(kv.first));
                long long r = collect(kv.second, depth + 1);
                if (r < 0) return -1;
                vs.push_back((uint64_t)r);
            }
            // Keys come first, then values, matching the reader's ref(start, i) and ref(start,
            // count + i).
            ks.insert(ks.end(), vs.begin(), vs.end());
            objects[self].refs = std::move(ks);
        }
        return (long long)self;
    }

    // A count of 15 or more is written as 0xF followed by an integer object. Example: 300 becomes
    // 0x?F, 0x11, 0x01 0x2C.
    static void header(std::string& out, int type, uint64_t count) {
        if (count < 15) {
            out += (char)((type << 4) | (int)count);
            return;
        }
        out += (char)((type << 4) | 0x0F);
        int size = bytesFor(count);
        out += (char)(0x10 | (size == 1 ? 0 : size == 2 ? 1 : size == 4 ? 2 : 3));
        putBE(out, count, size);
    }

    static void putDouble(std::string& out, int marker, double d) {
        uint64_t bits;
        std::memcpy(&bits, &d, 8);
        out += (char)marker;
        putBE(out, bits, 8);
    }

    // Pure ASCII is written byte for byte. Anything else becomes UTF-16 with surrogate pairs: é is
    // one unit, 0x00E9, and U+1F600 is D83D DE00.
    static void putString(std::string& out, const std::string& text) {
        bool ascii = true;
        for (char c : text)
            if ((uint8_t)c >= 0x80) ascii = false;
        if (ascii) {
            header(out, 0x5, text.size());
            out += text;
            return;
        }
        std::vector<uint16_t> units;
        for (uint32_t c : codePoints(text)) {
            if (c >= 0x10000) {
                c -= 0x10000;
                units.push_back((uint16_t)(0xD800 + (c >> 10)));
                units.push_back((uint16_t)(0xDC00 + (c & 0x3FF)));
            } else {
                units.push_back((uint16_t)c);
            }
        }
        header(out, 0x6, units.size());
        for (uint16_t u : units) putBE(out, u, 2);
    }

    // A UID uses marker 0x80 | (size - 1). Example: 300 gives 0x81 0x01 0x2C, which the reader
    // reads back as count + 1 = 2 bytes.
    void emit(std::string& out, const Object& o) {
        if (!o.value) return putString(out, o.text);
        const Value& v = *o.value;
        if (o.uid >= 0) {
            int size = bytesFor((uint64_t)o.uid);
            out += (char)(0x80 | (size - 1));
            putBE(out, (uint64_t)o.uid, size);
            return;
        }
        switch (v.type()) {
        case Value::Type::Null: break;  // never collected
        case Value::Type::Bool: out += (char)(v.boolValue() ? 0x09 : 0x08); break;
        case Value::Type::Integer: {
            long long i = v.longLongValue();
            // Negative values and values above 32 bits take the 8-byte form; -1, for example,
            // becomes 0x13 followed by eight 0xFF bytes, which the reader casts back to -1.
            // Everything else uses 1, 2 or 4 bytes.
            if (i < 0 || i > 0xFFFFFFFFll) {
                out += (char)0x13;  // negatives as 8-byte two's complement
                putBE(out, (uint64_t)i, 8);
            } else {
                int size = bytesFor((uint64_t)i);
                out += (char)(0x10 | (size == 1 ? 0 : size == 2 ? 1 : 2));
                putBE(out, (uint64_t)i, size);
            }
            break;
        }
        case Value::Type::Real: putDouble(out, 0x23, v.doubleValue()); break;
        // The date is a double counted from the 2001 reference, so no range is lost, unlike the
        // XML path.
        case Value::Type::Date: putDouble(out, 0x33, v.dateValue() - kSecondsFrom1970To2001); break;
        case Value::Type::Data: {
            const auto& b = v.dataValue();
            header(out, 0x4, b.size());
            out.append(reinterpret_cast<const char*>(b.data()), b.size());
            break;
        }
        case Value::Type::String: break;  // written as text
        case Value::Type::Array:
        case Value::Type::Dictionary: {
            bool dict = v.isDictionary();
            // A dictionary's refs hold keys and values, so its count is the number of pairs.
            header(out, dict ? 0xD : 0xA, dict ? o.refs.size() / 2 : o.refs.size());
            for (uint64_t r : o.refs) putBE(out, r, refSize);
            break;
        }
        }
    }
};

// A new writer is made on each call, so no objects or strings carry over between calls.
std::string binaryOf(const Value& v, bool uids) { return BinaryWriter(uids).run(v); }

// The checks run from cheapest to dearest: empty input, the size cap, the binary header, then the
// "<plist" marker and the nesting check before libplist is called.
std::optional<Value> parse(const std::string& bytes, std::string& why) {
    if (bytes.empty()) {
        why = "empty";
        return std::nullopt;
    }
    if (bytes.size() > kMaxBytes) {
        why = "too large";
        return std::nullopt;
    }
    bool binary = bytes.size() >= 8 && std::memcmp(bytes.data(), "bplist00", 8) == 0;
    if (binary) {
        Value v;
        if (!BinaryReader(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()).run(v, why)) return std::nullopt;
        return v;
    }
    if (bytes.find("<plist") == std::string::npos) {
        why = "not a property list";
        return std::nullopt;
    }
    if (!xmlDepthOk(bytes)) {
        why = "nested too deeply";
        return std::nullopt;
    }
    plist_t raw = nullptr;
    {
        CLocaleScope c;
        // The parse result is taken only from raw: a null raw means the XML was rejected.
        plist_from_xml(bytes.data(), (uint32_t)bytes.size(), &raw);
    }
    PlistPtr node(raw);
    if (!node) {
        why = "malformed";
        return std::nullopt;
    }
    Value v;
    uint64_t budget = kMaxNodes;
    if (!toValue((plist_t)node.get(), v, 0, budget)) {
        why = "unsupported content";
        return std::nullopt;
    }
    return v;
}

} // namespace

// A UID is a dictionary with exactly one entry, CF$UID, holding a non-negative integer. {"CF$UID":
// 5} gives 5, while {"CF$UID": -1} is not a UID.
long long uidOf(const Value& v) {
    if (!v.isDictionary() || v.count() != 1) return -1;
    const Value& u = v["CF$UID"];
    if (!u.isInteger() || u.longLongValue() < 0) return -1;
    return u.longLongValue();
}

// The top bit is cleared so the value fits a non-negative long long that uidOf accepts; 2^63 + 5,
// for example, becomes 5.
Value makeUID(unsigned long long n) { return Value{{"CF$UID", Value((long long)(n & 0x7FFFFFFFFFFFFFFFull))}}; }

std::optional<Value> fromBytes(const std::string& bytes) {
    std::string why;
    auto v = parse(bytes, why);
    if (!v) Log::write("Couldn't read a property list: " + why);
    return v;
}

// Files::read fails both for a missing file and for one that is too large or not a regular file;
// Files::exists separates the first case from the rest.
std::optional<Value> read(const std::string& path, size_t maxBytes) {
    auto bytes = Files::read(path, maxBytes);
    if (!bytes) {
        Log::write("Couldn't read property list " + path + (Files::exists(path) ? ": unreadable" : ": missing"));
        return std::nullopt;
    }
    std::string why;
    auto v = parse(*bytes, why);
    if (!v) Log::write("Couldn't read property list " + path + ": " + why);
    return v;
}

std::string toXml(const Value& v) {
    bool replaced = false;
    PlistPtr node(toNode(v, false, 0, &replaced));
    if (!node) return {};
    // Replacements are logged once per call, not once per character.
    if (replaced) Log::write("Property list: characters XML cannot hold are written as U+FFFD");
    char* out = nullptr;
    uint32_t len = 0;
    {
        CLocaleScope c;
        plist_to_xml((plist_t)node.get(), &out, &len);
    }
    std::string raw = out ? std::string(out, len) : std::string();
    if (out) plist_to_xml_free(out);
    // A carriage return written as itself reads back as a line feed (XML's line-end rule); only
    // strings hold one, as the layout around them uses line feeds alone.
    std::string s;
    s.reserve(raw.size());
    // Example: "a\r\nb" is written as "a&#13;\nb", so the carriage return survives a read back.
    for (char c : raw) {
        if (c == '\r')
            s += "&#13;";
        else
            s += c;
    }
    return s;
}

std::string toBinary(const Value& v) { return binaryOf(v, false); }
// Only this form writes CF$UID dictionaries as UID objects; toBinary writes them as plain
// dictionaries.
std::string toBinaryWithUIDs(const Value& v) { return binaryOf(v, true); }

// Any format other than Xml is written as binary without UIDs. Writing goes through
// Files::writeAtomically, so a failed write leaves the old file as it was.
bool write(const std::string& path, const Value& v, Format fmt) {
    std::string bytes = fmt == Format::Xml ? toXml(v) : toBinary(v);
    if (bytes.empty()) {
        Log::write("Couldn't write property list " + path + ": nothing to write");
        return false;
    }
    return Files::writeAtomically(path, bytes);
}

} // namespace PropertyList
