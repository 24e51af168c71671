// The calibration matrix, its construction from gravity, and the calibration file's bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "support/FileFaults.h"
#include "support/TestSupport.h"
#include "tilt/PlumbBob/Matrix.h"
#include "tilt/PlumbBob/PlumbBobCalibration.h"

namespace {

// Builds a matrix from a temporary vector; this works only because matrixWithElements copies the
// elements, as ElementsAreCopiedRowMajor checks, since e is gone once M returns.
std::shared_ptr<Matrix> M(std::vector<double> e, uint32_t rows, uint32_t columns) {
    return Matrix::matrixWithElements(e.data(), rows, columns);
}

// ---- Matrix ----

TEST(Matrix, ZeroCountsGiveNothing) {
    // A zero row or column count, or a null element pointer, gives nullptr rather than an empty
    // matrix.
    EXPECT_EQ(Matrix::matrixWithRows(0, 4), nullptr);
    EXPECT_EQ(Matrix::matrixWithRows(4, 0), nullptr);
    const double one = 1;
    EXPECT_EQ(Matrix::matrixWithElements(&one, 0, 1), nullptr);
    EXPECT_EQ(Matrix::matrixWithElements(nullptr, 1, 1), nullptr);
    // A matrix made from counts alone starts zero-filled; 2 x 3 gives six elements, checked by
    // flat index.
    auto z = Matrix::matrixWithRows(2, 3);
    ASSERT_TRUE(z);
    EXPECT_EQ(z->rows(), 2u);
    EXPECT_EQ(z->columns(), 3u);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(z->elements()[i], 0.0);
}

TEST(Matrix, ElementsAreCopiedRowMajor) {
    std::vector<double> buf = {1, 2, 3, 4, 5, 6};
    auto m = Matrix::matrixWithElements(buf.data(), 2, 3);
    // Changing the caller's buffer after construction must leave the matrix unchanged, which shows
    // the elements were copied.
    buf[0] = 99;  // the caller keeps its buffer
    // Row-major order: element (1, 0) is the fourth value in the buffer, 4.
    EXPECT_EQ(m->at(0, 0), 1);
    EXPECT_EQ(m->at(0, 2), 3);
    EXPECT_EQ(m->at(1, 0), 4);
}

// One row of the product table: a is ar x ac and b is br x bc, and fits says whether ac equals br
// so that a times b exists.
struct ProductCase {
    const char* name;
    std::vector<double> a;
    uint32_t ar, ac;
    std::vector<double> b;
    uint32_t br, bc;
    bool fits;
    std::vector<double> product;  // ar x bc
};

class MatrixProduct : public ::testing::TestWithParam<ProductCase> {};

TEST_P(MatrixProduct, ProductOrNothing) {
    const ProductCase& c = GetParam();
    // multiply computes the left matrix times its argument; when the inner sizes differ it returns
    // nullptr instead of a matrix.
    auto p = M(c.a, c.ar, c.ac)->multiply(*M(c.b, c.br, c.bc));
    if (!c.fits) {
        EXPECT_EQ(p, nullptr);
        return;
    }
    ASSERT_TRUE(p);
    EXPECT_EQ(p->rows(), c.ar);
    EXPECT_EQ(p->columns(), c.bc);
    // Compared flat in row-major order; the index is streamed so that a failure names the element.
    for (size_t i = 0; i < c.product.size(); ++i) EXPECT_DOUBLE_EQ(p->elements()[i], c.product[i]) << i;
}

// Rows 1-4, 5-8, 9-12 and 13-16, used both as a factor and as the identity's expected product.
const std::vector<double> k4x4 = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

// Worked case: the row (1, 0, -1, 2) times k4x4 gives first column 1*1 + 0*5 - 1*9 + 2*13 = 18,
// written out as 1 - 9 + 26; for 2x3Times3x2 the first element is 1*7 + 2*9 + 3*11 = 58.
INSTANTIATE_TEST_SUITE_P(
    Table, MatrixProduct,
    ::testing::Values(
        ProductCase{"RowTimes4x4", {1, 0, -1, 2}, 1, 4, k4x4, 4, 4, true, {1 - 9 + 26, 2 - 10 + 28, 3 - 11 + 30, 4 - 12 + 32}},
        ProductCase{"4x4TimesRowDoesNotFit", k4x4, 4, 4, {1, 0, -1, 2}, 1, 4, false, {}},
        ProductCase{"2x3Times3x2", {1, 2, 3, 4, 5, 6}, 2, 3, {7, 8, 9, 10, 11, 12}, 3, 2, true, {58, 64, 139, 154}},
        ProductCase{"3x2Times3x2DoesNotFit", {1, 2, 3, 4, 5, 6}, 3, 2, {1, 2, 3, 4, 5, 6}, 3, 2, false, {}},
        ProductCase{"ColumnTimesRow", {1, 2}, 2, 1, {3, 4, 5}, 1, 3, true, {3, 4, 5, 6, 8, 10}},
        ProductCase{"IdentityKeeps", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, 4, 4, k4x4, 4, 4, true, k4x4}),
    [](const ::testing::TestParamInfo<ProductCase>& i) { return std::string(i.param.name); });

// ---- Building the calibration ----

std::vector<double> apply(const Matrix& q, double x, double y, double z) {
    // The sample becomes a row vector with a homogeneous 1 and multiplies q from the left, so q's
    // last row acts as the translation.
    const double row[4] = {x, y, z, 1};
    auto p = Matrix::matrixWithElements(row, 1, 4)->multiply(q);
    // All four components are returned so that the caller can check the homogeneous term stays 1.
    return {p->at(0, 0), p->at(0, 1), p->at(0, 2), p->at(0, 3)};
}

struct BuildCase {
    const char* name;
    double x, y, z;
    // Besides the optional element check, every case checks that q sends its own gravity to the
    // origin.
    std::vector<double> q;  // expected, row-major; empty: only the mapping is checked
};

class CalibrationBuild : public ::testing::TestWithParam<BuildCase> {};

TEST_P(CalibrationBuild, MapsTheCalibratedGravityToTheOrigin) {
    const BuildCase& c = GetParam();
    auto q = buildCalibrationMatrix(c.x, c.y, c.z);
    ASSERT_TRUE(q);
    ASSERT_EQ(q->rows(), 4u);
    ASSERT_EQ(q->columns(), 4u);
    // Elements are checked only for cases that list them; an empty q skips this loop.
    for (size_t i = 0; i < c.q.size(); ++i) EXPECT_NEAR(q->elements()[i], c.q[i], 1e-12) << "element " << i;
    // The calibrated gravity itself must land on the origin with w = 1. Upright portrait, traced
    // through the first case: the second component of (0, -1, 0, 1) times q is (-1)(-1) + 1*(-1) =
    // 0.
    const auto e = apply(*q, c.x, c.y, c.z);
    EXPECT_NEAR(e[0], 0, 1e-12);
    EXPECT_NEAR(e[1], 0, 1e-12);
    EXPECT_NEAR(e[2], 0, 1e-12);
    EXPECT_DOUBLE_EQ(e[3], 1);
}

// Flat on the back, traced: the second component of (0, 0, -1, 1) times q is (-1)(-1) + 1*(-1) =
// 0, and the third is 0*(-1) + 0 = 0.
INSTANTIATE_TEST_SUITE_P(
    Table, CalibrationBuild,
    ::testing::Values(
        // Upright portrait: Q0 is the identity, P1 = x, P2 = -y, P3 = z.
        BuildCase{"UprightPortrait", 0, -1, 0, {1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, -1, 0, 1}},
        // Flat on the back: Q0 turns a quarter about x, rows (1,0,0), (0,0,1), (0,-1,0).
        BuildCase{"FlatOnTheBack", 0, 0, -1, {1, 0, 0, 0, 0, 0, -1, 0, 0, -1, 0, 0, 0, -1, 0, 1}},
        BuildCase{"TiltedAndWeak", 0.3, -0.4, -0.2, {}},
        BuildCase{"UpsideDown", 0.01, 0.99, 0.02, {}},
        BuildCase{"OnItsSide", 1, 0, 0, {}}),
    [](const ::testing::TestParamInfo<BuildCase>& i) { return std::string(i.param.name); });

TEST(CalibrationBuild, UprightCalibrationGivesTheSampleChangeOnXAndZ) {
    auto q = buildCalibrationMatrix(0, -1, 0);
    // With the upright q, x and z pass through unchanged and only y is shifted, so the sample's
    // 0.2 and -0.1 come back as they were.
    const auto e = apply(*q, 0.2, -0.9, -0.1);
    EXPECT_NEAR(e[0], 0.2, 1e-12);
    EXPECT_NEAR(e[2], -0.1, 1e-12);
}

TEST(CalibrationBuild, AVectorWithoutDirectionIsRefused) {
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    // A zero-length, NaN or infinite vector has no direction, so no matrix is built.
    EXPECT_EQ(buildCalibrationMatrix(0, 0, 0), nullptr);
    EXPECT_EQ(buildCalibrationMatrix(nan, -1, 0), nullptr);
    EXPECT_EQ(buildCalibrationMatrix(0, inf, 0), nullptr);
}

// ---- The file ----

std::string le32(uint32_t v) {
    std::string s;
    // Little-endian: the low byte comes first, so le32(3) in hex is "03000000".
    for (int i = 0; i < 4; ++i) s.push_back(char((v >> (8 * i)) & 0xff));
    return s;
}
std::string f64(double d) {
    uint64_t v;
    // The double's bits are copied with memcpy and written low byte first, which is why 1.0
    // appears as "000000000000f03f".
    std::memcpy(&v, &d, 8);
    std::string s;
    for (int i = 0; i < 8; ++i) s.push_back(char((v >> (8 * i)) & 0xff));
    return s;
}
std::string hex(const std::string& bytes) {
    // Lowercase, two digits per byte, high nibble first.
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

TEST(CalibrationFile, DefaultIsIdentityZeroAnglesPortrait) {
    const std::string bytes = encodeCalibration(PlumbBobCalibration::defaults());
    // Layout: rows and columns as 32-bit words (8 bytes), 16 doubles (128), three float angles
    // (12) and a 32-bit orientation (4), which makes 152.
    ASSERT_EQ(bytes.size(), 152u);
    const std::string one = "000000000000f03f", zero = "0000000000000000";
    const std::string expected = "04000000" "04000000" + one + zero + zero + zero + zero + one + zero + zero + zero + zero + one +
                                 zero + zero + zero + zero + one + "00000000" "00000000" "00000000" "01000000";
    EXPECT_EQ(hex(bytes), expected);
}

TEST(CalibrationFile, KnownCalibrationHasExactBytes) {
    PlumbBobCalibration c;
    // This is the matrix of FlatOnTheBack, so its -1 entries show up as "minus" in the expected
    // bytes.
    c.q = buildCalibrationMatrix(0, 0, -1);
    c.angleOxy = 0.5f;
    c.angleOzy = -1.25f;
    c.angleOzx = 3.0f;
    c.orientation = 5;
    const std::string one = "000000000000f03f", minus = "000000000000f0bf", zero = "0000000000000000";
    const std::string matrix = one + zero + zero + zero + zero + zero + minus + zero + zero + minus + zero + zero + zero +
                               minus + zero + one;
    // 0.5f = 0x3f000000, -1.25f = 0xbfa00000, 3.0f = 0x40400000.
    EXPECT_EQ(hex(encodeCalibration(c)), "04000000" "04000000" + matrix + "0000003f" "0000a0bf" "00004040" "05000000");
}

TEST(CalibrationFile, WriteAndReadRoundTrip) {
    Log::setQuiet(true);
    testsupport::TempDir dir;
    PlumbBobCalibration c;
    c.q = buildCalibrationMatrix(0.31, -0.82, 0.4);
    c.angleOxy = 4.75f;
    c.angleOzy = 0.125f;
    c.angleOzx = 6.1f;
    c.orientation = 3;
    const std::string path = dir.file(kCalibrationFileName);
    ASSERT_TRUE(saveCalibrationFile(path, c));
    // The file holds exactly the encoded bytes, with nothing before or after them.
    EXPECT_EQ(Files::size(path), 152);
    EXPECT_EQ(testsupport::readFile(path), encodeCalibration(c));
    // No temporary file is left beside it.
    EXPECT_EQ(Files::list(dir.path()), std::vector<std::string>{kCalibrationFileName});
    // The log is cleared before loading so that the empty-log check at the end covers only the
    // read of a sound file.
    Log::clear();
    const PlumbBobCalibration back = loadCalibrationFile(path);
    ASSERT_TRUE(back.q);
    // The doubles are stored as their raw bytes, so exact equality is expected rather than a
    // tolerance.
    EXPECT_TRUE(*back.q == *c.q);
    EXPECT_EQ(back.angleOxy, 4.75f);
    EXPECT_EQ(back.angleOzy, 0.125f);
    EXPECT_EQ(back.angleOzx, 6.1f);
    EXPECT_EQ(back.orientation, 3);
    EXPECT_TRUE(Log::lines().empty());
}

TEST(CalibrationFile, MissingFileIsTheDefaultWithoutALogLine) {
    Log::setQuiet(true);
    Log::clear();
    testsupport::TempDir dir;
    // A missing file falls back to the defaults silently, unlike a damaged file, which is logged.
    const PlumbBobCalibration c = loadCalibrationFile(dir.file(kCalibrationFileName));
    EXPECT_TRUE(*c.q == *Matrix::identity(4));
    EXPECT_EQ(c.orientation, 1);
    EXPECT_TRUE(Log::lines().empty());
}

TEST(CalibrationFile, FailedWriteReportsFalse) {
    Log::setQuiet(true);
    Log::clear();
    testsupport::TempDir dir;
    // The folder in the path does not exist, so the write fails; the failure is returned as false
    // and logged.
    EXPECT_FALSE(saveCalibrationFile(dir.file("no-such-folder/") + kCalibrationFileName, PlumbBobCalibration::defaults()));
    EXPECT_FALSE(Log::lines().empty());
}

TEST(CalibrationFile, ExtraTrailingBytesAndEveryDeviceOrientationAreAccepted) {
    for (int orientation = 1; orientation <= 6; ++orientation) {
        PlumbBobCalibration c = PlumbBobCalibration::defaults();
        c.orientation = orientation;
        // Twenty trailing bytes after a sound 152-byte record do not cause a rejection, and every
        // orientation from 1 to 6 survives.
        auto back = decodeCalibration(encodeCalibration(c) + std::string(20, 'x'));
        ASSERT_TRUE(back) << orientation;
        EXPECT_EQ(back->orientation, orientation);
    }
}

// A FIFO or a link to a device in the file's place is refused at once; so is a file far larger
// than a calibration.
TEST(CalibrationFile, OnlyARegularFileOfAtMostItsCapIsRead) {
    Log::setQuiet(true);
    testsupport::TempDir dir;
    const std::string path = dir.file(kCalibrationFileName);
    // For each kind of special file the load falls back to orientation 1 and logs a line.
    for (auto standIn : {testsupport::FileStandIn::Fifo, testsupport::FileStandIn::LinkToDevZero}) {
        testsupport::putStandIn(path, standIn);
        Log::clear();
        EXPECT_EQ(loadCalibrationFile(path).orientation, 1);
        ASSERT_FALSE(Log::lines().empty());
    }
    ::unlink(path.c_str());
    PlumbBobCalibration c = PlumbBobCalibration::defaults();
    c.orientation = 3;
    // The first 152 bytes are a sound record, yet the total exceeds kCalibrationFileMaxBytes, so
    // the load falls back to the default.
    testsupport::writeFile(path, encodeCalibration(c) + std::string(kCalibrationFileMaxBytes, 'x'));
    Log::clear();
    EXPECT_EQ(loadCalibrationFile(path).orientation, 1);
    EXPECT_FALSE(Log::lines().empty());
}

struct RejectCase {
    const char* name;
    // Maps a sound file's bytes to damaged bytes; reason is a fragment expected both in
    // decodeCalibration's reason and in the logged line.
    std::function<std::string(std::string)> damage;  // from a sound file's bytes
    const char* reason;
};

class CalibrationRejects : public ::testing::TestWithParam<RejectCase> {};

TEST_P(CalibrationRejects, ReadsAsTheDefaultWithTheReasonLogged) {
    const RejectCase& rc = GetParam();
    PlumbBobCalibration good;
    // A calibration other than the defaults, so that a fallback to the defaults is visible in
    // every field.
    good.q = buildCalibrationMatrix(0.2, -0.9, 0.3);
    good.angleOxy = 1;
    good.orientation = 4;
    const std::string bytes = rc.damage(encodeCalibration(good));
    std::string reason;
    EXPECT_FALSE(decodeCalibration(bytes, &reason));
    EXPECT_NE(reason.find(rc.reason), std::string::npos) << reason;

    Log::setQuiet(true);
    Log::clear();
    testsupport::TempDir dir;
    const std::string path = dir.file(kCalibrationFileName);
    testsupport::writeFile(path, bytes);
    const PlumbBobCalibration c = loadCalibrationFile(path);
    EXPECT_TRUE(*c.q == *Matrix::identity(4));
    EXPECT_EQ(c.angleOxy, 0.0f);
    EXPECT_EQ(c.angleOzy, 0.0f);
    EXPECT_EQ(c.angleOzx, 0.0f);
    EXPECT_EQ(c.orientation, 1);
    // Exactly one log line per rejected file, and it carries the same reason that
    // decodeCalibration gave.
    ASSERT_EQ(Log::lines().size(), 1u);
    EXPECT_NE(Log::lines()[0].find(rc.reason), std::string::npos) << Log::lines()[0];
}

// Overwrites v.size() bytes at offset at without changing the length.
std::string put(std::string s, size_t at, const std::string& v) { return s.replace(at, v.size(), v); }
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Offsets: rows at 0, columns at 4, element i at 8 + 8i, the angles at 136, 140 and 148 minus 4,
// and the orientation at 148; a word read back as signed gives the "-4" and "-1" in the reasons.
INSTANTIATE_TEST_SUITE_P(
    Table, CalibrationRejects,
    ::testing::Values(
        RejectCase{"Empty", [](std::string) { return std::string(); }, "no header"},
        RejectCase{"HalfAHeader", [](std::string s) { return s.substr(0, 7); }, "no header"},
        RejectCase{"HeaderOnly", [](std::string s) { return s.substr(0, 8); }, "only 8 of 152"},
        RejectCase{"OneByteShort", [](std::string s) { return s.substr(0, 151); }, "only 151 of 152"},
        RejectCase{"NoAngles", [](std::string s) { return s.substr(0, 136); }, "only 136 of 152"},
        RejectCase{"ThreeRows", [](std::string s) { return put(s, 0, le32(3)); }, "3 x 4"},
        RejectCase{"NoColumns", [](std::string s) { return put(s, 4, le32(0)); }, "4 x 0"},
        RejectCase{"NegativeRows", [](std::string s) { return put(s, 0, le32(uint32_t(-4))); }, "-4 x 4"},
        RejectCase{"FourBySixteen", [](std::string s) { return put(s, 4, le32(16)); }, "4 x 16"},
        RejectCase{"NaNElement", [](std::string s) { return put(s, 8 + 8 * 5, f64(kNaN)); }, "element 5"},
        RejectCase{"InfiniteElement",
                   [](std::string s) { return put(s, 8, f64(std::numeric_limits<double>::infinity())); }, "element 0"},
        RejectCase{"NaNAngle", [](std::string s) { return put(s, 140, le32(0x7fc00000)); }, "angle"},
        RejectCase{"ZeroHomogeneousTerm", [](std::string s) { return put(s, 8 + 8 * 15, f64(0)); }, "homogeneous"},
        RejectCase{"OrientationZero", [](std::string s) { return put(s, 148, le32(0)); }, "orientation 0 is not 1 to 6"},
        RejectCase{"OrientationSeven", [](std::string s) { return put(s, 148, le32(7)); }, "orientation 7"},
        RejectCase{"OrientationNegative", [](std::string s) { return put(s, 148, le32(uint32_t(-1))); }, "orientation -1"}),
    [](const ::testing::TestParamInfo<RejectCase>& i) { return std::string(i.param.name); });

}  // namespace
