/*
 * Loads string tables from the bundle and answers lookups by key. Raw bytes go through toUtf8 to
 * become UTF-8 text, then Parser walks that text with a single cursor, alternating skip (blanks
 * and comments) and token (quoted string or bare word) to fill a Table. tableNamed keeps parsed
 * tables in a function-local cache by name and drops the whole cache when Paths::bundle() changes
 * or reload() runs. A missing or unparsable table is cached as empty, so its failure is logged
 * once and every key then stands for itself.
 */
#include "platform/foundation/LocalizedStrings.h"
#include "platform/foundation/Utf8.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"

#include <cstdint>

namespace LocalizedStrings {
namespace {

// UTF-16 with a byte-order mark to UTF-8; UTF-8 (with or without its mark) as is.
std::string toUtf8(const std::string& bytes) {
    // Bytes are read as unsigned so that comparisons with 0xEF, 0xFE and the like hold even where
    // char is signed.
    auto b = [&](size_t i) { return (uint8_t)bytes[i]; };
    // The UTF-8 mark is only stripped; the rest is not checked.
    if (bytes.size() >= 3 && b(0) == 0xEF && b(1) == 0xBB && b(2) == 0xBF) return bytes.substr(3);
    bool le = bytes.size() >= 2 && b(0) == 0xFF && b(1) == 0xFE;
    bool be = bytes.size() >= 2 && b(0) == 0xFE && b(1) == 0xFF;
    if (!le && !be) return bytes;
    std::string out;
    // Counts whole 16-bit units after the two-byte mark, and a trailing odd byte is dropped: 7
    // bytes give (7-2)/2 = 2 units.
    size_t n = (bytes.size() - 2) / 2;
    auto unit = [&](size_t i) -> uint32_t {
        size_t at = 2 + 2 * i;
        // Unit i starts at byte 2+2i; little-endian puts the low byte first.
        return le ? (uint32_t)(b(at) | (b(at + 1) << 8)) : (uint32_t)((b(at) << 8) | b(at + 1));
    };
    for (size_t i = 0; i < n; ++i) {
        uint32_t c = unit(i);
        // A high surrogate followed by a low one becomes one code point: D83D DE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = 0x1F600. A surrogate without its partner is passed on alone.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && unit(i + 1) >= 0xDC00 && unit(i + 1) < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (unit(i + 1) - 0xDC00);
            ++i;
        }
        utf8::append(out, c);
    }
    return out;
}

// Holds a reference to the text, so the text must outlive the parser; parse keeps it alive for the
// whole call. `i` is the one cursor shared by every helper.
class Parser {
public:
    explicit Parser(const std::string& s) : s(s) {}

    // Each helper that fails has already set `why`. A key that appears twice keeps its last value.
    std::optional<Table> run(std::string& why) {
        Table t;
        for (;;) {
            if (!skip(why)) return std::nullopt;
            if (i >= s.size()) return t;
            std::string key, value;
            if (!token(key, why)) return std::nullopt;
            if (!skip(why)) return std::nullopt;
            if (i < s.size() && s[i] == ';') {  // "key"; is the key to itself
                ++i;
                t[key] = key;
                continue;
            }
            if (i >= s.size() || s[i] != '=') return error(why, "expected '='");
            ++i;
            if (!skip(why) || !token(value, why) || !skip(why)) return std::nullopt;
            if (i >= s.size() || s[i] != ';') return error(why, "expected ';'");
            ++i;
            t[key] = value;
        }
    }

private:
    const std::string& s;
    size_t i = 0;

    // Counts the newlines before the cursor to name the line. It returns nullopt so that run can
    // return it directly.
    std::nullopt_t error(std::string& why, const char* what) {
        size_t line = 1;
        for (size_t k = 0; k < i && k < s.size(); ++k)
            if (s[k] == '\n') ++line;
        why = std::string(what) + " on line " + std::to_string(line);
        return std::nullopt;
    }

    // Spaces and comments.
    bool skip(std::string& why) {
        while (i < s.size()) {
            char c = s[i];
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
                ++i;
            } else if (s.compare(i, 2, "//") == 0) {
                while (i < s.size() && s[i] != '\n') ++i;
            } else if (s.compare(i, 2, "/*") == 0) {
                size_t end = s.find("*/", i + 2);
                if (end == std::string::npos) return (void)error(why, "unterminated comment"), false;
                i = end + 2;
            } else {
                break;
            }
        }
        return true;
    }

    // Any other character ends a bare word, so `key=value;` splits cleanly without spaces.
    static bool bare(char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
               c == '$' || c == ':' || c == '.' || c == '/' || c == '-';
    }

    static int hex(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    // A quoted string with escapes, or a bare word.
    bool token(std::string& out, std::string& why) {
        if (i >= s.size()) return (void)error(why, "unexpected end"), false;
        if (s[i] != '"') {
            size_t start = i;
            while (i < s.size() && bare(s[i])) ++i;
            // Something like a stray ',' or '=' where a token should begin gives zero characters
            // here.
            if (i == start) return (void)error(why, "unexpected character"), false;
            out = s.substr(start, i - start);
            return true;
        }
        ++i;
        while (i < s.size() && s[i] != '"') {
            char c = s[i++];
            if (c != '\\') {
                out += c;
                continue;
            }
            // A backslash as the last character falls out of the loop and is reported below as an
            // unterminated string.
            if (i >= s.size()) break;
            char e = s[i++];
            switch (e) {
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case 'r': out += '\r'; break;
            case 'a': out += '\a'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'v': out += '\v'; break;
            case 'U':
            case 'u': {
                uint32_t c16 = 0;
                int k = 0;
                for (; k < 4 && i < s.size() && hex(s[i]) >= 0; ++k) c16 = c16 * 16 + (uint32_t)hex(s[i++]);
                if (k == 0) return (void)error(why, "bad \\U escape"), false;
                // A surrogate pair written as two escapes.
                if (c16 >= 0xD800 && c16 < 0xDC00 && (s.compare(i, 2, "\\U") == 0 || s.compare(i, 2, "\\u") == 0)) {
                    uint32_t lo = 0;
                    size_t j = i + 2;
                    int m = 0;
                    for (; m < 4 && j < s.size() && hex(s[j]) >= 0; ++m) lo = lo * 16 + (uint32_t)hex(s[j++]);
                    if (m == 4 && lo >= 0xDC00 && lo < 0xE000) {
                        c16 = 0x10000 + ((c16 - 0xD800) << 10) + (lo - 0xDC00);
                        i = j;
                    }
                }
                utf8::append(out, c16);
                break;
            }
            default:
                if (e >= '0' && e <= '7') {  // octal, up to three digits
                    int v = e - '0';
                    // Takes the first digit plus at most two more: "\101" gives 'A', "\0" gives
                    // U+0000, and the largest value is 0777 = 511. The result is appended as a
                    // code point, not as a byte.
                    for (int k = 0; k < 2 && i < s.size() && s[i] >= '0' && s[i] <= '7'; ++k) v = v * 8 + (s[i++] - '0');
                    utf8::append(out, (uint32_t)v);
                } else {
                    out += e;  // \" \\ \' and anything else stand for themselves
                }
            }
        }
        if (i >= s.size()) return (void)error(why, "unterminated string"), false;
        ++i;
        return true;
    }
};

// `bundle` records which bundle folder the cached tables came from.
struct Cache {
    std::string bundle;
    std::map<std::string, Table> tables;
};
Cache& cache() {
    static Cache c;
    return c;
}

const Table& tableNamed(const std::string& name) {
    Cache& c = cache();
    // A different bundle folder makes every cached table stale.
    if (c.bundle != Paths::bundle()) {
        c.tables.clear();
        c.bundle = Paths::bundle();
    }
    auto it = c.tables.find(name);
    if (it != c.tables.end()) return it->second;
    // std::map keeps element addresses stable when other tables are inserted later, so the
    // returned reference stays valid until reload() or a bundle change destroys it.
    Table& t = c.tables[name];  // empty unless read below; a bad table is reported once
    std::string path = Paths::bundleResource("en.lproj/" + name, "strings");
    if (path.empty()) return t;  // no table: every key stands for itself
    auto bytes = Files::read(path);
    // Used when Files::read gives nothing, since parse is never called then.
    std::string why = "unreadable";
    std::optional<Table> parsed = bytes ? parse(*bytes, &why) : std::nullopt;
    if (parsed)
        t = std::move(*parsed);
    else
        Log::write("Couldn't read string table " + path + ": " + why);
    return t;
}

} // namespace

// Converting first means the reported line numbers count the newlines of the converted text. `why`
// is written only on failure and only when the caller passed it.
std::optional<Table> parse(const std::string& bytes, std::string* why) {
    std::string text = toUtf8(bytes);
    std::string w;
    auto t = Parser(text).run(w);
    if (!t && why) *why = w;
    return t;
}

std::string localizedString(const std::string& key, const std::string& table) {
    const Table& t = tableNamed(table);
    auto it = t.find(key);
    return it == t.end() ? key : it->second;
}

// Assigns a fresh Cache, which forgets the recorded bundle as well as the tables, so the next
// lookup reads from disk again.
void reload() { cache() = Cache(); }

} // namespace LocalizedStrings
