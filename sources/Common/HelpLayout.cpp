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
// gap (the other bubbles and the controls).
enum class Keep { Box, Reading, Body };

struct Obstacle {
    Rect rect;
    Keep keep;
};

struct Outcome {
    std::vector<Place> places;
    int uncleared = 0;
    int overReadings = 0; // bubbles over what a readout screen shows
    double readingArea = 0; // how much of it they hide
    int overControls = 0; // bubbles turned over another control
    int overScreens = 0;  // bubbles over a readout screen
    int turned = 0;       // bubbles on another side than asked
    int covering = 0;     // bubbles on the side asked over another control: a key hidden weighs more than
                          // more hidden of what the screens show
    double arrows = 0;
    double slides = 0;
    bool better(const Outcome& o) const {
        if (uncleared != o.uncleared) return uncleared < o.uncleared;
        if (overReadings != o.overReadings) return overReadings < o.overReadings;
        if (covering != o.covering) return covering < o.covering;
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
        if (overReadings != bound.overReadings) return overReadings > bound.overReadings;
        if (covering != bound.covering) return covering > bound.covering;
        if (std::fabs(readingArea - bound.readingArea) > 1e-6) return readingArea > bound.readingArea;
        if (overControls != bound.overControls) return overControls > bound.overControls;
        if (overScreens != bound.overScreens) return overScreens > bound.overScreens;
        if (turned != bound.turned) return turned > bound.turned;
        return arrows > bound.arrows;
    }
    bool perfect() const {
        return uncleared == 0 && overReadings == 0 && overControls == 0 && overScreens == 0 && turned == 0 && arrows == 0;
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
std::vector<Interval> freeOrigins(const Bubble& b, double e, const Rect& screen, const std::vector<Obstacle>& obstacles) {
    const bool x = alongX(b.anchorType);
    const double L = alongLength(b);
    const double m = kScreenMargin;
    const double give = freeRun(b) > 0 ? kCornerGive / freeRun(b) : 0;
    const double lo = std::min(originFor(b, 1 + give), originFor(b, -give));
    const double hi = std::max(originFor(b, 1 + give), originFor(b, -give));
    std::vector<Interval> set{{std::max(lo, (x ? screen.minX() : screen.minY()) + m),
                               std::min(hi, (x ? screen.maxX() : screen.maxY()) - m - L)}};
    if (set[0].hi < set[0].lo) return {};
    const Rect box = boxFor(b, lo, e), body = bodyFor(b, lo, e);
    for (const Obstacle& ob : obstacles) {
        const Rect& part = ob.keep == Keep::Box ? box : body;
        const double gap = ob.keep == Keep::Body ? kBubbleGap : ob.keep == Keep::Reading ? kReadingGap : 0;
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
    for (const Obstacle& ob : obstacles)
        if (ob.rect.intersects(stem)) return false;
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
};
// How much of `soft` (what the readout screens show) a bubble at origin `o` and arrow `e` hides:
// the area under its drawn body and under its arrow; a reading the tip points into is only
// hidden by the body, past the tip.
double hiddenArea(const Bubble& b, double o, double e, const std::vector<Rect>& soft) {
    const Rect body = bodyFor(b, o, e), stem = stemFor(b, e);
    double area = 0;
    for (const Rect& r : soft) {
        const Rect inBody = body.intersection(r), inStem = stem.intersection(fromTip(r, b));
        area += inBody.width() * inBody.height() + inStem.width() * inStem.height();
    }
    return area;
}

std::optional<Spot> findSpot(const Bubble& b, const Rect& screen, const std::vector<Obstacle>& keepOff,
                             const std::vector<Obstacle>& stemOff, const std::vector<Bubble>& later,
                             const std::vector<Rect>& soft = {}, double* hidden = nullptr, int away = 0) {
    const double want = originFor(b, b.anchorPos);
    const double grid = tipAlong(b) - b.corner - b.arrow / 2;  // the origin at fraction 0
    const double reach = alongX(b.anchorType) ? screen.height() : screen.width();
    // With `soft` given, the spot that hides least of it, then the shortest arrow, then the
    // shortest slide.
    std::optional<Spot> best;
    double bestArea = std::numeric_limits<double>::infinity();
    const bool x = alongX(b.anchorType);
    // Over what the screens show, a point at a time: a bubble between two rows may just fit.
    const double step = soft.empty() ? kArrowStep : 1;
    for (double e = 0; e <= reach; e += step) {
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
                if (reachTo > acrossLength(c)) off.push_back({stemFor(c, reachTo - c.bodyInset), Keep::Body});
            }
        }
        const std::vector<Interval> free = freeOrigins(b, e, screen, off);
        const double o = nearest(free, want, grid);
        if (std::isnan(o)) continue;
        if (soft.empty()) return Spot{o, e};
        // Where it may go: as near as it can to where it is asked, each end of a free run, and
        // just beside each reading it could hide.
        std::vector<double> tries{o};
        for (const Interval& i : free) {
            tries.push_back(i.lo);
            tries.push_back(i.hi);
        }
        const Rect body = bodyFor(b, o, e);
        const double along0 = (x ? body.minX() : body.minY()) - o, along1 = (x ? body.maxX() : body.maxY()) - o;
        for (const Rect& r : soft) {
            tries.push_back((x ? r.minX() : r.minY()) - along1);
            tries.push_back((x ? r.maxX() : r.maxY()) - along0);
        }
        // Standing out further than its own depth only where nothing nearer is found, or where
        // it hides less there, within twice its depth.
        const bool far = e > acrossLength(b);
        if (far && best && e > 2 * acrossLength(b)) break;
        for (double t : tries) {
            const double at = nearest(free, t, grid);
            if (std::isnan(at)) continue;
            const double area = hiddenArea(b, at, e, soft);
            // Equal areas: the earlier (shorter) arrow, then the slide that leaves the most room to
            // the bubbles still to come beside it (all on one side of it), else the nearer one.
            auto roomier = [&] {
                return away != 0 ? at * away > best->origin * away + 1e-9 : std::fabs(at - want) < std::fabs(best->origin - want);
            };
            if (!best || area < bestArea - 1e-9 || (std::fabs(area - bestArea) <= 1e-9 && best->arrow == e && roomier())) {
                bestArea = area;
                best = Spot{at, e};
            }
        }
        if (best && bestArea <= 0) break;
    }
    if (hidden) *hidden = best ? bestArea : 0;
    return best;
}

// Places the bubbles in `order`; gives up (returning an outcome no better than `bound`) once
// it cannot beat `bound`.
// With `bandOff` the clear band round a bubble's drawn body may leave the screen (the body
// itself stays inside): the last resort of a screen too narrow for a crowded row.
Outcome run(const std::vector<Bubble>& bubbles, const std::vector<size_t>& order, const Rect& fullScreen,
            const std::vector<Rect>& readouts, const std::vector<Rect>& screens, const std::vector<Rect>& readings,
            const std::vector<Rect>& controls, bool bandOff, const std::vector<bool>& keepOffControls, bool reachIntoControls,
            const Outcome* bound = nullptr) {
    Outcome out;
    out.places.resize(bubbles.size());
    std::vector<Obstacle> placedBodies, placedStems;  // what later bubbles keep off
    for (size_t n = 0; n < order.size(); ++n) {
        const Bubble& b = bubbles[order[n]];
        Place& place = out.places[order[n]];
        const Rect screen = bandOff ? fullScreen.insetBy(-b.bodyInset, -b.bodyInset) : fullScreen;
        place.anchorPos = b.anchorPos;
        place.arrowLength = 0;
        place.anchorType = b.anchorType;
        place.tip = b.tip;
        if (!hasArrow(b.anchorType)) {
            const Rect f = frameFor(b, 0, 0);
            place.clear = screen.insetBy(kScreenMargin, kScreenMargin).contains(f);
            for (const Rect& r : readouts) place.clear = place.clear && !r.intersects(f);
            out.uncleared += place.clear ? 0 : 1;
            placedBodies.push_back({bodyFor(b, 0, 0), Keep::Body});
            continue;
        }
        std::vector<Bubble> later;
        for (size_t k = n + 1; k < order.size(); ++k) later.push_back(bubbles[order[k]]);
        // Stages: on the side asked, off the readout screens too; off what they show, on the
        // side asked, else turned to another side of its control (keeping off the other
        // controls); turned into the end of another control rather than over what a screen
        // shows; off the LED screens alone.
        struct Stage {
            bool readings, screens, turnedOverControls, turns, offControls;
        };
        static constexpr Stage kStages[] = {{true, true, false, false, false},
                                            {true, false, false, true, false},
                                            {true, false, true, true, false},
                                            {false, false, false, true, true},
                                            {false, false, false, true, false}};
        const std::vector<Bubble> sides = sidesOf(b);
        bool done = false;
        for (const Stage& stage : kStages) {
            if (done) break;
            if (stage.screens && screens.empty()) continue;
            if (stage.turnedOverControls && (!reachIntoControls || sides.size() < 2 || controls.empty())) continue;
            const size_t last = stage.turns ? sides.size() : 1;
            for (size_t k = stage.turnedOverControls ? 1 : 0; k < last && !done; ++k) {
                const Bubble& side = sides[k];
                // Turned, its arrow never starts inside another control (one overlapping its own).
                if (k > 0 && std::any_of(controls.begin(), controls.end(), [&](const Rect& c) {
                        return !(c == b.target) && !c.contains(b.tip) && c.minX() < side.tip.x && side.tip.x < c.maxX() &&
                               c.minY() < side.tip.y && side.tip.y < c.maxY();
                    }))
                    continue;
                // The body keeps off readouts (and readings and screens), bubbles placed, their
                // arrows and the arrows to come; the arrow itself crosses neither a readout nor
                // a bubble placed. Turned, it keeps off the other controls too.
                // A readout screen the asked tip points into is met by the box at the tip; what a
                // screen shows is kept off whole, the arrow alone reaching in to its tip. Turned,
                // the tip is only the middle of a side of its control: nothing counts from it.
                std::vector<Obstacle> keepOff, stemOff;
                for (const Rect& r : readouts) {
                    keepOff.push_back({k == 0 ? fromTip(r, side) : r, Keep::Box});
                    stemOff.push_back(keepOff.back());
                }
                if (stage.readings)
                    for (const Rect& r : readings) {
                        keepOff.push_back({r, Keep::Reading});
                        stemOff.push_back({k == 0 ? fromTip(r, side) : r, Keep::Reading});
                    }
                if (stage.screens)
                    for (const Rect& r : screens) {
                        keepOff.push_back({r, Keep::Box});
                        stemOff.push_back(keepOff.back());
                    }
                // Turned over other controls, it may only reach into their ends (a corner's
                // breadth, toward its tip: a control beside a turned bubble keeps its whole
                // breadth the other way), never hide one.
                const double give = stage.turnedOverControls ? b.corner : 0;
                const double giveX = alongX(side.anchorType) ? 0 : give, giveY = alongX(side.anchorType) ? give : 0;
                if (k > 0 || keepOffControls[order[n]] || stage.offControls)
                    for (const Rect& c : controls)
                        if (!(c == b.target) && !c.contains(b.tip)) {
                            const Rect core = c.insetBy(std::min(giveX, c.width() / 2), std::min(giveY, c.height() / 2));
                            if (!core.isEmpty()) {
                                keepOff.push_back({core, Keep::Body});
                                stemOff.push_back(keepOff.back());
                            }
                        }
                for (const Obstacle& o : placedBodies) {
                    keepOff.push_back(o);
                    stemOff.push_back(o);
                }
                for (const Obstacle& o : placedStems) keepOff.push_back({o.rect, Keep::Body});
                for (const Bubble& c : later)
                    if (hasArrow(c.anchorType)) keepOff.push_back({reservedFor(c), Keep::Body});
                // Over what the screens show at last, it hides as little of it as it can, leaving
                // room to the bubbles of its crowd still to come where they all lie to one side.
                int away = 0;
                if (k == 0)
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
                const std::optional<Spot> spot = findSpot(side, screen, keepOff, stemOff, later,
                                                           stage.readings ? std::vector<Rect>() : readings, &hidden, away);
                if (!spot) continue;
                const double want = originFor(side, side.anchorPos);
                place.anchorType = side.anchorType;
                place.tip = side.tip;
                place.anchorPos = spot->origin == want ? side.anchorPos : fractionFor(side, spot->origin);
                place.arrowLength = spot->arrow;
                out.arrows += spot->arrow;
                out.slides += std::fabs(spot->origin - want);
                out.turned += k > 0 ? 1 : 0;
                const Rect box = boxFor(side, spot->origin, spot->arrow), stem = stemFor(side, spot->arrow);
                if (!stage.screens)
                    for (const Rect& r : screens) place.overScreen = place.overScreen || r.intersects(box) || r.intersects(stem);
                // Over what a screen shows is what the drawn bubble hides (its body and arrow).
                if (!stage.readings) {
                    const Rect drawn = bodyFor(side, spot->origin, spot->arrow);
                    for (const Rect& r : readings)
                        place.overReading = place.overReading || r.intersects(drawn) || (k == 0 ? fromTip(r, side) : r).intersects(stem);
                }
                if (stage.turnedOverControls) {
                    const Rect body = bodyFor(side, spot->origin, spot->arrow);
                    for (const Rect& c : controls)
                        if (!(c == b.target) && !c.contains(b.tip) && (c.intersects(body) || c.intersects(stem))) place.overControl = true;
                } else if (k == 0) {
                    const Rect body = bodyFor(side, spot->origin, spot->arrow);
                    for (const Rect& c : controls)
                        if (!(c == b.target) && !c.contains(b.tip) && (c.intersects(body) || c.intersects(stem))) place.coversControl = true;
                }
                out.covering += place.coversControl ? 1 : 0;
                out.overScreens += place.overScreen ? 1 : 0;
                out.overReadings += place.overReading ? 1 : 0;
                place.hidden = hidden;
                out.readingArea += hidden;
                out.overControls += place.overControl ? 1 : 0;
                done = true;
            }
        }
        if (!done) {
            // Nothing clears it all: the normal arrow on the side asked, inside the screen and
            // off the readouts if it can be, else just inside the screen.
            place.clear = false;
            ++out.uncleared;
            const double want = originFor(b, b.anchorPos);
            const double grid = tipAlong(b) - b.corner - b.arrow / 2;
            std::vector<Obstacle> readoutsOnly;
            for (const Rect& r : readouts) readoutsOnly.push_back({fromTip(r, b), Keep::Box});
            double o = nearest(freeOrigins(b, 0, screen, readoutsOnly), want, grid);
            if (std::isnan(o)) o = nearest(freeOrigins(b, 0, screen, {}), want, grid);
            if (!std::isnan(o) && o != want) place.anchorPos = fractionFor(b, o);
        }
        if (bound && out.behind(*bound)) {
            out.uncleared = static_cast<int>(bubbles.size()) + 1;
            return out;
        }
        const Bubble shown = placed(b, place);
        const double o = originFor(shown, place.anchorPos);
        placedBodies.push_back({bodyFor(shown, o, place.arrowLength), Keep::Body});
        placedStems.push_back({stemFor(shown, place.arrowLength), Keep::Body});
    }
    return out;
}

Outcome search(const std::vector<Bubble>& bubbles, const Rect& screen, const std::vector<Rect>& readouts,
               const std::vector<Rect>& screens, const std::vector<Rect>& readings, const std::vector<Rect>& controls,
               bool bandOff, const std::vector<bool>& keepOffControls, bool reach) {
    std::vector<size_t> order(bubbles.size());
    std::iota(order.begin(), order.end(), size_t(0));
    Outcome best = run(bubbles, order, screen, readouts, screens, readings, controls, bandOff, keepOffControls, reach);
    if (best.perfect()) return best;
    if (bubbles.size() <= kMaxReordered) {
        // Other orders, from the one given on, deterministic: the first best is kept.
        while (std::next_permutation(order.begin(), order.end())) {
            Outcome o = run(bubbles, order, screen, readouts, screens, readings, controls, bandOff, keepOffControls, reach, &best);
            if (o.better(best)) best = std::move(o);
        }
        return best;
    }
    // Too many for every order: every order of each crowd (bubbles on the same side whose
    // reach along it meets), the rest kept in the order given, one crowd after the other.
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
            Outcome o = run(bubbles, tried, screen, readouts, screens, readings, controls, bandOff, keepOffControls, reach, &best);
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
    if (p.anchorType == 0 || p.anchorType == b.anchorType) return b;
    Bubble t = b;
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
                         const std::vector<Rect>& controls, bool reachIntoControls) {
    auto solve = [&](const std::vector<bool>& keepOffControls, bool bandForScreens) {
        Outcome best = search(bubbles, screen, readouts, screens, readings, controls, false, keepOffControls, reachIntoControls);
        if (best.uncleared > 0 || (bandForScreens && best.overScreens > 0)) {
            Outcome banded = search(bubbles, screen, readouts, screens, readings, controls, true, keepOffControls, reachIntoControls);
            if (banded.uncleared < best.uncleared ||
                (bandForScreens && std::make_tuple(banded.uncleared, banded.overReadings, banded.overControls, banded.overScreens) <
                                       std::make_tuple(best.uncleared, best.overReadings, best.overControls, best.overScreens)))
                best = std::move(banded);
        }
        return best;
    };
    Outcome best = solve(std::vector<bool>(bubbles.size(), false), false);
    // A bubble left on its own side over another control hides a key. Those of them that may
    // turn round their control then keep off the other controls on their own side too (turning
    // where that is what frees them), and that layout is kept when it leaves nothing worse
    // covered.
    std::vector<bool> offControls(bubbles.size(), false);
    bool any = false;
    for (size_t i = 0; i < bubbles.size(); ++i)
        if (best.places[i].coversControl && !bubbles[i].target.isEmpty()) offControls[i] = any = true;
    if (any) {
        Outcome off = solve(offControls, true);
        auto worst = [](const Outcome& o) {
            return std::make_tuple(o.uncleared, o.overReadings, o.overControls + o.covering, o.overScreens);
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
