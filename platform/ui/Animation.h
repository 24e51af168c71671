#pragma once
// Timing curves and the layer animations (basic and keyframe) on a key path.
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>
#include "platform/graphics/Geometry.h"

enum class AnimationCurve { EaseInOut = 0, EaseIn = 1, EaseOut = 2, Linear = 3 };

enum class AnimationTransition { None = 0, FlipFromLeft = 1, FlipFromRight = 2, CurlUp = 3, CurlDown = 4 };

// Options of View::animate (bits as the platform has them).
namespace AnimationOption {
enum : unsigned {
    None = 0,
    LayoutSubviews = 1 << 0,
    AllowUserInteraction = 1 << 1,
    BeginFromCurrentState = 1 << 2,
    Repeat = 1 << 3,
    Autoreverse = 1 << 4,
    CurveEaseInOut = 0 << 16,
    CurveEaseIn = 1 << 16,
    CurveEaseOut = 2 << 16,
    CurveLinear = 3 << 16,
    TransitionNone = 0 << 20,
    TransitionFlipFromLeft = 1 << 20,
    TransitionFlipFromRight = 2 << 20,
};
}

// A cubic Bezier timing curve from (0,0) to (1,1).
struct TimingFunction {
    double x1 = 0, y1 = 0, x2 = 1, y2 = 1;
    static TimingFunction linear() { return {0, 0, 1, 1}; }
    static TimingFunction easeIn() { return {0.42, 0, 1, 1}; }
    static TimingFunction easeOut() { return {0, 0, 0.58, 1}; }
    static TimingFunction easeInEaseOut() { return {0.42, 0, 0.58, 1}; }
    static TimingFunction defaultFunction() { return {0.25, 0.1, 0.25, 1}; }
    static TimingFunction forCurve(AnimationCurve c);
    // Progress (0..1) at the time fraction t (0..1).
    double evaluate(double t) const;
};

// A value of a key path: a number, or a point for "position".
struct AnimValue {
    double x = 0, y = 0;
    bool isPoint = false;
    AnimValue() = default;
    AnimValue(double v) : x(v) {}
    AnimValue(int v) : x(v) {}
    AnimValue(Point p) : x(p.x), y(p.y), isPoint(true) {}
    Point point() const { return {x, y}; }
};

enum class FillMode { Removed, Forwards, Backwards, Both };

// Shared part of the layer animations. Supported key paths: "transform.scale",
// "transform.scale.x", "transform.scale.y", "transform.rotation.z" (also "transform.rotation"),
// "transform.translation.x", "transform.translation.y", "opacity", "position",
// "position.x", "position.y". The animation changes only what is shown, never the model value.
class LayerAnimation {
public:
    virtual ~LayerAnimation() = default;
    std::string keyPath;
    double duration = 0.25;           // 0 means the default 0.25 s
    double beginTime = 0;             // delay after being added, seconds
    double repeatCount = 0;           // HUGE_VAL (infinity) repeats for ever
    bool autoreverses = false;
    bool removedOnCompletion = true;
    FillMode fillMode = FillMode::Removed;
    bool additive = false;
    TimingFunction timingFunction = TimingFunction::linear();
    // The delegate's start and stop (finished is false when removed early).
    std::function<void()> onStart;
    std::function<void(bool finished)> onStop;

    // The animated value at local time t (seconds since it began, after beginTime), given
    // the model value. Returns false when the animation has no effect at that time.
    bool valueAt(double t, const AnimValue& model, AnimValue& out) const;
    double activeDuration() const;  // infinity when it repeats for ever
    virtual std::shared_ptr<LayerAnimation> clone() const = 0;

protected:
    // The value at progress p (0..1, after timing) of one cycle.
    virtual AnimValue interpolate(double p, const AnimValue& model) const = 0;
};

class BasicAnimation : public LayerAnimation {
public:
    static std::shared_ptr<BasicAnimation> withKeyPath(const std::string& path) {
        auto a = std::make_shared<BasicAnimation>();
        a->keyPath = path;
        return a;
    }
    // Unset ends use the model value (as the platform does).
    bool hasFrom = false, hasTo = false, hasBy = false;
    AnimValue fromValue, toValue, byValue;
    void setFromValue(AnimValue v) { fromValue = v; hasFrom = true; }
    void setToValue(AnimValue v) { toValue = v; hasTo = true; }
    void setByValue(AnimValue v) { byValue = v; hasBy = true; }
    std::shared_ptr<LayerAnimation> clone() const override { return std::make_shared<BasicAnimation>(*this); }
protected:
    AnimValue interpolate(double p, const AnimValue& model) const override;
};

class KeyframeAnimation : public LayerAnimation {
public:
    static std::shared_ptr<KeyframeAnimation> withKeyPath(const std::string& path) {
        auto a = std::make_shared<KeyframeAnimation>();
        a->keyPath = path;
        return a;
    }
    std::vector<AnimValue> values;
    std::vector<double> keyTimes;  // empty: evenly spaced
    std::vector<TimingFunction> timingFunctions;  // one per segment; empty: linear
    std::shared_ptr<LayerAnimation> clone() const override { return std::make_shared<KeyframeAnimation>(*this); }
protected:
    AnimValue interpolate(double p, const AnimValue& model) const override;
};
