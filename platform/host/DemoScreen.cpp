/*
 * Builds the demo application: a delegate opens a full-screen window, and its view controller lays
 * out everything in loadView. The screen holds a tiled background, a title label, an image view, a
 * button, a rotated box, a box flipped in 3-D, and a draggable track with its readout. Helper
 * functions draw the images offscreen at the screen's scale. The button and the track report back
 * only through labels they point at, and fixed tags mark the views so other code can find them.
 */
#include "platform/host/DemoScreen.h"

#include <cmath>

#include "platform/graphics/Canvas.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace {

// A base colour with 12-point squares at top-left and bottom-right, so the tile repeats as a
// checkerboard.
ImagePtr checkerTile(double scale) {
    ImageContext ctx(Size(24, 24), scale, true);
    Canvas& c = ctx.canvas();
    c.fillRect(Rect(0, 0, 24, 24), Color::fromHex("2b3140"));
    c.fillRect(Rect(0, 0, 12, 12), Color::fromHex("363d50"));
    c.fillRect(Rect(12, 12, 12, 12), Color::fromHex("363d50"));
    return ctx.image();
}

ImagePtr discImage(double scale) {
    ImageContext ctx(Size(100, 100), scale);
    Canvas& c = ctx.canvas();
    c.save();
    // The clip keeps the radial gradient, which extends past its end circle, inside the disc;
    // restore drops the clip before the rim is stroked.
    c.clipToPath(Path::ellipse(Rect(2, 2, 96, 96)));
    c.drawRadialGradient(Gradient(Color::fromHex("fff6c0"), Color::fromHex("d9822b")), Point(38, 34), 4,
                         Point(50, 50), 52, GradientDrawsAfterEnd);
    c.restore();
    c.setStrokeColor(Color::white(1, 0.9));
    c.setLineWidth(3);
    c.strokeEllipse(Rect(3.5, 3.5, 93, 93));
    c.setStrokeColor(Color::fromHex("5a2d0c"));
    c.setLineWidth(2);
    // Twelve ticks 30° apart run from radius 36 to 44 around the centre; i = 3 gives a = π/2, a
    // line from (50, 86) to (50, 94).
    for (int i = 0; i < 12; ++i) {
        double a = i * M_PI / 6;
        c.strokeLine(Point(50 + 36 * std::cos(a), 50 + 36 * std::sin(a)), Point(50 + 44 * std::cos(a), 50 + 44 * std::sin(a)));
    }
    ImagePtr img = ctx.image();
    img->setName("demo-disc");
    return img;
}

ImagePtr buttonImage(double scale) {
    ImageContext ctx(Size(21, 21), scale);
    Canvas& c = ctx.canvas();
    c.save();
    // The half-point inset centres the 1-point outline on a 20-point square inside the 21-point
    // image.
    c.clipToPath(Path::roundedRect(Rect(0.5, 0.5, 20, 20), 8));
    c.drawLinearGradient(Gradient(Color::fromHex("7fb2ff"), Color::fromHex("2d6bd6")), Point(0, 0), Point(0, 21));
    c.restore();
    c.setStrokeColor(Color::fromHex("1a3f80"));
    c.setLineWidth(1);
    c.strokePath(Path::roundedRect(Rect(0.5, 0.5, 20, 20), 8));
    return ctx.image()->stretchable(10, 10);
}

// Tiles under a translucent gradient.
class DemoBackground : public View {
public:
    void drawRect(Canvas& c, const Rect&) override {
        // The tile is built on the first draw at the view's content scale and kept afterwards.
        if (!mTile) mTile = checkerTile(contentScaleFactor());
        c.drawTiledImage(mTile, bounds());
        // Translucent stops at 0, 0.6 and 1 of the height run from top to bottom, so the tiles
        // show through.
        Gradient g({{0.0, Color(0.1, 0.3, 0.8, 0.55)}, {0.6, Color(0.5, 0.2, 0.6, 0.35)}, {1.0, Color(0.9, 0.4, 0.2, 0.6)}});
        c.drawLinearGradient(g, Point(0, 0), Point(0, bounds().height()));
    }
    bool hasCustomDrawing() const override { return true; }
private:
    ImagePtr mTile;
};

// A track with a knob that follows the finger; the label tells where the knob is.
class DemoTrack : public View {
public:
    bool initWithFrame(const Rect& frame) override {
        if (!View::initWithFrame(frame)) return false;
        setBackgroundColor(Color::white(0, 0.35));
        // A corner radius of half the height gives round ends; the knob is a square of that height
        // with the same radius, so it is a circle.
        layer().setCornerRadius(frame.height() / 2);
        mKnob = make<View>(Rect(0, 0, frame.height(), frame.height()));
        mKnob->setBackgroundColor(Color::fromHex("ffd45a"));
        mKnob->layer().setCornerRadius(frame.height() / 2);
        mKnob->setUserInteractionEnabled(false);
        mKnob->setTag(17);
        addSubview(mKnob);
        return true;
    }
    std::shared_ptr<Label> readout;
    void touchesBegan(const std::vector<Touch*>& t, Event*) override { follow(t); }
    void touchesMoved(const std::vector<Touch*>& t, Event*) override { follow(t); }
    void touchesEnded(const std::vector<Touch*>& t, Event*) override { follow(t); }
private:
    void follow(const std::vector<Touch*>& touches) {
        if (touches.empty()) return;
        double r = bounds().height() / 2;
        // Only the first touch counts, and its x is clamped so the knob stays inside the track.
        // Example: a 280-wide, 36-high track gives r = 18 and x in [18, 262], so the readout runs
        // from 0 to 244.
        double x = std::clamp(touches[0]->locationInView(this).x, r, bounds().width() - r);
        mKnob->setCenter(Point(x, r));
        if (readout) readout->setText(stringWithFormat("Knob at %.0f", x - r));
    }
    ViewPtr mKnob;
};

std::shared_ptr<Label> makeLabel(const Rect& r, const std::string& text, const Font& font, const Color& color) {
    auto l = make<Label>(r);
    l->setText(text);
    l->setFont(font);
    l->setTextColor(color);
    l->setTextAlignment(TextAlignment::Center);
    l->setBackgroundColor(Color::clear());
    return l;
}

class DemoViewController : public ViewController {
public:
    void loadView() override {
        Rect screen = Screen::main().bounds();
        double w = screen.width();
        double scale = Screen::main().scale();
        auto root = make<DemoBackground>(screen);
        setView(root);

        auto title = makeLabel(Rect(10, 36, w - 20, 34), kDemoLabelText, Font::boldSystem(24), Color::whiteColor());
        title->setShadowColor(Color::white(0, 0.6));
        title->setShadowOffset(Size(0, 1));
        title->setTag(kDemoLabelTag);
        root->addSubview(title);

        auto disc = makeWith<ImageView>(&ImageView::initWithImage, discImage(scale));
        disc->setFrame(Rect(w / 2 - 50, 84, 100, 100));
        disc->setTag(kDemoImageTag);
        root->addSubview(disc);

        auto button = make<Button>(Rect(w / 2 - 80, 200, 160, 44));
        button->setBackgroundImage(buttonImage(scale));
        button->setTitle("Tap me");
        button->setTitleColor(Color::whiteColor());
        button->setTag(kDemoButtonTag);
        // The label is captured weakly, so the button's handler does not keep it alive; once the
        // label is gone a tap does nothing.
        std::weak_ptr<Label> weakTitle = title;
        // taps lives in the handler itself, so the count persists between taps: the first tap
        // shows the tapped text alone, the second shows "Button tapped 2 times".
        button->addTarget(ControlEvent::TouchUpInside, [weakTitle, taps = 0](Control*) mutable {
            auto t = weakTitle.lock();
            if (!t) return;
            ++taps;
            t->setText(taps == 1 ? std::string(kDemoTappedText) : stringWithFormat("%s %d times", kDemoTappedText, taps));
        });
        root->addSubview(button);

        // The two boxes sit side by side, each at most 130 wide: w = 320 gives (320 − 60) / 2 =
        // 130, and w = 300 gives 120. They are centred at w/4 + 5 and 3w/4 − 5.
        double boxW = std::min(130.0, (w - 60) / 2);
        auto rotated = make<View>(Rect(w / 4 - boxW / 2 + 5, 280, boxW, 80));
        rotated->setBackgroundColor(Color::fromHex("e0692b"));
        rotated->addSubview(makeLabel(Rect(0, 25, boxW, 30), "Rotated", Font::boldSystem(18), Color::whiteColor()));
        rotated->setTransform(AffineTransform::rotation(20 * M_PI / 180));
        rotated->setTag(kDemoRotatedTag);
        root->addSubview(rotated);

        auto flipped = make<View>(Rect(3 * w / 4 - boxW / 2 - 5, 280, boxW, 80));
        flipped->setBackgroundColor(Color::fromHex("2f9e5b"));
        flipped->addSubview(makeLabel(Rect(0, 25, boxW, 30), "Flipped", Font::boldSystem(18), Color::whiteColor()));
        // The rotation about y comes first, then the perspective. m13 = −sin 55° becomes m14 = sin
        // 55° / 300, so a point at x is divided by w = 1 + x · sin 55° / 300, and the side at
        // larger x shrinks.
        flipped->setLayerTransform(Transform3D::rotation(55 * M_PI / 180, 0, 1, 0).concat(Transform3D::perspective(300)));
        flipped->setTag(kDemoFlippedTag);
        root->addSubview(flipped);

        auto readout = makeLabel(Rect(10, 390, w - 20, 24), "Drag the knob", Font::system(16), Color::whiteColor());
        root->addSubview(readout);
        auto track = make<DemoTrack>(Rect(20, 420, w - 40, 36));
        track->readout = readout;
        track->setTag(16);
        root->addSubview(track);
    }
};

class DemoDelegate : public ApplicationDelegate {
public:
    bool didFinishLaunching(const Value&) override {
        mWindow = make<Window>(Screen::main().bounds());
        mWindow->setBackgroundColor(Color::black());
        auto vc = make<DemoViewController>();
        mWindow->setRootViewController(vc);
        mWindow->makeKeyAndVisible();
        return true;
    }
private:
    // Holds the window for the delegate's lifetime.
    std::shared_ptr<Window> mWindow;
};

}  // namespace

std::shared_ptr<ApplicationDelegate> makeDemoDelegate() { return std::make_shared<DemoDelegate>(); }
