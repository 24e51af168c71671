#pragma once
// The photo library: a folder of pictures (<XDG Pictures>/Tallyrig in the window,
// <home>/Pictures/Tallyrig headless), images saved into it as JPEG without ever replacing a
// file, and the image picker, which offers its pictures: a file chooser in the window; headless,
// the open picker waits for the script's `pick-photo FILE` or `pick-photo cancel`.
#include <functional>
#include <string>

#include "platform/graphics/Image.h"

namespace PhotoLibrary {
// The folder; "" until the host (or a test) sets it.
const std::string& folder();
void setFolder(const std::string& dir);
// "PREFIX-yyyyMMdd-HHmmss.jpg" for a clock date (local time); n > 0 adds "-n" before ".jpg".
std::string fileName(const std::string& prefix, double date, int n = 0);
// Encodes the image as JPEG (quality 0.8) off the main thread and writes it into the folder
// atomically under the first free name; `done` runs on the main loop with the path, or ""
// (and a log line) when it could not be saved, with the errno that tells why.
void saveImage(const ImagePtr& image, const std::string& prefix,
               std::function<void(const std::string& path, int error)> done);
// The same, synchronously (the worker's body); *error gets why it failed.
std::string writeImage(const ImagePtr& image, const std::string& prefix, double date, int* error = nullptr);
}  // namespace PhotoLibrary

class ImagePicker {
public:
    using Picked = std::function<void(ImagePtr image)>;  // the picture read upright
    using Cancelled = std::function<void()>;
    // Opens the picker on the library's folder. The window's chooser answers through answer();
    // headless, the picker stays open for the script.
    static void present(Picked picked, Cancelled cancelled);
    static bool isOpen();
    // A chosen file ("cancel" cancels). False with a reason when no picker is open or the file
    // cannot be read (the picker then stays open).
    static bool answer(const std::string& fileOrCancel, std::string* error);
    // The window's chooser: shown for the folder; it calls answer() itself.
    static void setPresenter(std::function<void(const std::string& folder)> fn);
};
