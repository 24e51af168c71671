/*
 * Implements Value, a variant of null, bool, integer, real, date, string, bytes, array or
 * dictionary. Scalars sit in plain fields; the four container kinds sit in a shared box that
 * copies share until a write through mutableArray or mutableDictionary, whose detach() clones it
 * first. Readers are lenient: a value of the wrong kind reads as zero, empty or a shared null
 * instead of failing, and strings yield numbers through their numeric prefix. stringWithFormat
 * formats under the C locale.
 */
#include "platform/foundation/Value.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <limits>
#include <locale.h>

namespace {

// Shared empties that the const accessors return by reference when the kind does not match, so
// callers may hold the reference.
const Value kNull;
const Value::Bytes kNoBytes;
const Value::Array kNoArray;
const Value::Dictionary kNoDictionary;

// No check of the kind: every caller tests mType first.
template <class T>
T& boxed(const std::shared_ptr<void>& box) { return *static_cast<T*>(box.get()); }

// Six ASCII blanks, whatever the process locale.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// The numeric prefix of a string: optional spaces and sign, digits, fraction, exponent.
// Returns the text of the number ("" when there is none) without a leading '+'.
std::string numericPrefix(const std::string& s, bool integerOnly) {
    size_t i = 0, n = s.size();
    while (i < n && isSpace(s[i])) ++i;
    std::string out;
    if (i < n && (s[i] == '+' || s[i] == '-')) {
        if (s[i] == '-') out += '-';
        ++i;
    }
    size_t digits = 0;
    while (i < n && std::isdigit((unsigned char)s[i])) { out += s[i++]; ++digits; }
    // Integer mode stops before any '.', so " 42.9" gives "42".
    if (integerOnly) return digits ? out : std::string();
    if (i < n && s[i] == '.') {
        std::string frac = ".";
        size_t j = i + 1;
        while (j < n && std::isdigit((unsigned char)s[j])) { frac += s[j++]; ++digits; }
        // A '.' counts only beside a digit: "5." and ".5" keep it, while "-." yields no number at
        // all.
        if (frac.size() > 1 || digits) { out += frac; i = j; }
    }
    if (!digits) return {};
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        std::string exp = "e";
        size_t j = i + 1;
        if (j < n && (s[j] == '+' || s[j] == '-')) exp += s[j++];
        size_t ed = 0;
        while (j < n && std::isdigit((unsigned char)s[j])) { exp += s[j++]; ++ed; }
        // An exponent is kept only with digits after it, so "3e" and "3e+" read as "3".
        if (ed) out += exp;
    }
    return out;
}

double parseDouble(const std::string& s) {
    std::string num = numericPrefix(s, false);
    if (num.empty()) return 0;
    double v = 0;
    // from_chars accepts neither leading blanks nor '+', which numericPrefix has already removed;
    // out of range it reports an error instead of a value.
    auto r = std::from_chars(num.data(), num.data() + num.size(), v);
    if (r.ec == std::errc::result_out_of_range) {
        // Overflow gives a signed infinity, underflow zero, as strtod does.
        bool neg = num[0] == '-';
        size_t e = num.find('e');
        // A '-' after the 'e' means a negative exponent, so the result went toward zero: "1e-400"
        // gives 0.0, "-1e400" gives minus infinity.
        bool tiny = e != std::string::npos && num.find('-', e) != std::string::npos;
        return tiny ? (neg ? -0.0 : 0.0)
                    : (neg ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity());
    }
    return v;
}

long long parseLongLong(const std::string& s) {
    std::string num = numericPrefix(s, true);
    if (num.empty()) return 0;
    long long v = 0;
    auto r = std::from_chars(num.data(), num.data() + num.size(), v);
    // Saturates: twenty nines give the long long maximum.
    if (r.ec == std::errc::result_out_of_range)
        return num[0] == '-' ? std::numeric_limits<long long>::min() : std::numeric_limits<long long>::max();
    return v;
}

// Casting NaN or an out-of-range double to an integer is undefined, so those become 0 or the
// nearest limit first. The long long maximum rounds up to 2^63 as a double, so >= catches every
// value the cast could not hold; 1e30 gives the maximum, -2.7 gives -2.
template <class I>
I clampToInt(double d) {
    if (std::isnan(d)) return 0;
    if (d >= (double)std::numeric_limits<I>::max()) return std::numeric_limits<I>::max();
    if (d <= (double)std::numeric_limits<I>::min()) return std::numeric_limits<I>::min();
    return (I)d;  // truncates toward zero
}

std::string formatReal(double d) {
    if (std::isnan(d)) return "nan";
    if (std::isinf(d)) return d < 0 ? "-inf" : "inf";
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, d);
    return std::string(buf, r.ptr);
}

locale_t cLocale() {
    // Created on first use and kept; stringWithFormat installs it for its thread only.
    static locale_t loc = newlocale(LC_ALL_MASK, "C", (locale_t)0);
    return loc;
}

} // namespace

Value::Value() = default;
Value::Value(std::nullptr_t) {}
Value::Value(bool b) : mType(Type::Bool), mBool(b) {}
Value::Value(int i) : mType(Type::Integer), mInt(i) {}
Value::Value(unsigned int i) : mType(Type::Integer), mInt(i) {}
Value::Value(long i) : mType(Type::Integer), mInt(i) {}
Value::Value(long long i) : mType(Type::Integer), mInt(i) {}
// Unsigned values beyond the signed range keep their bit pattern (as property lists store them).
Value::Value(unsigned long i) : mType(Type::Integer), mInt((long long)i) {}
Value::Value(unsigned long long i) : mType(Type::Integer), mInt((long long)i) {}
Value::Value(float f) : mType(Type::Real), mReal(f) {}
Value::Value(double d) : mType(Type::Real), mReal(d) {}
// A null pointer gives a null Value, not an empty string.
Value::Value(const char* s) {
    if (s) {
        mType = Type::String;
        mBox = std::make_shared<std::string>(s);
    }
}
Value::Value(std::string s) : mType(Type::String), mBox(std::make_shared<std::string>(std::move(s))) {}
Value::Value(Bytes data) : mType(Type::Data), mBox(std::make_shared<Bytes>(std::move(data))) {}
Value::Value(Array a) : mType(Type::Array), mBox(std::make_shared<Array>(std::move(a))) {}
Value::Value(Dictionary d) : mType(Type::Dictionary), mBox(std::make_shared<Dictionary>(std::move(d))) {}
Value::Value(std::initializer_list<std::pair<const std::string, Value>> dict)
    : mType(Type::Dictionary), mBox(std::make_shared<Dictionary>(dict)) {}

// A date keeps its seconds in mReal; only the type tells it from a real, and doubleValue() of a
// date is 0.
Value Value::date(double secondsSince1970) {
    Value v;
    v.mType = Type::Date;
    v.mReal = secondsSince1970;
    return v;
}

Value::Value(const Value&) = default;
// The moved-from value becomes null, so it never claims a container kind with no box behind it.
Value::Value(Value&& o) noexcept
    : mType(o.mType), mBool(o.mBool), mInt(o.mInt), mReal(o.mReal), mBox(std::move(o.mBox)) {
    o.mType = Type::Null;
}
Value& Value::operator=(const Value&) = default;
Value& Value::operator=(Value&& o) noexcept {
    if (this != &o) {
        mType = o.mType;
        mBool = o.mBool;
        mInt = o.mInt;
        mReal = o.mReal;
        mBox = std::move(o.mBox);
        o.mType = Type::Null;
    }
    return *this;
}
Value::~Value() = default;

// Gives this value its own storage before a write, so copies never see the change.
void Value::detach() {
    // A box held only here is written in place; scalars have no box.
    if (!mBox || mBox.use_count() == 1) return;
    switch (mType) {
    case Type::String: mBox = std::make_shared<std::string>(boxed<std::string>(mBox)); break;
    case Type::Data: mBox = std::make_shared<Bytes>(boxed<Bytes>(mBox)); break;
    case Type::Array: mBox = std::make_shared<Array>(boxed<Array>(mBox)); break;
    case Type::Dictionary: mBox = std::make_shared<Dictionary>(boxed<Dictionary>(mBox)); break;
    default: break;
    }
}

long long Value::longLongValue() const {
    switch (mType) {
    case Type::Bool: return mBool ? 1 : 0;
    case Type::Integer: return mInt;
    // Truncates toward zero and saturates: 3.9 gives 3, NaN gives 0.
    case Type::Real: return clampToInt<long long>(mReal);
    case Type::String: return parseLongLong(boxed<std::string>(mBox));
    default: return 0;
    }
}

int Value::intValue() const {
    switch (mType) {
    case Type::Integer: return (int)mInt;  // wraps like a 32-bit cast of the number
    case Type::Real: return clampToInt<int>(mReal);
    case Type::String: {
        // String text saturates to int, unlike an Integer, which wraps: "3000000000" gives the int
        // maximum.
        long long v = parseLongLong(boxed<std::string>(mBox));
        return (int)std::clamp<long long>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    }
    default: return (int)longLongValue();
    }
}

double Value::doubleValue() const {
    switch (mType) {
    case Type::Bool: return mBool ? 1 : 0;
    case Type::Integer: return (double)mInt;
    case Type::Real: return mReal;
    case Type::String: return parseDouble(boxed<std::string>(mBox));
    default: return 0;
    }
}

float Value::floatValue() const { return (float)doubleValue(); }

bool Value::boolValue() const {
    switch (mType) {
    case Type::Bool: return mBool;
    case Type::Integer: return mInt != 0;
    case Type::Real: return mReal != 0;
    case Type::String: {
        const std::string& s = boxed<std::string>(mBox);
        size_t i = 0, n = s.size();
        while (i < n && isSpace(s[i])) ++i;
        // Skips blanks, a sign and leading zeros, then judges one character: "YES", "true" and
        // "007" are true; "0", "0.5", "no" and "" false.
        if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
        while (i < n && s[i] == '0') ++i;
        if (i >= n) return false;
        char c = s[i];
        return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
    }
    default: return false;
    }
}

std::string Value::stringValue() const {
    switch (mType) {
    case Type::Bool: return mBool ? "1" : "0";
    case Type::Integer: return std::to_string(mInt);
    case Type::Real: return formatReal(mReal);
    case Type::String: return boxed<std::string>(mBox);
    default: return {};
    }
}

const Value::Bytes& Value::dataValue() const { return mType == Type::Data ? boxed<Bytes>(mBox) : kNoBytes; }
double Value::dateValue() const { return mType == Type::Date ? mReal : 0; }

size_t Value::count() const {
    if (mType == Type::Array) return boxed<Array>(mBox).size();
    if (mType == Type::Dictionary) return boxed<Dictionary>(mBox).size();
    return 0;
}

const Value& Value::operator[](size_t i) const {
    if (mType != Type::Array) return kNull;
    const Array& a = boxed<Array>(mBox);
    // Not an array, or past the end, gives the shared null.
    return i < a.size() ? a[i] : kNull;
}

// A non-array first becomes an empty array; the index must be below count().
Value& Value::at(size_t i) { return mutableArray()[i]; }

void Value::append(Value v) { mutableArray().push_back(std::move(v)); }

void Value::insert(size_t index, Value v) {
    Array& a = mutableArray();
    // An index past the end appends: 10 into three elements lands at 3.
    a.insert(a.begin() + (ptrdiff_t)std::min(index, a.size()), std::move(v));
}

void Value::removeAt(size_t index) {
    // Checked before mutableArray, which would turn a non-array into an empty array.
    if (mType != Type::Array || index >= count()) return;
    Array& a = mutableArray();
    a.erase(a.begin() + (ptrdiff_t)index);
}

const Value::Array& Value::arrayValue() const { return mType == Type::Array ? boxed<Array>(mBox) : kNoArray; }

Value::Array& Value::mutableArray() {
    // Writing through a value of another kind replaces it with an empty array, losing what it
    // held.
    if (mType != Type::Array) *this = Value(Array{});
    detach();
    return boxed<Array>(mBox);
}

const Value& Value::operator[](const std::string& key) const {
    if (mType != Type::Dictionary) return kNull;
    const Dictionary& d = boxed<Dictionary>(mBox);
    auto it = d.find(key);
    return it == d.end() ? kNull : it->second;
}

bool Value::hasKey(const std::string& key) const {
    return mType == Type::Dictionary && boxed<Dictionary>(mBox).count(key) > 0;
}

void Value::set(const std::string& key, Value v) { mutableDictionary()[key] = std::move(v); }

void Value::remove(const std::string& key) {
    // Checked first, so removing an absent key neither converts a non-dictionary nor copies a
    // shared box.
    if (!hasKey(key)) return;
    mutableDictionary().erase(key);
}

const Value::Dictionary& Value::dictionaryValue() const {
    return mType == Type::Dictionary ? boxed<Dictionary>(mBox) : kNoDictionary;
}

Value::Dictionary& Value::mutableDictionary() {
    if (mType != Type::Dictionary) *this = Value(Dictionary{});
    detach();
    return boxed<Dictionary>(mBox);
}

std::vector<std::string> Value::keys() const {
    std::vector<std::string> out;
    for (const auto& kv : dictionaryValue()) out.push_back(kv.first);
    return out;
}

bool Value::operator==(const Value& o) const {
    // Numbers compare by value whatever their kind, as the platform's numbers do.
    if (isNumber() && o.isNumber()) {
        // A real on either side compares as doubles, so Integer 2 equals Real 2.0; two integers
        // compare exactly as long long.
        if (mType == Type::Real || o.mType == Type::Real) return doubleValue() == o.doubleValue();
        return longLongValue() == o.longLongValue();
    }
    if (mType != o.mType) return false;
    // One shared box means equal contents, so copies skip the deep comparison.
    if (mBox && mBox == o.mBox) return true;
    switch (mType) {
    case Type::Null: return true;
    case Type::Date: return mReal == o.mReal;
    case Type::String: return boxed<std::string>(mBox) == boxed<std::string>(o.mBox);
    case Type::Data: return boxed<Bytes>(mBox) == boxed<Bytes>(o.mBox);
    case Type::Array: return boxed<Array>(mBox) == boxed<Array>(o.mBox);
    case Type::Dictionary: return boxed<Dictionary>(mBox) == boxed<Dictionary>(o.mBox);
    default: return false;
    }
}

std::string Value::description() const {
    switch (mType) {
    case Type::Null: return "null";
    case Type::Bool: return mBool ? "true" : "false";
    case Type::Integer:
    case Type::Real: return stringValue();
    case Type::String: return "\"" + boxed<std::string>(mBox) + "\"";
    case Type::Data: return "<" + std::to_string(dataValue().size()) + " bytes>";
    case Type::Date: return "date(" + formatReal(mReal) + ")";
    case Type::Array: {
        std::string s = "(";
        bool first = true;
        for (const Value& v : arrayValue()) {
            s += (first ? "" : ", ") + v.description();
            first = false;
        }
        return s + ")";
    }
    case Type::Dictionary: {
        std::string s = "{";
        // Every entry ends with "; ", so one entry a = 1 shows as "{a = 1; }".
        for (const auto& kv : dictionaryValue()) s += kv.first + " = " + kv.second.description() + "; ";
        return s + "}";
    }
    }
    return {};
}

std::string stringWithFormat(const char* fmt, ...) {
    // The C locale for this thread only, so readouts never show a decimal comma.
    locale_t old = uselocale(cLocale());
    va_list ap;
    va_start(ap, fmt);
    char buf[256];
    va_list ap2;
    // vsnprintf consumes its list, so a copy is kept for a second pass when the text does not fit.
    va_copy(ap2, ap);
    int n = vsnprintf(buf, sizeof buf, fmt, ap);
    std::string out;
    // n is the full length the text needs: under 256 it fit in buf; a 300-character text takes the
    // second pass with 301 bytes for the terminator, then drops it. A negative n yields "".
    if (n >= 0 && (size_t)n < sizeof buf) {
        out.assign(buf, (size_t)n);
    } else if (n >= 0) {
        out.resize((size_t)n + 1);
        vsnprintf(out.data(), out.size(), fmt, ap2);
        out.resize((size_t)n);
    }
    va_end(ap2);
    va_end(ap);
    // Restores the thread's previous locale for the caller.
    uselocale(old);
    return out;
}
