#pragma once
// Internet messages (RFC 5322 with MIME): what the composers leave in Outbox/ as .eml files.
// Header values are folded and encoded (RFC 2047) as needed; line breaks in them are removed
// so no caller text can add headers. Attachments are base64 in a multipart/mixed body.
#include <string>
#include <vector>

struct MimeAttachment {
    std::string data;        // bytes
    std::string mimeType;    // "application/zip"
    std::string fileName;    // "SeismometerData.zip"
};

struct MailMessage {
    std::string from = "Tallyrig <tallyrig@localhost>";
    std::vector<std::string> to, cc, bcc;
    std::string subject;
    std::string body;
    bool bodyIsHTML = false;
    std::vector<MimeAttachment> attachments;
    double date = 0;             // seconds since 1970 (UTC)
    std::string messageId;       // without the angle brackets; made up when empty
    std::vector<std::pair<std::string, std::string>> extraHeaders;  // e.g. {"X-Tallyrig-Kind", "message"}
};

namespace Mime {
std::string buildMessage(const MailMessage& m);
std::string base64(const std::string& bytes, int lineLength = 76);
std::string quotedPrintable(const std::string& text);
// An unstructured header value: ASCII stays, anything else becomes RFC 2047 words;
// CR and LF become spaces.
std::string encodeHeaderText(const std::string& text);
// "Tue, 01 Jan 2026 12:00:00 +0000"
std::string rfc5322Date(double secondsSince1970);
// A file name made safe for a Content-Disposition parameter and a file system:
// no path, no control characters, no quotes; "attachment" when nothing is left.
std::string safeFileName(const std::string& name);
}
