#pragma once
// The drawing layer of a view: the 3-D transform, anchor point, opacity, shadow, corners,
// border, mask and the layer animations. Every view has exactly one (View::layer()).
#include <map>
#include <memory>
#include <string>
#include <vector>
#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Transform3D.h"
#include "platform/ui/Animation.h"

class View;
class Timer;

class Layer {
public:
    explicit Layer(View* owner) : mView(owner) {}
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;

    View* view() const { return mView; }  // the view it draws (its delegate)

    // Model values (the view's transform is this one's plane part).
    const Transform3D& transform() const { return mTransform; }
    void setTransform(const Transform3D& t);
    Point anchorPoint() const { return mAnchor; }  // unit coordinates of the bounds
    // Keeps the position (the view's center), so the frame moves, as on the platform.
    void setAnchorPoint(Point p);
    Point position() const;           // = the view's center
    void setPosition(Point p);
    Rect bounds() const;
    Rect frame() const;
    double opacity() const;           // = the view's alpha
    void setOpacity(double o);
    bool masksToBounds() const;       // = the view's clipsToBounds
    void setMasksToBounds(bool m);

    Color shadowColor() const { return mShadowColor; }
    void setShadowColor(const Color& c);
    Size shadowOffset() const { return mShadowOffset; }
    void setShadowOffset(Size s);
    double shadowRadius() const { return mShadowRadius; }
    void setShadowRadius(double r);
    double shadowOpacity() const { return mShadowOpacity; }
    void setShadowOpacity(double o);

    double cornerRadius() const { return mCornerRadius; }
    void setCornerRadius(double r);
    double borderWidth() const { return mBorderWidth; }
    void setBorderWidth(double w);
    Color borderColor() const { return mBorderColor; }
    void setBorderColor(const Color& c);

    // Mask from an image's alpha, drawn over `frame` in the layer's bounds coordinates
    // (an empty frame means the whole bounds).
    void setMask(ImagePtr image, const Rect& frame = Rect());
    ImagePtr maskImage() const { return mMask; }
    Rect maskFrame() const { return mMaskFrame; }

    // Contents: an image drawn stretched over the bounds, under the view's own drawing.
    void setContents(ImagePtr image);
    ImagePtr contents() const { return mContents; }

    // How the contents are sampled where they are drawn turned or scaled: smoothly (Linear, the
    // default) or from the nearest pixel (Nearest), which costs well under half as much, for a
    // drawing that turns at every frame and shows smooth again once it rests.
    enum class Filter { Linear, Nearest };
    Filter magnificationFilter() const { return mFilter; }
    void setMagnificationFilter(Filter f);

    // Accepted and ignored: the compositor decides its own caching and ordering.
    double zPosition() const { return mZPosition; }
    void setZPosition(double z) { mZPosition = z; }
    bool shouldRasterize() const { return mRasterize; }
    void setShouldRasterize(bool r) { mRasterize = r; }
    double rasterizationScale() const { return mRasterScale; }
    void setRasterizationScale(double s) { mRasterScale = s; }

    // Key-path access to the model values ("transform.rotation.z", "transform.scale",
    // "opacity", "position.x" ...). Reading a rotation returns the model's angle.
    double valueForKeyPath(const std::string& path) const;
    void setValueForKeyPath(const std::string& path, double v);

    // Layer animations. Adding under an existing key replaces (and stops) the old one.
    void addAnimation(std::shared_ptr<LayerAnimation> anim, const std::string& key);
    void removeAnimation(const std::string& key);
    void removeAllAnimations();
    LayerAnimation* animationForKey(const std::string& key) const;
    std::vector<std::string> animationKeys() const;

    // What is shown now (model values with view and layer animations applied).
    Transform3D presentationTransform() const;
    double presentationOpacity() const;
    Point presentationPosition() const;

    // Internal (used by the animation engine).
    struct Running {
        std::string key;
        std::shared_ptr<LayerAnimation> anim;
        double start = 0;  // clock time of local time 0 (after beginTime)
        bool started = false;
        bool finished = false;
        std::shared_ptr<Timer> startTimer, endTimer;
    };
    std::vector<Running>& runningAnimations() { return mAnims; }
    const std::vector<Running>& runningAnimations() const { return mAnims; }
    // Applies the layer animations to a value of `path` at clock time `now`.
    bool animatedValue(const std::string& path, double now, double model, double& out) const;
    bool animatedPoint(const std::string& path, double now, Point model, Point& out) const;

private:
    friend class View;
    View* mView;
    Transform3D mTransform;
    Point mAnchor{0.5, 0.5};
    Color mShadowColor{0, 0, 0, 1};
    Size mShadowOffset{0, -3};
    double mShadowRadius = 3;
    double mShadowOpacity = 0;
    double mCornerRadius = 0;
    double mBorderWidth = 0;
    Color mBorderColor{0, 0, 0, 1};
    ImagePtr mMask;
    Rect mMaskFrame;
    ImagePtr mContents;
    double mZPosition = 0;
    bool mRasterize = false;
    double mRasterScale = 1;
    Filter mFilter = Filter::Linear;
    std::vector<Running> mAnims;
};
