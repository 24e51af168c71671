#pragma once
// Reading Linux IIO sensors from sysfs: one-line attribute files, numbers, mount matrices and
// the first device that has a given channel. Shared by the accelerometer, the magnetometer and
// the other IIO backends; every function takes plain paths, so tests point them at fake trees.
#include <optional>
#include <vector>
#include <string>

namespace IioSysfs {
// The first line of a file; nothing when it cannot be read.
std::optional<std::string> readLine(const std::string& path);
// The file's first line as a finite number; nothing when missing or not a number.
std::optional<double> readNumber(const std::string& path);
// "1, 0, 0; 0, 1, 0; 0, 0, 1" into a row-major 3x3 matrix; false (m untouched) when malformed.
bool parseMountMatrix(const std::string& text, double m[9]);
// The device folders under <sysfsRoot>/bus/iio/devices holding `channelFile`, sorted by name.
std::vector<std::string> devicesWith(const std::string& sysfsRoot, const std::string& channelFile);
// The mount matrix of a device: <dir>/in_<type>_mount_matrix, else <dir>/mount_matrix, else
// the identity. A malformed one is logged and ignored.
void readMountMatrix(const std::string& dir, const std::string& type, double m[9]);
// (raw + offset) x scale of each axis of in_<type>_{x,y,z}_raw, the per-axis scale and offset
// files winning over in_<type>_scale and in_<type>_offset (scale 1 and offset 0 when none),
// turned by the matrix. False when an axis cannot be read.
bool readAxes(const std::string& dir, const std::string& type, const double matrix[9], double out[3]);
}  // namespace IioSysfs
