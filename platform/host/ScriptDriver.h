#pragma once
// Runs script commands against the running program (the key window, the simulator, the
// application's lifecycle) on the main run loop's clock. Used by the headless program and,
// in-process, by screen tests.
#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

#include "platform/graphics/Geometry.h"

class View;
class Window;

class ScriptDriver {
public:
    ScriptDriver() = default;

    // Runs one line. Output (dump, log) is appended to *output, one line each ending in "\n";
    // on failure *output gets the reason instead and the result is false. Blank and comment
    // lines succeed and do nothing. After the command the run loop runs its pending work. A
    // command during which a failed write ended a recording fails with why.
    bool run(const std::string& line, std::string* output = nullptr);

    // Runs every line of `in`, writing command output to `out`. Lines end in "\n" or "\r\n"; a
    // UTF-8 byte-order mark before the first is skipped. Stops at the first failure (or a line
    // longer than kMaxLineBytes), writing "<name>:<line>: <reason>" to `err`, and returns 1;
    // returns 0 when every line succeeded or `terminate` ended the run. A recording still
    // running at the end is ended as `record off` ends it; one that cannot be written whole
    // fails the run.
    int runScript(std::istream& in, std::ostream& out, std::ostream& err, const std::string& name = "script");
    static constexpr size_t kMaxLineBytes = size_t(1) << 20;

    // True once `terminate` ran: later commands fail.
    bool terminated() const { return mTerminated; }

    // The window the commands act on (the key window).
    static Window* window();
    // What a person sees counts, as Window::seenParts tells it: a view hidden, transparent,
    // clipped away, off the screen or wholly under an opaque view in front of it is not seen.
    // The `dump` lines: the views seen and the views they lie in.
    static std::vector<std::string> dumpLines(Window* window);
    // The first view seen matching NAME (class name, #tag, img=NAME or "text") in the order
    // dumpLines lists them (a view before its subviews, subviews back to front); nullptr when none.
    static View* findView(Window* window, const std::string& name);
    // True when a view seen shows exactly `text`.
    static bool showsText(Window* window, const std::string& text);
    // Where a person taps `view` (window points): a point of it seen that no view in front of it
    // takes (the hit test gives it to the view, to a view in it, to a view it lies in, or through
    // it to what lies behind); its centre when that is one. False when a view in front takes
    // every such point (it is covered); *coveredBy (when given) then names the first such.
    static bool tapPoint(Window* window, View* view, Point* at, View** coveredBy = nullptr);
    // Why findView (or showsText, when `text`) found nothing: none matches, or one does but is
    // not seen.
    static std::string whyNotFound(Window* window, const std::string& name, bool text);

private:
    bool execute(const struct ScriptCommand& cmd, std::string* output, std::string* error);
    void touch(int phase, double x, double y);
    void touch(int phase, double x, double y, int id);
    bool mTerminated = false;
    int mTouchId = 1;
};
