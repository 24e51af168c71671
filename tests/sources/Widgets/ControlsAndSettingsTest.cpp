// The custom switch, slider, multi-state button, page control and text controls, and the
// settings page base with its cell images and list cells, from fixture images.
#include <gtest/gtest.h>

#include "Common/CellBackgroundView.h"
#include "Common/CustomCell.h"
#include "Common/QXMultiStateButton.h"
#include "Common/SettingsCellImages.h"
#include "Common/UICustomPageControl.h"
#include "Common/UICustomSlider.h"
#include "Common/UICustomSwitch.h"
#include "Common/UICustomTextField.h"
#include "Common/UICustomTextView.h"
#include "Common/UIView_Settings.h"
#include "WidgetTestSupport.h"
#include "platform/foundation/Value.h"
#include "tests/support/TestNames.h"

using namespace widgets;

namespace {

class ControlsTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        // The switch strip is 40 wide and its mask 24, which gives the off offset of 24 - 40 = -16
        // checked below.
        writeImage("settings_switch_1x.png", Image::solid(Size(40, 10), Color::green(), 1));
        writeImage("settings_switch_mask_1x.png", Image::solid(Size(24, 10), Color::black(), 1));
        writeImage("settings_slider_1x.png", Image::solid(Size(99, 30), Color::blue(), 1));
        writeImage("settings_slider_min_sensitivity_1x.png", Image::solid(Size(24, 24), Color::red(), 1));
        writeImage("settings_slider_max_sensitivity_1x.png", Image::solid(Size(24, 24), Color::red(), 1));
    }
    // This returns the recorded plays of the menu rotation sound. The switch tests count these as
    // clicks.
    std::vector<std::string> clicks() const { return sounds("soundfx/menu_item_rotated.mp3"); }
};

}  // namespace

TEST_F(ControlsTest, SwitchTakesTheMaskSizeAndShowsItsState) {
    auto sw = make<UICustomSwitch>(Rect(5, 6, 100, 100));
    // The switch ignores the requested size and takes the mask's 24 x 10 size, keeping only the
    // requested origin.
    EXPECT_EQ(sw->frame(), Rect(5, 6, 24, 10));
    EXPECT_FALSE(sw->isOn());
    // Off shows the strip's right end through the mask at x = -16; on aligns its left end at x =
    // 0.
    EXPECT_EQ(sw->switchView()->frame().x(), -16);  // off: the strip's right end
    sw->setOn(true);
    EXPECT_EQ(sw->switchView()->frame().x(), 0);
}

TEST_F(ControlsTest, SwitchReportsAndClicksAtTheEndOfEachToggle) {
    auto sw = make<UICustomSwitch>(Rect(10, 10, 0, 0));
    stageView()->addSubview(sw);
    int changes = 0;
    std::vector<bool> seen;
    sw->addTarget(ControlEvent::ValueChanged, [&](Control* c) {
        ++changes;
        seen.push_back(static_cast<UICustomSwitch*>(c)->isOn());
    });
    // Setting the state in code sends no event and plays no click, even after the animation time
    // has passed.
    sw->setOn(true);  // silent
    wait(0.5);
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(clicks().empty());

    // A tap flips the state at once, but ValueChanged and the click come only once the strip
    // stops. That happens after more than 0.1 s and within 0.25 s of the tap.
    tap(Point(20, 15));
    EXPECT_FALSE(sw->isOn());
    EXPECT_EQ(changes, 0);  // not before the strip stops
    wait(0.1);
    EXPECT_EQ(changes, 0);
    wait(0.15);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(clicks().size(), 1u);
    EXPECT_EQ(sw->switchView()->frame().x(), -16);

    // Two quick toggles: each reports once, the interrupted one too.
    tap(Point(20, 15));
    wait(0.05);
    // The second tap comes 0.05 s after the first, while the strip is still moving. Both toggles
    // still report, for a total of 1 + 2 = 3. The state goes off, on, off, so the last value seen
    // is false.
    tap(Point(20, 15));
    wait(0.5);
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(seen.back(), false);
    EXPECT_EQ(clicks().size(), 3u);

    // No click with the sound off or the volume down; the event still comes.
    gSettings.set(kGeneralSoundEnable, Value(false));
    // With sound disabled, and then with the output volume at 0, each tap still sends its event
    // but plays no click. Events reach 5 while clicks stay at 3.
    tap(Point(20, 15));
    wait(0.3);
    Simulator::shared().outputVolume = 0;
    gSettings.set(kGeneralSoundEnable, Value(true));
    tap(Point(20, 15));
    wait(0.3);
    EXPECT_EQ(changes, 5);
    EXPECT_EQ(clicks().size(), 3u);
}

struct SliderCase {
    float min, max, value;
    // The table gives filled and empty as fractions. The test multiplies each one by the stretch S
    // before comparing it with a piece width.
    double filled;  // width of the filled body
    double empty;   // width of the empty body
};

class SliderTrack : public ControlsTest, public ::testing::WithParamInterface<SliderCase> {};

// Pieces of 11 points (99 / 9); the track view is the platform track's width.
TEST_P(SliderTrack, BodiesSplitTheStretchAtTheValue) {
    const SliderCase& c = GetParam();
    // Passing true gives a slider without the end icons (see SliderIconsAndThumb), so the track's
    // width depends only on the slider.
    auto slider = make<UICustomSlider>(Rect(0, 0, 300, 40), true);
    slider->setMinimumValue(c.min);
    slider->setMaximumValue(c.max);
    slider->setValue(c.value);
    UISliderTrackView* track = slider->trackView();
    ASSERT_EQ(track->superview(), slider.get());
    EXPECT_EQ(track->frame().height(), 30);
    // The 30-high track is centred in the 40-high slider: (40 - 30) / 2 = 5.
    EXPECT_EQ(track->frame().y(), 5);
    // M is one 11-point piece of the 99-wide image, and L is the track width less two margins,
    // truncated. S is what remains between the two 11-wide end caps, shared by the filled and
    // empty bodies.
    const double M = 11, L = std::trunc(track->bounds().width() - 2 * M), S = L - 22;
    const auto pieces = track->trackPieces(slider->fraction());
    ASSERT_EQ(pieces.size(), 4u);
    EXPECT_EQ(pieces[0].dest, Rect(M, 0, 11, 30));
    EXPECT_DOUBLE_EQ(pieces[1].dest.width(), c.filled * S);
    EXPECT_DOUBLE_EQ(pieces[2].dest.width(), c.empty * S);
    // The right end cap ends exactly at M + L, so any fractional track width is lost in L's
    // truncation rather than in the caps.
    EXPECT_EQ(pieces[3].dest, Rect(M + L - 11, 0, 11, 30));
    // The body pieces are 22 wide, two of the 11-point slices, at the full 30-point height.
    EXPECT_EQ(pieces[1].image->size(), Size(22, 30));
}

INSTANTIATE_TEST_SUITE_P(Table, SliderTrack,
                         ::testing::Values(SliderCase{0, 1, 0, 0, 1}, SliderCase{0, 1, 1, 1, 0},
                                           SliderCase{0, 10, 2.5f, 0.25, 0.75},
                                           // Equal ends: the thumb at the minimum, no division by zero.
                                           SliderCase{5, 5, 5, 0, 1}),
                         [](const ::testing::TestParamInfo<SliderCase>& info) {
                             const SliderCase& c = info.param;
                             // Cases are named from the formatted range and value, for example
                             // "From 0 to 10 at 2.5", which is passed through testName.
                             return testsupport::testName(stringWithFormat("From %g to %g at %g", c.min, c.max, c.value));
                         });

TEST_F(ControlsTest, SliderIconsAndThumb) {
    auto withIcons = make<UICustomSlider>(Rect(0, 0, 300, 40));
    EXPECT_TRUE(withIcons->minimumValueImage());
    EXPECT_TRUE(withIcons->maximumValueImage());
    auto without = make<UICustomSlider>(Rect(0, 0, 300, 40), true);
    EXPECT_FALSE(without->minimumValueImage());
    EXPECT_FALSE(without->maximumValueImage());
    ASSERT_TRUE(without->currentThumbImage());
    EXPECT_EQ(without->currentThumbImage()->size(), Size(33, 30));
    EXPECT_FALSE(without->trackView()->isUserInteractionEnabled());
    // Equal ends draw without trouble.
    without->setMinimumValue(3);
    without->setMaximumValue(3);
    stageView()->addSubview(without);
    // A minimum equal to the maximum must still render; the table above expects such a slider to
    // sit at fraction 0.
    EXPECT_TRUE(window->render());
}

TEST_F(ControlsTest, MultiStateStripBands) {
    auto button = make<QXMultiStateButton>(Rect(0, 0, 30, 30));
    PixelCanvas strip(20, 90);
    strip.fill(0, 0, 20, 30, Pixel{255, 0, 0, 255});
    strip.fill(0, 30, 20, 30, Pixel{0, 255, 0, 255});
    strip.fill(0, 60, 20, 30, Pixel{0, 0, 255, 255});
    ImagePtr named = strip.image();
    named->setName("button_strip.png");
    // The 20 x 90 strip is split into three bands of 90 / 3 = 30 rows, one per state, top band
    // first.
    button->setBackgroundImage(named, 3);
    ASSERT_EQ(button->stateImages().size(), 3u);
    // Every band answers to the strip's bundle name.
    for (const ImagePtr& band : button->stateImages()) EXPECT_EQ(band->name(), "button_strip.png");
    EXPECT_EQ(button->debugImageName(), "button_strip.png");
    EXPECT_EQ(button->stateImages()[1]->size(), Size(20, 30));
    EXPECT_EQ(button->imageForState(ControlState::Normal), button->stateImages()[0]);
    // The current state's band is used for both the normal and the highlighted look.
    button->setState(2);
    EXPECT_EQ(button->imageForState(ControlState::Normal), button->stateImages()[2]);
    EXPECT_EQ(button->imageForState(ControlState::Highlighted), button->stateImages()[2]);
    EXPECT_EQ(button->stateImages()[2]->pixel(5, 5), (Pixel{0, 0, 255, 255}));
    button->setState(3);  // out of range: the previous band stays
    EXPECT_EQ(button->getState(), 3);
    // The state number is stored even when it is out of range, but the image stays on the last
    // band that existed.
    EXPECT_EQ(button->imageForState(ControlState::Normal), button->stateImages()[2]);
}

TEST_F(ControlsTest, TwoStateBackgroundHalves) {
    auto button = make<Button>(Rect(0, 0, 40, 20));
    PixelCanvas img(40, 40);
    img.fill(0, 0, 40, 20, Pixel{255, 0, 0, 255});
    img.fill(0, 20, 40, 20, Pixel{0, 0, 255, 255});
    ImagePtr named = img.image();
    named->setName("button_calibration.png");
    // The 40 x 40 image is split into a top half for normal and a bottom half for pressed, each 40
    // x 20.
    setBackgroundImage(*button, named);
    ImagePtr normal = button->backgroundImageForState(ControlState::Normal);
    ImagePtr pressed = button->backgroundImageForState(ControlState::Highlighted);
    ASSERT_TRUE(normal && pressed);
    EXPECT_EQ(normal->size(), Size(40, 20));
    EXPECT_EQ(normal->pixel(3, 3), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(pressed->pixel(3, 3), (Pixel{0, 0, 255, 255}));
    EXPECT_TRUE(normal->isStretchable());
    // The stretch cap is half the width, 40 / 2 = 20, with no top cap, so each half stretches only
    // horizontally.
    EXPECT_EQ(normal->capInsets().left, 20);
    EXPECT_EQ(normal->capInsets().top, 0);
    // Both halves keep the bundle name, so a dump or a script finds the button by its image,
    // pressed or not.
    EXPECT_EQ(normal->name(), "button_calibration.png");
    EXPECT_EQ(pressed->name(), "button_calibration.png");
    EXPECT_EQ(button->debugImageName(), "button_calibration.png");
    button->setHighlighted(true);
    EXPECT_EQ(button->debugImageName(), "button_calibration.png");
}

TEST_F(ControlsTest, PageControlIsTwentyPointsAPage) {
    auto pages = make<UICustomPageControl>(Rect(7, 8, 100, 50));
    pages->setNumberOfPages(3);
    // Setting the page count resizes the control to 20 points per page and 20 high. For 3 pages
    // that is 60 x 20, with the origin unchanged.
    EXPECT_EQ(pages->frame(), Rect(7, 8, 60, 20));
    pages->sizeToFit();
    EXPECT_EQ(pages->frame().height(), 20);
    EXPECT_EQ(pages->frame().origin, Point(7, 8));
    pages->setCurrentPage(2);
    EXPECT_EQ(pages->currentPage(), 2);
}

TEST_F(ControlsTest, TextControlsOfferNoEditMenu) {
    auto field = make<UICustomTextField>(Rect(0, 0, 100, 30));
    auto text = make<UICustomTextView>(Rect(0, 0, 100, 60));
    // Each listed edit action is refused by both controls, so no edit menu can offer it.
    for (const char* action : {"copy:", "paste:", "select:", "selectAll:", "cut:"}) {
        EXPECT_FALSE(field->canPerformAction(action));
        EXPECT_FALSE(text->canPerformAction(action));
    }
}

// ---------------------------------------------------------------------------------------------
// Settings page base, cell images, list cells

namespace {

const Pixel kNormal{200, 200, 200, 255}, kPressed{100, 150, 250, 255}, kLine{64, 64, 64, 255};

class SettingsTest : public WidgetTest {
protected:
    // Both the 1x and 2x list item images are written, with a 44-high normal half above a pressed
    // half. Row heights and cell images are cut from these halves.
    void SetUp() override {
        WidgetTest::SetUp();
        // Normal half over pressed half: 60 x 88, rows 44 high.
        PixelCanvas item(60, 88);
        item.fill(0, 0, 60, 44, kNormal);
        item.fill(0, 44, 60, 44, kPressed);
        for (const char* k : {"1x", "2x"}) {
            writeImage(std::string("settings_list_item_") + k + ".png", item.image());
            writeImage(std::string("settings_background_") + k + ".png", Image::solid(Size(8, 8), Color::darkGray(), 1));
        }
        writeImage("settings_list_item_separator_1x.png", Image::solid(Size(20, 2), Color::red(), 1));
        writeImage("settings_editbox_1x.png", Image::solid(Size(60, 44), Color::whiteColor(), 1));
        writeImage("settings_check_mark_1x.png", Image::solid(Size(20, 18), Color::green(), 1));
    }
    void TearDown() override {
        // The cell images live in the shared gSettingsCellImages, so they are released after each
        // test to stop one test's images leaking into the next.
        releaseSettingsCellImages();
        WidgetTest::TearDown();
    }
};

class Page : public UIView_Settings {
public:
    bool initWithFrame(const Rect& frame) override {
        if (!UIView_Settings::initWithFrame(frame)) return false;
        // Row counts per section are set before initSubviews, so the table built there can use
        // them.
        sectionRows[0] = 1;
        sectionRows[1] = 3;
        sectionRows[2] = 2;
        initSubviews();
        return true;
    }
    void initSubviews() override {
        UIView_Settings::initSubviews();
        // The page acts as the table's delegate and data source. The heights checked below
        // therefore come from UIView_Settings's overrides.
        mSettingsTable->setDelegate(this);
        mSettingsTable->setDataSource(this);
    }
    int numberOfSectionsInTableView(TableView&) override { return sections; }
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& table, const IndexPath&) override {
        return make<TableViewCell>(TableViewCellStyle::Default, "row");
    }
    // The section count can be changed by a test. Lowering it makes section 0 the last section,
    // which the footer check relies on.
    int sections = 3;
};

}  // namespace

TEST_F(SettingsTest, PageHeightsComeFromTheConstantsAndTheListItem) {
    auto page = make<Page>(Rect(0, 0, 320, 480));
    stageView()->addSubview(page);
    page->layoutIfNeeded();
    TableView& table = *page->settingsTable();
    // An odd margin of 15: 7 on each side.
    EXPECT_EQ(table.frame(), Rect(7, 0, 306, 480));
    // Every row is 44 high, half of the 88-high list item.
    EXPECT_EQ(page->getRowHeightWithIndexPath(IndexPath(0, 0)), 44);
    EXPECT_EQ(table.rectForRowAtIndexPath(IndexPath(1, 2)).height(), 44);
    // Only the first header is 40; later ones are 30. Only the last section, 2, has a footer, of
    // 20.
    EXPECT_EQ(table.rectForHeaderInSection(0).height(), 40);
    EXPECT_EQ(table.rectForHeaderInSection(1).height(), 30);
    EXPECT_EQ(table.rectForFooterInSection(0).height(), 0);
    EXPECT_EQ(table.rectForFooterInSection(1).height(), 0);
    EXPECT_EQ(table.rectForFooterInSection(2).height(), 20);
    EXPECT_EQ(table.separatorStyle(), TableViewCellSeparatorStyle::None);
    EXPECT_FALSE(table.backgroundView());
    EXPECT_TRUE(page->backgroundColor().pattern);

    gIsIpad = true;
    // On iPad the first header grows to 50 while the others stay 30.
    EXPECT_EQ(page->heightForHeaderInSection(table, 0), 50);
    EXPECT_EQ(page->heightForHeaderInSection(table, 1), 30);
    page->sections = 1;
    EXPECT_EQ(page->heightForFooterInSection(table, 0), 20);
}

TEST_F(SettingsTest, RowPositionsOfEveryPage) {
    // A section's single row gets position 3. In a three-row section the first, middle and last
    // rows get positions 0, 1 and 2.
    EXPECT_EQ(UIView_Settings::rowPosition(0, 1), 3);
    EXPECT_EQ(UIView_Settings::rowPosition(0, 3), 0);
    EXPECT_EQ(UIView_Settings::rowPosition(1, 3), 1);
    EXPECT_EQ(UIView_Settings::rowPosition(2, 3), 2);
}

TEST_F(SettingsTest, MissingListItemGivesRowHeightZero) {
    Files::remove(bundle.file("settings_list_item_1x.png"));
    clearImageCache();
    auto page = make<Page>(Rect(0, 0, 320, 480));
    // Without the list item image the row height falls to 0.
    EXPECT_EQ(page->getRowHeightWithIndexPath(IndexPath(0, 0)), 0);
    createSettingsCellImages();
    EXPECT_FALSE(gSettingsCellImages[0]);
    // Slot 0 stays empty when the list item is missing, while slot 8 is still made.
    EXPECT_TRUE(gSettingsCellImages[8]);
}

struct CellImageCase {
    int slot;
    Size size;
    Pixel lastLine;  // at x = 30 on the image's last line
};

class SettingsCellImage : public SettingsTest, public ::testing::WithParamInterface<CellImageCase> {};

// Halves 60 x 44: slices of 15 (44 / 3 rounded); top and bottom rows lose 2, middles 4.
TEST_P(SettingsCellImage, SizesAndSeparators) {
    createSettingsCellImages();
    const CellImageCase& c = GetParam();
    ImagePtr img = gSettingsCellImages[c.slot];
    ASSERT_TRUE(img);
    EXPECT_EQ(img->size(), c.size);
    EXPECT_TRUE(img->isStretchable());
    EXPECT_EQ(img->capInsets().left, 30);
    EXPECT_EQ(img->capInsets().top, std::trunc(c.size.height / 2));
    // The image's last line carries the separator colour for the normal top and middle rows. The
    // other slots show the row's own half, or white for slots 8 and 9.
    EXPECT_EQ(img->pixel(30, static_cast<int>(c.size.height) - 1), c.lastLine);
    // The line stops 7 points short of each end.
    if (c.lastLine == kLine) EXPECT_NE(img->pixel(3, static_cast<int>(c.size.height) - 1), kLine);
}

INSTANTIATE_TEST_SUITE_P(Table, SettingsCellImage,
                         ::testing::Values(CellImageCase{0, Size(60, 44), kNormal},
                                           CellImageCase{1, Size(60, 44), kPressed},
                                           CellImageCase{2, Size(60, 42), kLine},
                                           CellImageCase{3, Size(60, 42), kPressed},
                                           CellImageCase{4, Size(60, 40), kLine},
                                           CellImageCase{5, Size(60, 40), kPressed},
                                           CellImageCase{6, Size(60, 42), kNormal},
                                           CellImageCase{7, Size(60, 42), kPressed},
                                           CellImageCase{8, Size(60, 44), Pixel{255, 255, 255, 255}},
                                           CellImageCase{9, Size(60, 88), Pixel{255, 255, 255, 255}}),
                         [](const ::testing::TestParamInfo<CellImageCase>& info) {
                             // Cases are named by slot, from Slot0 to Slot9.
                             return "Slot" + std::to_string(info.param.slot);
                         });

TEST_F(SettingsTest, CreatingTwiceLetsGoOfTheFirstImages) {
    createSettingsCellImages();
    std::vector<std::weak_ptr<Image>> first;
    // Weak references show whether the first set of images is still held by anyone once the slots
    // are replaced.
    for (const ImagePtr& img : gSettingsCellImages) first.emplace_back(img);
    createSettingsCellImages();
    for (const auto& w : first) EXPECT_TRUE(w.expired());
    releaseSettingsCellImages();
    for (const ImagePtr& img : gSettingsCellImages) EXPECT_FALSE(img);
    // Releasing slots that are already empty must do nothing.
    releaseSettingsCellImages();  // empty slots: nothing
}

TEST_F(SettingsTest, CellBackgroundRedrawsOnlyOnAChange) {
    auto bg = make<CellBackgroundView>(Rect(0, 0, 300, 44), false);
    EXPECT_EQ(bg->position(), 0);
    bg->clearNeedsDisplay();
    // Setting the same position again leaves the display flag clear; a different position sets it.
    bg->setPosition(0);
    EXPECT_FALSE(bg->needsDisplayFlag());
    bg->setPosition(3);
    EXPECT_TRUE(bg->needsDisplayFlag());
}

struct BackgroundCase {
    int position;
    std::vector<std::string> order;
};
class CellBackgroundOrder : public SettingsTest, public ::testing::WithParamInterface<BackgroundCase> {};

TEST_P(CellBackgroundOrder, PiecesByPosition) {
    auto bg = make<CellBackgroundView>(Rect(0, 0, 300, 44), true);
    bg->setPosition(GetParam().position);
    std::vector<std::string> names;
    for (const auto& p : bg->pieces()) names.push_back(p.name);
    // The expected names are the pieces in drawing order for a selected background at each
    // position. Position 4 draws a single piece and position 6 draws none.
    EXPECT_EQ(names, GetParam().order);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CellBackgroundOrder,
    ::testing::Values(BackgroundCase{0, {"CE", "TC", "TL", "TR", "ML", "MR", "BC", "BL", "BR"}},
                      BackgroundCase{1, {"CE", "TC", "TL", "TR", "ML", "MR"}},
                      BackgroundCase{2, {"CE", "P", "BC", "BL", "BR", "ML", "MR"}},
                      BackgroundCase{3, {"CE", "P", "ML", "MR"}}, BackgroundCase{4, {"P"}},
                      BackgroundCase{5, {"CE", "P"}}, BackgroundCase{6, {}}),
    [](const ::testing::TestParamInfo<BackgroundCase>& info) { return "Position" + std::to_string(info.param.position); });

TEST_F(SettingsTest, CellBackgroundDrawsTheChosenHalf) {
    auto normal = make<CellBackgroundView>(Rect(0, 0, 120, 44), false);
    auto pressed = make<CellBackgroundView>(Rect(0, 50, 120, 44), true);
    normal->setPosition(5);
    pressed->setPosition(5);
    window->addSubview(normal);
    window->addSubview(pressed);
    ImagePtr frame = window->render();
    // At position 5 the normal view draws the normal half's colour and the selected view the
    // pressed half's.
    EXPECT_EQ(frame->pixel(60, 20), kNormal);
    EXPECT_EQ(frame->pixel(60, 70), kPressed);
    // Row 43 is the normal view's last line, where the red separator image is drawn.
    EXPECT_EQ(frame->pixel(60, 43), (Pixel{255, 0, 0, 255}));  // separator along the bottom
}

TEST_F(SettingsTest, CustomCellIsAlwaysValueOneWithItsBackgrounds) {
    auto cell = make<CustomCell>(TableViewCellStyle::Default, "list");
    ASSERT_TRUE(cell);
    // The cell is Value1 even though Default was requested, so it always has a detail label.
    EXPECT_EQ(cell->cellStyle(), TableViewCellStyle::Value1);
    EXPECT_NE(cell->detailTextLabel(), nullptr);
    EXPECT_EQ(cell->backgroundView().get(), cell->cellBackground());
    EXPECT_EQ(cell->selectedBackgroundView().get(), cell->selectedCellBackground());
    EXPECT_FALSE(cell->cellBackground()->isSelect());
    EXPECT_TRUE(cell->selectedCellBackground()->isSelect());
    // The check mark becomes the accessory view, and unchecking removes the accessory.
    cell->setCheckMark();
    EXPECT_EQ(cell->accessoryView().get(), cell->checkmark());
    cell->setUnCheck();
    EXPECT_FALSE(cell->accessoryView());
}
