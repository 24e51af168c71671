/*
 * Turns a held gravity reading into the calibration matrix, and moves a calibration to and from
 * its fixed 152-byte little-endian file. buildCalibrationMatrix turns the reference axes by the
 * rotation from upright gravity to the reading and adds a translation row. encodeCalibration and
 * decodeCalibration use mirror layouts. The load and save functions wrap them with file access,
 * and loading falls back to defaults() on any failure, so the caller gets a calibration in every
 * case.
 */
#include "tilt/PlumbBob/PlumbBobCalibration.h"

#include <cerrno>
#include <cmath>
#include <cstring>

#include "platform/foundation/Log.h"
#include "platform/foundation/OwnFiles.h"
#include "platform/foundation/Paths.h"

PlumbBobCalibration PlumbBobCalibration::defaults() {
    PlumbBobCalibration c;
    c.q = Matrix::identity(4);
    return c;
}

namespace {
// In the registry of the program's own files.
const OwnFiles::File kCalibrationFile("Documents", kCalibrationFileName);
}  // namespace

std::string calibrationFilePath() { return Paths::documents() + "/" + kCalibrationFileName; }

std::shared_ptr<Matrix> buildCalibrationMatrix(double x, double y, double z) {
    const double len = std::sqrt(x * x + y * y + z * z);
    // A zero or non-finite length leaves no direction, so the caller gets null instead of a matrix
    // of NaNs.
    if (!std::isfinite(len) || len == 0) return nullptr;
    const double nx = x / len, ny = y / len, nz = z / len;
    // Cosine and sine of the turn from upright portrait gravity (0, -1, 0) to n.
    const double e = -ny / std::sqrt(nx * nx + ny * ny + nz * nz);
    const double l = std::sqrt(std::max(0.0, 1 - e * e));  // rounding may put e a hair past 1
    const double t = 1 - e;
    // Worked case: upright gravity (0, −1, 0) gives e = 1, l = 0 and t = 0, so q0 is the identity;
    // P then holds the axes unchanged, Q's top-left block is diag(1, −1, 1) and its last row
    // becomes (0, −1, 0, 1).
    const double q0[16] = {
        e + nz * nz * t, l * nx,  -nx * nz * t,    0,  //
        -l * nx,         e,       -l * nz,         0,  //
        -nx * nz * t,    l * nz,  e + nx * nx * t, 0,  //
        0,               0,       0,               1,
    };
    const auto Q0 = Matrix::matrixWithElements(q0, 4, 4);
    // The three reference axes through Q0.
    const double axes[3][4] = {{1, 0, 0, 1}, {0, -1, 0, 1}, {0, 0, 1, 1}};
    double P[3][3];
    for (int i = 0; i < 3; ++i) {
        // Each reference axis, as a 1×4 row times Q0, gives a 1×4 row whose first three entries
        // are the turned axis.
        const auto p = Matrix::matrixWithElements(axes[i], 1, 4)->multiply(*Q0);
        for (int j = 0; j < 3; ++j) P[i][j] = p->at(0, j);
    }
    auto Q = Matrix::matrixWithRows(4, 4);
    // The turned axes become Q's columns, and row 3 subtracts the reading's own projections, so
    // the row (x, y, z, 1) times Q gives (0, 0, 0, 1).
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) Q->set(row, col, P[col][row]);
    // 0 - dot, not -dot: no negative zeros in the file.
    for (int col = 0; col < 3; ++col) Q->set(3, col, 0.0 - (P[col][0] * x + P[col][1] * y + P[col][2] * z));
    Q->set(3, 3, 1);
    return Q;
}

namespace {
void putU32(std::string& out, uint32_t v) {
    // Least significant byte first, whatever the host's byte order.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
void putU64(std::string& out, uint64_t v) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
void putF32(std::string& out, float f) {
    uint32_t v;
    // memcpy carries the float's bit pattern over without breaking aliasing rules; putF64 does the
    // same with eight bytes.
    std::memcpy(&v, &f, 4);
    putU32(out, v);
}
void putF64(std::string& out, double d) {
    uint64_t v;
    std::memcpy(&v, &d, 8);
    putU64(out, v);
}
uint32_t getU32(const std::string& in, size_t at) {
    uint32_t v = 0;
    // The caller must have made sure that at + 4 bytes exist; decodeCalibration checks the sizes
    // before any read.
    for (int i = 0; i < 4; ++i) v |= uint32_t(static_cast<unsigned char>(in[at + i])) << (8 * i);
    return v;
}
int32_t getI32(const std::string& in, size_t at) { return static_cast<int32_t>(getU32(in, at)); }
float getF32(const std::string& in, size_t at) {
    const uint32_t v = getU32(in, at);
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}
double getF64(const std::string& in, size_t at) {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= uint64_t(static_cast<unsigned char>(in[at + i])) << (8 * i);
    double d;
    std::memcpy(&d, &v, 8);
    return d;
}
}  // namespace

std::string encodeCalibration(const PlumbBobCalibration& c) {
    std::shared_ptr<Matrix> q = c.q;
    if (!q || q->rows() != 4 || q->columns() != 4) q = Matrix::identity(4);
    std::string out;
    out.reserve(kCalibrationFileSize);
    putU32(out, q->rows());
    putU32(out, q->columns());
    for (int i = 0; i < 16; ++i) putF64(out, q->elements()[i]);
    putF32(out, c.angleOxy);
    putF32(out, c.angleOzy);
    putF32(out, c.angleOzx);
    putU32(out, static_cast<uint32_t>(c.orientation));
    return out;
}

std::optional<PlumbBobCalibration> decodeCalibration(const std::string& bytes, std::string* reason) {
    auto reject = [reason](std::string why) -> std::optional<PlumbBobCalibration> {
        if (reason) *reason = std::move(why);
        return std::nullopt;
    };
    // The header is checked on its own first, so a short file with the wrong shape is reported by
    // its shape.
    if (bytes.size() < 8) return reject("only " + std::to_string(bytes.size()) + " bytes, no header");
    const int32_t rows = getI32(bytes, 0), columns = getI32(bytes, 4);
    if (rows != 4 || columns != 4)
        return reject("a " + std::to_string(rows) + " x " + std::to_string(columns) + " matrix, not 4 x 4");
    // This is only a minimum: any bytes past 152 are ignored.
    if (bytes.size() < kCalibrationFileSize)
        return reject("only " + std::to_string(bytes.size()) + " of " + std::to_string(kCalibrationFileSize) + " bytes");
    double elements[16];
    for (int i = 0; i < 16; ++i) {
        elements[i] = getF64(bytes, 8 + 8 * size_t(i));
        if (!std::isfinite(elements[i])) return reject("matrix element " + std::to_string(i) + " is not finite");
    }
    // The fourth component divides the others: without it every sample would be undefined.
    if (elements[15] == 0) return reject("a zero homogeneous term");
    PlumbBobCalibration c;
    c.q = Matrix::matrixWithElements(elements, 4, 4);
    // The offsets follow the layout: 8 header bytes plus 16 × 8 matrix bytes put the angles at
    // 136, 140 and 144 and the orientation at 148.
    c.angleOxy = getF32(bytes, 136);
    c.angleOzy = getF32(bytes, 140);
    c.angleOzx = getF32(bytes, 144);
    if (!std::isfinite(c.angleOxy) || !std::isfinite(c.angleOzy) || !std::isfinite(c.angleOzx))
        return reject("a calibration angle is not finite");
    c.orientation = getI32(bytes, 148);
    // The six device orientations; any other would read 0.0 at every tilt.
    if (c.orientation < 1 || c.orientation > 6)
        return reject("orientation " + std::to_string(c.orientation) + " is not 1 to 6");
    return c;
}

PlumbBobCalibration loadCalibrationFile(const std::string& path) {
    // A missing file is not logged; read failures and rejections are.
    if (!Files::exists(path)) return PlumbBobCalibration::defaults();
    const auto bytes = Files::read(path, kCalibrationFileMaxBytes);
    if (!bytes) {
        TR_LOG("Plumb bob: calibration file %s cannot be read; using the default calibration", path.c_str());
        return PlumbBobCalibration::defaults();
    }
    std::string reason;
    auto c = decodeCalibration(*bytes, &reason);
    if (!c) {
        TR_LOG("Plumb bob: calibration file rejected (%s); using the default calibration", reason.c_str());
        return PlumbBobCalibration::defaults();
    }
    return *c;
}

bool saveCalibrationFile(const std::string& path, const PlumbBobCalibration& c) {
    if (Files::writeAtomically(path, encodeCalibration(c))) return true;
    // Saved before logging and restored after, because the logging call may change errno and the
    // caller reads the write's value.
    const int err = errno;
    TR_LOG("Plumb bob: calibration file %s could not be written", path.c_str());
    errno = err;
    return false;
}
