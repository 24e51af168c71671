// The built bundle: every image, sound, font, layout constant and string the tilt instruments,
// the menu, the settings screens and the widget kit ask for, in the shape their code reads.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <QFontDatabase>
#include <QPainterPath>
#include <QRawFont>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/TestSupport.h"
#include "app/Settings/SettingsPages.h"
#include "app/ToolRegistry.h"
#include "platform/foundation/LocalizedStrings.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"

namespace {

// Joins the test bundle directory and a relative path with a single slash, so "fonts" becomes
// "<bundle dir>/fonts"; most resource reads in this file go through it.
std::string bundlePath(const std::string& rel) { return testsupport::bundleDir() + "/" + rel; }

// How the code reads an image: plain, two states stacked (normal over pressed), a strip of
// cells, a nine-patch with its mark frame, or the tooltip bubble with its mark band.
enum class Kind { Plain, TwoState, Strip, NinePatch, Bubble };

// One image as the application names it, always with the plain ".png" name; load adds the scale
// suffix. Kind decides which checks apply, and cols and rows default to one, so only strips and
// banded images set them.
struct ImageCase {
    const char* name;
    Kind kind;
    int cols = 1, rows = 1;   // strips and multi-state bands
    bool squareCells = false;  // icons: a stale count leaves them out of square
};

// Cuts at the last dot, so "button_menu.png" gives "button_menu"; a name with no dot comes back
// whole, because rfind returns npos and substr(0, npos) keeps the full string.
std::string base(const std::string& name) { return name.substr(0, name.rfind('.')); }

// GoogleTest calls this overload when it prints a failing parameter, so reports show the file name
// rather than the struct's raw bytes.
void PrintTo(const ImageCase& c, std::ostream* os) { *os << c.name; }

// Built once as a function-local static and shared by both parameterised suites and by
// ninePatchCases. The menu and settings-icon strips take their column counts from kToolCount and
// kSettingsPageCount, so adding a tool or a settings page raises the width those strips must have.
const std::vector<ImageCase>& imageCases() {
    static const std::vector<ImageCase> cases = {
        // widget kit and instrument buttons
        {"tile_canvas.png", Kind::Plain}, {"tile_dot.png", Kind::Plain}, {"tile_base.png", Kind::NinePatch},
        {"led_screen_hole_ninepatch.png", Kind::NinePatch}, {"led_screen_hole_small_ninepatch.png", Kind::NinePatch},
        {"tooltip_background.png", Kind::Bubble}, {"button_general.png", Kind::Plain},
        {"button_keyboard_ninepatch.png", Kind::NinePatch}, {"timer_cell_background_ninepatch.png", Kind::NinePatch},
        {"button_menu.png", Kind::TwoState}, {"button_info.png", Kind::TwoState}, {"button_lock.png", Kind::TwoState},
        {"button_unlock.png", Kind::TwoState}, {"button_calibration.png", Kind::TwoState},
        {"button_menu_dark.png", Kind::TwoState}, {"button_info_dark.png", Kind::TwoState},
        {"button_lock_dark.png", Kind::TwoState}, {"button_unlock_dark.png", Kind::TwoState},
        {"button_calibration_dark.png", Kind::TwoState}, {"button_alarm_on.png", Kind::TwoState},
        {"button_alarm_off.png", Kind::TwoState},
        // menu
        {"menu_tile_background.png", Kind::Plain}, {"menu_background.png", Kind::Plain}, {"menu_fake_rim.png", Kind::Plain},
        {"menu_shutter_iris.png", Kind::Plain}, {"menu_wheel_rim.png", Kind::Plain}, {"menu_wheel_background.png", Kind::Plain},
        {"menu_wheel_gear.png", Kind::Plain}, {"menu_wheel_pivot.png", Kind::Plain}, {"menu_ok_button.png", Kind::TwoState},
        {"menu_items.png", Kind::Strip, kToolCount, 2, true}, {"button_flashlight.png", Kind::TwoState},
        // settings
        {"settings_background.png", Kind::Plain}, {"settings_list_item.png", Kind::Strip, 1, 2},
        {"settings_list_item_separator.png", Kind::Plain}, {"settings_list_item_arrow.png", Kind::Plain},
        {"settings_check_mark.png", Kind::Plain}, {"settings_editbox.png", Kind::Plain},
        {"settings_icon_tools.png", Kind::Strip, kSettingsPageCount, 1, true}, {"settings_switch.png", Kind::Plain},
        {"settings_switch_mask.png", Kind::Plain}, {"settings_slider.png", Kind::Strip, 9, 1},
        {"settings_slider_min_sensitivity.png", Kind::Plain}, {"settings_slider_max_sensitivity.png", Kind::Plain},
        {"settings_button_back.png", Kind::Plain}, {"settings_button_done.png", Kind::Plain},
        {"settings_button_general.png", Kind::Plain}, {"settings_logo_vondel.png", Kind::Plain},
        // spirit level and surface level
        {"bubble_level_base.png", Kind::Plain}, {"tile_ditch_2.png", Kind::Plain}, {"tile_hole.png", Kind::Plain},
        {"tile_pipe.png", Kind::Plain}, {"bubble_level_base_rim.png", Kind::Plain},
        {"bubble_level_background_hexagon.png", Kind::Plain}, {"bubble_level_background_galaxy.png", Kind::Plain},
        {"spirit_level_ring.png", Kind::Plain}, {"spirit_level_tube.png", Kind::Plain},
        {"spirit_level_indicator.png", Kind::Plain}, {"surface_level_ring.png", Kind::Plain},
        {"surface_level_indicator.png", Kind::Plain}, {"bubble.png", Kind::Plain}, {"bubble_half.png", Kind::Plain},
        {"bubble_level_sun.png", Kind::Plain},
        // plumb bob
        {"tile_wall_dark.png", Kind::Plain}, {"plumb_bob_floor.png", Kind::NinePatch}, {"plumb_bob_board.png", Kind::Plain},
        {"plumb_bob_lamp.png", Kind::Plain}, {"plumb_bob_lamp_light.png", Kind::Plain},
        {"plumb_bob_wall_indicator.png", Kind::Plain}, {"plumb_bob_wall_red_dot.png", Kind::Plain},
        {"plumb_bob_dock.png", Kind::Plain}, {"plumb_bob_dock_indicator.png", Kind::Plain},
        {"plumb_bob_dock_red_dot.png", Kind::Plain}, {"plumb_bob_bob.png", Kind::Plain}, {"plumb_bob_string.png", Kind::Plain},
        // seismometer
        {"tile_caro.png", Kind::Plain}, {"seismometer_button_start.png", Kind::TwoState},
        {"seismometer_button_pause.png", Kind::TwoState}, {"seismometer_button_axis_x.png", Kind::Strip, 1, 2},
        {"seismometer_button_axis_y.png", Kind::Strip, 1, 2}, {"seismometer_button_axis_z.png", Kind::Strip, 1, 2},
        {"seismometer_lamp.png", Kind::Plain}, {"seismometer_lamp_light.png", Kind::NinePatch},
        {"seismometer_iphone.png", Kind::Plain}, {"seismometer_axis_x.png", Kind::Plain},
        {"seismometer_axis_y.png", Kind::Plain}, {"seismometer_axis_z.png", Kind::Plain},
    };
    return cases;
}

// Loads the file for scale k at scale 1.0: load("tile_base.png", 4) opens "tile_base_4x.png".
// Callers that need sizes or insets in points call withScale(k) on the result, while the pixel
// checks read it as loaded. A missing file gives a null pointer, which the tests assert against.
ImagePtr load(const std::string& name, int k) {
    return Image::fromFile(bundlePath(base(name) + "_" + std::to_string(k) + "x.png"), 1.0);
}

// Point size as the loader reports it for a phone with a two-times screen (the _2x file at scale 2).
Size phonePoints(const std::string& name) {
    // The 2x file at scale 2 stands for a two-times phone; when the file is missing the result is
    // a default Size, so comparisons against it fail instead of dereferencing null.
    ImagePtr img = Image::fromFile(bundlePath(base(name) + "_2x.png"), 2.0);
    return img ? img->size() : Size{};
}

// No fixture state; every test reads its case from GetParam and loads the files itself.
class BundleImage : public ::testing::TestWithParam<ImageCase> {};

TEST_P(BundleImage, ExistsAtBothScalesWithTheSamePointSize) {
    const ImageCase& c = GetParam();
    // The assertions below stop this case when either scale is missing, since the size checks
    // would otherwise dereference null.
    ImagePtr two = load(c.name, 2), four = load(c.name, 4);
    ASSERT_TRUE(two) << c.name << " _2x";
    ASSERT_TRUE(four) << c.name << " _4x";
    // The _4x file is the same drawing at twice the pixels; a nine-patch's one-pixel frame is
    // one pixel at every scale.
    const int frame = c.kind == Kind::NinePatch ? 2 : 0;
    // The frame is taken off before doubling: a nine-patch 22 pixels wide at 2x has 20 picture
    // pixels, so its 4x file must be 2 * 20 + 2 = 42 wide; a plain 20-pixel image needs exactly
    // 40.
    EXPECT_EQ(four->pixelWidth() - frame, 2 * (two->pixelWidth() - frame)) << c.name;
    EXPECT_EQ(four->pixelHeight() - frame, 2 * (two->pixelHeight() - frame)) << c.name;
    EXPECT_EQ(two->pixelWidth() % 2, frame % 2 == 0 ? 0 : 1) << c.name << ": whole points at 2x";
    // The expression is false for every kind but NinePatch, so only nine-patch images are required
    // not to be fully opaque.
    EXPECT_FALSE(two->isOpaque() && c.kind == Kind::NinePatch) << c.name << ": nine-patch frame must be transparent";
}

TEST_P(BundleImage, CellsAndStatesDivideEvenly) {
    const ImageCase& c = GetParam();
    for (int k : {2, 4}) {
        ImagePtr img = load(c.name, k);
        ASSERT_TRUE(img);
        // 2 * k / 2 * 2 evaluates left to right to 2k, so the height must split into two states of
        // whole points: a multiple of 4 pixels at 2x and of 8 at 4x.
        if (c.kind == Kind::TwoState) EXPECT_EQ(img->pixelHeight() % (2 * k / 2 * 2), 0) << c.name << " at " << k;
        if (c.kind == Kind::Strip) {
            // Whole points per cell, so the loader's point crops land on cell edges.
            EXPECT_EQ(img->pixelWidth() % (c.cols * k), 0) << c.name << " at " << k;
            EXPECT_EQ(img->pixelHeight() % (c.rows * k), 0) << c.name << " at " << k;
            // Cell width and height come from integer division, so with rows = 1 a square cell
            // means the image height equals its width divided by the column count; a strip drawn
            // for a different count fails here.
            if (c.squareCells)
                EXPECT_EQ(img->pixelWidth() / c.cols, img->pixelHeight() / c.rows)
                    << c.name << " at " << k << ": one square cell for each of " << c.cols;
        }
    }
}

// Instantiated only with the NinePatch entries, so each test here may assume a one-pixel mark
// frame.
class BundleNinePatch : public ::testing::TestWithParam<ImageCase> {};

TEST_P(BundleNinePatch, MarksParse) {
    const ImageCase& c = GetParam();
    for (int k : {2, 4}) {
        ImagePtr img = load(c.name, k);
        ASSERT_TRUE(img);
        // withScale(k) makes the caps and insets come out in points, the unit the comparison
        // between scales needs.
        ImagePtr scaled = img->withScale(k);
        EdgeInsets caps = scaled->ninePatchCaps(), content = scaled->ninePatchContentInsets();
        // The reported size is treated as including the frame, one pixel on each side, which is
        // 2/k points: a 42-pixel 4x image reports 10.5 points and leaves 10 points of picture.
        const double w = scaled->size().width - 2.0 / k, h = scaled->size().height - 2.0 / k;
        for (double v : {caps.left, caps.top, caps.right, caps.bottom, content.left, content.top, content.right, content.bottom})
            EXPECT_GE(v, 0) << c.name << ": a mark in the frame's corner";
        // Caps may together use up the whole axis, hence LE, but the content insets must leave
        // some room for content, hence the strict LT below.
        EXPECT_LE(caps.left + caps.right, w) << c.name;
        EXPECT_LE(caps.top + caps.bottom, h) << c.name;
        EXPECT_LT(content.left + content.right, w) << c.name;
        EXPECT_LT(content.top + content.bottom, h) << c.name;
        // The same drawing gives the same insets in points at both scales.
        if (k == 4) {
            ImagePtr two = load(c.name, 2)->withScale(2);
            EXPECT_EQ(two->ninePatchCaps(), caps) << c.name;
            EXPECT_EQ(two->ninePatchContentInsets(), content) << c.name;
        }
    }
}

// Nine-patch middles are repeated, not stretched: a row (column) that changes across the
// horizontal (vertical) band shows as stripes on a wide (tall) key. An axis without caps is not
// stretched and may hold any drawing.
TEST_P(BundleNinePatch, StretchBandsAreUniform) {
    const ImageCase& c = GetParam();
    constexpr int kTolerance = 3;   // per channel, 0..255
    // Two pixels match when each of the four channels differs by at most kTolerance; a single
    // channel off by 4 is enough to count as a change.
    auto near = [](Image::Pixel a, Image::Pixel b) {
        return std::abs(a.r - b.r) <= kTolerance && std::abs(a.g - b.g) <= kTolerance && std::abs(a.b - b.b) <= kTolerance &&
               std::abs(a.a - b.a) <= kTolerance;
    };
    for (int k : {2, 4}) {
        ImagePtr img = load(c.name, k);
        ASSERT_TRUE(img);
        // Caps come back in points from the scaled copy, but the pixel reads below use the file as
        // loaded, so each cap is turned back into pixels with k and rounded.
        const EdgeInsets caps = img->withScale(k)->ninePatchCaps();
        const int w = img->pixelWidth(), h = img->pixelHeight();
        // Picture pixels inside the one-pixel mark frame.
        const int l = 1 + int(std::lround(caps.left * k)), r = w - 1 - int(std::lround(caps.right * k));
        const int t = 1 + int(std::lround(caps.top * k)), b = h - 1 - int(std::lround(caps.bottom * k));
        // An axis whose two caps are both zero is skipped. The band is scanned on every row inside
        // the frame, cap rows included, and bad records the first row that differs, which also
        // ends the outer loop.
        if (caps.left > 0 || caps.right > 0) {
            int bad = -1;
            for (int y = 1; y < h - 1 && bad < 0; ++y)
                for (int x = l + 1; x < r; ++x)
                    if (!near(img->pixel(x, y), img->pixel(l, y))) {
                        bad = y;
                        break;
                    }
            EXPECT_LT(bad, 0) << c.name << " at " << k << "x: row " << bad << " changes across the stretched columns";
        }
        // The same scan turned sideways: every column inside the frame must stay the same from row
        // t down to row b - 1, and bad holds the first column that does not.
        if (caps.top > 0 || caps.bottom > 0) {
            int bad = -1;
            for (int x = 1; x < w - 1 && bad < 0; ++x)
                for (int y = t + 1; y < b; ++y)
                    if (!near(img->pixel(x, y), img->pixel(x, t))) {
                        bad = x;
                        break;
                    }
            EXPECT_LT(bad, 0) << c.name << " at " << k << "x: column " << bad << " changes across the stretched rows";
        }
    }
}

// GoogleTest accepts only letters, digits and underscores in parameter names, so every other
// character of the base name becomes '_'.
std::string caseName(const ::testing::TestParamInfo<ImageCase>& info) {
    std::string n = base(info.param.name);
    for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
}

// Copies the NinePatch entries of imageCases in their order, so adding a nine-patch to the table
// adds it to the second suite too.
std::vector<ImageCase> ninePatchCases() {
    std::vector<ImageCase> out;
    for (const ImageCase& c : imageCases())
        if (c.kind == Kind::NinePatch) out.push_back(c);
    return out;
}

// Both suites use the prefix Parts and name each case with caseName, so a failure reads as
// Parts/BundleImage.<test>/<image base name>.
INSTANTIATE_TEST_SUITE_P(Parts, BundleImage, ::testing::ValuesIn(imageCases()), caseName);
INSTANTIATE_TEST_SUITE_P(Parts, BundleNinePatch, ::testing::ValuesIn(ninePatchCases()), caseName);

TEST(BundleImages, NinePatchInsetsTheLayoutsRelyOn) {
    // Both helpers read the 2x file at scale 2, so the insets checked here are in points on a
    // two-times phone.
    auto content = [](const char* name) { return load(name, 2)->withScale(2)->ninePatchContentInsets(); };
    auto caps = [](const char* name) { return load(name, 2)->withScale(2)->ninePatchCaps(); };
    // Readout screens inset their labels by these; a zero inset would put text on the bezel.
    EXPECT_GT(content("led_screen_hole_ninepatch.png").left, 0);
    EXPECT_GT(content("led_screen_hole_small_ninepatch.png").top, 0);
    EXPECT_GT(content("tile_base.png").top, 0);
    EXPECT_GT(content("tile_base.png").bottom, 0);
    // The floor stretches sideways only and keeps its full height.
    EdgeInsets floor = caps("plumb_bob_floor.png");
    EXPECT_GT(floor.left, 0);
    EXPECT_GT(floor.right, 0);
    // The seismometer's graph starts this far above the end of the pen beam.
    EXPECT_GT(content("seismometer_lamp_light.png").bottom, 0);
}

TEST(BundleImages, TooltipBubbleMarksReadAsCornerEdgeArrowEdge) {
    for (int k : {2, 4}) {
        ImagePtr img = load("tooltip_background.png", k);
        ASSERT_TRUE(img);
        // A top-row or bottom-row pixel counts as a mark when its alpha is not zero; its colour is
        // ignored.
        auto marked = [&](int x, int y) { return img->pixel(x, y).a != 0; };
        std::vector<double> caps;
        bool want = true;
        // Walks the top row from x = 1 and records each x where the mark state flips, starting
        // with the first marked pixel, until four flips are found. With k = 2 and marks on pixels
        // 11–14 and 31–34, caps holds 5, 7, 15 and 17 points, which gives K = 5, E = 2 and A = 8.
        for (int x = 1; x < img->pixelWidth() && caps.size() < 4; ++x)
            if (marked(x, 0) == want) {
                caps.push_back(double(x - 1) / k);
                want = !want;
            }
        // Fewer than four flips means a mark is missing or runs into the right edge, and the
        // differences below need all four entries.
        ASSERT_EQ(caps.size(), 4u) << "scale " << k;
        const double K = caps[0], E = caps[1] - caps[0], A = caps[2] - caps[1];
        EXPECT_GT(K, 0);
        EXPECT_GT(E, 0);
        EXPECT_GT(A, 0);
        double inset = 0;
        // On the bottom row only the first marked pixel matters; its distance past the frame, in
        // points, is the inset, and the inset stays 0 when the row holds no mark, which the next
        // check rejects.
        for (int x = 1; x < img->pixelWidth(); ++x)
            if (marked(x, img->pixelHeight() - 1)) {
                inset = double(x - 1) / k;
                break;
            }
        EXPECT_GT(inset, 0);
        // Corners, edges and the arrow fit in the drawable picture inside the one-point band.
        EXPECT_LE(2 * K + E + A, img->pixelWidth() / double(k) - 2);
    }
}

TEST(BundleImages, ShapesTheControlsExpect) {
    // The switch strip is wider than its mask and as high; on shows its left end, off its right.
    Size sw = phonePoints("settings_switch.png"), mask = phonePoints("settings_switch_mask.png");
    EXPECT_GT(sw.width, mask.width);
    EXPECT_EQ(sw.height, mask.height);
    // The axis indicator draws the phone and its arrows over each other at (0, 0).
    Size phone = phonePoints("seismometer_iphone.png");
    for (const char* a : {"seismometer_axis_x.png", "seismometer_axis_y.png", "seismometer_axis_z.png"})
        EXPECT_EQ(phonePoints(a), phone) << a;
    // The wheel's touch ring: the face is wider than the gear ring that bounds it inside.
    EXPECT_GT(phonePoints("menu_wheel_background.png").width, phonePoints("menu_wheel_gear.png").width);
    // The plate of the menu covers the wheel rim; the shutter is drawn with the plate's size.
    EXPECT_GE(phonePoints("menu_background.png").width, phonePoints("menu_wheel_rim.png").width);
    // Settings rows are half the list-item image; pressed and normal halves are equal.
    EXPECT_EQ(int(phonePoints("settings_list_item.png").height) % 2, 0);
}

// Device classes with their screen size (points), the file scale k and screen scale.
struct DeviceClass {
    // Base name of the layout constants file for the class; the two small phones share
    // "dimens-iPhone".
    const char* dimens;
    double width, height;
    // k picks which scaled file is loaded and scale is what withScale receives, so the 6 Plus
    // reads 4x pixels divided by 3 and the iPad reads 4x pixels divided by 2.
    int k;
    double scale;
};
// Screen sizes are in points, portrait; the small phone's two heights test the same constants file
// against both screens.
const DeviceClass kDevices[] = {{"dimens-iPhone", 320, 480, 2, 2}, {"dimens-iPhone", 320, 568, 2, 2},
                                {"dimens-iPhone6", 375, 667, 2, 2}, {"dimens-iPhone6Plus", 414, 736, 4, 3},
                                {"dimens-iPad", 768, 1024, 4, 2}};

TEST(BundleImages, TimerRowsFitEveryScreen) {
    for (const DeviceClass& d : kDevices) {
        auto v = PropertyList::read(bundlePath(std::string(d.dimens) + ".plist"));
        ASSERT_TRUE(v) << d.dimens;
        // The margin is read as an integer from the device's constants file and is counted twice
        // in the sum below.
        const double m = (*v)["GENERAL_BUTTON_VMARGIN"].intValue();
        auto img = [&](const char* n) { return load(n, d.k)->withScale(d.scale); };
        const double b = img("button_info.png")->size().height;
        EdgeInsets ins = img("tile_base.png")->ninePatchContentInsets();
        const double h = img("timer_cell_background_ninepatch.png")->size().height;
        // Rows are what is left of the screen height after the button with its two margins and the
        // tile's top and bottom content insets (each truncated to whole points), divided by the
        // cell height and floored. With b = 44, m = 8, insets of 10 and h = 60 on a 480-point
        // screen: (480 - 60 - 20) / 60 = 6.67, so 6 rows.
        const int rows = int(std::floor((d.height - (b + 2 * m) - std::trunc(ins.top) - std::trunc(ins.bottom)) / h));
        EXPECT_GE(rows, 3) << d.dimens << " " << d.height;
        EXPECT_LE(rows, 10) << d.dimens << " " << d.height;
    }
}

// --- sounds ------------------------------------------------------------------------------------

struct SoundInfo {
    // ok is set only when at least one frame was read; when the file cannot be opened every field
    // keeps its default.
    bool ok = false;
    sf_count_t frames = 0;
    int rate = 0;
    // peak is the largest absolute sample over all channels; head and tail are the absolute first
    // and last values of the interleaved buffer, that is the first channel of the first frame and
    // the last channel of the last frame.
    double peak = 0, head = 0, tail = 0;
};

// Decodes a bundle-relative path with libsndfile into floats, which libsndfile by default scales
// to the range -1 to 1, so peak and the limits in the tests are fractions of full scale.
SoundInfo decode(const std::string& rel) {
    SoundInfo s;
    SF_INFO info{};
    SNDFILE* f = sf_open(bundlePath(rel).c_str(), SFM_READ, &info);
    if (!f) return s;
    // One float per channel per frame, interleaved, sized from the frame count sf_open reported.
    std::vector<float> buf(size_t(info.frames) * info.channels);
    s.frames = sf_readf_float(f, buf.data(), info.frames);
    sf_close(f);
    // sf_close has already run here, so the handle is released on every path past a successful
    // sf_open.
    s.ok = s.frames > 0;
    s.rate = info.samplerate;
    for (float v : buf) s.peak = std::max(s.peak, double(std::abs(v)));
    if (!buf.empty()) {
        s.head = std::abs(buf.front());
        s.tail = std::abs(buf.back());
    }
    return s;
}

// The named effects plus "timer_alarm/Timer alarm 1.mp3" through "Timer alarm 10.mp3"; names with
// spaces are paths as they stand in the bundle.
std::vector<std::string> soundNames() {
    std::vector<std::string> names = {
        "soundfx/tick.mp3", "soundfx/beep.mp3", "soundfx/slide.mp3", "soundfx/lock.mp3", "soundfx/menu_shutter_move.mp3",
        "soundfx/menu_item_rotated.mp3", "soundfx/menu_slided.mp3", "soundfx/menu_ok_button_clicked.mp3",
        "soundfx/morse.mp3", "seismometer/writing.mp3", "seismometer/seismometer_alarm/alarm 3.mp3",
        "teslameter_alarm/Sound 4.mp3", "metronome_beat/Wood 5.mp3", "metronome_beat/Wood 6.mp3"};
    for (int i = 1; i <= 10; ++i) names.push_back("timer_alarm/Timer alarm " + std::to_string(i) + ".mp3");
    return names;
}

TEST(BundleSounds, EveryNamedSoundDecodesWithSound) {
    for (const std::string& name : soundNames()) {
        SoundInfo s = decode(name);
        ASSERT_TRUE(s.ok) << name;
        // Every named sound must be 44.1 kHz and longer than 441 frames, which is 10 ms at that
        // rate.
        EXPECT_EQ(s.rate, 44100) << name;
        EXPECT_GT(s.frames, 441) << name;
        EXPECT_GT(s.peak, 0.05) << name << ": silent";
        // 0.55 of full scale is 20·log10(0.55) ≈ -5.2 dBFS, so the limit sits a little above the
        // -6 dBFS the message names.
        EXPECT_LE(s.peak, 0.55) << name << ": louder than about -6 dBFS";
    }
}

TEST(BundleSounds, OneShotSoundsStartAndEndQuietly) {
    for (const std::string& name : soundNames()) {
        // These two are excluded by name; every other sound must begin below 0.05 and end below
        // 0.02 of full scale.
        if (name == "soundfx/morse.mp3" || name == "seismometer/writing.mp3") continue;   // loops
        SoundInfo s = decode(name);
        ASSERT_TRUE(s.ok) << name;
        EXPECT_LT(s.tail, 0.02) << name << ": ends with a click";
        EXPECT_LT(s.head, 0.05) << name << ": starts with a click";
    }
}

TEST(BundleSounds, PickerFoldersOfferSeveralChoices) {
    // Walks each picker folder and its subfolders and checks every .mp3 found, not only the ones
    // soundNames lists; each folder needs at least three.
    for (const char* folder : {"seismometer/seismometer_alarm", "teslameter_alarm", "timer_alarm", "metronome_beat"}) {
        int mp3 = 0;
        // Entries come back relative to the folder, which is why the folder is put back in front
        // before decoding.
        for (const std::string& f : Files::listRecursive(bundlePath(folder)))
            if (Files::pathExtension(f) == "mp3") {
                ++mp3;
                SoundInfo s = decode(std::string(folder) + "/" + f);
                EXPECT_TRUE(s.ok) << folder << "/" << f;
                EXPECT_LE(s.peak, 0.55) << folder << "/" << f << ": louder than about -6 dBFS";
                EXPECT_LT(s.tail, 0.02) << folder << "/" << f << ": ends with a click";
            }
        EXPECT_GE(mp3, 3) << folder;
    }
}

// --- fonts -------------------------------------------------------------------------------------

TEST(BundleFonts, EveryNamedFontResolvesToTheBuiltFont) {
    // Registers the font files in the bundle's fonts folder; an empty result means no family came
    // from that folder.
    auto families = Font::registerFontsIn(bundlePath("fonts"));
    EXPECT_FALSE(families.empty());
    // Each name the code asks for must reach a face; the two base names must also reach a family.
    for (const char* name : {"MyLed-Digital", "EurostileLT", "EurostileLT-Demi", "DBLCDTempBlack"})
        EXPECT_TRUE(Font::resolvesToFace(name)) << name;
    EXPECT_TRUE(Font::resolvesToFamily("MyLed-Digital"));
    EXPECT_TRUE(Font::resolvesToFamily("EurostileLT"));
}

// Only the first glyph of the string is used; a string with no glyph indexes gives an empty path.
QPainterPath glyphPath(const QRawFont& f, const QString& ch) {
    auto ids = f.glyphIndexesForString(ch);
    return ids.isEmpty() ? QPainterPath() : f.pathForGlyph(ids[0]);
}

TEST(BundleFonts, LedFontDrawsItsSymbolCharacters) {
    // Opened straight from the file at a pixel size of 40, independent of the registration in the
    // test above.
    QRawFont f(QString::fromStdString(bundlePath("fonts/MyLed-Digital.ttf")), 40);
    ASSERT_TRUE(f.isValid());
    // "~" is the degree sign, "`" plus-minus, "|" micro.
    EXPECT_EQ(glyphPath(f, "~"), glyphPath(f, QString(QChar(0xB0))));
    EXPECT_EQ(glyphPath(f, "`"), glyphPath(f, QString(QChar(0xB1))));
    QPainterPath micro = glyphPath(f, "|");
    EXPECT_FALSE(micro.isEmpty());
    // Qt places glyph outlines with the baseline at y = 0 and y growing downward, so a
    // bounding-rect bottom greater than 0 means part of the glyph hangs below the baseline.
    EXPECT_GT(micro.boundingRect().bottom(), 0) << "the micro sign has a descender";
    // Digits share one advance, so readouts do not jitter; a space is a blank cell.
    const double w = f.advancesForGlyphIndexes(f.glyphIndexesForString("0"))[0].x();
    for (QChar d : QStringLiteral("123456789 "))
        EXPECT_DOUBLE_EQ(f.advancesForGlyphIndexes(f.glyphIndexesForString(QString(d)))[0].x(), w) << QString(d).toStdString();
}

// --- layout constants --------------------------------------------------------------------------

const std::vector<std::string>& dimensKeys() {
    // Every constant the layout reads; both dimens tests iterate this list, so each constants file
    // must hold all of them.
    static const std::vector<std::string> keys = {
        "ACTION_VIEW_FONT_SIZE", "ACTION_VIEW_SPACE_BTW_BUTTONS", "ALERT_VIEW_BUTTON_AND_BUTTON_SPACE",
        "ALERT_VIEW_BUTTON_FONT_SIZE", "ALERT_VIEW_MESSAGE_AND_BUTTON_SPACE", "ALERT_VIEW_MESSAGE_FONT_SIZE",
        "ALERT_VIEW_TOP_MARGIN", "GENERAL_BUTTON_SPACE", "GENERAL_BUTTON_VMARGIN", "GENERAL_PICKER_WIDTH",
        "MENU_LED_AND_FLASHLIGHT_BTN_SPACE", "MENU_LED_SCREEN_TOP_MARGIN", "MENU_LED_TOOL_CODE_FONT_SIZE",
        "MENU_LED_TOOL_NAME_FONT_SIZE", "MENU_NATIVE_AD_TOP_MARGIN", "NAVIGATION_BAR_BACK_BUTTON_TITLE_MARGIN",
        "NAVIGATION_BAR_HEIGHT", "NAVIGATION_BAR_TITLE_FONT_SIZE", "NUMPAD_VIEW_FONT_SIZE",
        "PLUMB_BOB_HORZ_MARGIN_BTW_LEFT_LAMP_AND_LEFT_BOARD", "PLUMB_BOB_LED_SCREEN_LEFT_MARGIN",
        "PLUMB_BOB_LED_SCREEN_TOP_MARGIN", "PLUMB_BOB_LED_UNIT_FONT_SIZE", "PLUMB_BOB_LED_VALUE_FONT_SIZE",
        "PLUMB_BOB_VERT_MARGIN_BTW_BOTTOM_BOARD_AND_TOP_FLOOR", "PLUMB_BOB_VERT_MARGIN_BTW_BOTTOM_DOCK_AND_BOTTOM_FLOOR",
        "PLUMB_BOB_VERT_MARGIN_BTW_TOP_DOCK_INDICATOR_AND_TOP_DOCK", "PLUMB_BOB_VERT_OFFSET_OF_PERSPECTIVE_ORIGIN",
        "SECTION_TITLE_LABEL_BOTTOM_MARGIN", "SECTION_TITLE_LABEL_LEFT_MARGIN", "SEISMOMETER_ALARM_FONT_SIZE",
        "SEISMOMETER_ALARM_LINE_THRESHOLD_FONT_SIZE", "SEISMOMETER_ALARM_LINE_THRESHOLD_TOP_MARGIN",
        "SEISMOMETER_COUNT_DOWN_FONT_SIZE", "SEISMOMETER_GRAPH_TIMELINE_BOTTOM_MARGIN",
        "SEISMOMETER_GRAPH_TIMELINE_FONT_SIZE", "SEISMOMETER_GRAPH_TIMELINE_LEFT_MARGIN",
        "SEISMOMETER_GRAPH_TIMELINE_LINE_MARGIN", "SEISMOMETER_HOLE_FRAME_AND_START_STOP_BUTTON_SPACE",
        "SEISMOMETER_LASER_LAMP_Y", "SEISMOMETER_OXYZ_VIEW_RIGHT_MARGIN", "SEISMOMETER_OXYZ_VIEW_SIZE",
        "SEISMOMETER_OXYZ_VIEW_TOP_MARGIN", "SEISMOMETER_TOGGLE_BUTTON_SPACE", "SLIDER_ROW_WITH_ICONS_HMARGIN",
        "SPIRIT_LEVEL_LED_SCREEN_LEFT_MARGIN", "SPIRIT_LEVEL_LED_SCREEN_TOP_MARGIN", "SPIRIT_LEVEL_STRIPE_OFFSET_FROM_CENTER",
        "SURFACE_LEVEL_LED_SCREEN_LEFT_MARGIN", "SURFACE_LEVEL_LED_SCREEN_TOP_MARGIN", "SURFACE_LEVEL_LED_UNIT_FONT_SIZE",
        "SURFACE_LEVEL_LED_UNIT_SMALL_FONT_SIZE", "SURFACE_LEVEL_LED_VALUE_FONT_SIZE",
        "SURFACE_LEVEL_STRIPE_OFFSET_FROM_CENTER", "TABLEVIEWCELL_FONT_SIZE", "TABLEVIEW_SECTION_FOOTER_HEIGHT",
        "TABLEVIEW_SECTION_HEADER_HEIGHT", "TABLEVIEW_SECTION_HEADER_NO_TITLE_HEIGHT", "TOOLTIP_MESSAGE_FONT_SIZE"};
    return keys;
}

TEST(BundleDimens, EveryDeviceClassHasEveryKeyAsANumber) {
    // The small-phone file is checked once here although two device classes in kDevices use it.
    for (const char* file : {"dimens-iPhone", "dimens-iPhone6", "dimens-iPhone6Plus", "dimens-iPad"}) {
        // The bundle root is set before each lookup so bundleResource finds the file by name and
        // type; an empty path means the file is not in the bundle.
        Paths::setBundle(testsupport::bundleDir());
        std::string path = Paths::bundleResource(file, "plist");
        ASSERT_FALSE(path.empty()) << file;
        auto v = PropertyList::read(path);
        ASSERT_TRUE(v && v->isDictionary()) << file;
        for (const std::string& key : dimensKeys()) {
            ASSERT_TRUE(v->hasKey(key)) << file << " lacks " << key;
            // A key may hold an integer or a real; a string or any other kind of value fails.
            EXPECT_TRUE((*v)[key].isInteger() || (*v)[key].isReal()) << file << " " << key;
        }
    }
}

TEST(BundleDimens, FontSizesArePositiveAndGrowWithTheScreen) {
    std::map<std::string, Value> files;
    // Values are copied into the map under their file names so the font sizes can be compared
    // between files.
    for (const char* file : {"dimens-iPhone", "dimens-iPhone6", "dimens-iPhone6Plus", "dimens-iPad"})
        files[file] = *PropertyList::read(bundlePath(std::string(file) + ".plist"));
    for (const std::string& key : dimensKeys()) {
        // Only keys containing "FONT_SIZE" are checked: each must exceed 5 on the small phone and
        // must not shrink from the small phone to the iPad; the two middle files are read but not
        // compared.
        if (key.find("FONT_SIZE") == std::string::npos) continue;
        EXPECT_GT(files["dimens-iPhone"][key].intValue(), 5) << key;
        EXPECT_LE(files["dimens-iPhone"][key].intValue(), files["dimens-iPad"][key].intValue()) << key;
    }
}

// --- strings -----------------------------------------------------------------------------------

TEST(BundleStrings, EnglishTableParsesAndHoldsEveryText) {
    // err receives the parser's message and is printed when parsing fails.
    std::string err;
    auto parsed = LocalizedStrings::parse(testsupport::readFile(bundlePath("en.lproj/Localizable.strings")), &err);
    ASSERT_TRUE(parsed) << err;
    std::map<std::string, std::string> table = *parsed;
    const char* keys[] = {
        "Export Data via Email", "Clear Graph", "Close", "C", "Done", "Timer %d", "Timer done!", "Settings", "General",
        "About", "Protractor", "Ruler", "Spirit Level", "Surface Level", "Plumb Bob", "Seismometer", "Stopwatch", "Timers",
        "Metronome", "Decibel", "Teslameter", "Compass", "Altimeter", "Barometer", "Flashlight", "Sound FX", "Enable",
        "Help", "Show Tooltip", "Auto-lock Screen", "Disable", "Degree", "Radian", "Gradian", "Revolution", "Slope",
        "Bubble", "Galaxy", "Linear", "Logarithmic", "High", "Medium", "Low", "Every Beat", "First Beat", "True north",
        "Magnetic north", "Meter", "Foot", "Unit", "Theme", "Unit Display", "Sensitivity", "Calibration",
        "Reset to Default", "Background", "Graph", "Scale", "Update Frequency", "Alert", "Sound", "Timeline", "Show",
        "OK", "Cancel", "Do you want to continue?", "This will reset calibration to its default values.",
        "This will clear all the history.", "You must setup %@ account on your device to use this feature", "Mail",
        "%@ data", "Thanks for using %@.\n", "Date,Time,X-Axis,Y-Axis,Z-Axis\n", "Stop", "Rate app", "Share app",
        "Follow us on Twitter", "Look at this awesome application:\n",
        "Your device currently does not support this mode. Enable location services and internet to use this.",
        "Tap to lock or unlock the tool", "Tap for info & settings", "Tap to calibrate", "Tap to change unit",
        "Tap to show/hide the secondary position indicator", "PlumBob_iPhone: Tap for info & settings",
        "PlumBob_iPhone: Tap to lock or unlock the tool", "PlumBob_iPad: Tap to calibrate", "Tap to turn on/off the alarm",
        "In lock mode, drag the screen to view the history", "Tap to start/stop the tool",
        "Tap to turn on/off the vibration detection on the x-, y- and/or z-axis", "The settings could not be saved.",
        "The timers could not be saved.", "The stopwatch could not be saved.", "The calibration could not be saved."};
    for (const char* k : keys) {
        // ASSERT stops at the first missing key, so one run reports only one absent key; empty
        // texts are reported one by one.
        ASSERT_TRUE(table.count(k)) << "missing " << k;
        EXPECT_FALSE(table[k].empty()) << k;
    }
    // Device-specific tooltip keys show their text without the prefix.
    EXPECT_EQ(table["PlumBob_iPhone: Tap for info & settings"].find("PlumBob"), std::string::npos);
    // Tooltips break lines only where the text says; keep every line short enough for a phone.
    for (const auto& [k, v] : table) {
        // rfind(prefix, 0) == 0 is a starts-with test, so only keys beginning with "Tap",
        // "PlumBob" or "In lock" are measured.
        if (k.rfind("Tap", 0) != 0 && k.rfind("PlumBob", 0) != 0 && k.rfind("In lock", 0) != 0) continue;
        std::stringstream ss(v);
        // Lines are split at '\n' and measured in bytes, so a non-ASCII character counts for more
        // than one against the limit of 26.
        for (std::string line; std::getline(ss, line);) EXPECT_LE(line.size(), 26u) << k;
    }
    // Format specifiers survive translation.
    EXPECT_NE(table["Timer %d"].find("%d"), std::string::npos);
    EXPECT_NE(table["%@ data"].find("%@"), std::string::npos);
}

TEST(BundleStrings, LookupGivesTheScreenText) {
    // The bundle is set and the table reloaded before lookup, so the expected texts come from the
    // test bundle's English table.
    Paths::setBundle(testsupport::bundleDir());
    LocalizedStrings::reload();
    // The prefixed key and the plain key give different line breaks of the same words; a key with
    // no special text maps to itself.
    EXPECT_EQ(LocalizedStrings::localizedString("PlumBob_iPhone: Tap for info & settings"), "Tap for\ninfo &\nsettings");
    EXPECT_EQ(LocalizedStrings::localizedString("Tap for info & settings"), "Tap for info\n& settings");
    EXPECT_EQ(LocalizedStrings::localizedString("Spirit Level"), "Spirit Level");
}

// --- advertising settings ----------------------------------------------------------------------

TEST(BundleAdvertising, SettingsFileHoldsEveryIdentifierTheLaunchReads) {
    // The launch identifiers listed next must all be present as non-empty strings.
    auto v = PropertyList::read(bundlePath("ads.plist"));
    ASSERT_TRUE(v && v->isDictionary());
    for (const char* key : {"BannerAdUnitID", "InterstitialAdUnitID", "NativeAdUnitID", "AnalyticsTrackingID", "AppStoreID",
                            "StoreURL", "HouseAdURL"}) {
        ASSERT_TRUE((*v)[key].isString()) << key;
        EXPECT_FALSE((*v)[key].stringValue().empty()) << key;
    }
    // The rating prompt and the store address take the identifier as decimal digits.
    const std::string id = (*v)["AppStoreID"].stringValue();
    // Only digits are allowed, so "12345" passes and "id12345" fails; the next check then requires
    // the same digits inside StoreURL.
    EXPECT_EQ(id.find_first_not_of("0123456789"), std::string::npos) << id;
    EXPECT_NE((*v)["StoreURL"].stringValue().find(id), std::string::npos);
    // The simulator first, then the devices; every entry a string.
    const Value::Array& devices = (*v)["TestDevices"].arrayValue();
    // Only the count of nine and that each entry is a non-empty string are checked; the order is
    // not.
    ASSERT_EQ(devices.size(), 9u);
    for (const Value& d : devices) EXPECT_TRUE(d.isString() && !d.stringValue().empty());
}

// --- everything the code names ------------------------------------------------------------------

// The application's source files, as (path under sources/, text).
std::vector<std::pair<std::string, std::string>> sourceFiles() {
    // Paths come back relative to sources/ and only .cpp and .h files are kept; each call lists
    // and reads the whole tree again.
    std::vector<std::pair<std::string, std::string>> out;
    for (const std::string& rel : Files::listRecursive(testsupport::sourceDir() + "/sources")) {
        const std::string ext = Files::pathExtension(rel);
        if (ext == "cpp" || ext == "h") out.emplace_back(rel, testsupport::readFile(testsupport::sourceDir() + "/sources/" + rel));
    }
    return out;
}

// The string literals of a piece of code, unescaped; adjacent literals are joined as the
// compiler joins them.
std::vector<std::string> literalsIn(const std::string& text) {
    // joinNext is true right after a literal closes and stays true across whitespace; any other
    // character clears it, so "ab" "cd" becomes one entry "abcd" while "ab", "cd" gives two.
    std::vector<std::string> out;
    bool joinNext = false;
    for (size_t i = 0; i < text.size(); ++i) {
        // A quote preceded by a backslash or by a single quote does not open a literal, so '"' and
        // escaped quotes outside strings are not read as strings.
        if (text[i] != '"' || (i > 0 && text[i - 1] == '\\') || (i > 0 && text[i - 1] == '\'')) {
            if (!std::isspace(static_cast<unsigned char>(text[i]))) joinNext = false;
            continue;
        }
        std::string lit;
        size_t j = i + 1;
        // A literal ends at the next unescaped quote or at a newline; one cut off by a newline is
        // dropped, not stored.
        for (; j < text.size() && text[j] != '"' && text[j] != '\n'; ++j) {
            if (text[j] == '\\' && j + 1 < text.size()) {
                ++j;
                // \n and \t are decoded; any other escape keeps the character after the backslash,
                // so "a\"b" gives a"b and "a\\b" gives a\b.
                lit += text[j] == 'n' ? '\n' : text[j] == 't' ? '\t' : text[j];
            } else {
                lit += text[j];
            }
        }
        if (j < text.size() && text[j] == '"') {
            if (joinNext && !out.empty()) out.back() += lit;
            else out.push_back(lit);
            joinNext = true;
        }
        // Scanning resumes after the closing quote, since the loop's ++i steps past j.
        i = j;
    }
    return out;
}

// String literals of every source file of the application.
std::vector<std::string> sourceLiterals() {
    std::vector<std::string> out;
    for (const auto& [rel, text] : sourceFiles())
        for (std::string& lit : literalsIn(text)) out.push_back(std::move(lit));
    return out;
}

// The text between the parenthesis or brace at `open` and its partner (strings skipped).
std::string balanced(const std::string& text, size_t open) {
    // Any opening character other than '(' is paired with '}'; depth starts at zero and counts the
    // opening character itself. balanced("f(a(b)c)", 1) gives "a(b)c", and with no partner the
    // result is empty.
    const char o = text[open], c = o == '(' ? ')' : '}';
    int depth = 0;
    bool inString = false;
    for (size_t i = open; i < text.size(); ++i) {
        const char ch = text[i];
        if (inString) {
            // Inside a string a backslash skips the next character, so an escaped quote does not
            // end the string.
            if (ch == '\\') ++i;
            else if (ch == '"') inString = false;
        } else if (ch == '"') {
            inString = true;
        } else if (ch == o) {
            ++depth;
        } else if (ch == c && --depth == 0) {
            return text.substr(open + 1, i - open - 1);
        }
    }
    return {};
}

// Letters, digits and the underscore, tested on the unsigned value so bytes above 127 are not
// passed to isalnum as negative numbers.
bool isIdentChar(char ch) { return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_'; }

// The literals of the initialiser of `name` (a table: "name[...] = {...}", "name = {...}"),
// looked for in `preferred` first, then in every file.
std::vector<std::string> tableLiterals(const std::string& name, const std::string& preferred,
                                       const std::vector<std::pair<std::string, std::string>>& files) {
    // Matches the name as a whole word, then an optional bracket suffix, an optional '=' and an
    // opening brace, so "kNames[] = {", "kNames = {" and "kNames{" all match.
    const std::regex decl("\\b" + name + "\\s*(\\[[^\\]]*\\])?\\s*=?\\s*\\{");
    auto find = [&](const std::string& text) -> std::optional<std::vector<std::string>> {
        std::smatch m;
        if (!std::regex_search(text, m, decl)) return std::nullopt;
        // The match ends on the brace, so its position is the end of the match minus one; only
        // literals between it and its partner are returned.
        return literalsIn(balanced(text, size_t(m.position(0) + m.length(0) - 1)));
    };
    // The file that made the call is searched first, so a local table wins over one of the same
    // name elsewhere; with no match anywhere the result is empty and the caller adds no keys.
    if (auto found = find(preferred)) return *found;
    for (const auto& [rel, text] : files)
        if (auto found = find(text)) return *found;
    return {};
}

// Keys the code asks the string table for: the literals in the argument of each
// LocalizedString(...) or localised(...) call, and the literals of a table that the argument
// indexes ("kNames[i]") or walks with a range-for ("p.unit" of "for (... p : kPresets)").
// Keys held in plain variables are listed in EnglishTableParsesAndHoldsEveryText.
std::map<std::string, std::string> localizedKeysInSources() {
    // emplace keeps the first file found for a key, so a report names only one of the files that
    // ask for it.
    std::map<std::string, std::string> keys;   // key -> a file that asks for it
    const auto files = sourceFiles();
    for (const auto& [rel, text] : files) {
        for (const std::string call : {"LocalizedString(", "localised("}) {
            for (size_t at = text.find(call); at != std::string::npos; at = text.find(call, at + 1)) {
                // A name preceded by an identifier character, ':' or '~' is part of a longer or
                // qualified name, such as "myLocalizedString(" or "Strings::localised(", and is
                // skipped.
                if (at > 0 && (isIdentChar(text[at - 1]) || text[at - 1] == ':' || text[at - 1] == '~')) continue;
                // at + call.size() - 1 is the opening parenthesis, so arg is the whole argument
                // list without its parentheses.
                const std::string arg = balanced(text, at + call.size() - 1);
                for (const std::string& lit : literalsIn(arg)) keys.emplace(lit, rel);
                for (size_t i = 0; i < arg.size(); ++i) {
                    // Only identifiers that start a token are looked at; one right after '.' is a
                    // member name, such as unit in "p.unit", and is skipped.
                    if (!isIdentChar(arg[i]) || (i > 0 && (isIdentChar(arg[i - 1]) || arg[i - 1] == '.'))) continue;
                    size_t j = i;
                    while (j < arg.size() && isIdentChar(arg[j])) ++j;
                    const std::string id = arg.substr(i, j - i);
                    std::string table;
                    // An identifier followed by '[' is taken as a table, so "kNames[i]" adds every
                    // literal of kNames.
                    if (j < arg.size() && arg[j] == '[') {
                        table = id;
                    } else if (j < arg.size() && arg[j] == '.') {
                        std::smatch m;
                        const std::regex loop("for\\s*\\([^;)]*\\b" + id + "\\s*:\\s*(\\w+)\\s*\\)");
                        if (std::regex_search(text, m, loop)) table = m[1];
                    }
                    if (!table.empty())
                        for (const std::string& lit : tableLiterals(table, text, files)) keys.emplace(lit, rel);
                    // Skips the rest of the identifier so its later characters are not read as new
                    // tokens.
                    i = j;
                }
            }
        }
    }
    return keys;
}

TEST(BundleFromSources, EveryTextTheCodeAsksForIsInTheStringTable) {
    // Parsed without an error string, so a failure shows only as the assertion.
    auto parsed = LocalizedStrings::parse(testsupport::readFile(bundlePath("en.lproj/Localizable.strings")));
    ASSERT_TRUE(parsed);
    auto keys = localizedKeysInSources();
    // The instruments' names on the menu and the settings pages' titles, from their tables.
    for (const char* title : kSettingsPageTitles) keys.emplace(title, "app/ToolRegistry.h (kTools) and app/Settings/SettingsPages.h");
    // The scan sees direct keys, tables and range-for walks.
    for (const char* seen : {"OK", "Timers", "Sound FX", "High", "seconds", "Unit Display", "Bubble"})
        EXPECT_TRUE(keys.count(seen)) << "the scan misses " << seen;
    for (const auto& [key, file] : keys) {
        EXPECT_TRUE(parsed->count(key)) << "missing text \"" << key << "\" asked for in " << file;
        // The empty-text check runs only for keys that are present, so a missing key is reported
        // once.
        if (parsed->count(key)) EXPECT_FALSE(parsed->at(key).empty()) << key;
    }
}

// An empty tail always matches; a tail longer than s never does.
bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(BundleFromSources, EveryImageSoundAndLayoutKeyTheCodeNamesExists) {
    std::set<std::string> keys(dimensKeys().begin(), dimensKeys().end());
    auto dimens = PropertyList::read(bundlePath("dimens-iPhone.plist"));
    ASSERT_TRUE(dimens);
    // Each literal takes the first branch that fits: an exact scaled file name, an image name, a
    // sound path, or an upper-case layout key; anything else is ignored.
    for (const std::string& lit : sourceLiterals()) {
        const bool scaled = endsWith(lit, "_2x.png") || endsWith(lit, "_4x.png");   // a file name, not an image name
        // Literals containing a space or '%', such as format strings, are kept out of the two
        // image branches.
        if (lit.find_first_of(" %") == std::string::npos && scaled) {
            EXPECT_TRUE(Files::exists(bundlePath(lit))) << lit;
        } else if (lit.find_first_of(" %") == std::string::npos && endsWith(lit, ".png")) {
            // Each image name needs both its 2x and its 4x file.
            EXPECT_TRUE(Files::exists(bundlePath(base(lit) + "_2x.png"))) << lit;
            EXPECT_TRUE(Files::exists(bundlePath(base(lit) + "_4x.png"))) << lit;
        } else if (lit.find('/') != std::string::npos && endsWith(lit, ".mp3") && lit.find('%') == std::string::npos) {
            EXPECT_TRUE(decode(lit).ok) << lit;
        } else if (lit.size() > 3 && lit.find('_') != std::string::npos &&
                   lit.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_") == std::string::npos) {
            EXPECT_TRUE(dimens->hasKey(lit)) << "layout key " << lit;
        }
    }
}

} // namespace
