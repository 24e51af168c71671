#pragma once
// The general pasteboard: text and an image. In the window it is the desktop's clipboard;
// headless it lives in memory. Recorded in the EventLog ("pasteboard text", "pasteboard image
// 750x750").
#include <string>

#include "platform/graphics/Image.h"

namespace Pasteboard {
void setString(const std::string& text);
std::string string();
void setImage(const ImagePtr& image);
ImagePtr image();
void clear();
}  // namespace Pasteboard
