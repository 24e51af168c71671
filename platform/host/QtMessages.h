#pragma once
// Qt's own messages through the program's log. Routine ones (debug and info lines; a device
// backend's note that the machine has no sound server, sensor or position source; Qt's notes on
// the runtime folder; its note that no browser opens an address, which the program shows the
// user in an alert) go to the log file only, so a start prints nothing on the terminal. Other
// warnings, critical and fatal messages are logged and printed as Qt prints them.
#include <QtGlobal>

class QString;

// Installs the program's handler (before the QGuiApplication is made).
void installQtMessageLog();

// Whether a message from Qt is routine (the log file only).
bool isRoutineQtMessage(QtMsgType type, const char* category, const QString& text);
