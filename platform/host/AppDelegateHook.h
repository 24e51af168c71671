#pragma once
// The application's delegate factory. The application defines it (sources/); the host finds
// it through a weak reference, so a program built without the application shows the demo.
#include <memory>

class ApplicationDelegate;

std::shared_ptr<ApplicationDelegate> makeTallyrigAppDelegate();
