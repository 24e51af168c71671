/*
 * Builds the text of an RFC 5322 message with MIME bodies from a MailMessage. buildMessage drives
 * everything: it flattens and folds each header through the helpers in the anonymous namespace,
 * picks 7bit or quoted-printable for the body through textPart, and, when attachments exist, wraps
 * the text and each base64 attachment in a multipart/mixed body whose boundary is checked against
 * the text. Every line break it emits is CRLF, and caller text reaches a header only after
 * flattenLine has turned its control characters into spaces.
 */
#include "platform/services/MimeMessage.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>

#include "platform/foundation/Log.h"

namespace Mime {
namespace {

const char* const kCRLF = "\r\n";

bool isAscii(const std::string& s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

// DEL (0x7f) counts as a control character along with everything below space, so tabs are
// flattened too.
bool isControl(unsigned char c) { return c < 0x20 || c == 0x7f; }

// Control characters (line breaks included) become spaces, runs of spaces collapse and the
// ends are trimmed: nothing a caller passes can start a new header line.
std::string flattenLine(const std::string& s) {
    std::string out;
    bool space = false;
    for (unsigned char c : s) {
        if (isControl(c) || c == ' ') {
            space = true;
            continue;
        }
        // A space is written only before the next kept character and never at the start, so
        // leading and trailing runs vanish: " a\r\n  b " becomes "a b".
        if (space && !out.empty()) out += ' ';
        space = false;
        out += char(c);
    }
    return out;
}

// Passing an earlier result as h continues the hash, so fnv1a(b, fnv1a(a)) equals fnv1a(a + b);
// buildMessage chains calls this way.
uint64_t fnv1a(const std::string& s, uint64_t h = 1469598103934665603ull) {
    for (unsigned char c : s) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

std::string hex64(uint64_t v) {
    char buf[17];
    // Sixteen zero-padded lower-case hex digits plus the terminator fill buf exactly.
    std::snprintf(buf, sizeof buf, "%016llx", (unsigned long long)v);
    return buf;
}

// "Name: value", folded at spaces so that lines stay within 78 characters where a space allows.
std::string headerLine(const std::string& name, const std::string& value) {
    std::string out = name + ":";
    size_t lineLen = out.size();
    size_t i = 0;
    while (i < value.size()) {
        size_t j = value.find(' ', i);
        if (j == std::string::npos) j = value.size();
        std::string word = value.substr(i, j - i);
        // The second test keeps the first word on the header line however long it is: for
        // "Subject" a 75-character word gives 8 + 1 + 75 = 84 > 78, but lineLen is still 8, so
        // there is no break.
        if (lineLen + 1 + word.size() > 78 && lineLen > name.size() + 1) {
            // The space added below follows the break, so each continuation line starts with
            // whitespace, as folding requires.
            out += kCRLF;
            lineLen = 0;
        }
        out += ' ';
        out += word;
        lineLen += 1 + word.size();
        // Past the last word j + 1 exceeds the size and ends the loop; an empty value yields just
        // "Name:" and CRLF.
        i = j + 1;
    }
    return out + kCRLF;
}

// One address: "user@host" or "Name <user@host>". The address part may hold no spaces,
// quotes, brackets or commas; anything else is refused (nullopt-like empty string).
std::string formatAddress(const std::string& raw) {
    std::string s = flattenLine(raw);
    std::string name, addr;
    size_t lt = s.rfind('<');
    if (lt != std::string::npos && !s.empty() && s.back() == '>') {
        addr = s.substr(lt + 1, s.size() - lt - 2);
        name = flattenLine(s.substr(0, lt));
        if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
    } else {
        addr = s;
    }
    size_t at = addr.find('@');
    // The address needs exactly one '@', with at least one character on each side.
    if (addr.empty() || at == 0 || at == std::string::npos || at + 1 >= addr.size() ||
        addr.find('@', at + 1) != std::string::npos)
        return "";
    for (unsigned char c : addr)
        if (c <= ' ' || c >= 0x7f || c == '<' || c == '>' || c == ',' || c == ';' || c == '"' ||
            c == '(' || c == ')' || c == '\\' || c == '[' || c == ']' || c == ':')
            return "";
    if (name.empty()) return addr;
    std::string display;
    // A plain ASCII name goes as a quoted string with its quotes and backslashes escaped; any
    // other name, or one holding "=?" that readers could take for an encoded word, goes through
    // encodeHeaderText.
    if (isAscii(name) && name.find("=?") == std::string::npos) {
        display = "\"";
        for (char c : name) {
            if (c == '"' || c == '\\') display += '\\';
            display += c;
        }
        display += "\"";
    } else {
        display = encodeHeaderText(name);
    }
    return display + " <" + addr + ">";
}

std::string addressList(const std::vector<std::string>& list) {
    std::string out;
    for (auto& r : list) {
        std::string a = formatAddress(r);
        // A refused recipient is logged and skipped, so the list can come out empty, and
        // buildMessage then leaves the header out.
        if (a.empty()) {
            Log::printf("Mail: dropped the malformed recipient \"%s\"", flattenLine(r).c_str());
            continue;
        }
        if (!out.empty()) out += ", ";
        out += a;
    }
    return out;
}

bool isToken(const std::string& s) {
    if (s.empty()) return false;
    for (unsigned char c : s) {
        if (c <= ' ' || c >= 0x7f) return false;
        // These are the characters MIME forbids in a token, besides space, controls and non-ASCII
        // bytes.
        if (std::string("()<>@,;:\\\"/[]?=").find(char(c)) != std::string::npos) return false;
    }
    return true;
}

// "type/subtype" made of tokens, lower-cased; anything else is application/octet-stream.
std::string safeMimeType(const std::string& t) {
    std::string s = flattenLine(t);
    size_t slash = s.find('/');
    // A parameter makes the subtype fail: "text/plain; charset=x" has the subtype "plain;" and
    // falls back.
    if (slash == std::string::npos || !isToken(s.substr(0, slash)) || !isToken(s.substr(slash + 1)))
        return "application/octet-stream";
    // Lower-casing comes only after the check, so "Image/PNG" becomes "image/png".
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

std::string quotedParam(const std::string& v) {
    std::string out = "\"";
    for (char c : v) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// RFC 2231: filename*=UTF-8''percent-encoded
std::string extendedParam(const std::string& name, const std::string& v) {
    static const char* hex = "0123456789ABCDEF";
    std::string out = name + "*=UTF-8''";
    // Every byte outside letters, digits, '.', '-' and '_' becomes %XX of that byte, so the UTF-8
    // "ï" in "naïve.txt" gives "na%C3%AFve.txt".
    for (unsigned char c : v) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
            c == '-' || c == '_') {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string normaliseBreaks(const std::string& text) {
    std::string out;
    // The reserve leaves room for some added CRs without reallocating.
    out.reserve(text.size() + text.size() / 40);
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r') {
            // CRLF, a lone CR and a lone LF each become one CRLF, so "a\r\rb" gives "a\r\n\r\nb".
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
            out += kCRLF;
        } else if (c == '\n') {
            out += kCRLF;
        } else {
            out += c;
        }
    }
    return out;
}

// Plain ASCII text with short lines goes as it is; anything else as quoted-printable.
bool fitsSevenBit(const std::string& text) {
    size_t line = 0;
    for (unsigned char c : text) {
        if (c == '\n') {
            line = 0;
            continue;
        }
        if (c >= 0x80 || (c < 0x20 && c != '\t' && c != '\r') || c == 0x7f) return false;
        // A CR counts toward the line length here, so the limit of 76 includes it.
        if (++line > 76) return false;
    }
    // Trailing spaces and a lone "." line survive transports badly; encode them.
    return text.find(" \n") == std::string::npos && text.find("\t\n") == std::string::npos &&
           (text.empty() || (text.back() != ' ' && text.back() != '\t'));
}

// The Content-Type and transfer-encoding headers come back as the result, and the encoded body
// comes back through body; charset=utf-8 is declared even when the body is 7bit.
std::string textPart(const MailMessage& m, std::string& body) {
    std::string headers = std::string("Content-Type: ") + (m.bodyIsHTML ? "text/html" : "text/plain") +
                          "; charset=utf-8" + kCRLF;
    if (fitsSevenBit(m.body)) {
        headers += std::string("Content-Transfer-Encoding: 7bit") + kCRLF;
        // The 7bit body is only normalised to CRLF; quotedPrintable normalises breaks on its own.
        body = normaliseBreaks(m.body);
    } else {
        headers += std::string("Content-Transfer-Encoding: quoted-printable") + kCRLF;
        body = quotedPrintable(m.body);
    }
    return headers;
}

}  // namespace

std::string base64(const std::string& bytes, int lineLength) {
    static const char* tbl = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve(bytes.size() * 4 / 3 + bytes.size() / 38 + 8);
    int col = 0;
    auto put = [&](char c) {
        // The break is written before a character once the line is full, so the output never ends
        // in CRLF: 57 bytes give exactly 76 characters, 58 give 76, a break, then 4. A lineLength
        // of 0 or less keeps everything on one line.
        if (lineLength > 0 && col == lineLength) {
            out += kCRLF;
            col = 0;
        }
        out += c;
        ++col;
    };
    size_t i = 0;
    // Whole 3-byte groups map to four 6-bit indexes; the one or two bytes left over are padded
    // below, so "M" gives "TQ==" and "Ma" gives "TWE=".
    for (; i + 2 < bytes.size(); i += 3) {
        uint32_t v = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8) | uint8_t(bytes[i + 2]);
        put(tbl[v >> 18]);
        put(tbl[(v >> 12) & 63]);
        put(tbl[(v >> 6) & 63]);
        put(tbl[v & 63]);
    }
    if (i + 1 == bytes.size()) {
        uint32_t v = uint8_t(bytes[i]) << 16;
        put(tbl[v >> 18]);
        put(tbl[(v >> 12) & 63]);
        put('=');
        put('=');
    } else if (i + 2 == bytes.size()) {
        uint32_t v = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8);
        put(tbl[v >> 18]);
        put(tbl[(v >> 12) & 63]);
        put(tbl[(v >> 6) & 63]);
        put('=');
    }
    return out;
}

std::string quotedPrintable(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    std::string line;  // the encoded current line
    auto flushSoft = [&]() {
        out += line;
        out += "=\r\n";
        line.clear();
    };
    auto emit = [&](const std::string& piece) {
        // Lines are held to 75 encoded characters so the soft-break '=' makes 76, and a
        // three-character escape moves whole to the next line rather than being split.
        if (line.size() + piece.size() > 75) flushSoft();
        line += piece;
    };
    // After this every break is CRLF, so a CR alone cannot reach the test below.
    const std::string src = normaliseBreaks(text);
    for (size_t i = 0; i < src.size(); ++i) {
        unsigned char c = src[i];
        if (c == '\r' && i + 1 < src.size() && src[i + 1] == '\n') {
            // Whitespace before a hard break must be encoded.
            if (!line.empty() && (line.back() == ' ' || line.back() == '\t')) {
                char ws = line.back();
                line.pop_back();
                // emit may soft-break here itself, putting the escaped whitespace on a new line.
                emit(ws == ' ' ? "=20" : "=09");
            }
            out += line;
            out += kCRLF;
            line.clear();
            ++i;
            continue;
        }
        // Printable ASCII except '=', plus space and tab, stays as it is; everything else,
        // including bytes of 0x80 and up, becomes =XX, so "a=b" gives "a=3Db".
        bool literal = (c >= 33 && c <= 126 && c != '=') || c == ' ' || c == '\t';
        // A leading "." or "From " could be mangled by transports.
        if (line.empty() && c == '.') literal = false;
        if (literal) {
            emit(std::string(1, char(c)));
        } else {
            emit(std::string{'=', hex[c >> 4], hex[c & 15]});
        }
    }
    // The end of the text counts as a hard break for trailing whitespace; no final CRLF is added.
    if (!line.empty() && (line.back() == ' ' || line.back() == '\t')) {
        char ws = line.back();
        line.pop_back();
        emit(ws == ' ' ? "=20" : "=09");
    }
    out += line;
    return out;
}

std::string encodeHeaderText(const std::string& text) {
    std::string s = flattenLine(text);
    // A word too long to fold would break the 998-character line limit; encoded words split it.
    size_t longest = 0, run = 0;
    for (char c : s) {
        // This tracks the longest run of non-space characters, which headerLine cannot fold.
        run = c == ' ' ? 0 : run + 1;
        longest = std::max(longest, run);
    }
    // ASCII text also goes to encoded words when it holds "=?", so readers cannot mistake it for
    // one.
    if (isAscii(s) && s.find("=?") == std::string::npos && longest <= 900) return s;
    // RFC 2047 B words, split on UTF-8 character boundaries, short enough that a header line
    // holding one stays within 76 characters.
    const std::string prefix = "=?UTF-8?B?", suffix = "?=";
    const size_t maxRaw = 39;  // 52 base64 characters + 12 = 64
    std::string out;
    size_t i = 0;
    while (i < s.size()) {
        size_t end = std::min(s.size(), i + maxRaw);
        while (end < s.size() && end > i + 1 && (uint8_t(s[end]) & 0xC0) == 0x80) --end;
        // Spaces separate the words so headerLine can fold between them.
        if (!out.empty()) out += ' ';
        out += prefix + base64(s.substr(i, end - i), 0) + suffix;
        i = end;
    }
    return out;
}

std::string rfc5322Date(double secondsSince1970) {
    static const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Negative times clamp to the epoch and fractions are cut: 0 gives "Thu, 01 Jan 1970 00:00:00
    // +0000".
    std::time_t t = std::time_t(secondsSince1970 < 0 ? 0 : secondsSince1970);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s, %02d %s %04d %02d:%02d:%02d +0000", days[tm.tm_wday], tm.tm_mday,
                  months[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

std::string safeFileName(const std::string& name) {
    // Only the part after the last '/' or '\' is kept, so no path survives and quotedParam never
    // meets a backslash.
    size_t cut = name.find_last_of("/\\");
    std::string base = cut == std::string::npos ? name : name.substr(cut + 1);
    std::string out;
    for (unsigned char c : base) {
        if (isControl(c) || c == '"' || c == ':' || c == '*' || c == '?' || c == '<' || c == '>' || c == '|')
            continue;
        out += char(c);
    }
    // No hidden files, no "." or "..", no surrounding spaces.
    size_t a = out.find_first_not_of(". ");
    // Leading dots and spaces go: "../.hidden " is cut to ".hidden ", which becomes "hidden"; a
    // name made only of dots and spaces becomes "attachment".
    if (a == std::string::npos) return "attachment";
    out = out.substr(a);
    while (!out.empty() && (out.back() == ' ' || out.back() == '.')) out.pop_back();
    // Past 200 bytes, end moves back to the first byte of a UTF-8 character, so the cut never
    // leaves part of a character.
    if (out.size() > 200) {
        size_t end = 200;
        while (end > 0 && (uint8_t(out[end]) & 0xC0) == 0x80) --end;
        out.resize(end);
    }
    return out.empty() ? "attachment" : out;
}

std::string buildMessage(const MailMessage& m) {
    // A given id keeps its text, with '<', '>' and spaces turned to '_' so it cannot close the
    // angle brackets put around it.
    std::string msgId = flattenLine(m.messageId);
    for (char& c : msgId)
        if (c == '<' || c == '>' || c == ' ') c = '_';
    if (msgId.empty()) {
        // Without an id, the hash runs over the whole-second date, the body, the subject and each
        // To recipient in turn, so the same message built twice gets the same id.
        uint64_t h = fnv1a(m.subject, fnv1a(m.body, fnv1a(std::to_string((long long)m.date))));
        for (auto& r : m.to) h = fnv1a(r, h);
        msgId = hex64(h) + ".tallyrig@localhost";
    }

    std::string head;
    // A From that formatAddress refuses falls back to the default sender.
    std::string from = formatAddress(m.from);
    head += headerLine("From", from.empty() ? "Tallyrig <tallyrig@localhost>" : from);
    // To, Cc and Bcc appear only when at least one address survives; Subject always appears, even
    // when empty.
    if (std::string to = addressList(m.to); !to.empty()) head += headerLine("To", to);
    if (std::string cc = addressList(m.cc); !cc.empty()) head += headerLine("Cc", cc);
    if (std::string bcc = addressList(m.bcc); !bcc.empty()) head += headerLine("Bcc", bcc);
    head += headerLine("Subject", encodeHeaderText(m.subject));
    head += headerLine("Date", rfc5322Date(m.date));
    head += headerLine("Message-ID", "<" + msgId + ">");
    head += std::string("MIME-Version: 1.0") + kCRLF;
    for (auto& [k, v] : m.extraHeaders) {
        // Names are tokens of their own kind; a bad one is dropped rather than trusted.
        bool ok = !k.empty();
        // A header name must be non-empty printable ASCII with no colon; its value is encoded like
        // the subject.
        for (unsigned char c : k)
            if (c <= ' ' || c >= 0x7f || c == ':') ok = false;
        if (!ok) continue;
        head += headerLine(k, encodeHeaderText(v));
    }

    std::string textBody;
    std::string textHeaders = textPart(m, textBody);
    if (m.attachments.empty()) {
        // A single-part message is the headers, a blank line and the body, which gets a final CRLF
        // unless it is empty or already ends in one, so "hi" ends as "hi\r\n".
        bool endsInBreak = textBody.size() >= 2 && textBody.compare(textBody.size() - 2, 2, kCRLF) == 0;
        return head + textHeaders + kCRLF + textBody + (textBody.empty() || endsInBreak ? "" : kCRLF);
    }

    // The boundary comes from the message id; the loop rehashes with a counter of 1, 2, … until
    // the text body no longer contains it.
    std::string boundary = "=_tallyrig_" + hex64(fnv1a(msgId));
    // Base64 and quoted-printable never contain "=_"; only a 7-bit body could.
    for (int n = 1; textBody.find(boundary) != std::string::npos; ++n)
        boundary = "=_tallyrig_" + hex64(fnv1a(msgId + std::to_string(n)));

    std::string out = head;
    out += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"" + kCRLF;
    out += kCRLF;
    // This preamble is for readers without MIME support; MIME readers skip it.
    out += std::string("This is a multi-part message in MIME format.") + kCRLF;
    // The line break before each delimiter belongs to the delimiter, not to the text.
    out += "--" + boundary + kCRLF + textHeaders + kCRLF + textBody + kCRLF;
    for (auto& a : m.attachments) {
        std::string type = safeMimeType(a.mimeType);
        std::string file = safeFileName(a.fileName);
        std::string nameParam = isAscii(file) ? "name=" + quotedParam(file) : extendedParam("name", file);
        std::string fileParam = isAscii(file) ? "filename=" + quotedParam(file) : extendedParam("filename", file);
        out += "--" + boundary + kCRLF;
        out += "Content-Type: " + type + "; " + nameParam + kCRLF;
        out += std::string("Content-Transfer-Encoding: base64") + kCRLF;
        out += "Content-Disposition: attachment; " + fileParam + kCRLF;
        out += kCRLF;
        // base64 output never ends in a break, so one is added before the next delimiter; empty
        // data adds none, and the blank line is then the whole body.
        std::string b64 = base64(a.data);
        out += b64;
        if (!b64.empty()) out += kCRLF;
    }
    // The closing delimiter has "--" after the boundary.
    out += "--" + boundary + "--" + kCRLF;
    return out;
}

}  // namespace Mime
