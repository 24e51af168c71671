#pragma once
// How the windowed program ends. The window's close button, Ctrl+Q and the exit signals all ask
// here, whatever runs when they come: a start-up step, a frame, an alert, a nested loop (a file
// chooser). The first request terminates the application at once (what a quit saves is saved)
// and ends the Qt loop with every loop nested in it; a request made before the loop runs (a
// signal during the launch) is kept, and the loop is then never entered. Once one is made,
// nothing more is started: no frame, no start-up step. Main thread only.
#include <string>

namespace QuitRequest {

// Ends the program as described above; `why` goes to the log with the first request.
void request(const std::string& why);
bool requested();

// The Qt loop of the window, unless a quit was requested before it: its exit status (0).
int exec();

// Forgets a request (the end of a window session).
void reset();

}  // namespace QuitRequest
