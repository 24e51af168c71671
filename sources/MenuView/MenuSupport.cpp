#include "MenuView/MenuSupport.h"

#include <chrono>
#include <thread>

#include "Common/Globals.h"
#include "Common/QXMultiStateButton.h"
#include "Common/SettingsKeys.h"
#include "platform/devices/AudioSession.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Button.h"

bool menuSoundEnabled() {
    return gSettings[kGeneralSoundEnable].boolValue() && AudioSession::shared().outputVolume() > 0;
}

void blockMainThread(double seconds) {
    if (!(seconds > 0)) return;
    Clock& clock = RunLoop::main().clock();
    if (clock.isManual()) {
        if (auto* manual = dynamic_cast<ManualClock*>(&clock)) manual->advance(seconds);
        return;
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

void setNamedBackgroundImage(Button& button, const std::shared_ptr<Image>& image, const std::string& name) {
    if (!image) return;
    setBackgroundImage(button, image);
    for (unsigned state : {ControlState::Normal, ControlState::Highlighted})
        if (ImagePtr half = button.backgroundImageForState(state)) half->setName(name);
}
