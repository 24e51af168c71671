#pragma once
// One running program per home, as desktop programs keep it. Two programs on one home would
// each save what they hold over the other's files (the setlist, the settings, the timers), so a
// start takes an exclusive flock on the home folder itself and keeps it while it runs: nothing
// done to a file in the home can take it away, and the kernel lets go of it however the program
// ends, so a lock left by a killed program is no lock and the next start takes it over. The
// file ".tallyrig.lock" in the home holds the holder's process id for the message a second start
// gives, and is locked too, alone where the file system cannot lock a folder (NFS). A second
// start on a home in use asks the running program, through a socket of the user's runtime
// folder named after the home, to bring its window to the front.
#include <string>

namespace HomeLock {

enum class Result {
    Taken,     // this process holds the home (now or already)
    InUse,     // another running program holds it
    Open,      // no lock can be made: the program runs without one (logged)
    Unusable,  // the home is no folder and cannot be made one (a file in its place, no permission); *why tells
};

// One hold on a home. A second Claim on the same home, even in this process, finds it in use.
class Claim {
public:
    Claim() = default;
    ~Claim() { release(); }
    Claim(const Claim&) = delete;
    Claim& operator=(const Claim&) = delete;

    // Takes the lock of `home` (the folder made when missing). *holder gets the process id the
    // lock file names when the home is in use (0 when it names none); *why, why a home is Unusable.
    Result take(const std::string& home, long* holder = nullptr, std::string* why = nullptr);
    // Lets go (the lock file emptied, never removed).
    void release();
    bool held() const { return mHeld; }
    // Logs that the lock was taken over from a killed program, once the log has its file.
    void logTakeOver();

private:
    bool mHeld = false;
    bool mOpen = false;  // mReal cannot be locked: asked again, it is not tried (nor logged) again
    int mFolder = -1;    // the home, flocked where the file system can
    int mFile = -1;      // the lock file, flocked (-1 where none can be made: a read-only home)
    std::string mReal;
    std::string mNote;
};

// Whether a running program holds `home`, seen without making or changing anything (a start
// that is refused for another reason leaves nothing on disk); *holder as for take.
bool heldElsewhere(const std::string& home, long* holder = nullptr);

// The program's own hold.
Result take(const std::string& home, long* holder = nullptr, std::string* why = nullptr);
void release();
bool held();
void logTakeOver();

// The lock file of a home.
std::string lockPath(const std::string& home);

// The one line a second start prints on a home in use (without "tallyrig: ").
std::string inUseMessage(const std::string& home, long holder, bool broughtToFront);
// The one line a start prints on a home that is no folder.
std::string unusableMessage(const std::string& home, const std::string& why);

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
