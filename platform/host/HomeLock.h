#pragma once
// One running program per home, as desktop programs keep it. Two programs on one home would
// each save what they hold over the other's files (the setlist, the settings, the timers), so a
// start takes an exclusive flock on ".tallyrig.lock" in the home and keeps it while it runs; the
// kernel lets go of it however the program ends, so a lock left by a killed program is no lock
// and the next start takes it over. The file holds the holder's process id for the message a
// second start gives. A second start on a home in use asks the running program, through a
// socket of the user's runtime folder named after the home, to bring its window to the front.
#include <string>

namespace HomeLock {

enum class Result {
    Taken,  // this process holds the home (now or already)
    InUse,  // another running program holds it
    Open,   // no lock can be made (a read-only home): the program runs without one (logged)
};

// Takes the lock of `home` (made when missing). *holder gets the process id the lock file
// names when the home is in use (0 when it names none).
Result take(const std::string& home, long* holder = nullptr);
// Lets go of the lock this process holds, if any.
void release();
bool held();
// Logs that the lock was taken over from a killed program, once the log has its file.
void logTakeOver();

// The lock file of a home.
std::string lockPath(const std::string& home);

// The one line a second start prints on a home in use (without "tallyrig: ").
std::string inUseMessage(const std::string& home, long holder, bool broughtToFront);

}  // namespace HomeLock

// The "come to the front" requests of later starts on the same home: a listening socket in
// $XDG_RUNTIME_DIR (private to the user) named after the home; a connection from a process of
// the same user is a request. Used only by a program with a window.
class FrontRequests {
public:
    FrontRequests() = default;
    ~FrontRequests();
    FrontRequests(const FrontRequests&) = delete;
    FrontRequests& operator=(const FrontRequests&) = delete;

    // Listens for `home` (call only while holding its lock). False when there is no runtime
    // folder or the socket cannot be made.
    bool listen(const std::string& home);
    int fd() const { return mFd; }
    // The requests waiting now (accepted and closed; others' connections are refused).
    int take();
    // Stops listening (before the home's lock is let go).
    void close();

    // Asks the program running on `home` to come to the front; true when one listened.
    static bool send(const std::string& home);
    // "" without a runtime folder or when the path would be too long for a socket.
    static std::string socketPath(const std::string& home);

private:
    int mFd = -1;
    std::string mPath;
    unsigned long mInode = 0;
};
