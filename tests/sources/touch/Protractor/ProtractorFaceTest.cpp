// The protractor's face: the tick and label tables of each unit and scale, the fraction
// arithmetic of the revolution labels, and the drawn bitmap.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Common/AngleMath.h"
#include "touch/Protractor/ProtractorFace.h"

namespace {

// Collects the label texts in table order, so a whole label list can be compared against one
// vector.
std::vector<std::string> texts(const ProtractorFaceScale& s) {
    std::vector<std::string> out;
    for (const ProtractorFaceLabel& l : s.labels) out.push_back(l.text);
    return out;
}

// Only the two radii are set, and the others keep their defaults. Every tick and label radius
// checked below is derived from 250 outside and 130 inside.
ProtractorFaceMetrics phone() {
    ProtractorFaceMetrics m;
    m.outerRadius = 250;
    m.innerRadius = 130;
    return m;
}

TEST(ProtractorFaceTables, DegreesOutsideRadiansInside) {
    const ProtractorFaceScale outer = protractorFaceScale(kAngleUnitDegree, true, phone());
    // 181 ticks span 0 to 180 degrees. Only 10 to 170 are labelled, so both ends of the scale stay
    // bare.
    EXPECT_EQ(outer.ticks.size(), 181u);
    EXPECT_EQ(texts(outer), (std::vector<std::string>{"10", "20", "30", "40", "50", "60", "70", "80", "90", "100", "110",
                                                      "120", "130", "140", "150", "160", "170"}));
    // Outer ticks run inward from Ro: long every 10, middle every 5.
    EXPECT_DOUBLE_EQ(outer.ticks[0].from, 250);
    // Tick 0 is a multiple of 10 and reaches 40 in from the rim. Tick 5 reaches 30 in and tick 7
    // reaches 20 in, so the long tick is 20 longer than the short one and the middle tick is 10
    // longer.
    EXPECT_DOUBLE_EQ(outer.ticks[0].to, 250 - 20 - 20);
    EXPECT_DOUBLE_EQ(outer.ticks[5].to, 250 - 20 - 10);
    EXPECT_DOUBLE_EQ(outer.ticks[7].to, 250 - 20);
    EXPECT_DOUBLE_EQ(outer.labels[0].radius, 250 - 52);
    // Label 8 is "90", and it sits at a quarter turn.
    EXPECT_NEAR(outer.labels[8].angle, anglemath::kHalfPi, 1e-6);

    const ProtractorFaceScale inner = protractorFaceScale(kAngleUnitRadian, false, phone());
    // The labels run from 0.2 in steps of 0.4, ending at 3.0 below pi.
    EXPECT_EQ(inner.ticks.size(), 63u);
    EXPECT_EQ(texts(inner), (std::vector<std::string>{"0.2", "0.6", "1.0", "1.4", "1.8", "2.2", "2.6", "3.0"}));
    // Inner ticks run outward from Ri - b.
    EXPECT_DOUBLE_EQ(inner.ticks[0].from, 110);
    // Tick 0 is a long tick, 40 out from 110, and tick 1 is a short one, 20 out. The label at 155
    // sits just past the long tick's end at 150.
    EXPECT_DOUBLE_EQ(inner.ticks[0].to, 150);
    EXPECT_DOUBLE_EQ(inner.ticks[1].to, 130);
    EXPECT_DOUBLE_EQ(inner.labels[0].radius, 155);
}

TEST(ProtractorFaceTables, OtherScales) {
    const ProtractorFaceScale radOut = protractorFaceScale(kAngleUnitRadian, true, phone());
    // Outside, radians are labelled every 0.2, from 0.2 to 3.0: 15 labels.
    EXPECT_EQ(radOut.ticks.size(), 158u);
    EXPECT_EQ(radOut.labels.size(), 15u);
    EXPECT_EQ(radOut.labels.front().text, "0.2");
    EXPECT_EQ(radOut.labels.back().text, "3.0");

    const ProtractorFaceScale degIn = protractorFaceScale(kAngleUnitDegree, false, phone());
    EXPECT_EQ(degIn.ticks.size(), 73u);
    EXPECT_EQ(texts(degIn), (std::vector<std::string>{"20", "40", "60", "80", "100", "120", "140", "160"}));

    const ProtractorFaceScale gradOut = protractorFaceScale(kAngleUnitGradian, true, phone());
    // One tick per gradian from 0 to 200 gives 201 ticks, and the last one lands on pi.
    EXPECT_EQ(gradOut.ticks.size(), 201u);
    EXPECT_EQ(gradOut.labels.size(), 10u);
    EXPECT_EQ(gradOut.labels.front().text, "10");
    EXPECT_EQ(gradOut.labels.back().text, "190");
    EXPECT_NEAR(gradOut.ticks.back().angle, anglemath::kPi, 1e-6);

    const ProtractorFaceScale gradIn = protractorFaceScale(kAngleUnitGradian, false, phone());
    EXPECT_EQ(gradIn.ticks.size(), 81u);
    EXPECT_EQ(texts(gradIn), (std::vector<std::string>{"20", "40", "60", "80", "100", "120", "140", "160", "180"}));
}

// The stacked fractions: numerator, slash and denominator per label, in that order.
std::vector<std::string> fractions(const ProtractorFaceScale& s) {
    // Each fraction label is a triple of slash, numerator and denominator. The `i + 2 < size` test
    // skips a trailing incomplete triple.
    std::vector<std::string> out;
    for (size_t i = 0; i + 2 < s.labels.size(); i += 3) out.push_back(s.labels[i + 1].text + "/" + s.labels[i + 2].text);
    return out;
}

TEST(ProtractorFaceTables, RevolutionFractions) {
    const ProtractorFaceScale outer = protractorFaceScale(kAngleUnitRevolution, true, phone());
    // The labels step by 1/36 turn, 17 of them from 1/36 to 17/36. Each one is reduced, so o[8] is
    // 9/36, which reads as 1/4.
    EXPECT_EQ(outer.ticks.size(), 145u);
    const std::vector<std::string> o = fractions(outer);
    ASSERT_EQ(o.size(), 17u);
    EXPECT_EQ(o.front(), "1/36");
    EXPECT_EQ(o[1], "1/18");
    EXPECT_EQ(o[2], "1/12");
    EXPECT_EQ(o[8], "1/4");
    EXPECT_EQ(o.back(), "17/36");
    // The numerator sits further out than the denominator, the slash between them.
    EXPECT_EQ(outer.labels[0].text, "/");
    // The numerator label is nudged by -4 and the denominator by 7 along the rim.
    EXPECT_GT(outer.labels[1].radius, outer.labels[2].radius);
    EXPECT_DOUBLE_EQ(outer.labels[1].shift, -4);
    EXPECT_DOUBLE_EQ(outer.labels[2].shift, 7);

    const ProtractorFaceScale inner = protractorFaceScale(kAngleUnitRevolution, false, phone());
    EXPECT_EQ(inner.ticks.size(), 73u);
    // Inside, the labels step by 1/18 turn, so 8/18 shows as 4/9.
    EXPECT_EQ(fractions(inner), (std::vector<std::string>{"1/18", "1/9", "1/6", "2/9", "5/18", "1/3", "7/18", "4/9"}));
}

TEST(ProtractorFaceTables, UnitThreeAndUnknownCodesDrawNoScale) {
    // Unit 3, 5 and -1 all yield empty tick and label lists, not an error.
    for (int unit : {3, 5, -1}) {
        EXPECT_TRUE(protractorFaceScale(unit, true, phone()).ticks.empty());
        EXPECT_TRUE(protractorFaceScale(unit, false, phone()).labels.empty());
    }
}

TEST(ProtractorFaceTables, GcdAndReduction) {
    // A zero argument returns the other value. A negative argument still gives a positive result,
    // and gcd(0, 0) is 0.
    EXPECT_EQ(protractorGcd(0, 5), 5);
    EXPECT_EQ(protractorGcd(-12, 18), 6);
    EXPECT_EQ(protractorGcd(0, 0), 0);
    EXPECT_EQ(protractorGcd(288, 48), 48);
    int n = 0, d = 0;
    // Reducing 0/0 leaves both parts at zero, so a zero gcd does not lead to a division.
    protractorReduceFraction(n, d);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(d, 0);
    // 48/288 has a gcd of 48 and reduces to 1/6. 40/288 has a gcd of 8 and reduces to 5/36.
    EXPECT_EQ(protractorReducedFractionText(48, 288), "1/6");
    EXPECT_EQ(protractorReducedFractionText(40, 288), "5/36");
    EXPECT_EQ(protractorReducedFractionText(0, 0), "0/0");
}

}  // namespace
