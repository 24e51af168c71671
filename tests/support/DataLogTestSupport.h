#pragma once
// Reading back what the instruments' data logs leave behind: zip archives (with minizip),
// base64 attachments of .eml files, and CSV lines.
#include <minizip/unzip.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace datalog {

struct ZipEntry {
    std::string name;
    std::string data;
    tm_unz time{};
    unsigned long flag = 0;
    unsigned long compressionMethod = 0;
};

// Every entry of the archive at `path`; nullopt when it does not open as a zip.
inline std::optional<std::vector<ZipEntry>> readZip(const std::string& path) {
    unzFile uf = unzOpen64(path.c_str());
    if (!uf) return std::nullopt;
    std::vector<ZipEntry> out;
    int r = unzGoToFirstFile(uf);
    while (r == UNZ_OK) {
        unz_file_info64 info{};
        char name[512] = {};
        if (unzGetCurrentFileInfo64(uf, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) break;
        ZipEntry e;
        e.name = name;
        e.time = info.tmu_date;
        e.flag = info.flag;
        e.compressionMethod = info.compression_method;
        if (unzOpenCurrentFile(uf) != UNZ_OK) break;
        char buf[4096];
        int n;
        while ((n = unzReadCurrentFile(uf, buf, sizeof buf)) > 0) e.data.append(buf, static_cast<size_t>(n));
        unzCloseCurrentFile(uf);
        out.push_back(std::move(e));
        r = unzGoToNextFile(uf);
    }
    unzClose(uf);
    return out;
}

inline std::string base64Decode(const std::string& text) {
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    std::string out;
    int acc = 0, bits = 0;
    for (char c : text) {
        const int v = value(c);
        if (v < 0) continue;
        acc = (acc << 6) | v;
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((acc >> bits) & 0xff));
        }
    }
    return out;
}

// The base64 body of the first attachment part of an .eml, decoded ("" when none).
inline std::string emlAttachment(const std::string& eml) {
    const size_t at = eml.find("Content-Transfer-Encoding: base64");
    if (at == std::string::npos) return "";
    const size_t start = eml.find("\r\n\r\n", at);
    if (start == std::string::npos) return "";
    const size_t end = eml.find("--", start + 4);
    return base64Decode(eml.substr(start + 4, end == std::string::npos ? std::string::npos : end - start - 4));
}

inline std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream ss(text);
    for (std::string line; std::getline(ss, line);) out.push_back(line);
    return out;
}

inline std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : line) {
        if (c == ',') {
            out.push_back(cur);
            cur.clear();
        } else {
            cur.push_back(c);
        }
    }
    out.push_back(cur);
    return out;
}

// Local time for the test process.
inline void useUtc() {
    setenv("TZ", "UTC", 1);
    tzset();
}

}  // namespace datalog
