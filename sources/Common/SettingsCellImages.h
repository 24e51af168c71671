#pragma once
// The settings rows' background images: single, top, middle and bottom rows in the normal and
// the pressed state and two edit-box shapes, cut from "settings_list_item.png" (normal half
// over pressed half) and "settings_editbox.png". Built when the settings screen opens and
// released when it closes; every settings cell of every page shares them.
#include <array>

#include "platform/graphics/Image.h"

// Row shapes of createSettingsCellImage.
enum SettingsCellKind {
    kSettingsCellTop = 0,
    kSettingsCellMiddle = 1,
    kSettingsCellBottom = 2,
    kSettingsCellSingle = 3,
    kSettingsCellEditBox = 4,
    kSettingsCellTallEditBox = 5,
};

// Slots: 0/1 single normal/pressed, 2/3 top, 4/5 middle, 6/7 bottom, 8 edit box, 9 tall edit box.
inline constexpr int kSettingsCellImageCount = 10;
extern std::array<ImagePtr, kSettingsCellImageCount> gSettingsCellImages;

// One stretchable row image of `kind` from `source`, `heightMultiple` source heights tall; the
// separator line applies to top and middle rows. nullptr when there is nothing to draw.
ImagePtr createSettingsCellImage(int kind, const ImagePtr& source, int heightMultiple, bool separator);
// Fills the ten slots (replacing what they held).
void createSettingsCellImages();
// Empties every slot.
void releaseSettingsCellImages();
