#pragma once
// Pieces the metronome's pop-up panels share: the click sound, the list cell with its bottom
// separator, the panel button and the note glyph font.
#include <memory>
#include <string>

#include "Common/CustomCell.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/TableView.h"

namespace MetronomePanels {

// The click of the panels: sound effects on and the output not muted.
void playClick();
bool soundAudible();

// A list cell ("Cell") on clear, separator-only background, filled when selected, with a
// 1-point line in (48, 48, 48) at the bottom of the row.
std::shared_ptr<CustomCell> listCell(TableView& table, double rowHeight);

// The stretched "button_general.png" key of the panels, white title (75 % when disabled).
std::shared_ptr<Button> panelButton(const Rect& frame, const std::string& title, int tag);
double panelButtonHeight();

// The alert of a setlist change that could not be written (the list keeps what the file has),
// with the reason under its title; said at every try, as nothing was changed.
void showSetlistSaveFailed(const std::string& reason);
std::string setlistSaveFailedMessage();

Font glyphFont(double phoneSize, double tabletSize);
double fontSize(double phone, double tablet);

}  // namespace MetronomePanels
