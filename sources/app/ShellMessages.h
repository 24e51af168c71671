#pragma once
// Messages from the screens to the application delegate that run after the current event
// (the menu's precreateTool and resume, the settings button, Done): queued on the main run
// loop and delivered only if a delegate still exists then.
#include <functional>

class AppDelegateInterface;

void performOnShell(std::function<void(AppDelegateInterface&)> message);
