// The coordinate text of the field instruments and the maps address, in any locale.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "field/Common/CoordinateText.h"
#include "support/CommaLocale.h"

namespace {

struct CoordinateCase {
    const char* name;
    double degrees;
    const char* text;
};

class Coordinate : public ::testing::TestWithParam<CoordinateCase> {};

TEST_P(Coordinate, DegreesMinutesSecondsWithCarriesAndSign) {
    EXPECT_EQ(FieldText::coordinate(GetParam().degrees), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Coordinate,
    ::testing::Values(CoordinateCase{"Paris_latitude", 48.8584, "48~ 51' 30.24\""},
                      CoordinateCase{"Paris_longitude", 2.2945, "2~ 17' 40.20\""},
                      // The minus belongs to the degrees, also when they are zero.
                      CoordinateCase{"minus_half", -0.5, "-0~ 30' 0.00\""},
                      CoordinateCase{"minus_33_and_a_half", -33.5, "-33~ 30' 0.00\""},
                      // Seconds never read 60.00: they carry into the minute and the degree.
                      CoordinateCase{"seconds_carry_into_minutes", 0.033333, "0~ 2' 0.00\""},
                      CoordinateCase{"carry_into_degrees", 48.9999999, "49~ 0' 0.00\""},
                      // Rounds to zero: no minus.
                      CoordinateCase{"tiny_negative", -0.0000001, "0~ 0' 0.00\""},
                      CoordinateCase{"zero", 0.0, "0~ 0' 0.00\""},
                      CoordinateCase{"west_edge", -180.0, "-180~ 0' 0.00\""},
                      CoordinateCase{"not_a_number", NAN, "N/A"}),
    [](const ::testing::TestParamInfo<CoordinateCase>& info) { return std::string(info.param.name); });

TEST(MapsAddress, HttpsWithSixDecimalsInTheCLocale) {
    CommaLocale comma;
    EXPECT_EQ(FieldText::mapsAddress(48.8584, 2.2945), "https://maps.google.com/maps?q=48.858398,2.294500");
    EXPECT_EQ(FieldText::mapsAddress(0, 0), "https://maps.google.com/maps?q=0.000000,0.000000");
    EXPECT_EQ(FieldText::mapsAddress(-33.5, -70.25), "https://maps.google.com/maps?q=-33.500000,-70.250000");
    EXPECT_EQ(FieldText::coordinate(-0.5), "-0~ 30' 0.00\"");
}

}  // namespace
