#pragma once
// What the menu's three views share: the sound gate, the blocking pause of the open and close
// chains, and the messages they send up to the view that holds them.
#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/Value.h"

// Interface sounds of the menu play only with the sound setting on and the output volume above
// zero; asked afresh every time.
bool menuSoundEnabled();

// Holds the main thread for `seconds`: sleeps on the system clock; on a manual clock the time
// simply passes (nothing fires meanwhile, as nothing could while the thread is held).
void blockMainThread(double seconds);

// Receives the end of an animation block whose delegate it is (the menu for its own blocks
// and the shutter's, the wheel for its rotation phases).
class AnimationStopDelegate {
public:
    virtual ~AnimationStopDelegate() = default;
    virtual void animationStopped(const std::string& animationId, bool finished, void* context) = 0;
};

// What the wheel tells the view that holds it.
class MenuWheelOwner {
public:
    virtual ~MenuWheelOwner() = default;
    // The wheel's current item changed (a number, or null which changes nothing).
    virtual void updateLabelsWithObject(const Value& item) = 0;
    // A choice was confirmed: an instrument index (an item's instrument, or the flashlight).
    virtual void onOK(const Value& item) = 0;
};

class Button;
class Image;
// Sets the two-state background of a bundle image (normal over pressed) and keeps the bundle
// name on both halves, for the script driver's dumps.
void setNamedBackgroundImage(Button& button, const std::shared_ptr<Image>& image, const std::string& name);

// The menu's pictures stand off screen while it fades in (its parts slide in afterwards), so
// its views take their sizes from the pictures' file headers and their pixels once the first
// frame is on screen, or when the parts begin to slide in, whichever comes first.
class ImageView;
class View;
struct Size;
// A bundle picture's size in points, read from its header (nothing decoded); `owner` names the
// view in the log line when it is missing (then the size is empty).
Size bundleImageSize(const char* name, const char* owner);
// An image view the size of the bundle picture, given it with the menu's pictures.
std::shared_ptr<ImageView> pictureViewNamed(const char* name, const char* owner);
// Runs `fn` with the decoded picture with the menu's pictures, while `owner` lives (nothing
// when the picture is missing).
void withMenuPicture(const char* name, const std::shared_ptr<View>& owner,
                     std::function<void(const std::shared_ptr<Image>&)> fn);
// Decodes the menu's pictures still waiting, now.
void loadMenuPictures();
