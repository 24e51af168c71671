#include "platform/ui/Animation.h"

#include <algorithm>

TimingFunction TimingFunction::forCurve(AnimationCurve c) {
    switch (c) {
    case AnimationCurve::EaseIn: return easeIn();
    case AnimationCurve::EaseOut: return easeOut();
    case AnimationCurve::Linear: return linear();
    case AnimationCurve::EaseInOut: break;
    }
    return easeInEaseOut();
}

double TimingFunction::evaluate(double t) const {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    if (x1 == y1 && x2 == y2) return t;  // straight line
    auto bez = [](double a, double b, double s) {
        double u = 1 - s;
        return 3 * u * u * s * a + 3 * u * s * s * b + s * s * s;
    };
    auto dbez = [](double a, double b, double s) {
        double u = 1 - s;
        return 3 * u * u * a + 6 * u * s * (b - a) + 3 * s * s * (1 - b);
    };
    double s = t;
    for (int i = 0; i < 8; ++i) {
        double x = bez(x1, x2, s) - t;
        if (std::fabs(x) < 1e-9) return bez(y1, y2, s);
        double dx = dbez(x1, x2, s);
        if (std::fabs(dx) < 1e-9) break;
        s -= x / dx;
        if (s < 0 || s > 1) break;
    }
    double lo = 0, hi = 1;
    s = t;
    for (int i = 0; i < 60; ++i) {
        double x = bez(x1, x2, s);
        if (std::fabs(x - t) < 1e-10) break;
        if (x < t) lo = s; else hi = s;
        s = (lo + hi) / 2;
    }
    return bez(y1, y2, s);
}

namespace {
AnimValue lerp(const AnimValue& a, const AnimValue& b, double p) {
    AnimValue r;
    r.x = a.x + (b.x - a.x) * p;
    r.y = a.y + (b.y - a.y) * p;
    r.isPoint = a.isPoint || b.isPoint;
    return r;
}
AnimValue add(const AnimValue& a, const AnimValue& b) {
    AnimValue r;
    r.x = a.x + b.x;
    r.y = a.y + b.y;
    r.isPoint = a.isPoint || b.isPoint;
    return r;
}
}  // namespace

double LayerAnimation::activeDuration() const {
    double d = duration > 0 ? duration : 0.25;
    double n = repeatCount > 0 ? repeatCount : 1;
    if (std::isinf(n)) return std::numeric_limits<double>::infinity();
    return d * n * (autoreverses ? 2 : 1);
}

bool LayerAnimation::valueAt(double t, const AnimValue& model, AnimValue& out) const {
    double d = duration > 0 ? duration : 0.25;
    double active = activeDuration();
    double p;
    if (t < 0) {
        if (fillMode != FillMode::Backwards && fillMode != FillMode::Both) return false;
        p = 0;
    } else if (t >= active) {
        if (fillMode != FillMode::Forwards && fillMode != FillMode::Both) return false;
        if (autoreverses) {
            p = 0;
        } else {
            double n = repeatCount > 0 ? repeatCount : 1;
            double frac = n - std::floor(n);
            p = frac > 0 ? frac : 1;
        }
    } else {
        double cycle = autoreverses ? 2 * d : d;
        double phase = std::fmod(t, cycle);
        if (autoreverses && phase >= d) p = 1 - (phase - d) / d;
        else p = phase / d;
    }
    p = timingFunction.evaluate(std::clamp(p, 0.0, 1.0));
    out = interpolate(p, model);
    if (additive) out = add(model, out);
    return true;
}

AnimValue BasicAnimation::interpolate(double p, const AnimValue& model) const {
    AnimValue from = model, to = model;
    if (hasFrom && hasTo) { from = fromValue; to = toValue; }
    else if (hasFrom && hasBy) { from = fromValue; to = add(fromValue, byValue); }
    else if (hasBy && hasTo) { from = AnimValue(); from.x = toValue.x - byValue.x; from.y = toValue.y - byValue.y; from.isPoint = toValue.isPoint; to = toValue; }
    else if (hasFrom) { from = fromValue; to = model; }
    else if (hasTo) { from = model; to = toValue; }
    else if (hasBy) { from = model; to = add(model, byValue); }
    return lerp(from, to, p);
}

AnimValue KeyframeAnimation::interpolate(double p, const AnimValue& model) const {
    if (values.empty()) return model;
    if (values.size() == 1) return values[0];
    size_t n = values.size();
    std::vector<double> times;
    if (keyTimes.size() == n) times = keyTimes;
    else for (size_t i = 0; i < n; ++i) times.push_back(double(i) / double(n - 1));
    if (p <= times.front()) return values.front();
    if (p >= times.back()) return values.back();
    for (size_t i = 0; i + 1 < n; ++i) {
        if (p <= times[i + 1]) {
            double span = times[i + 1] - times[i];
            double f = span > 0 ? (p - times[i]) / span : 1;
            if (i < timingFunctions.size()) f = timingFunctions[i].evaluate(f);
            return lerp(values[i], values[i + 1], f);
        }
    }
    return values.back();
}
