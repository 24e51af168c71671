/*
 * Checks the MIME encoder byte for byte. A plain message and one with an attachment are compared
 * whole, then base64, quoted-printable, encoded header words, file-name cleaning and date
 * formatting are each checked on their own. sample() supplies a fixed message with a set timestamp
 * and Message-ID, so the built bytes come out the same on every run. headerLines() unfolds the
 * header block, so checks on header lines also see text that was folded onto continuation lines.
 * The injection cases check that CR and LF in any field never start a header of their own.
 */
#include <gtest/gtest.h>

#include "platform/foundation/Log.h"
#include "platform/services/MimeMessage.h"

namespace {

MailMessage sample() {
    MailMessage m;
    m.to = {"ann@example.com"};
    m.subject = "Seismometer data";
    m.body = "Thanks for using Tallyrig.\n";
    // The Dates test adds whole days and seconds to this same value.
    m.date = 1767268800;  // 2026-01-01 12:00:00 UTC
    m.messageId = "m1@tallyrig";
    return m;
}

// The header block (up to the first empty line) as unfolded lines.
std::vector<std::string> headerLines(const std::string& eml) {
    std::vector<std::string> out;
    // head keeps the CRLF of the last header line (end + 2), so every line in it ends in CRLF and
    // the find below always lands inside head.
    size_t end = eml.find("\r\n\r\n");
    std::string head = eml.substr(0, end + 2);
    size_t i = 0;
    while (i < head.size()) {
        size_t j = head.find("\r\n", i);
        std::string line = head.substr(i, j - i);
        // A line that starts with a space or tab continues the one before. Appending it keeps that
        // leading blank, so a folded header reads as one line with its spaces.
        if (!line.empty() && (line[0] == ' ' || line[0] == '\t') && !out.empty())
            out.back() += line;
        else
            out.push_back(line);
        i = j + 2;
    }
    return out;
}

}  // namespace

TEST(MimeMessage, PlainMessageBytes) {
    // The whole message is pinned: the header order, the quoted display name in From, CRLF
    // endings, a blank line before the body, and the body's LF turned into CRLF.
    EXPECT_EQ(Mime::buildMessage(sample()),
              "From: \"Tallyrig\" <tallyrig@localhost>\r\n"
              "To: ann@example.com\r\n"
              "Subject: Seismometer data\r\n"
              "Date: Thu, 01 Jan 2026 12:00:00 +0000\r\n"
              "Message-ID: <m1@tallyrig>\r\n"
              "MIME-Version: 1.0\r\n"
              "Content-Type: text/plain; charset=utf-8\r\n"
              "Content-Transfer-Encoding: 7bit\r\n"
              "\r\n"
              "Thanks for using Tallyrig.\r\n");
}

TEST(MimeMessage, AttachmentBytesWithBoundaryAndBase64) {
    MailMessage m = sample();
    m.attachments.push_back({"abc", "application/zip", "SeismometerData.zip"});
    // The boundary is compared exactly, so the test passes only if buildMessage makes the same
    // boundary for the same message. The three bytes "abc" form one base64 group, YWJj, and the
    // closing delimiter ends in two dashes.
    EXPECT_EQ(Mime::buildMessage(m),
              "From: \"Tallyrig\" <tallyrig@localhost>\r\n"
              "To: ann@example.com\r\n"
              "Subject: Seismometer data\r\n"
              "Date: Thu, 01 Jan 2026 12:00:00 +0000\r\n"
              "Message-ID: <m1@tallyrig>\r\n"
              "MIME-Version: 1.0\r\n"
              "Content-Type: multipart/mixed; boundary=\"=_tallyrig_474b69751f22f4ef\"\r\n"
              "\r\n"
              "This is a multi-part message in MIME format.\r\n"
              "--=_tallyrig_474b69751f22f4ef\r\n"
              "Content-Type: text/plain; charset=utf-8\r\n"
              "Content-Transfer-Encoding: 7bit\r\n"
              "\r\n"
              "Thanks for using Tallyrig.\r\n"
              "\r\n"
              "--=_tallyrig_474b69751f22f4ef\r\n"
              "Content-Type: application/zip; name=\"SeismometerData.zip\"\r\n"
              "Content-Transfer-Encoding: base64\r\n"
              "Content-Disposition: attachment; filename=\"SeismometerData.zip\"\r\n"
              "\r\n"
              "YWJj\r\n"
              "--=_tallyrig_474b69751f22f4ef--\r\n");
}

TEST(MimeMessage, Base64Vectors) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
    };
    // Inputs of 1, 2 and 3 bytes show the padding: one leftover byte gives two '=' signs, two give
    // one, and a full group of three gives none.
    for (auto& [in, out] : cases) EXPECT_EQ(Mime::base64(in), out) << in;
    // The explicit length 3 keeps the leading NUL in the string. The expected "AP/+" only comes
    // out if the bytes above 127 are read as unsigned.
    EXPECT_EQ(Mime::base64(std::string("\0\xff\xfe", 3)), "AP/+");
    // 57 bytes make exactly one 76-character line; 58 start a second line.
    EXPECT_EQ(Mime::base64(std::string(57, 'a')).find("\r\n"), std::string::npos);
    std::string two = Mime::base64(std::string(58, 'a'));
    EXPECT_EQ(two.find("\r\n"), 76u);
    // 58 bytes are 19 full groups (76 characters), then CRLF at 76 and 77, and the last lone 'a'
    // encodes as YQ== from index 78.
    EXPECT_EQ(two.substr(78), "YQ==");
}

TEST(MimeMessage, QuotedPrintable) {
    // Bytes above 127 and the '=' sign itself become =XX in upper-case hex, while the spaces
    // between words stay as they are.
    EXPECT_EQ(Mime::quotedPrintable("caf\xc3\xa9 = 1"), "caf=C3=A9 =3D 1");
    // A space just before a line end is written as =20 so it survives transport, and the bare LF
    // becomes CRLF.
    EXPECT_EQ(Mime::quotedPrintable("end \nnext"), "end=20\r\nnext");
    std::string qp = Mime::quotedPrintable(std::string(100, 'x'));
    size_t soft = qp.find("=\r\n");
    ASSERT_NE(soft, std::string::npos);
    // soft + 1 counts the '=' of the soft break, so the first line, including that '=', is at most
    // 76 characters.
    EXPECT_LE(soft + 1, 76u);
    // Cutting out the three-character soft break must give back the 100 input characters
    // unchanged.
    EXPECT_EQ(qp.substr(0, soft) + qp.substr(soft + 3), std::string(100, 'x'));
}

TEST(MimeMessage, NonAsciiTextIsEncoded) {
    MailMessage m = sample();
    m.subject = "Daten \xc3\xbc" "ber alles";
    m.body = "Gr\xc3\xbc\xc3\x9f" "e\n";
    std::string eml = Mime::buildMessage(m);
    // A non-ASCII subject becomes one base64 encoded word, and a non-ASCII body switches the
    // transfer encoding to quoted-printable.
    EXPECT_NE(eml.find("Subject: =?UTF-8?B?RGF0ZW4gw7xiZXIgYWxsZXM=?=\r\n"), std::string::npos);
    EXPECT_NE(eml.find("Content-Transfer-Encoding: quoted-printable\r\n\r\nGr=C3=BC=C3=9Fe\r\n"),
              std::string::npos);
    // Long texts become several encoded words, each at most 75 characters, never splitting
    // a character.
    std::string words = Mime::encodeHeaderText(std::string(38, 'a') + "\xc3\xa9" + std::string(40, 'b'));
    size_t start = 0;
    int count = 0;
    // The loop splits on single spaces. The last word has no space after it, so its end is the
    // string's size.
    while (start < words.size()) {
        size_t sp = words.find(' ', start);
        if (sp == std::string::npos) sp = words.size();
        EXPECT_LE(sp - start, 75u);
        ++count;
        start = sp + 1;
    }
    EXPECT_EQ(count, 3);
    // The first word holds exactly the 38 'a' bytes, so both bytes of the accented character go
    // together into a later word.
    EXPECT_EQ(words.substr(0, words.find(' ')), "=?UTF-8?B?" + Mime::base64(std::string(38, 'a'), 0) + "?=");
    // No header line of a message grows past 76 characters when there is room to fold, nor
    // past 998 when there is none.
    MailMessage m2 = sample();
    m2.subject = std::string(3000, 'x');
    // The first recipient has a non-ASCII display name long enough to need both encoding and
    // folding; the second is plain.
    m2.to = {"\xc3\x9c" + std::string(60, 'n') + " <a@example.com>", "b@example.com"};
    std::string long2 = Mime::buildMessage(m2);
    size_t start2 = 0;
    while (start2 < long2.size()) {
        // This relies on the message ending in CRLF. Every line, header and body alike, is checked
        // against 76.
        size_t end = long2.find("\r\n", start2);
        EXPECT_LE(end - start2, 76u) << long2.substr(start2, end - start2);
        start2 = end + 2;
    }
}

TEST(MimeMessage, NoHeaderInjectionThroughSubjectRecipientsOrNames) {
    Log::setQuiet(true);
    MailMessage m = sample();
    m.subject = "Hello\r\nBcc: victim@example.com\r\n\r\nforged body";
    m.to = {"ann@example.com", "bob@example.com\r\nBcc: victim@example.com", "carl@example.com, dan@example.com",
            "Eve \"Q\" <eve@example.com>", "not an address", "x@y\nz"};
    m.attachments.push_back({"1", "text/plain\r\nX-Evil: 1", "a\r\nX-Evil: 2.txt"});
    m.extraHeaders = {{"X-Ok", "fine\r\nX-Evil: 3"}, {"Bad Name", "v"}};
    std::string eml = Mime::buildMessage(m);
    auto lines = headerLines(eml);
    for (auto& l : lines) {
        EXPECT_NE(l.rfind("Bcc:", 0), 0u) << l;
        EXPECT_NE(l.rfind("X-Evil", 0), 0u) << l;
    }
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Subject: Hello Bcc: victim@example.com forged body"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "To: ann@example.com, \"Eve \\\"Q\\\"\" <eve@example.com>"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "X-Ok: fine X-Evil: 3"), lines.end());
    EXPECT_EQ(eml.find("X-Evil: 1"), std::string::npos);
    EXPECT_NE(eml.find("Content-Type: application/octet-stream; name=\"aX-Evil 2.txt\"\r\n"), std::string::npos)
        << eml;
    EXPECT_EQ(eml.find("Bad Name"), std::string::npos);
    // Every line ends in CRLF and no bare LF is left.
    for (size_t i = 0; i < eml.size(); ++i)
        if (eml[i] == '\n') ASSERT_TRUE(i > 0 && eml[i - 1] == '\r') << i;
}

TEST(MimeMessage, SafeFileNames) {
    const std::pair<std::string, std::string> cases[] = {
        {"SeismometerData.zip", "SeismometerData.zip"},
        {"../../etc/passwd", "passwd"},
        {"C:\\Users\\x\\notes.txt", "notes.txt"},
        {"a\"b\r\n.zip", "ab.zip"},
        {"", "attachment"},
        {"..", "attachment"},
        {"dir/", "attachment"},
        {".hidden", "hidden"},
        {"  spaced name.csv  ", "spaced name.csv"},
        {"what?*<>|.txt", "what.txt"},
        {"caf\xc3\xa9.txt", "caf\xc3\xa9.txt"},
    };
    for (auto& [in, out] : cases) EXPECT_EQ(Mime::safeFileName(in), out) << in;
    EXPECT_LE(Mime::safeFileName(std::string(300, 'n') + ".zip").size(), 200u);
}

TEST(MimeMessage, NonAsciiFileNameUsesExtendedParameters) {
    MailMessage m = sample();
    m.attachments.push_back({"x", "image/JPEG", "caf\xc3\xa9 1.jpg"});
    std::string eml = Mime::buildMessage(m);
    EXPECT_NE(eml.find("Content-Type: image/jpeg; name*=UTF-8''caf%C3%A9%201.jpg\r\n"), std::string::npos);
    EXPECT_NE(eml.find("Content-Disposition: attachment; filename*=UTF-8''caf%C3%A9%201.jpg\r\n"), std::string::npos);
}

TEST(MimeMessage, Dates) {
    EXPECT_EQ(Mime::rfc5322Date(0), "Thu, 01 Jan 1970 00:00:00 +0000");
    EXPECT_EQ(Mime::rfc5322Date(1767268800 + 86400 * 59 + 3661), "Sun, 01 Mar 2026 13:01:01 +0000");
}
