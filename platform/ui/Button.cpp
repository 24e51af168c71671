/*
 * A button control that keeps a title, title colour, shadow colour, image and background image for
 * each control-state bit pattern, and paints all of it itself in drawRect. Setters store a value
 * in a map and ask for a redraw. Getters resolve the current state through one shared fallback
 * chain in lookup. placePair sets the image and the title side by side inside the content rect;
 * drawRect, titleRectForContentRect and imageRectForContentRect all use it. The label and image
 * view made by ensureSubviews only hold settings such as font, line break mode and shadow offset,
 * which drawRect reads.
 */
#include "platform/ui/Button.h"

#include <cmath>

#include "platform/graphics/Canvas.h"

namespace {
// The fallback title colour for RoundedRect buttons when no state has a colour set.
const Color kRoundedTitle(0.196, 0.310, 0.522, 1);
}

// The exact state key is tried first. Next come the Disabled, Highlighted and Selected entries, in
// that order, each only if the state has that bit; then Normal; then the fallback. For example,
// state Highlighted|Selected with entries only for Selected and Normal: the exact key misses,
// there is no Disabled bit, no Highlighted entry exists, so the Selected value is returned.
// Disabled wins over Highlighted when both bits are set.
template <class T>
T Button::lookup(const std::map<unsigned, T>& m, unsigned state, const T& fallback) {
    auto find = [&](unsigned s, T& out) {
        auto it = m.find(s);
        if (it == m.end()) return false;
        out = it->second;
        return true;
    };
    T v;
    if (find(state, v)) return v;
    if ((state & ControlState::Disabled) && find(ControlState::Disabled, v)) return v;
    if ((state & ControlState::Highlighted) && find(ControlState::Highlighted, v)) return v;
    if ((state & ControlState::Selected) && find(ControlState::Selected, v)) return v;
    if (find(ControlState::Normal, v)) return v;
    return fallback;
}

// The four icon types start at 22x22. Custom and RoundedRect start with a default Rect and are
// expected to be sized later. Returns nullptr when initialisation fails.
std::shared_ptr<Button> Button::buttonWithType(ButtonType t) {
    auto b = std::make_shared<Button>();
    b->mType = t;
    Rect frame;
    if (t == ButtonType::InfoLight || t == ButtonType::InfoDark || t == ButtonType::DetailDisclosure ||
        t == ButtonType::ContactAdd)
        frame = Rect(0, 0, 22, 22);
    if (!b->initWithFrame(frame)) return nullptr;
    return b;
}

bool Button::initWithFrame(const Rect& frame) {
    if (!Control::initWithFrame(frame)) return false;
    ensureSubviews();
    return true;
}

// It only creates what is missing, so init and each accessor can call it repeatedly.
void Button::ensureSubviews() {
    // Title and image are drawn by the button itself; these hold their settings (font, shadow).
    if (!mTitleLabel) {
        mTitleLabel = make<Label>(Rect());
        mTitleLabel->setFont(Font::boldSystem(15));
        mTitleLabel->setTextAlignment(TextAlignment::Center);
        // A zero offset means drawRect draws no title shadow until an offset is set.
        mTitleLabel->setShadowOffset(Size(0, 0));
        mTitleLabel->setLineBreakMode(LineBreak::TruncateMiddle);
    }
    if (!mImageView) mImageView = make<ImageView>(Rect());
}

void Button::setTitle(const std::string& title, unsigned state) {
    // The value is stored under the exact bit pattern; setting the same pattern again replaces it.
    mTitles[state] = title;
    setNeedsDisplay();
}
std::string Button::titleForState(unsigned state) const { return lookup(mTitles, state, std::string()); }

void Button::setTitleColor(const Color& c, unsigned state) {
    mTitleColors[state] = c;
    setNeedsDisplay();
}
Color Button::titleColorForState(unsigned state) const {
    // A highlighted RoundedRect with no colour for its exact state or for Highlighted turns white,
    // so its Normal colour does not reach the blue highlighted body.
    Color fallback = mType == ButtonType::RoundedRect ? kRoundedTitle : Color::whiteColor();
    if (mType == ButtonType::RoundedRect && (state & ControlState::Highlighted) && !mTitleColors.count(state) &&
        !mTitleColors.count(ControlState::Highlighted))
        return Color::whiteColor();
    return lookup(mTitleColors, state, fallback);
}

void Button::setTitleShadowColor(const Color& c, unsigned state) {
    mShadowColors[state] = c;
    setNeedsDisplay();
}
// Clear has zero alpha, which drawRect takes as "draw no shadow".
Color Button::titleShadowColorForState(unsigned state) const { return lookup(mShadowColors, state, Color::clear()); }

void Button::setImage(ImagePtr img, unsigned state) {
    mImages[state] = std::move(img);
    setNeedsDisplay();
}
ImagePtr Button::imageForState(unsigned state) const { return lookup(mImages, state, ImagePtr()); }

void Button::setBackgroundImage(ImagePtr img, unsigned state) {
    mBackgrounds[state] = std::move(img);
    setNeedsDisplay();
}
ImagePtr Button::backgroundImageForState(unsigned state) const { return lookup(mBackgrounds, state, ImagePtr()); }

Label* Button::titleLabel() {
    ensureSubviews();
    return mTitleLabel.get();
}

ImageView* Button::imageView() {
    ensureSubviews();
    return mImageView.get();
}

Size Button::titleSize() const {
    std::string t = currentTitle();
    // Zero when there is no title, so placePair gives the image all the room.
    if (t.empty() || !mTitleLabel) return Size();
    return mTitleLabel->font().measure(t);
}

Rect Button::contentRectForBounds(const Rect& b) const { return b.inset(mContentInsets); }

namespace {
// Image then title side by side, the pair placed per the alignments.
void placePair(const Rect& content, Size img, Size title, ContentHorizontalAlignment h, ContentVerticalAlignment v,
               Rect* imgRect, Rect* titleRect) {
    // The title gets only the width the image leaves, never below zero. Example: content 100 wide,
    // image 30, title 90: tw = 70, total = 100, so centring puts x at content.x().
    double tw = std::min(title.width, std::max(0.0, content.width() - img.width));
    double total = img.width + tw;
    double x = content.midX() - total / 2;
    if (h == ContentHorizontalAlignment::Left) x = content.x();
    else if (h == ContentHorizontalAlignment::Right) x = content.maxX() - total;
    // Top and Bottom pin the rect to an edge. Every other value, Fill included, centres it; Fill
    // then overrides the result below.
    auto y = [&](double height) {
        if (v == ContentVerticalAlignment::Top) return content.y();
        if (v == ContentVerticalAlignment::Bottom) return content.maxY() - height;
        return content.midY() - height / 2;
    };
    if (imgRect) {
        *imgRect = Rect(x, y(img.height), img.width, img.height);
        // Horizontal Fill stretches the image only when there is no title. The title is stretched
        // instead from its x to the right edge.
        if (h == ContentHorizontalAlignment::Fill && title.width == 0) imgRect->size.width = content.width();
        if (v == ContentVerticalAlignment::Fill) { imgRect->origin.y = content.y(); imgRect->size.height = content.height(); }
    }
    if (titleRect) {
        *titleRect = Rect(x + img.width, y(title.height), tw, title.height);
        if (h == ContentHorizontalAlignment::Fill) titleRect->size.width = content.maxX() - titleRect->x();
    }
}
}  // namespace

Rect Button::titleRectForContentRect(const Rect& content) const {
    ImagePtr img = currentImage();
    Rect r;
    placePair(content, img ? img->size() : Size(), titleSize(), contentHorizontalAlignment(), contentVerticalAlignment(),
              nullptr, &r);
    // Insets are applied after placement, so they shrink or shift only this rect and never move
    // the image.
    return r.inset(mTitleInsets);
}

Rect Button::imageRectForContentRect(const Rect& content) const {
    ImagePtr img = currentImage();
    Rect r;
    placePair(content, img ? img->size() : Size(), titleSize(), contentHorizontalAlignment(), contentVerticalAlignment(),
              &r, nullptr);
    return r.inset(mImageInsets);
}

// The passed size is ignored. Example: title 60x18, no image, zero insets, RoundedRect: width
// 60+24 = 84, height max(18+12, 37) = 37. A background image can only enlarge the result.
Size Button::sizeThatFits(Size) const {
    Size t = titleSize();
    ImagePtr img = currentImage();
    Size i = img ? img->size() : Size();
    Size s(t.width + i.width + mContentInsets.left + mContentInsets.right,
           std::max(t.height, i.height) + mContentInsets.top + mContentInsets.bottom);
    if (ImagePtr bg = currentBackgroundImage()) {
        s.width = std::max(s.width, bg->size().width);
        s.height = std::max(s.height, bg->size().height);
    }
    if (mType == ButtonType::RoundedRect) {
        s.width += 24;
        s.height = std::max(s.height + 12, 37.0);
    }
    return s;
}

// Nothing is laid out here; the title and image rects are computed each time drawRect runs.
void Button::layoutSubviews() {}

void Button::updateContent() { setNeedsDisplay(); }

// Drawing order matters. The highlight tint uses SourceAtop, so it darkens only the pixels already
// drawn and comes before the title. The disabled fade uses DestinationIn, so it halves the alpha
// of everything drawn before it, title included. The touch glow goes last, on top.
void Button::drawRect(Canvas& c, const Rect&) {
    Rect b = bounds();
    unsigned st = state();
    bool highlighted = st & ControlState::Highlighted;
    bool disabled = st & ControlState::Disabled;
    if (mType == ButtonType::RoundedRect) {
        // Insetting by half a point puts the 1-point stroke on whole pixels.
        Path p = Path::roundedRect(b.insetBy(0.5, 0.5), 9);
        c.setFillColor(highlighted ? Color(0.2, 0.4, 0.9, 1) : Color::whiteColor());
        c.fillPath(p);
        c.setStrokeColor(Color::white(0.55));
        c.setLineWidth(1);
        c.strokePath(p);
    } else if (mType != ButtonType::Custom) {
        // Icon types draw an 18-point circle with a glyph at the centre. Custom draws nothing of
        // its own.
        Rect r = Rect(b.midX() - 9, b.midY() - 9, 18, 18);
        bool dark = mType == ButtonType::InfoDark;
        Color ink = dark ? Color::white(0.3) : Color::whiteColor();
        if (mType == ButtonType::DetailDisclosure || mType == ButtonType::ContactAdd) ink = Color(0.14, 0.44, 0.86, 1);
        c.setStrokeColor(ink);
        c.setLineWidth(1.6);
        c.strokeEllipse(r.insetBy(0.8, 0.8));
        Font f = Font::boldSystem(13);
        std::string glyph = mType == ButtonType::ContactAdd ? "+" : (mType == ButtonType::DetailDisclosure ? ">" : "i");
        c.drawText(glyph, r.offsetBy(0, (r.height() - f.lineHeight()) / 2), f, ink, LineBreak::Clip, TextAlignment::Center);
    }
    if (ImagePtr bg = currentBackgroundImage()) c.drawImage(bg, backgroundRectForBounds(b));
    Rect content = contentRectForBounds(b);
    if (ImagePtr img = currentImage()) c.drawImage(img, imageRectForContentRect(content));
    // No tint is applied when an image or background was set for Highlighted itself; that image
    // shows the state instead.
    bool darken = highlighted && mAdjustHighlighted && (currentBackgroundImage() || currentImage()) &&
                  !mBackgrounds.count(ControlState::Highlighted) && !mImages.count(ControlState::Highlighted);
    if (darken) {
        c.save();
        c.setBlendMode(BlendMode::SourceAtop);
        c.fillRect(b, Color::white(0, 0.3));
        c.restore();
    }
    std::string title = currentTitle();
    if (!title.empty() && mTitleLabel) {
        Rect tr = titleRectForContentRect(content);
        Font f = mTitleLabel->font();
        LineBreak mode = mTitleLabel->lineBreakMode();
        // The text is drawn with Clip, so WordWrap falls back to middle truncation to keep it on
        // one line.
        std::string shown = f.truncate(title, tr.width() + 0.5, mode == LineBreak::WordWrap ? LineBreak::TruncateMiddle : mode);
        Color shadow = titleShadowColorForState(st);
        Size off = mTitleLabel->shadowOffset();
        if (mReverseShadow && highlighted) off = Size(-off.width, -off.height);
        if (shadow.a > 0 && (off.width != 0 || off.height != 0))
            c.drawText(shown, tr.offsetBy(off.width, off.height), f, shadow, LineBreak::Clip, TextAlignment::Center);
        c.drawText(shown, tr, f, currentTitleColor(), LineBreak::Clip, TextAlignment::Center);
    }
    // As with the highlight, no fade is applied when a Disabled image or background was set.
    if (disabled && mAdjustDisabled && (currentImage() || currentBackgroundImage()) &&
        !mImages.count(ControlState::Disabled) && !mBackgrounds.count(ControlState::Disabled)) {
        c.save();
        c.setBlendMode(BlendMode::DestinationIn);
        c.fillRect(b, Color::white(1, 0.5));
        c.restore();
    }
    if (mShowsTouch && highlighted) {
        c.setFillColor(Color::white(1, 0.5));
        c.fillEllipse(Rect(b.midX() - 20, b.midY() - 20, 40, 40));
    }
}

std::string Button::debugImageName() const {
    // A named current image wins. Otherwise the background's name is used, even when it is empty.
    if (ImagePtr i = currentImage(); i && !i->name().empty()) return i->name();
    if (ImagePtr i = currentBackgroundImage()) return i->name();
    return "";
}

// Every per-state value is resolved at draw time, so a state change needs only a redraw.
void Button::stateChanged() { setNeedsDisplay(); }
