/*
 * Helpers the metronome's pop-up panels share. They provide a click gated on the sound setting and
 * the output volume, the setlist save-failure alert, a reused list cell styled for the dark
 * panels, the stretchable panel button, and phone or tablet sizes for the note-glyph font. None of
 * them keeps state: each call reads the settings or loads its image again.
 */
#include "rhythm/Metronome/MetronomePanelSupport.h"

#include "Common/CustomAlertView.h"
#include "Common/ExtentionClasses/ImageExtensions.h"
#include "Common/Globals.h"
#include "Common/InterfaceSounds.h"
#include "Common/SaveFailures.h"
#include "Common/SettingsKeys.h"
#include "platform/devices/AudioSession.h"
#include "platform/foundation/LocalizedStrings.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace MetronomePanels {

namespace {
// Marks the bottom separator, so that a reused cell is found to have one already and is not given
// a second.
constexpr int kSeparatorTag = 8801;
}

// Needs both the general sound switch on and a system output volume above zero; a muted device
// stays silent even with sound enabled.
bool soundAudible() { return gSettings[kGeneralSoundEnable].boolValue() && AudioSession::shared().outputVolume() > 0; }

void playClick() {
    if (soundAudible()) playClickSound(1.0f);
}

std::string setlistSaveFailedMessage() { return LocalizedString("The setlist could not be saved."); }

void showSetlistSaveFailed(const std::string& reason) { SaveFailures::showAlert(setlistSaveFailedMessage(), reason, nullptr); }

// Colours and fonts are set again on every call, because a dequeued cell may come back from any
// row. The separator is added only once, at the table width and row height of that first call; a
// reused cell keeps them.
std::shared_ptr<CustomCell> listCell(TableView& table, double rowHeight) {
    auto cell = table.dequeueReusableCell<CustomCell>("Cell");
    if (!cell) {
        cell = std::make_shared<CustomCell>();
        cell->initWithStyle(TableViewCellStyle::Default, "Cell");
    }
    cell->setBackgroundColor(Color::clear());
    if (cell->cellBackground()) cell->cellBackground()->setPosition(CellBackgroundView::kSeparatorOnly);
    if (cell->selectedCellBackground()) cell->selectedCellBackground()->setPosition(CellBackgroundView::kFilled);
    if (Label* l = cell->textLabel()) {
        l->setBackgroundColor(Color::clear());
        l->setTextColor(Color::whiteColor());
        l->setFont(gIsIpad ? Font::system(22) : Font::boldSystem(14));
    }
    if (!cell->viewWithTag(kSeparatorTag)) {
        const double w = table.bounds().width();
        auto line = make<ImageView>(Rect(0, rowHeight - 1, w, 1));
        line->setImage(createImage(Size(w, 1), Color::rgb255(48, 48, 48)));
        line->setTag(kSeparatorTag);
        line->setUserInteractionEnabled(false);
        cell->addSubview(line);
    }
    return cell;
}

// Falls back to 40 points when the picture is missing, so panels can still lay out their keys.
double panelButtonHeight() {
    const ImagePtr img = loadImageWithName("button_general.png");
    return img ? img->size().height : 40;
}

std::shared_ptr<Button> panelButton(const Rect& frame, const std::string& title, int tag) {
    auto button = make<Button>(frame);
    ImagePtr img = loadImageWithName("button_general.png");
    if (img) {
        const Size s = img->size();
        // The cap insets sit at the picture's middle, so the key stretches to any frame without
        // distorting its corners.
        img = img->stretchable(static_cast<int>(s.width / 2), static_cast<int>(s.height / 2));
        button->setBackgroundImage(img, ControlState::Normal);
    }
    button->setTag(tag);
    button->setTitle(title, ControlState::Normal);
    button->setTitleColor(Color::whiteColor(), ControlState::Normal);
    button->setTitleColor(Color::white(1, 0.75), ControlState::Disabled);
    // A dimension of zero or below (unset) falls back to 15 points.
    const int size = dimenInt("ACTION_VIEW_FONT_SIZE");
    button->titleLabel()->setFont(Font::boldSystem(size > 0 ? size : 15));
    return button;
}

double fontSize(double phone, double tablet) { return gIsIpad ? tablet : phone; }

Font glyphFont(double phoneSize, double tabletSize) { return Font::named("MusiSync", fontSize(phoneSize, tabletSize)); }

}  // namespace MetronomePanels
