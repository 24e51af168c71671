#pragma once
// The row cell of every settings page: the background of its place in a group (top, middle,
// bottom, single, or an edit box) from the shared settings-cell images, an optional pressed
// background, the settings fonts and an optional check mark. Also the bottom-aligned section
// title the pages put over their groups.
#include <memory>
#include <string>

#include "platform/ui/TableViewCell.h"

class UILabel_VerticalAlignmentSupported;

class UITableViewCellCustom : public TableViewCell {
public:
    // Positions of setPosition (values outside 0..5 count as single).
    enum Position { kTop = 0, kMiddle = 1, kBottom = 2, kSingle = 3, kEditBox = 4, kTallEditBox = 5 };

    // make<UITableViewCellCustom>(TableViewCellStyle::Value1, "cellID").
    bool initWithStyle(TableViewCellStyle style, const std::string& reuseIdentifier) override;

    void setPosition(int position, bool enableSelection);
    void setCheckmark(bool on);
    bool hasCheckmark() const;

    // gSettingsCellImages slots of a position: normal, and pressed (-1 for none).
    static int backgroundSlot(int position);
    static int pressedSlot(int position);
    static constexpr int kCheckmarkTag = 4721;
};

// The text colour of section titles and detail texts on settings pages.
inline constexpr const char* kSettingsDetailColor = "99c0ff";

// A section header: bold "TABLEVIEWCELL_FONT_SIZE" text in "99c0ff", at the bottom-left with the
// section-title margins.
std::shared_ptr<UILabel_VerticalAlignmentSupported> makeSettingsSectionTitleLabel(const std::string& text);
