#include "platform/host/ScriptDriver.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <functional>
#include <istream>
#include <ostream>
#include <sstream>
#include <unordered_map>
#include <utility>

#include "platform/devices/AudioSession.h"
#include "platform/devices/Device.h"
#include "platform/devices/EventLog.h"
#include "platform/devices/PhotoLibrary.h"
#include "platform/foundation/BackgroundWork.h"
#include "platform/devices/Mixer.h"
#include "platform/devices/Simulator.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/host/ScriptParser.h"
#include "platform/host/SimulatorControls.h"
#include "platform/ui/Application.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace {

// Time between touch down and up of a tap, and between the moves of a drag.
constexpr double kTapDuration = 0.05;
constexpr double kDragStep = 1.0 / 60;
// The moves of one drag or pinch at most (a minute's at the step above): a longer gesture
// moves less often, so even one lasting a year ends soon.
constexpr int kMaxMoves = 3600;

// The moves a gesture of `seconds` makes: one a step, at least one, at most kMaxMoves.
int movesFor(double seconds) {
    return static_cast<int>(std::clamp(std::ceil(seconds / kDragStep - 1e-9), 1.0, double(kMaxMoves)));
}

// An output file is written only where nothing is or a regular file is: never into a FIFO or a
// device, never through a link. "" when it may be written, else why not.
std::string whyNotWritable(const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return "";  // nothing there: the write tells if it cannot be made
    return S_ISREG(st.st_mode) ? "" : path + " is not a regular file; not replaced";
}

// Two fingers of a pinch start this far apart, side by side.
constexpr double kPinchSpan = 100;

std::string num(double v) {
    double r = std::round(v * 10) / 10;
    if (r == 0) r = 0;  // no "-0.0"
    return stringWithFormat("%.1f", r);
}

// The views `dump` lists, in its order, with their depths: the views a person sees and those
// they lie in (a view before its subviews, subviews from the back to the front), and with each
// whether it is seen itself. The one walk for dump and for finding a view, so "the first view
// that matches" is the first such line of a dump.
struct Listed {
    View* view;
    int depth;
    bool seen;
};

bool listViews(View* v, int depth, const std::unordered_map<const View*, std::vector<Rect>>& seen,
               std::vector<Listed>* out) {
    if (v->isHidden()) return false;
    const size_t at = out->size();
    const bool itself = seen.count(v) > 0;
    out->push_back({v, depth, itself});
    bool any = itself;
    for (const auto& s : v->subviews()) any = listViews(s.get(), depth + 1, seen, out) || any;
    if (!any) out->resize(at);
    return any;
}

std::vector<Listed> listedViews(Window* window) {
    std::vector<Listed> views;
    if (window) listViews(window, 0, window->seenParts(), &views);
    return views;
}

std::string dumpLine(const View* v, int depth) {
    Rect f = v->convertRect(v->bounds(), nullptr);
    std::string line(static_cast<size_t>(depth) * 2, ' ');
    line += v->className() + " (" + num(f.x()) + ", " + num(f.y()) + ", " + num(f.width()) + ", " +
            num(f.height()) + ")";
    if (v->tag() != 0) line += " #" + std::to_string(v->tag());
    std::string img = v->debugImageName();
    if (!img.empty()) line += " img=" + img;
    std::string text = v->debugText();
    if (!text.empty()) line += " \"" + Log::escaped(text) + "\"";  // one view, one line
    return line;
}

View* firstSeen(Window* window, const std::function<bool(View*)>& match) {
    for (const Listed& l : listedViews(window))
        if (l.seen && match(l.view)) return l.view;
    return nullptr;
}

// Whether a view that is in the window and not hidden matches, seen or not (to tell why none
// was found).
bool anyInTree(View* v, const std::function<bool(View*)>& match) {
    if (!v || v->isHidden()) return false;
    if (match(v)) return true;
    for (const auto& s : v->subviews())
        if (anyInTree(s.get(), match)) return true;
    return false;
}

bool parseInt(const std::string& s, int* out) {
    if (s.empty()) return false;
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, 10);
    if (end != s.c_str() + s.size()) return false;
    *out = static_cast<int>(v);
    return true;
}

bool isWhole(double v) { return std::floor(v) == v; }

// Stills, crops and saves run on workers: their results are on the main loop before time goes on.
void settleBackgroundWork() {
    do {
        BackgroundWork::waitForAll();
        RunLoop::main().runPending();
    } while (BackgroundWork::pending() > 0);
}

}  // namespace

Window* ScriptDriver::window() {
    if (Window* w = Window::keyWindow()) return w;
    return Application::shared().keyWindow();
}

std::vector<std::string> ScriptDriver::dumpLines(Window* window) {
    std::vector<std::string> lines;
    for (const Listed& l : listedViews(window)) lines.push_back(dumpLine(l.view, l.depth));
    return lines;
}

namespace {
// Titles are often padded with blanks for their images; a person reads the words.
std::string trimmedText(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return "";
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

std::function<bool(View*)> textMatch(const std::string& text) {
    return [text = trimmedText(text)](View* v) { return trimmedText(v->debugText()) == text; };
}

// What a NAME of tap-view stands for: a class name, #tag, img=IMAGE or "text".
std::function<bool(View*)> nameMatch(const std::string& name) {
    int tag = 0;
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"') return textMatch(name.substr(1, name.size() - 2));
    if (name[0] == '#' && parseInt(name.substr(1), &tag)) return [tag](View* v) { return v->tag() == tag; };
    if (name.rfind("img=", 0) == 0)
        return [img = name.substr(4)](View* v) { return v->debugImageName() == img; };
    return [name](View* v) { return v->className() == name; };
}

constexpr const char* kNotSeen = "covered, clipped away, off the screen or transparent";
}  // namespace

View* ScriptDriver::findView(Window* window, const std::string& name) {
    if (!window || name.empty()) return nullptr;
    return firstSeen(window, nameMatch(name));
}

bool ScriptDriver::showsText(Window* window, const std::string& text) {
    return firstSeen(window, textMatch(text)) != nullptr;
}

namespace {
// Whether `a` is drawn after `b` and not inside it: it lies in front of `b`.
bool inFrontOf(View* a, View* b) {
    auto chain = [](View* v) {
        std::vector<View*> up;
        for (; v; v = v->superview()) up.insert(up.begin(), v);
        return up;
    };
    const std::vector<View*> ca = chain(a), cb = chain(b);
    size_t k = 0;
    while (k < ca.size() && k < cb.size() && ca[k] == cb[k]) ++k;
    if (k == 0 || k == ca.size() || k == cb.size()) return false;  // other windows, or one inside the other
    View* parent = ca[k - 1];
    return parent->indexOfSubview(ca[k]) > parent->indexOfSubview(cb[k]);
}
}  // namespace

bool ScriptDriver::tapPoint(Window* window, View* view, Point* at, View** coveredBy) {
    if (coveredBy) *coveredBy = nullptr;
    if (!window || !view) return false;
    const auto parts = window->seenParts();
    const auto seen = parts.find(view);
    if (seen == parts.end()) return false;
    // A point no view in front of it takes: the tap goes to it, to a view in it, to a view it
    // lies in, or through it (it lets touches pass) to what lies behind.
    auto reaches = [&](Point p) {
        bool inSight = std::any_of(seen->second.begin(), seen->second.end(), [p](const Rect& r) { return r.contains(p); });
        if (!inSight) return false;
        View* hit = window->hitTest(p, nullptr);
        if (!hit || !inFrontOf(hit, view)) return true;
        if (coveredBy && !*coveredBy) *coveredBy = hit;
        return false;
    };
    std::vector<Point> tries{view->convertPoint(view->bounds().center(), nullptr)};
    // Then over what is seen of it, the largest parts first: their middles, then a grid.
    std::vector<Rect> pieces = seen->second;
    std::stable_sort(pieces.begin(), pieces.end(),
                     [](const Rect& a, const Rect& b) { return a.width() * a.height() > b.width() * b.height(); });
    for (const Rect& r : pieces) tries.push_back(r.center());
    constexpr int kGrid = 5;
    for (const Rect& r : pieces)
        for (int i = 0; i < kGrid; ++i)
            for (int j = 0; j < kGrid; ++j)
                tries.push_back(Point(r.x() + r.width() * (j + 0.5) / kGrid, r.y() + r.height() * (i + 0.5) / kGrid));
    for (const Point& p : tries)
        if (reaches(p)) {
            *at = p;
            return true;
        }
    return false;
}

std::string ScriptDriver::whyNotFound(Window* window, const std::string& name, bool text) {
    const auto match = text ? textMatch(name) : nameMatch(name);
    if (anyInTree(window, match)) return (text ? "\"" + name + "\"" : name) + " is there but not seen: " + kNotSeen;
    return text ? "no visible view shows \"" + name + "\"" : "no visible view matches " + name;
}

void ScriptDriver::touch(int phase, double x, double y) { touch(phase, x, y, mTouchId); }

void ScriptDriver::touch(int phase, double x, double y, int id) {
    if (Window* w = window()) w->sendTouch(static_cast<TouchPhase>(phase), Point(x, y), RunLoop::main().now(), id);
    RunLoop::main().runPending();
}

bool ScriptDriver::run(const std::string& line, std::string* output) {
    ScriptCommand cmd;
    std::string error;
    ScriptParse p = parseScriptLine(line, &cmd, &error);
    if (p == ScriptParse::Empty) return true;
    std::string out;
    bool ok = p == ScriptParse::Command;
    if (ok) {
        if (mTerminated) {
            ok = false;
            error = "the application has terminated";
        } else {
            ok = execute(cmd, &out, &error);
        }
    }
    RunLoop::main().runPending();
    // A recording that a failed write ended fails the command it ended in.
    if (ok) {
        if (std::string failed = Mixer::shared().takeRecordingFailure(); !failed.empty()) {
            ok = false;
            error = "record: " + failed;
        }
    }
    if (output) *output += ok ? out : error;
    return ok;
}

bool ScriptDriver::execute(const ScriptCommand& c, std::string* out, std::string* error) {
    const std::string& n = c.name;
    const auto& v = c.numbers;
    auto fail = [&](std::string why) {
        *error = n + ": " + std::move(why);
        return false;
    };
    Simulator& sim = Simulator::shared();
    RunLoop& loop = RunLoop::main();
    Window* w = window();
    auto needWindow = [&]() { return w != nullptr; };

    // Durations and the other numbers come bounded from the parser.
    if (n == "wait") {
        settleBackgroundWork();
        loop.runFor(v[0]);
        settleBackgroundWork();
    } else if (n == "tap") {
        if (!needWindow()) return fail("no window");
        touch(static_cast<int>(TouchPhase::Began), v[0], v[1]);
        loop.runFor(kTapDuration);
        touch(static_cast<int>(TouchPhase::Ended), v[0], v[1]);
        ++mTouchId;
    } else if (n == "tap-view") {
        if (!needWindow()) return fail("no window");
        View* view = findView(w, c.text);
        if (!view) return fail(whyNotFound(w, c.text, false));
        Point p;
        View* cover = nullptr;
        if (!tapPoint(w, view, &p, &cover))
            return fail(c.text + " is covered" + (cover ? " by " + cover->className() : std::string()) +
                        ": every point of it seen goes to a view in front");
        touch(static_cast<int>(TouchPhase::Began), p.x, p.y);
        loop.runFor(kTapDuration);
        touch(static_cast<int>(TouchPhase::Ended), p.x, p.y);
        ++mTouchId;
    } else if (n == "drag") {
        if (!needWindow()) return fail("no window");
        const double seconds = v[4];
        const int steps = movesFor(seconds);
        touch(static_cast<int>(TouchPhase::Began), v[0], v[1]);
        for (int i = 1; i <= steps; ++i) {
            loop.runFor(seconds / steps);
            double t = static_cast<double>(i) / steps;
            touch(static_cast<int>(TouchPhase::Moved), v[0] + (v[2] - v[0]) * t, v[1] + (v[3] - v[1]) * t);
        }
        touch(static_cast<int>(TouchPhase::Ended), v[2], v[3]);
        ++mTouchId;
    } else if (n == "pinch") {
        // Two fingers either side of X Y, moving apart (SCALE above 1) or together in steps.
        if (!needWindow()) return fail("no window");
        const double scale = v[2], seconds = v[3];
        const int a = mTouchId, b = mTouchId + 1;
        mTouchId += 2;
        const int steps = movesFor(seconds);
        touch(static_cast<int>(TouchPhase::Began), v[0] - kPinchSpan / 2, v[1], a);
        touch(static_cast<int>(TouchPhase::Began), v[0] + kPinchSpan / 2, v[1], b);
        double half = kPinchSpan / 2;
        for (int i = 1; i <= steps; ++i) {
            loop.runFor(seconds / steps);
            half = kPinchSpan * (1 + (scale - 1) * i / steps) / 2;
            touch(static_cast<int>(TouchPhase::Moved), v[0] - half, v[1], a);
            touch(static_cast<int>(TouchPhase::Moved), v[0] + half, v[1], b);
        }
        touch(static_cast<int>(TouchPhase::Ended), v[0] - half, v[1], a);
        touch(static_cast<int>(TouchPhase::Ended), v[0] + half, v[1], b);
    } else if (n == "wheel") {
        // DY notches of a mouse wheel, turned toward the user when positive: the content
        // scrolls down, or with ctrl the view zooms out.
        if (!needWindow()) return fail("no window");
        if (!c.text.empty() && c.text != "ctrl") return fail("the fourth word can only be ctrl");
        if (c.text == "ctrl") w->sendMagnify(Point(v[0], v[1]), std::exp2(-v[2] / Window::kWheelNotchesPerDoubling));
        else w->sendScroll(Point(v[0], v[1]), Point(0, v[2] * Window::kWheelNotchPoints));
    } else if (n == "type") {
        if (!needWindow()) return fail("no window");
        if (!w->sendText(c.text)) return fail("no field took the text");
    } else if (n == "key") {
        if (!needWindow()) return fail("no window");
        if (!w->sendKey(c.text)) return fail("no field took the key " + c.text);
    } else if (n == "orientation") {
        if (!isWhole(v[0]) || v[0] < 1 || v[0] > 6) return fail("the orientation is 1 to 6");
        sim.setDeviceOrientation(static_cast<int>(v[0]));
    } else if (n == "accel") {
        sim.setGravity(v[0], v[1], v[2]);
    } else if (n == "magnet") {
        sim.magneticField = {v[0], v[1], v[2]};
        sim.changed("magnet");
    } else if (n == "heading") {
        // A true heading of -1 stands for none (no fix to refer it to).
        if (v[0] < 0 || v[0] >= 360 || v[1] >= 360 || (v[1] < 0 && v[1] != -1))
            return fail("headings are 0 to 360 degrees (true: -1 for none)");
        sim.magneticHeading = v[0];
        sim.trueHeading = v[1];
        sim.changed("heading");
    } else if (n == "sensor") {
        std::istringstream words(c.text);
        std::string name, state, extra;
        words >> name >> state;
        if (!(words >> extra) && (state == "on" || state == "off")) {
            if (!SimulatorControls::shared().setSensorPresent(name, state == "on"))
                return fail("no simulated sensor \"" + name + "\" (accel, magnet, pressure, location)");
        } else {
            return fail("usage: sensor NAME on|off");
        }
    } else if (n == "torch") {
        if (!SimulatorControls::shared().setTorchPresence(c.text)) return fail("present, busy or absent");
    } else if (n == "pressure") {
        if (v[0] <= 0) return fail("the pressure must be positive");
        sim.pressureKPa = v[0];
        sim.changed("pressure");
    } else if (n == "location") {
        if (v[0] < -90 || v[0] > 90 || v[1] < -180 || v[1] > 180) return fail("latitude or longitude out of range");
        sim.latitude = v[0];
        sim.longitude = v[1];
        sim.altitude = v[2];
        sim.horizontalAccuracy = v[3];
        sim.verticalAccuracy = v[4];
        sim.hasLocation = true;
        sim.changed("location");
    } else if (n == "location-auth") {
        if (!isWhole(v[0]) || v[0] < 0 || v[0] > 4) return fail("the authorisation status is 0 to 4");
        sim.locationAuthorizationStatus = static_cast<int>(v[0]);
        sim.changed("location-auth");
    } else if (n == "location-error") {
        if (!isWhole(v[0]) || v[0] < 0 || v[0] > 1000) return fail("the error code is a whole number 0 to 1000");
        sim.locationErrorCode = static_cast<int>(v[0]);
        sim.changed("location-error");
    } else if (n == "place") {
        sim.placeName = c.text;
        sim.changed("place");
    } else if (n == "mic") {
        sim.micDecibels = v[0];
        sim.micWavFile.clear();
        sim.micAvailable = true;
        sim.micSimulated = true;
        sim.changed("mic");
    } else if (n == "mic-wav") {
        std::string why;
        if (!SimulatorControls::shared().setMicFile(c.text, &why)) return fail(why);
    } else if (n == "camera") {
        std::string why;
        if (!SimulatorControls::shared().setCamera(c.text, &why)) return fail(why);
    } else if (n == "pick-photo") {
        std::string why;
        if (!ImagePicker::answer(c.text, &why)) return fail(why);
    } else if (n == "mic-absent") {
        sim.micAvailable = false;
        sim.changed("mic");
    } else if (n == "interruption") {
        if (c.text != "began" && c.text != "ended") return fail("began or ended");
        AudioSession::shared().postInterruption(c.text == "began", true);
    } else if (n == "volume") {
        if (v[0] < 0 || v[0] > 1) return fail("the volume is 0 to 1");
        sim.setOutputVolume(v[0]);
    } else if (n == "background") {
        Application::shared().enterBackground();
    } else if (n == "foreground") {
        Application::shared().enterForeground();
    } else if (n == "terminate") {
        Application::shared().terminate();
        mTerminated = true;
    } else if (n == "dump") {
        if (!needWindow()) return fail("no window");
        for (const auto& l : dumpLines(w)) *out += l + "\n";
    } else if (n == "expect") {
        if (!showsText(w, c.text)) return fail(whyNotFound(w, c.text, true));
    } else if (n == "screenshot") {
        if (!needWindow()) return fail("no window");
        const std::string why = whyNotWritable(c.text);
        if (!why.empty()) return fail(why);
        ImagePtr frame = w->render();
        if (!frame) return fail("nothing to capture");
        const std::vector<uint8_t> png = frame->encodePNG();
        if (png.empty()) return fail("cannot encode the screen as PNG");
        // A new file through a temporary and a rename: whatever was there is replaced whole, or
        // kept as it was when the write fails.
        if (!Files::writeAtomically(c.text, std::string(png.begin(), png.end())))
            return fail("cannot write " + c.text + " (" + std::strerror(errno) + "); the file was left as it was");
    } else if (n == "log") {
        for (const auto& l : EventLog::shared().formattedLines()) *out += l + "\n";
    } else if (n == "record") {
        std::string why = c.text == "off" ? std::string() : whyNotWritable(c.text);
        if (!why.empty()) return fail(why);
        const bool ok = c.text == "off" ? Mixer::shared().stopRecording(&why)
                                        : Mixer::shared().startRecording(c.text, &why);
        if (!ok) return fail(why);
    } else {
        return fail("not handled");
    }
    return true;
}

namespace {
// Reads one line of at most `max` bytes into *line, without its end: "\n", or "\r\n" (a CR
// before the end belongs to the end, never to a command's text). False at the end of the input;
// *tooLong when the line went on past `max` (the rest is not read: an endless input ends here).
bool readLine(std::istream& in, std::string* line, size_t max, bool* tooLong) {
    line->clear();
    *tooLong = false;
    std::streambuf* buf = in.rdbuf();
    if (!buf) return false;
    bool any = false;
    for (;;) {
        const int c = buf->sbumpc();
        if (c == std::char_traits<char>::eof()) break;
        any = true;
        if (c == '\n') break;
        if (line->size() >= max) {
            *tooLong = true;
            return true;
        }
        line->push_back(static_cast<char>(c));
    }
    if (!line->empty() && line->back() == '\r') line->pop_back();
    return any;
}
}  // namespace

int ScriptDriver::runScript(std::istream& in, std::ostream& out, std::ostream& err, const std::string& name) {
    std::string line;
    int number = 0;
    bool tooLong = false;
    while (readLine(in, &line, kMaxLineBytes, &tooLong)) {
        ++number;
        if (tooLong) {
            err << name << ":" << number << ": the line is longer than " << kMaxLineBytes << " bytes\n";
            err.flush();
            return 1;
        }
        // A byte-order mark that an editor put before the first command.
        if (number == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
        std::string output;
        bool ok = run(line, &output);
        if (!ok) {
            err << Log::escaped(name) << ":" << number << ": " << Log::escaped(output) << "\n";
            err.flush();
            return 1;
        }
        out << output;
        out.flush();
        if (mTerminated) break;
    }
    // A recording still running ends with the script, as `record off` ends it: one that cannot
    // be written whole fails the run.
    if (std::string why; Mixer::shared().isRecording() && !Mixer::shared().stopRecording(&why)) {
        err << Log::escaped(name) << ": at the end: record: " << Log::escaped(why) << "\n";
        err.flush();
        return 1;
    }
    return 0;
}
