#include "Common/HelpLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <optional>
#include <tuple>

namespace helplayout {

namespace {

constexpr double kArrowStep = 2;      // an arrow grows in steps of this many points
constexpr size_t kMaxReordered = 6;   // up to this many bubbles every order is tried
// How far the arrow may reach into the corner piece (its straight end), so a bubble pointing
// at a control near the screen's edge still fits inside.
constexpr double kCornerGive = 3;

bool alongX(int type) { return type == 2 || type == 4; }
bool hasArrow(int type) { return type >= 1 && type <= 4; }

double alongLength(const Bubble& b) { return alongX(b.anchorType) ? b.size.width : b.size.height; }
double acrossLength(const Bubble& b) { return alongX(b.anchorType) ? b.size.height : b.size.width; }
double tipAlong(const Bubble& b) { return alongX(b.anchorType) ? b.tip.x : b.tip.y; }

// The run of the side the arrow may take (the side less its corners and the arrow itself).
double freeRun(const Bubble& b) { return std::max(0.0, alongLength(b) - 2 * b.corner - b.arrow); }

// The frame's origin along the arrow's side for a fraction, and back.
double originFor(const Bubble& b, double f) { return tipAlong(b) - b.corner - freeRun(b) * f - b.arrow / 2; }
double fractionFor(const Bubble& b, double o) {
    const double run = freeRun(b);
    return run > 0 ? (tipAlong(b) - b.corner - b.arrow / 2 - o) / run : b.anchorPos;
}

Rect frameFor(const Bubble& b, double o, double e) {
    const double W = b.size.width, H = b.size.height;
    switch (b.anchorType) {
    case 2: return Rect(o, b.tip.y, W, H + e);
    case 4: return Rect(o, b.tip.y - H - e, W, H + e);
    case 1: return Rect(b.tip.x, o, W + e, H);
    case 3: return Rect(b.tip.x - W - e, o, W + e, H);
    default: return Rect(b.tip.x, b.tip.y, W, H);
    }
}

Rect boxFor(const Bubble& b, double o, double e) {
    const Rect f = frameFor(b, o, e);
    switch (b.anchorType) {
    case 2: return Rect(f.x(), f.y() + e, f.width(), f.height() - e);
    case 4: return Rect(f.x(), f.y(), f.width(), f.height() - e);
    case 1: return Rect(f.x() + e, f.y(), f.width() - e, f.height());
    case 3: return Rect(f.x(), f.y(), f.width() - e, f.height());
    default: return f;
    }
}

Rect bodyFor(const Bubble& b, double o, double e) {
    const Rect box = boxFor(b, o, e);
    const double i = b.bodyInset;
    return Rect(box.x() + i, box.y() + i, std::max(0.0, box.width() - 2 * i), std::max(0.0, box.height() - 2 * i));
}

Rect stemFor(const Bubble& b, double e) {
    const double A = b.arrow, n = e + b.bodyInset;
    const Point t = b.tip;
    switch (b.anchorType) {
    case 2: return Rect(t.x - A / 2, t.y, A, n);
    case 4: return Rect(t.x - A / 2, t.y - n, A, n);
    case 1: return Rect(t.x, t.y - A / 2, n, A);
    case 3: return Rect(t.x - n, t.y - A / 2, n, A);
    default: return Rect();
    }
}

// Where a bubble not yet placed will want its arrow: its stem at the normal length reaching
// as far as its box would.
Rect reservedFor(const Bubble& b) {
    Rect s = stemFor(b, acrossLength(b) - b.bodyInset);
    return s;
}

bool overlaps(double a0, double a1, double b0, double b1, double gap) { return a0 < b1 + gap && a1 > b0 - gap; }

struct Interval {
    double lo, hi;
};

// Takes the open interval (a, b) out of the set of closed intervals.
void cut(std::vector<Interval>& set, double a, double b) {
    std::vector<Interval> out;
    for (const Interval& i : set) {
        if (b <= i.lo || a >= i.hi) {
            out.push_back(i);
            continue;
        }
        if (a >= i.lo) out.push_back({i.lo, a});
        if (b <= i.hi) out.push_back({b, i.hi});
    }
    set.swap(out);
}

// The point of the set nearest `want` (NaN when the set is empty); whole-point slides where
// the interval allows, so the arrow is drawn exactly at its tip.
double nearest(const std::vector<Interval>& set, double want, double grid) {
    double best = std::numeric_limits<double>::quiet_NaN(), bestDistance = std::numeric_limits<double>::infinity();
    for (const Interval& i : set) {
        if (i.hi < i.lo) continue;
        double p = std::clamp(want, i.lo, i.hi);
        if (p != want) {
            // On the grid through `grid` (the arrow at a whole point from its side's start).
            const double k = std::round(p - grid);
            const double snapped = grid + k;
            if (snapped >= i.lo && snapped <= i.hi) p = snapped;
        }
        const double d = std::fabs(p - want);
        if (d < bestDistance) {
            bestDistance = d;
            best = p;
        }
    }
    return best;
}

// What keeps a bubble off an obstacle: its box (a readout screen), its drawn body a hair off
// (what a screen shows: the clear band round the body hides nothing), or its drawn body with a
// gap (the other bubbles; the controls and the other bubbles' arrows, a narrower one, which its
// own arrow keeps off their bodies too).
enum class Keep { Box, Reading, Body, Bubble, Arrow };

struct Obstacle {
    Rect rect;
    Keep keep;
};

struct Outcome {
    std::vector<Place> places;
    int uncleared = 0;
    int overReadings = 0; // bubbles over what a readout screen shows
    int unread = 0;       // readings whose middle a bubble hides: they can no longer be read
    double readingArea = 0; // how much of it they hide
    int overControls = 0; // bubbles turned over another control
    int overScreens = 0;  // bubbles over a readout screen
    int turned = 0;       // bubbles on another side than asked
    int covering = 0;     // bubbles on the side asked over another control: a key hidden weighs more than
                          // a long arrow, which weighs more than a bubble more over what the screens show
    int longArrows = 0;   // bubbles drawn out past their arrow's limit, bridging a crowd
    double spikes = 0;    // how far those are drawn out past their limit, together
    int slidTips = 0;     // bubbles pointing off the middle of their control's side
    double arrows = 0;
    double slides = 0;
    bool better(const Outcome& o) const {
        if (uncleared != o.uncleared) return uncleared < o.uncleared;
        if (covering != o.covering) return covering < o.covering;
        if (unread != o.unread) return unread < o.unread;
        if (longArrows != o.longArrows) return longArrows < o.longArrows;
        if (std::fabs(spikes - o.spikes) > 1e-6) return spikes < o.spikes;
        if (slidTips != o.slidTips) return slidTips < o.slidTips;
        if (overReadings != o.overReadings) return overReadings < o.overReadings;
        if (std::fabs(readingArea - o.readingArea) > 1e-6) return readingArea < o.readingArea;
        if (overControls != o.overControls) return overControls < o.overControls;
        if (overScreens != o.overScreens) return overScreens < o.overScreens;
        if (turned != o.turned) return turned < o.turned;
        if (arrows != o.arrows) return arrows < o.arrows;
        return slides < o.slides - 1e-9;
    }
    // Every count only grows as bubbles are placed: a partial outcome already behind `bound`
    // cannot end ahead of it.
    bool behind(const Outcome& bound) const {
        if (uncleared != bound.uncleared) return uncleared > bound.uncleared;
        if (covering != bound.covering) return covering > bound.covering;
        if (unread != bound.unread) return unread > bound.unread;
        if (longArrows != bound.longArrows) return longArrows > bound.longArrows;
        if (std::fabs(spikes - bound.spikes) > 1e-6) return spikes > bound.spikes;
        if (slidTips != bound.slidTips) return slidTips > bound.slidTips;
        if (overReadings != bound.overReadings) return overReadings > bound.overReadings;
        if (std::fabs(readingArea - bound.readingArea) > 1e-6) return readingArea > bound.readingArea;
        if (overControls != bound.overControls) return overControls > bound.overControls;
        if (overScreens != bound.overScreens) return overScreens > bound.overScreens;
        if (turned != bound.turned) return turned > bound.turned;
        return arrows > bound.arrows;
    }
    bool perfect() const {
        return uncleared == 0 && longArrows == 0 && slidTips == 0 && overReadings == 0 && overControls == 0 && overScreens == 0 && turned == 0 && arrows == 0;
    }
};

// A readout the tip lies in counts from the tip on, toward the bubble: the arrow reaches into it
// and the box meets it there, edge to edge.
Rect fromTip(const Rect& r, const Bubble& b) {
    const Point t = b.tip;
    if (!(t.x > r.minX() && t.x < r.maxX() && t.y > r.minY() && t.y < r.maxY())) return r;
    switch (b.anchorType) {
    case 2: return Rect(r.x(), r.y(), r.width(), t.y - r.y());
    case 4: return Rect(r.x(), t.y, r.width(), r.maxY() - t.y);
    case 1: return Rect(r.x(), r.y(), t.x - r.x(), r.height());
    case 3: return Rect(t.x, r.y(), r.maxX() - t.x, r.height());
    default: return r;
    }
}

// Everything a bubble on its side could cover or come near, drawn out as far as it may: what
// lies outside cannot stand in its way.
Rect reachOf(const Bubble& b, const Rect& screen, double farther = 0) {
    const double depth = acrossLength(b) + std::max({0.0, b.maxArrow, farther});
    const double m = kBubbleGap + 1;
    Rect r = screen;
    switch (b.anchorType) {
    case 2: r = Rect(screen.minX(), b.tip.y, screen.width(), depth); break;
    case 4: r = Rect(screen.minX(), b.tip.y - depth, screen.width(), depth); break;
    case 1: r = Rect(b.tip.x, screen.minY(), depth, screen.height()); break;
    case 3: r = Rect(b.tip.x - depth, screen.minY(), depth, screen.height()); break;
    default: break;
    }
    return r.insetBy(-m, -m);
}

// How far a bubble's arrow may be drawn out to stand just past the bubbles placed and the readouts
// in its way (where its body could slide along its side, further out from the tip), one after
// another from the nearest, each within its reach so far: the arrow then bridges the crowd and the
// screen nearer its control and no more. Its own limit where there is none.
double bridgeReach(const Bubble& b, const std::vector<Obstacle>& bodies) {
    const double at = tipAlong(b), L = alongLength(b);
    // How far past the tip each begins and ends, and how far past its end the arrow reaches: past
    // a readout the box meets its edge, past a bubble the body keeps its gap.
    std::vector<std::tuple<double, double, double>> beside;
    for (const Obstacle& o : bodies) {
        const Rect& r = o.rect;
        const double a0 = alongX(b.anchorType) ? r.minX() : r.minY(), a1 = alongX(b.anchorType) ? r.maxX() : r.maxY();
        if (a0 >= at + L || a1 <= at - L) continue;
        const double pad = o.keep == Keep::Box ? 0 : kBubbleGap - b.bodyInset;
        switch (b.anchorType) {
        case 2: beside.push_back({r.minY() - b.tip.y, r.maxY() - b.tip.y, pad}); break;
        case 4: beside.push_back({b.tip.y - r.maxY(), b.tip.y - r.minY(), pad}); break;
        case 1: beside.push_back({r.minX() - b.tip.x, r.maxX() - b.tip.x, pad}); break;
        case 3: beside.push_back({b.tip.x - r.maxX(), b.tip.x - r.minX(), pad}); break;
        default: break;
        }
    }
    std::sort(beside.begin(), beside.end());
    double reach = b.maxArrow;
    for (const auto& [near, far, pad] : beside) {
        if (far <= 0) continue;
        if (near >= acrossLength(b) + reach - b.bodyInset) break;
        reach = std::max(reach, far + pad);
    }
    return reach;
}

// The control a bubble points at: its target, or one its asked tip lies in or on the edge of, on
// the far side of the tip from the bubble (a key just beside the tip, on the bubble's side, is
// another one: its arrow would cross it).
bool ownControl(const Bubble& b, const Rect& c) {
    if (c == b.target) return true;
    if (!c.contains(b.tip)) return false;
    switch (b.anchorType) {
    case 2: return c.minY() < b.tip.y;
    case 4: return c.maxY() > b.tip.y;
    case 1: return c.minX() < b.tip.x;
    case 3: return c.maxX() > b.tip.x;
    default: return true;
    }
}

// The sides a bubble may take: the one asked, then, with a target, the opposite one and the
// other two, each pointing at the middle of its side of the target.
std::vector<Bubble> sidesOf(const Bubble& b) {
    std::vector<Bubble> out{b};
    if (b.target.isEmpty() || !hasArrow(b.anchorType)) return out;
    const int opposite = b.anchorType <= 2 ? b.anchorType + 2 : b.anchorType - 2;
    const int across1 = alongX(b.anchorType) ? 1 : 2, across2 = alongX(b.anchorType) ? 3 : 4;
    for (int type : {opposite, across1, across2}) {
        Bubble t = b;
        t.anchorType = type;
        t.anchorPos = 0.5;
        t.tip = tipOnSide(b.target, type);
        out.push_back(t);
    }
    return out;
}

// The origins along the side at arrow length `e` that keep `b` inside the screen and off
// `obstacles` (empty when none).
std::vector<Interval> freeOrigins(const Bubble& b, double e, const Rect& screen, const std::vector<Obstacle>& obstacles,
                                  double slide = 0) {
    const bool x = alongX(b.anchorType);
    const double L = alongLength(b);
    const double m = kScreenMargin;
    const double give = freeRun(b) > 0 ? kCornerGive / freeRun(b) : 0;
    const double lo = std::min(originFor(b, 1 + give), originFor(b, -give)) - slide;
    const double hi = std::max(originFor(b, 1 + give), originFor(b, -give)) + slide;
    std::vector<Interval> set{{std::max(lo, (x ? screen.minX() : screen.minY()) + m),
                               std::min(hi, (x ? screen.maxX() : screen.maxY()) - m - L)}};
    if (set[0].hi < set[0].lo) return {};
    const Rect box = boxFor(b, lo, e), body = bodyFor(b, lo, e);
    for (const Obstacle& ob : obstacles) {
        const Rect& part = ob.keep == Keep::Box ? box : body;
        const double gap = ob.keep == Keep::Bubble ? kBubbleGap
                           : ob.keep == Keep::Arrow || ob.keep == Keep::Body ? kArrowGap
                           : ob.keep == Keep::Reading ? kReadingGap
                                                      : 0;
        const double c0 = x ? part.minY() : part.minX(), c1 = x ? part.maxY() : part.maxX();
        const double r0 = x ? ob.rect.minY() : ob.rect.minX(), r1 = x ? ob.rect.maxY() : ob.rect.maxX();
        if (ob.rect.isEmpty() || !overlaps(c0, c1, r0, r1, gap)) continue;
        // The part's run along the side, relative to the frame's origin.
        const double a0 = (x ? part.minX() : part.minY()) - lo, a1 = (x ? part.maxX() : part.maxY()) - lo;
        const double s0 = x ? ob.rect.minX() : ob.rect.minY(), s1 = x ? ob.rect.maxX() : ob.rect.maxY();
        cut(set, s0 - gap - a1, s1 + gap - a0);
        if (set.empty()) break;
    }
    return set;
}

bool stemClear(const Rect& stem, const std::vector<Obstacle>& obstacles) {
    for (const Obstacle& ob : obstacles) {
        const double gap = ob.keep == Keep::Bubble ? kArrowGap : 0;
        if (ob.rect.intersects(stem.insetBy(-gap, -gap))) return false;
    }
    return true;
}

bool acrossInside(const Bubble& b, double e, const Rect& screen) {
    const Rect f = frameFor(b, originFor(b, b.anchorPos), e);
    const double m = kScreenMargin;
    return alongX(b.anchorType) ? (f.minY() >= screen.minY() + m && f.maxY() <= screen.maxY() - m)
                                : (f.minX() >= screen.minX() + m && f.maxX() <= screen.maxX() - m);
}

// Where one bubble goes along its side among `keepOff` (what its body keeps off) and `stemOff`
// (what its arrow crosses not): the origin and the arrow's length, or nothing.
struct Spot {
    double origin = 0, arrow = 0;
    double tip = std::numeric_limits<double>::quiet_NaN();  // where along its side the tip went, when it slid
};

// How far a tip may slide along the side of its control either way: a tip that is the middle of
// a side of its control may point anywhere on the middle half of that side (0: it stays).
double tipSlide(const Bubble& b) {
    if (b.target.isEmpty() || !hasArrow(b.anchorType)) return 0;
    const Point m = tipOnSide(b.target, b.anchorType);
    if (std::fabs(m.x - b.tip.x) > 0.5 || std::fabs(m.y - b.tip.y) > 0.5) return 0;
    return (alongX(b.anchorType) ? b.target.width() : b.target.height()) / 4;
}

// The bubble with its tip moved along its side to `along`.
Bubble withTipAt(const Bubble& b, double along) {
    Bubble t = b;
    (alongX(b.anchorType) ? t.tip.x : t.tip.y) = along;
    return t;
}

// The tip nearest the one asked that a bubble at origin `o` can point at.
double tipFor(const Bubble& b, double o) {
    const double lo = o + b.corner + b.arrow / 2 - kCornerGive, hi = o + alongLength(b) - b.corner - b.arrow / 2 + kCornerGive;
    return std::clamp(tipAlong(b), lo, std::max(lo, hi));
}
// A reading is read by its middle, a quarter of its size in from each edge.
Rect middleOf(const Rect& r) { return r.insetBy(r.width() / 4, r.height() / 4); }

// What of `soft` (what the readout screens show) a bubble at origin `o` and arrow `e` hides: how
// many readings it leaves unread (its drawn body or arrow over their middle), and the area under
// its body and arrow; a reading the tip points into is only hidden by the body, past the tip.
struct Hidden {
    int unread = 0;
    double area = 0;
    bool less(const Hidden& o) const { return unread != o.unread ? unread < o.unread : area < o.area - 1e-9; }
    bool same(const Hidden& o) const { return unread == o.unread && std::fabs(area - o.area) <= 1e-9; }
};

Hidden hiddenBy(const Bubble& b, double o, double e, const std::vector<Rect>& soft) {
    const Rect body = bodyFor(b, o, e), stem = stemFor(b, e);
    Hidden h;
    for (const Rect& r : soft) {
        const Rect reached = fromTip(r, b), middle = middleOf(r);
        const Rect inBody = body.intersection(r), inStem = stem.intersection(reached);
        h.area += inBody.width() * inBody.height() + inStem.width() * inStem.height();
        if (middle.intersects(body) || reached.intersection(middle).intersects(stem)) ++h.unread;
    }
    return h;
}

// `farther`: how far the arrow may be drawn out, when not only to the bubble's own limit. With
// `nearFirst`, over what the screens show it takes the shortest arrow that has a place, hiding
// the least there.
std::optional<Spot> findSpot(const Bubble& b, const Rect& screen, const std::vector<Obstacle>& keepOff,
                             const std::vector<Obstacle>& stemOff, const std::vector<Bubble>& later,
                             const std::vector<Rect>& soft = {}, double* hidden = nullptr, int away = 0,
                             double farther = 0, bool nearFirst = false, double slide = 0) {
    const double want = originFor(b, b.anchorPos);
    const double grid = tipAlong(b) - b.corner - b.arrow / 2;  // the origin at fraction 0
    const double extent = alongX(b.anchorType) ? screen.height() : screen.width();
    const double reach = std::min(extent, std::max({0.0, b.maxArrow, farther}));
    // With `soft` given, the spot that leaves the fewest readings unread and hides least of
    // them, then the shortest arrow, then the shortest slide.
    std::optional<Spot> best;
    Hidden bestHidden{std::numeric_limits<int>::max(), std::numeric_limits<double>::infinity()};
    const bool x = alongX(b.anchorType);
    // Over what the screens show, a point at a time: a bubble between two rows may just fit.
    const double step = soft.empty() ? kArrowStep : 1;
    // In steps, and at last the whole reach: drawn out to stand just past a crowd, an arrow is as
    // long as that takes, not a step short of it.
    for (double e = 0; e <= reach; e = e < reach && e + step > reach ? reach : e + step) {
        if (!acrossInside(b, e, screen) || !stemClear(stemFor(b, e), stemOff)) break;  // only worse further out
        // Standing out, the body leaves room for the arrows still to come on its side to
        // reach past it (they may need to stand out further).
        std::vector<Obstacle> off = keepOff;
        if (e > 0) {
            const Rect body = bodyFor(b, want, e);
            for (const Bubble& c : later) {
                if (c.anchorType != b.anchorType) continue;
                const double reachTo = b.anchorType == 2   ? body.maxY() - c.tip.y
                                       : b.anchorType == 4 ? c.tip.y - body.minY()
                                       : b.anchorType == 1 ? body.maxX() - c.tip.x
                                                           : c.tip.x - body.minX();
                if (reachTo > acrossLength(c)) off.push_back({stemFor(c, reachTo - c.bodyInset), Keep::Arrow});
            }
        }
        const std::vector<Interval> free = freeOrigins(b, e, screen, off, slide);
        // A slid tip's arrow crosses nothing either.
        auto spotAt = [&](double at) {
            if (slide <= 0) return Spot{at, e};
            const double tip = tipFor(b, at);
            if (std::fabs(tip - tipAlong(b)) < 1e-9) return Spot{at, e};
            if (!stemClear(stemFor(withTipAt(b, tip), e), stemOff)) return Spot{std::numeric_limits<double>::quiet_NaN(), e};
            return Spot{at, e, tip};
        };
        const double o = nearest(free, want, grid);
        if (std::isnan(o)) continue;
        if (soft.empty()) {
            const Spot spot = spotAt(o);
            if (!std::isnan(spot.origin)) return spot;
            continue;
        }
        // Where it may go: as near as it can to where it is asked, each end of a free run, and
        // just beside each reading it could hide, and beside its middle.
        std::vector<double> tries{o};
        double lo = std::numeric_limits<double>::infinity(), hi = -lo;
        for (const Interval& i : free) {
            tries.push_back(i.lo);
            tries.push_back(i.hi);
            lo = std::min(lo, i.lo);
            hi = std::max(hi, i.hi);
        }
        // Only the readings within its reach at this length can be hidden.
        const Rect reachable = frameFor(b, lo, e).united(frameFor(b, hi, e));
        std::vector<Rect> near;
        for (const Rect& r : soft)
            if (r.intersects(reachable)) near.push_back(r);
        const Rect body = bodyFor(b, o, e);
        const double along0 = (x ? body.minX() : body.minY()) - o, along1 = (x ? body.maxX() : body.maxY()) - o;
        for (const Rect& r : near)
            for (const Rect& m : {r, middleOf(r)}) {
                tries.push_back((x ? m.minX() : m.minY()) - along1);
                tries.push_back((x ? m.maxX() : m.maxY()) - along0);
            }
        // Standing out further than its own depth only where nothing nearer is found, or where
        // it hides less there, within twice its depth.
        const bool far = e > acrossLength(b);
        if (far && best && e > 2 * acrossLength(b)) break;
        for (double t : tries) {
            const double at = nearest(free, t, grid);
            if (std::isnan(at)) continue;
            const Spot spot = spotAt(at);
            if (std::isnan(spot.origin)) continue;
            // The fewest readings left unread, then the least hidden of them.
            const Hidden h = hiddenBy(std::isnan(spot.tip) ? b : withTipAt(b, spot.tip), at, e, near);
            // Equal: the earlier (shorter) arrow, then the slide that leaves the most room to
            // the bubbles still to come beside it (all on one side of it), else the nearer one.
            auto roomier = [&] {
                return away != 0 ? at * away > best->origin * away + 1e-9 : std::fabs(at - want) < std::fabs(best->origin - want);
            };
            if (!best || h.less(bestHidden) || (h.same(bestHidden) && best->arrow == e && roomier())) {
                bestHidden = h;
                best = spot;
            }
        }
        if (best && (bestHidden.area <= 0 || nearFirst)) break;
    }
    if (hidden) *hidden = best ? bestHidden.area : 0;
    return best;
}

// The crowds: bubbles on the same side whose reach along it meets, each named by one of them.
std::vector<size_t> crowdsOf(const std::vector<Bubble>& bubbles) {
    std::vector<size_t> group(bubbles.size());
    std::iota(group.begin(), group.end(), size_t(0));
    auto root = [&group](size_t i) {
        while (group[i] != i) i = group[i] = group[group[i]];
        return i;
    };
    for (size_t i = 0; i < bubbles.size(); ++i)
        for (size_t j = i + 1; j < bubbles.size(); ++j) {
            const Bubble &a = bubbles[i], &c = bubbles[j];
            if (a.anchorType != c.anchorType || !hasArrow(a.anchorType)) continue;
            const double across = std::fabs((alongX(a.anchorType) ? a.tip.y - c.tip.y : a.tip.x - c.tip.x));
            const double along = std::fabs(tipAlong(a) - tipAlong(c));
            if (across < std::max(acrossLength(a), acrossLength(c)) && along < alongLength(a) + alongLength(c))
                group[root(j)] = root(i);
        }
    for (size_t i = 0; i < bubbles.size(); ++i) group[i] = root(i);
    return group;
}

// Stages a bubble goes through until one gives it a place: on the side asked, off the readout
// screens too; off what they show, on the side asked, else turned to another side of its control
// (keeping off the other controls); turned into the end of another control rather than over what
// a screen shows; over what the screens show, hiding the least, off the other controls; standing
// just past the bubbles of its crowd in its way, its arrow bridging them, off the other controls;
// over them at last, first near, then bridging. In each stage it tries its message as given
// before its other line breaks, and those before turning.
struct Stage {
    bool readings, screens, turnedOverControls, turns, offControls, bridge;
};
constexpr Stage kStages[] = {{true, true, false, false, false, false},  {true, false, false, true, false, false},
                             {true, false, true, true, false, false},   {false, false, false, true, true, false},
                             {false, false, false, false, true, true},  {false, false, false, true, false, false},
                             {false, false, false, false, false, true}};

// What every order is placed among.
struct Scene {
    Rect screen;
    const std::vector<Rect>& readouts;
    const std::vector<Rect>& screens;
    const std::vector<Rect>& readings;
    const std::vector<Rect>& controls;
    // The clear band round a bubble's drawn body may leave the screen (the body itself stays
    // inside): the last resort of a screen too narrow for a crowded row.
    bool bandOff;
    const std::vector<bool>& keepOffControls;
    bool reachIntoControls;
    // Over what the screens show a bubble takes the shortest arrow, not the one hiding least: it
    // then leaves more room to a crowd still to come.
    bool nearFirst = false;
    // Each bubble of a crowd tries its narrowest wording first: they then leave room to each
    // other.
    bool compact = false;
    // The readings no bubble ever hides, whole: a bubble keeps off them like the readouts, or is
    // left out.
    std::vector<Rect> kept = {};
};

// Places the bubbles in one order after another. A bubble's place depends only on those placed
// before it (the rest are the bubbles still to come), so an order sharing its first bubbles
// with the one before starts from where that one stood after them.
class Placer {
public:
    Placer(const std::vector<Bubble>& bubbles, const Scene& scene) : mBubbles(bubbles), mScene(scene) {
        const std::vector<size_t> crowds = crowdsOf(bubbles);
        for (size_t i = 0; i < bubbles.size(); ++i) {
            const Bubble& b = bubbles[i];
            const bool crowded = std::count(crowds.begin(), crowds.end(), crowds[i]) > 1;
            std::vector<Bubble> shapes{b};
            for (const Size& s : b.others) {
                Bubble o = b;
                o.size = s;
                shapes.push_back(o);
            }
            // The order they are tried in: as given first, or, compact, the narrowest first.
            std::vector<size_t> tried(shapes.size());
            std::iota(tried.begin(), tried.end(), size_t(0));
            if (scene.compact && crowded)
                std::stable_sort(tried.begin(), tried.end(),
                                 [&shapes](size_t x, size_t y) { return alongLength(shapes[x]) < alongLength(shapes[y]); });
            mShapes.push_back(std::move(shapes));
            mTried.push_back(std::move(tried));
        }
        mLevels.resize(bubbles.size() + 1);
        mLevels[0].out.places.resize(bubbles.size());
    }

    // Gives up (returning an outcome no better than `bound`) once the order cannot beat `bound`.
    Outcome run(const std::vector<size_t>& order, const Outcome* bound = nullptr) {
        size_t n = 0;
        while (n < mValid && n < order.size() && mOrder[n] == order[n]) ++n;
        mOrder = order;
        mValid = n;
        for (; n < order.size(); ++n) {
            std::vector<Bubble> later;
            for (size_t k = n + 1; k < order.size(); ++k) later.push_back(mBubbles[order[k]]);
            mLevels[n + 1] = mLevels[n];
            placeOne(order[n], later, mLevels[n + 1]);
            mValid = n + 1;
            if (bound && mLevels[n + 1].out.behind(*bound)) {
                Outcome out = mLevels[n + 1].out;
                out.uncleared = static_cast<int>(mBubbles.size()) + 1;
                return out;
            }
        }
        return mLevels[order.size()].out;
    }

private:
    struct Level {
        Outcome out;
        std::vector<Obstacle> bodies, stems;  // of the bubbles placed: what later bubbles keep off
    };

    Rect screenFor(const Bubble& b) const {
        // The drawn body keeps its gap to the edges; with the band off, the clear band round it
        // may leave the screen.
        const double edge = mScene.bandOff ? kScreenGap - b.bodyInset : std::max(0.0, kScreenGap - b.bodyInset);
        return mScene.screen.insetBy(edge, edge);
    }

    void placeOne(size_t index, const std::vector<Bubble>& later, Level& level) const {
        const Bubble& b = mBubbles[index];
        Outcome& out = level.out;
        Place& place = out.places[index];
        const Rect screen = screenFor(b);
        place = Place{};
        place.anchorPos = b.anchorPos;
        place.anchorType = b.anchorType;
        place.tip = b.tip;
        if (!hasArrow(b.anchorType)) {
            const Rect f = frameFor(b, 0, 0);
            place.clear = screen.insetBy(kScreenMargin, kScreenMargin).contains(f);
            for (const Rect& r : mScene.readouts) place.clear = place.clear && !r.intersects(f);
            out.uncleared += place.clear ? 0 : 1;
            level.bodies.push_back({bodyFor(b, 0, 0), Keep::Bubble});
            return;
        }
        bool done = false;
        for (const Stage& stage : kStages) {
            if (stage.screens && mScene.screens.empty()) continue;
            if (stage.bridge) {
                // Bridging, every wording is tried: the one on the shortest arrow stands.
                std::optional<size_t> best;
                double shortest = std::numeric_limits<double>::infinity();
                for (const size_t v : mTried[index]) {
                    Level trial = level;
                    // Only a nearer place than the one found counts.
                    if (!trySide(stage, index, mShapes[index][v], false, later, trial, shortest - kArrowStep / 2)) continue;
                    if (trial.out.places[index].arrowLength < shortest) {
                        shortest = trial.out.places[index].arrowLength;
                        best = v;
                    }
                }
                if (best) {
                    trySide(stage, index, mShapes[index][*best], false, later, level);
                    place.shape = static_cast<int>(*best);
                    done = true;
                    break;
                }
                continue;
            }
            for (const size_t v : mTried[index]) {
                if (done) break;
                const std::vector<Bubble> sides = sidesOf(mShapes[index][v]);
                if (stage.turnedOverControls && (!mScene.reachIntoControls || sides.size() < 2 || mScene.controls.empty()))
                    continue;
                const size_t last = stage.turns ? sides.size() : 1;
                for (size_t k = stage.turnedOverControls ? 1 : 0; k < last && !done; ++k)
                    done = trySide(stage, index, sides[k], k > 0, later, level);
                if (done) place.shape = static_cast<int>(v);
            }
            if (done) break;
        }
        if (!done) {
            // Nothing clears it all: on the side asked it stands anywhere further out, off the
            // readouts, the other bubbles and their arrows, hiding as little of what the screens
            // show as it can; with no such place it is left out, never laid over another bubble.
            place.clear = false;
            ++out.uncleared;
            std::vector<Obstacle> keepOff, stemOff;
            for (const Rect& r : mScene.readouts) {
                keepOff.push_back({fromTip(r, b), Keep::Box});
                stemOff.push_back(keepOff.back());
            }
            for (const Rect& m : mScene.kept) {
                keepOff.push_back({m, Keep::Reading});
                stemOff.push_back(keepOff.back());
            }
            // Nor over another key, nor its arrow across one (kept readings can leave it no place
            // but over one).
            for (const Rect& c : mScene.controls)
                if (!ownControl(b, c)) {
                    keepOff.push_back({c, Keep::Body});
                    stemOff.push_back(keepOff.back());
                }
            for (const Obstacle& o : level.bodies) {
                keepOff.push_back(o);
                stemOff.push_back(o);
            }
            for (const Obstacle& o : level.stems) keepOff.push_back(o);
            place.fits = false;
            for (const size_t v : mTried[index]) {
                if (place.fits) break;
                const Bubble& shape = mShapes[index][v];
                double hidden = 0;
                const std::optional<Spot> spot = findSpot(shape, screen, keepOff, stemOff, {}, mScene.readings, &hidden, 0,
                                                          std::numeric_limits<double>::infinity());
                if (!spot) continue;
                place.fits = true;
                place.shape = static_cast<int>(v);
                record(index, shape, *spot, hidden, false, Stage{false, false, false, false, false, false}, level);
            }
        }
        if (!place.fits) return;
        const Bubble shown = placed(b, place);
        const double o = originFor(shown, place.anchorPos);
        level.bodies.push_back({bodyFor(shown, o, place.arrowLength), Keep::Bubble});
        level.stems.push_back({stemFor(shown, place.arrowLength), Keep::Arrow});
    }

    // Tries one shape of a bubble on one of its sides in one stage; on success its place is
    // recorded.
    bool trySide(const Stage& stage, size_t index, const Bubble& side, bool turned, const std::vector<Bubble>& later,
                 Level& level, double cap = std::numeric_limits<double>::infinity()) const {
        const Bubble& b = mBubbles[index];
        const Rect screen = screenFor(b);
        const std::vector<Rect>& controls = mScene.controls;
        // Turned, its arrow never starts inside another control (one overlapping its own).
        if (turned && std::any_of(controls.begin(), controls.end(), [&](const Rect& c) {
                return !ownControl(b, c) && c.minX() < side.tip.x && side.tip.x < c.maxX() &&
                       c.minY() < side.tip.y && side.tip.y < c.maxY();
            }))
            return false;
        // Bridging, it may stand just past a bubble placed beside its arrow, and no further.
        double farther = 0;
        if (stage.bridge) {
            std::vector<Obstacle> inWay = level.bodies;
            for (const Rect& r : mScene.readouts) inWay.push_back({r, Keep::Box});
            farther = std::min(cap, bridgeReach(side, inWay));
            if (farther <= side.maxArrow) return false;
        }
        // The body keeps off readouts (and readings and screens), bubbles placed, their arrows
        // and the arrows to come; the arrow itself crosses neither a readout nor a bubble placed.
        // Turned, it keeps off the other controls too.
        // A readout screen the asked tip points into is met by the box at the tip; what a screen
        // shows is kept off whole, the arrow alone reaching in to its tip. Turned, the tip is only
        // the middle of a side of its control: nothing counts from it.
        // Only what lies within its reach on this side counts.
        const Rect reach = reachOf(side, screen, farther);
        auto within = [&reach](const Rect& r) { return r.intersects(reach); };
        std::vector<Obstacle> keepOff, stemOff;
        for (const Rect& r : mScene.readouts) {
            if (!within(r)) continue;
            keepOff.push_back({!turned ? fromTip(r, side) : r, Keep::Box});
            stemOff.push_back(keepOff.back());
        }
        for (const Rect& m : mScene.kept) {
            if (!within(m)) continue;
            keepOff.push_back({m, Keep::Reading});
            stemOff.push_back(keepOff.back());
        }
        std::vector<Rect> soft;
        for (const Rect& r : mScene.readings) {
            if (!within(r)) continue;
            if (!stage.readings) {
                soft.push_back(r);
                continue;
            }
            keepOff.push_back({r, Keep::Reading});
            stemOff.push_back({!turned ? fromTip(r, side) : r, Keep::Reading});
        }
        if (stage.screens)
            for (const Rect& r : mScene.screens) {
                if (!within(r)) continue;
                keepOff.push_back({r, Keep::Box});
                stemOff.push_back(keepOff.back());
            }
        // Turned over other controls, it may only reach into their ends (a corner's breadth,
        // toward its tip: a control beside a turned bubble keeps its whole breadth the other
        // way), never hide one.
        const double give = stage.turnedOverControls ? b.corner : 0;
        const double giveX = alongX(side.anchorType) ? 0 : give, giveY = alongX(side.anchorType) ? give : 0;
        // An arrow never crosses another control: it would seem to point at it.
        const bool bodyOffControls = turned || mScene.keepOffControls[index] || stage.offControls;
        for (const Rect& c : controls)
            if (!ownControl(b, c) && within(c)) {
                const Rect core = c.insetBy(std::min(giveX, c.width() / 2), std::min(giveY, c.height() / 2));
                if (core.isEmpty()) continue;
                if (bodyOffControls) keepOff.push_back({core, Keep::Body});
                stemOff.push_back({core, Keep::Body});
            }
        for (const Obstacle& o : level.bodies) {
            if (!within(o.rect)) continue;
            keepOff.push_back(o);
            stemOff.push_back(o);
        }
        for (const Obstacle& o : level.stems)
            if (within(o.rect)) keepOff.push_back(o);
        for (const Bubble& c : later)
            if (hasArrow(c.anchorType) && within(reservedFor(c))) keepOff.push_back({reservedFor(c), Keep::Arrow});
        // Over what the screens show at last, it hides as little of it as it can, leaving room to
        // the bubbles of its crowd still to come where they all lie to one side.
        int away = 0;
        if (!turned)
            for (const Bubble& c : later) {
                if (c.anchorType != side.anchorType) continue;
                const double across = std::fabs(alongX(c.anchorType) ? c.tip.y - side.tip.y : c.tip.x - side.tip.x);
                const double along = tipAlong(c) - tipAlong(side);
                if (across >= std::max(acrossLength(c), acrossLength(side)) || std::fabs(along) >= alongLength(c) + alongLength(side))
                    continue;
                const int to = along < 0 ? 1 : -1;
                away = away == 0 || away == to ? to : 2;
            }
        if (away == 2) away = 0;
        double hidden = 0;
        std::optional<Spot> spot = findSpot(side, screen, keepOff, stemOff, later, soft, &hidden, away, farther, mScene.nearFirst);
        // No place near with the tip at the middle of its control's side: elsewhere on its middle
        // half, for a place that hides nothing a screen shows, where that stands nearer.
        if ((!spot || spot->arrow > side.maxArrow) && tipSlide(side) > 0 && soft.empty()) {
            double slidHidden = 0;
            const std::optional<Spot> slid =
                findSpot(side, screen, keepOff, stemOff, later, soft, &slidHidden, away, farther, mScene.nearFirst, tipSlide(side));
            if (slid && (!spot || slid->arrow < spot->arrow)) {
                spot = slid;
                hidden = slidHidden;
            }
        }
        if (!spot) return false;
        record(index, side, *spot, hidden, turned, stage, level);
        return true;
    }

    // The bubble (in one of its shapes, on one of its sides) at a spot found in a stage: its place
    // and what it stands over.
    void record(size_t index, const Bubble& asked, const Spot& spot, double hidden, bool turned, const Stage& stage,
                Level& level) const {
        const Bubble& b = mBubbles[index];
        Outcome& out = level.out;
        Place& place = out.places[index];
        const double want = originFor(asked, asked.anchorPos);
        const bool slid = !std::isnan(spot.tip);
        const Bubble side = slid ? withTipAt(asked, spot.tip) : asked;
        place.anchorType = side.anchorType;
        place.tip = side.tip;
        place.anchorPos = spot.origin == want && !slid ? side.anchorPos : fractionFor(side, spot.origin);
        place.tipSlid = slid;
        out.slidTips += slid ? 1 : 0;
        place.arrowLength = spot.arrow;
        place.longArrow = stage.bridge;
        out.longArrows += stage.bridge ? 1 : 0;
        out.spikes += stage.bridge ? std::max(0.0, spot.arrow - side.maxArrow) : 0;
        out.arrows += spot.arrow;
        out.slides += std::fabs(spot.origin - want);
        out.turned += turned ? 1 : 0;
        const Rect box = boxFor(side, spot.origin, spot.arrow), stem = stemFor(side, spot.arrow);
        const Rect body = bodyFor(side, spot.origin, spot.arrow);
        if (!stage.screens)
            for (const Rect& r : mScene.screens) place.overScreen = place.overScreen || r.intersects(box) || r.intersects(stem);
        // Over what a screen shows is what the drawn bubble hides (its body and arrow); a reading
        // is read by its middle (a quarter of its size in from each edge).
        if (!stage.readings)
            for (const Rect& r : mScene.readings) {
                const Rect reached = !turned ? fromTip(r, side) : r, middle = middleOf(r);
                place.overReading = place.overReading || r.intersects(body) || reached.intersects(stem);
                if (middle.intersects(body) || reached.intersection(middle).intersects(stem)) ++out.unread;
            }
        for (const Rect& c : mScene.controls) {
            if (ownControl(b, c) || !(c.intersects(body) || c.intersects(stem))) continue;
            if (stage.turnedOverControls)
                place.overControl = true;
            else if (!turned)
                place.coversControl = true;
        }
        out.covering += place.coversControl ? 1 : 0;
        out.overScreens += place.overScreen ? 1 : 0;
        out.overReadings += place.overReading ? 1 : 0;
        out.overControls += place.overControl ? 1 : 0;
        place.hidden = hidden;
        out.readingArea += hidden;
    }

    const std::vector<Bubble>& mBubbles;
    const Scene& mScene;
    std::vector<std::vector<Bubble>> mShapes;  // each bubble in its size, then in its other sizes
    std::vector<std::vector<size_t>> mTried;   // the order its shapes are tried in
    std::vector<size_t> mOrder;                // the order the levels were made for
    std::vector<Level> mLevels;                // after the first n bubbles of that order: valid up to mValid
    size_t mValid = 0;
};

Outcome search(const std::vector<Bubble>& bubbles, const Scene& scene) {
    Placer placer(bubbles, scene);
    std::vector<size_t> order(bubbles.size());
    std::iota(order.begin(), order.end(), size_t(0));
    Outcome best = placer.run(order);
    if (best.perfect()) return best;
    // (The second tries for a crowd left without room take each crowd's orders alone.)
    if (bubbles.size() <= kMaxReordered && (!scene.nearFirst || crowdsOf(bubbles) == std::vector<size_t>(bubbles.size(), 0))) {
        // Other orders, from the one given on, deterministic: the first best is kept.
        while (std::next_permutation(order.begin(), order.end())) {
            Outcome o = placer.run(order, &best);
            if (o.better(best)) best = std::move(o);
        }
        return best;
    }
    // Too many for every order: every order of each crowd, the rest kept in the order given,
    // one crowd after the other.
    const std::vector<size_t> group = crowdsOf(bubbles);
    auto root = [&group](size_t i) { return group[i]; };
    std::vector<bool> done(bubbles.size(), false);
    for (size_t i = 0; i < bubbles.size(); ++i) {
        const size_t g = root(i);
        if (done[g]) continue;
        done[g] = true;
        std::vector<size_t> slots, members;  // where the crowd sits in the order, and who
        for (size_t k = 0; k < order.size(); ++k)
            if (root(order[k]) == g) {
                slots.push_back(k);
                members.push_back(order[k]);
            }
        if (members.size() < 2 || members.size() > kMaxReordered) continue;
        std::sort(members.begin(), members.end());
        std::vector<size_t> bestOrder = order;
        do {
            std::vector<size_t> tried = order;
            for (size_t k = 0; k < slots.size(); ++k) tried[slots[k]] = members[k];
            if (tried == order) continue;
            Outcome o = placer.run(tried, &best);
            if (o.better(best)) {
                best = std::move(o);
                bestOrder = tried;
            }
        } while (std::next_permutation(members.begin(), members.end()));
        order = bestOrder;
        if (best.perfect()) break;
    }
    return best;
}

}  // namespace

Bubble placed(const Bubble& b, const Place& p) {
    Bubble t = b;
    if (p.shape > 0 && static_cast<size_t>(p.shape) <= b.others.size()) t.size = b.others[p.shape - 1];
    if (p.anchorType == 0 || (p.anchorType == b.anchorType && !p.tipSlid)) return t;
    t.anchorType = p.anchorType;
    t.tip = p.tip;
    return t;
}

Point tipOnSide(const Rect& target, int anchorType) {
    switch (anchorType) {
    case 2: return Point(target.midX(), target.maxY());
    case 4: return Point(target.midX(), target.minY());
    case 1: return Point(target.maxX(), target.midY());
    case 3: return Point(target.minX(), target.midY());
    default: return target.center();
    }
}

std::vector<Place> place(const std::vector<Bubble>& bubbles, const Rect& screen, const std::vector<Rect>& readouts,
                         const std::vector<Rect>& screens, const std::vector<Rect>& readings,
                         const std::vector<Rect>& controls, bool reachIntoControls, const std::vector<Rect>& kept) {
    // What matters most: bubbles without a clear place, keys covered, arrows drawn out past
    // their limit, and how far.
    auto serious = [](const Outcome& o) {
        return std::make_tuple(o.uncleared, o.covering + o.overControls, o.longArrows, std::round(o.spikes));
    };
    auto solve = [&](const std::vector<bool>& keepOffControls, bool bandForScreens) {
        Scene scene{screen, readouts, screens, readings, controls, false, keepOffControls, reachIntoControls, false, false, kept};
        Outcome best = search(bubbles, scene);
        if (best.uncleared > 0 || best.longArrows > 0 || (bandForScreens && best.overScreens > 0)) {
            scene.bandOff = true;
            Outcome banded = search(bubbles, scene);
            // (Never covering more keys.)
            const int bandedKeys = banded.covering + banded.overControls, bestKeys = best.covering + best.overControls;
            if (std::make_tuple(banded.uncleared, bandedKeys, banded.longArrows) < std::make_tuple(best.uncleared, bestKeys, best.longArrows) ||
                (bandForScreens && std::make_tuple(banded.uncleared, bandedKeys, banded.overReadings, banded.overControls, banded.overScreens) <
                                       std::make_tuple(best.uncleared, bestKeys, best.overReadings, best.overControls, best.overScreens)))
                best = std::move(banded);
        }
        // A crowd left without room: each bubble over what the screens show stands as near as it
        // can, leaving the more room to those still to come; failing that, each of a crowd also
        // takes its narrowest wording first.
        for (const bool compact : {false, true})
            for (const bool band : {false, true}) {
                if (serious(best) == std::make_tuple(0, 0, 0, 0.0)) break;
                scene.bandOff = band;
                scene.nearFirst = true;
                scene.compact = compact;
                Outcome other = search(bubbles, scene);
                if (serious(other) < serious(best)) best = std::move(other);
            }
        return best;
    };
    Outcome best = solve(std::vector<bool>(bubbles.size(), false), false);
    // A bubble left on its own side over another control hides a key. Those bubbles then keep
    // off the other controls on their own side too (turning where they may and that is what frees
    // them, else in another wording or further along), and that layout is kept when it covers
    // fewer keys, even leaving such a bubble out, else leaves nothing worse covered.
    std::vector<bool> offControls(bubbles.size(), false);
    bool any = false;
    for (size_t i = 0; i < bubbles.size(); ++i)
        if (best.places[i].coversControl) offControls[i] = any = true;
    if (any) {
        Outcome off = solve(offControls, true);
        auto worst = [](const Outcome& o) {
            return std::make_tuple(o.overControls + o.covering, o.uncleared, o.unread, o.longArrows, o.overReadings, o.overScreens);
        };
        if (worst(off) < worst(best)) best = std::move(off);
    }
    return best.places;
}

Rect frameAt(const Bubble& b, const Place& p) {
    const Bubble s = placed(b, p);
    return frameFor(s, originFor(s, p.anchorPos), p.arrowLength);
}
Rect boxAt(const Bubble& b, const Place& p) {
    const Bubble s = placed(b, p);
    return boxFor(s, originFor(s, p.anchorPos), p.arrowLength);
}
Rect bodyAt(const Bubble& b, const Place& p) {
    const Bubble s = placed(b, p);
    return bodyFor(s, originFor(s, p.anchorPos), p.arrowLength);
}
Rect stemAt(const Bubble& b, const Place& p) {
    const Bubble s = placed(b, p);
    return hasArrow(s.anchorType) ? stemFor(s, p.arrowLength) : Rect();
}

}  // namespace helplayout
