/*
 * Reads IIO attributes from sysfs-style paths: lines become numbers, mount matrices are parsed or
 * fall back to the identity, and readAxes scales each raw axis before turning it by the matrix.
 */
#include "platform/devices/IioSysfs.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/foundation/Log.h"
#include "platform/foundation/NumberFormat.h"

namespace IioSysfs {

std::optional<std::string> readLine(const std::string& path) {
    std::ifstream in(path);
    if (!in) return std::nullopt;
    std::string s;
    std::getline(in, s);
    if (in.bad()) return std::nullopt;
    return s;
}

std::optional<double> readNumber(const std::string& path) {
    auto s = readLine(path);
    if (!s) return std::nullopt;
    return NumberFormat::parseLeading(*s);  // sysfs writes "0.000598" in every locale
}

bool parseMountMatrix(const std::string& s, double m[9]) {
    std::string t = s;
    // Semicolons between rows count as commas, so "1, 0, 0; 0, 1, 0; 0, 0, 1" splits into nine
    // items.
    std::replace(t.begin(), t.end(), ';', ',');
    std::stringstream ss(t);
    std::string item;
    double v[9];
    int n = 0;
    while (std::getline(ss, item, ',')) {
        // A tenth item rejects; values go to v first, so m stays untouched on any failure.
        if (n >= 9) return false;
        const std::optional<double> x = NumberFormat::parseLeading(item);
        if (!x) return false;
        v[n++] = *x;
    }
    if (n != 9) return false;
    std::copy(v, v + 9, m);
    return true;
}

std::vector<std::string> devicesWith(const std::string& sysfsRoot, const std::string& channelFile) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path dir = fs::path(sysfsRoot) / "bus" / "iio" / "devices";
    std::vector<std::string> found;
    // A missing or unreadable directory ends the loop through ec and gives an empty list instead
    // of throwing.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code ec2;
        if (fs::exists(it->path() / channelFile, ec2)) found.push_back(it->path().string());
    }
    std::sort(found.begin(), found.end());
    return found;
}

void readMountMatrix(const std::string& dir, const std::string& type, double m[9]) {
    static const double kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::copy(kIdentity, kIdentity + 9, m);
    // Type-specific file first; a malformed one is logged and the generic file tried next, with m
    // still the identity.
    for (const std::string& name : {"/in_" + type + "_mount_matrix", std::string("/mount_matrix")}) {
        if (auto s = readLine(dir + name)) {
            if (parseMountMatrix(*s, m)) return;
            Log::write("IIO: ignoring a malformed mount matrix in " + dir);
        }
    }
}

bool readAxes(const std::string& dir, const std::string& type, const double matrix[9], double out[3]) {
    const std::string prefix = dir + "/in_" + type;
    const auto common = readNumber(prefix + "_scale");
    const auto commonOffset = readNumber(prefix + "_offset");
    double v[3];
    const char* axes[3] = {"_x", "_y", "_z"};
    for (int i = 0; i < 3; ++i) {
        const auto raw = readNumber(prefix + axes[i] + "_raw");
        if (!raw) return false;
        const auto scale = readNumber(prefix + axes[i] + "_scale");
        const auto offset = readNumber(prefix + axes[i] + "_offset");
        // Per-axis file, else the shared one, else the neutral value: raw 1000 with shared scale
        // 0.000598 and no offset gives 0.598.
        const double s = scale ? *scale : (common ? *common : 1.0);
        const double o = offset ? *offset : (commonOffset ? *commonOffset : 0.0);
        v[i] = (*raw + o) * s;
    }
    // Row i of the matrix times the scaled vector gives output axis i; the identity leaves x, y, z
    // as read.
    for (int i = 0; i < 3; ++i) out[i] = matrix[3 * i] * v[0] + matrix[3 * i + 1] * v[1] + matrix[3 * i + 2] * v[2];
    return true;
}

}  // namespace IioSysfs
