#pragma once
// The plumb bob's calibration: the 4x4 matrix that turns a filtered acceleration into its change
// since the calibrated posture, the three plane angles read then and the device orientation then,
// and the little-endian file that keeps them:
//   int32 rows, int32 columns, 16 float64 row-major, float32 x 3 angles, int32 orientation
// (152 bytes). Pure functions plus the file's read and write; main thread only.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "tilt/PlumbBob/Matrix.h"

inline constexpr char kCalibrationFileName[] = "calib_4.0.1b11.inf";
inline constexpr size_t kCalibrationFileSize = 152;
// The largest calibration file read (a longer one is damaged anyway).
inline constexpr size_t kCalibrationFileMaxBytes = 4096;

struct PlumbBobCalibration {
    std::shared_ptr<Matrix> q;  // 4x4
    float angleOxy = 0, angleOzy = 0, angleOzx = 0;
    int32_t orientation = 1;

    // The identity, angles 0, portrait.
    static PlumbBobCalibration defaults();
};

// "<documents>/calib_4.0.1b11.inf".
std::string calibrationFilePath();

// The calibration matrix for the filtered gravity (x, y, z) in g. Null when the vector has no
// direction to take (zero, or not finite), so nothing undefined is ever stored.
std::shared_ptr<Matrix> buildCalibrationMatrix(double x, double y, double z);

// The 152 bytes of a calibration (a missing or wrongly sized matrix writes the identity).
std::string encodeCalibration(const PlumbBobCalibration& calibration);
// The calibration held by `bytes`; nothing when they are not a sound calibration file (too
// short, not 4x4, a value that is not finite, a zero homogeneous term, an orientation outside
// 1 to 6), with the reason.
std::optional<PlumbBobCalibration> decodeCalibration(const std::string& bytes, std::string* reason = nullptr);

// The calibration of the file at `path`: the default when there is none (silently) or when it
// cannot be read (not a regular file, above kCalibrationFileMaxBytes) or is rejected (with a log
// line giving the reason).
PlumbBobCalibration loadCalibrationFile(const std::string& path);
// Writes the calibration atomically; false (with a log line, errno kept) when it could not be written.
bool saveCalibrationFile(const std::string& path, const PlumbBobCalibration& calibration);
