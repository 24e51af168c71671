/*
 * Implements the helpers the menu's views share: a sound gate read afresh on each call, a pause
 * that either sleeps the main thread or advances a manual clock, and a deferred picture loader.
 * withMenuPicture queues one decode per picture in a file-local list and asks the application,
 * once, to drain that list after the first frame; loadMenuPictures drains it earlier when the
 * menu's parts begin to slide in. pictureViewNamed sizes its view from the file header straight
 * away, so layout works before any pixels are decoded.
 */
#include "MenuView/MenuSupport.h"

#include <chrono>
#include <thread>
#include <vector>

#include "Common/ExtentionClasses/ImageExtensions.h"
#include "Common/Globals.h"
#include "Common/QXMultiStateButton.h"
#include "Common/SettingsKeys.h"
#include "platform/devices/AudioSession.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"

bool menuSoundEnabled() {
    return gSettings[kGeneralSoundEnable].boolValue() && AudioSession::shared().outputVolume() > 0;
}

void blockMainThread(double seconds) {
    // The negated test also turns away NaN, zero and negative durations, which return without
    // pausing.
    if (!(seconds > 0)) return;
    Clock& clock = RunLoop::main().clock();
    // Sleeping would not move a manual clock, so its time is advanced instead; a manual clock that
    // is not a ManualClock does nothing.
    if (clock.isManual()) {
        if (auto* manual = dynamic_cast<ManualClock*>(&clock)) manual->advance(seconds);
        return;
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

void setNamedBackgroundImage(Button& button, const std::shared_ptr<Image>& image, const std::string& name) {
    if (!image) return;
    setBackgroundImage(button, image);
    // Both halves that setBackgroundImage gave the normal and highlighted states take the name; a
    // state without an image is skipped.
    for (unsigned state : {ControlState::Normal, ControlState::Highlighted})
        if (ImagePtr half = button.backgroundImageForState(state)) half->setName(name);
}

Size bundleImageSize(const char* name, const char* owner) {
    double scale = 1;
    // The bundle file name comes with its scale, and pixels divided by it give points: a 200 by
    // 100 pixel file at scale 2 is 100 by 50 points.
    const std::string path = Paths::bundleResource(bundleFileNameForImage(name, &scale));
    const auto px = path.empty() ? std::nullopt : Image::pixelSizeOfFile(path);
    if (!px) {
        TR_LOG("%s: %s is missing", owner, name);
        return Size();
    }
    return Size(px->width / scale, px->height / scale);
}

namespace {
std::vector<std::function<void()>>& waitingPictures() {
    static std::vector<std::function<void()>> waiting;
    return waiting;
}
bool gAskedAfterFirstFrame = false;
}  // namespace

void loadMenuPictures() {
    // A load may queue another: it runs in the same pass.
    while (!waitingPictures().empty()) {
        // Moving the list out first lets a callback queue another load without disturbing this
        // loop; the outer while runs such a load in the same pass.
        auto work = std::move(waitingPictures());
        waitingPictures().clear();
        for (auto& fn : work) fn();
    }
}

void withMenuPicture(const char* name, const std::shared_ptr<View>& owner,
                     std::function<void(const std::shared_ptr<Image>&)> fn) {
    std::weak_ptr<View> weak = owner;
    waitingPictures().push_back([file = std::string(name), weak, fn = std::move(fn)] {
        // An owner already gone skips the decode entirely; a picture that fails to load calls
        // nothing.
        if (weak.expired()) return;
        if (ImagePtr image = loadImageWithName(file)) fn(image);
    });
    // Without a window to wait for, this runs at once.
    if (gAskedAfterFirstFrame) return;
    gAskedAfterFirstFrame = true;
    // One request stands however many pictures are queued; the flag is cleared before draining, so
    // a picture queued after that asks again.
    Application::shared().performAfterFirstFrame([] {
        gAskedAfterFirstFrame = false;
        loadMenuPictures();
    });
}

std::shared_ptr<ImageView> pictureViewNamed(const char* name, const char* owner) {
    auto view = make<ImageView>(Rect(Point(0, 0), bundleImageSize(name, owner)));
    view->setUserInteractionEnabled(false);
    view->setBackgroundColor(Color::clear());
    view->setOpaque(false);
    ImageView* v = view.get();
    // The raw pointer is only used after the weak owner check in withMenuPicture has passed.
    withMenuPicture(name, view, [v](const ImagePtr& image) { v->setImage(image); });
    return view;
}
