/*
 * Gives every settings row the same look: initWithStyle sets a clear background and the settings
 * fonts, setPosition maps a group position through kSlots to images in gSettingsCellImages, and
 * the check mark is an accessory view recognised by its tag. The position first goes through
 * clampPosition, and slotImageView turns a slot into an image view or null, so a missing pressed
 * slot simply leaves the row without a selected background. makeSettingsSectionTitleLabel builds
 * the section header in the same font size as the row text.
 */
#include "app/Settings/UITableViewCellCustom.h"

#include "Common/ExtentionClasses/ImageExtensions.h"
#include "Common/ExtentionClasses/UILabel_VerticalAlignmentSupported.h"
#include "Common/Globals.h"
#include "Common/SettingsCellImages.h"
#include "platform/graphics/Font.h"
#include "platform/ui/ImageView.h"

namespace {
// Normal image slot by position; the pressed image is the next slot for positions 0..3.
constexpr int kSlots[6] = {2, 4, 6, 0, 8, 9};

// Anything outside 0..5, such as -1 or 7, becomes 3 (single), so kSlots is never indexed out of
// range.
int clampPosition(int position) { return (position < 0 || position > 5) ? 3 : position; }

std::shared_ptr<ImageView> slotImageView(int slot) {
    // A slot of -1 (from pressedSlot) or beyond the image table gives null, which clears the
    // background view it is set to.
    if (slot < 0 || slot >= kSettingsCellImageCount) return nullptr;
    auto view = make<ImageView>(Rect());
    view->setImage(gSettingsCellImages[slot]);
    return view;
}
}  // namespace

bool UITableViewCellCustom::initWithStyle(TableViewCellStyle style, const std::string& reuseIdentifier) {
    if (!TableViewCell::initWithStyle(style, reuseIdentifier)) return false;
    setBackgroundColor(Color::clear());
    const double size = dimenInt("TABLEVIEWCELL_FONT_SIZE");
    if (Label* text = textLabel()) {
        text->setTextColor(Color::whiteColor());
        text->setBackgroundColor(Color::clear());
        text->setFont(Font::system(size));
    }
    if (Label* detail = detailTextLabel()) {
        detail->setBackgroundColor(Color::clear());
        detail->setFont(Font::italicSystem(size));
    }
    return true;
}

int UITableViewCellCustom::backgroundSlot(int position) { return kSlots[clampPosition(position)]; }

int UITableViewCellCustom::pressedSlot(int position) {
    position = clampPosition(position);
    // Worked values: top (0) is slot 2 and pressed 3; middle (1) is 4 and 5; single (3) is 0 and
    // 1; edit box (4) is 8 with no pressed slot; an out-of-range position reads as single.
    return position <= 3 ? kSlots[position] + 1 : -1;
}

void UITableViewCellCustom::setPosition(int position, bool enableSelection) {
    setBackgroundView(slotImageView(backgroundSlot(position)));
    const int pressed = pressedSlot(position);
    if (enableSelection && pressed >= 0) {
        setSelectedBackgroundView(slotImageView(pressed));
        setSelectionStyle(TableViewCellSelectionStyle::Gray);
    } else {
        // Edit boxes never show a pressed look, whatever was asked.
        setSelectedBackgroundView(nullptr);
        // The selection style still follows enableSelection here, so an edit box asked for
        // selection keeps the Gray style but has no selected background image.
        setSelectionStyle(enableSelection ? TableViewCellSelectionStyle::Gray : TableViewCellSelectionStyle::None);
    }
    // The text keeps its colour while the row is pressed.
    if (Label* text = textLabel()) text->setHighlightedTextColor(text->textColor());
}

void UITableViewCellCustom::setCheckmark(bool on) {
    if (!on) {
        setAccessoryView(nullptr);
        return;
    }
    auto mark = make<ImageView>(Rect());
    // The tag is the only thing hasCheckmark checks, so another accessory view set on the cell
    // reads as no check mark.
    mark->setTag(kCheckmarkTag);
    // If the image fails to load, the mark keeps an empty zero-size frame but still counts as a
    // check mark.
    if (ImagePtr image = loadImageWithName("settings_check_mark.png")) {
        mark->setImage(image);
        mark->setFrame(Rect(Point(), image->size()));
    }
    setAccessoryView(mark);
}

bool UITableViewCellCustom::hasCheckmark() const {
    return accessoryView() && accessoryView()->tag() == kCheckmarkTag;
}

std::shared_ptr<UILabel_VerticalAlignmentSupported> makeSettingsSectionTitleLabel(const std::string& text) {
    auto label = make<UILabel_VerticalAlignmentSupported>(Rect());
    label->setBackgroundColor(Color::clear());
    // The same "TABLEVIEWCELL_FONT_SIZE" as the row text in initWithStyle, only bold.
    label->setFont(Font::boldSystem(dimenInt("TABLEVIEWCELL_FONT_SIZE")));
    label->setTextColor(Color::fromHex(kSettingsDetailColor));
    label->setVerticalAlignment(UILabel_VerticalAlignmentSupported::kVerticalAlignmentBottom);
    label->setTextAlignment(TextAlignment::Left);
    label->setBottomMargin(dimenInt("SECTION_TITLE_LABEL_BOTTOM_MARGIN"));
    label->setLeftMargin(dimenInt("SECTION_TITLE_LABEL_LEFT_MARGIN"));
    label->setText(text);
    return label;
}
