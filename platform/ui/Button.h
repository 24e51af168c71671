/*
 * Declares Button, a Control subclass. Each per-state setter pairs with a getter, and the current*
 * accessors resolve that getter against state() on every call, with nothing cached. The virtual
 * rect methods are the geometry that drawRect calls, so a subclass can move the background,
 * content, title or image. Inset setters request layout; the appearance flags request a redraw.
 */
#pragma once
// Buttons: per state image, background image, title, title colour and shadow colour.
#include <map>
#include <memory>
#include <string>
#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

// RoundedRect draws a white rounded body with a grey outline. The last four draw a circled glyph.
enum class ButtonType { Custom = 0, RoundedRect, DetailDisclosure, InfoLight, InfoDark, ContactAdd };

class Button : public Control {
public:
    static std::shared_ptr<Button> buttonWithType(ButtonType type);
    bool initWithFrame(const Rect& frame) override;
    ButtonType buttonType() const { return mType; }
    // A button acts on a tap: a drag that starts on it moves the scroll view it lies in.
    bool followsDrags() const override { return false; }

    // Per state (a state not set falls back to Normal).
    void setTitle(const std::string& title, unsigned state = ControlState::Normal);
    // Before Normal, the lookup also tries Disabled, Highlighted and Selected entries for the bits
    // present in the state. If nothing matches, the result is an empty string.
    std::string titleForState(unsigned state) const;
    void setTitleColor(const Color& c, unsigned state = ControlState::Normal);
    Color titleColorForState(unsigned state) const;
    void setTitleShadowColor(const Color& c, unsigned state = ControlState::Normal);
    Color titleShadowColorForState(unsigned state) const;
    void setImage(ImagePtr img, unsigned state = ControlState::Normal);
    ImagePtr imageForState(unsigned state) const;
    void setBackgroundImage(ImagePtr img, unsigned state = ControlState::Normal);
    ImagePtr backgroundImageForState(unsigned state) const;

    std::string currentTitle() const { return titleForState(state()); }
    Color currentTitleColor() const { return titleColorForState(state()); }
    ImagePtr currentImage() const { return imageForState(state()); }
    ImagePtr currentBackgroundImage() const { return backgroundImageForState(state()); }

    // The label is created on first use. drawRect and titleSize read only its font, line break
    // mode and shadow offset, never its text.
    Label* titleLabel();
    ImageView* imageView();

    // Content insets shrink the bounds. Title and image insets each shrink their own placed rect.
    EdgeInsets contentEdgeInsets() const { return mContentInsets; }
    void setContentEdgeInsets(const EdgeInsets& e) { mContentInsets = e; setNeedsLayout(); }
    EdgeInsets titleEdgeInsets() const { return mTitleInsets; }
    void setTitleEdgeInsets(const EdgeInsets& e) { mTitleInsets = e; setNeedsLayout(); }
    EdgeInsets imageEdgeInsets() const { return mImageInsets; }
    void setImageEdgeInsets(const EdgeInsets& e) { mImageInsets = e; setNeedsLayout(); }
    // Both adjustments apply only while an image or background is showing.
    bool adjustsImageWhenHighlighted() const { return mAdjustHighlighted; }
    void setAdjustsImageWhenHighlighted(bool b) { mAdjustHighlighted = b; setNeedsDisplay(); }
    bool adjustsImageWhenDisabled() const { return mAdjustDisabled; }
    void setAdjustsImageWhenDisabled(bool b) { mAdjustDisabled = b; setNeedsDisplay(); }
    bool showsTouchWhenHighlighted() const { return mShowsTouch; }
    void setShowsTouchWhenHighlighted(bool b) { mShowsTouch = b; setNeedsDisplay(); }
    bool reversesTitleShadowWhenHighlighted() const { return mReverseShadow; }
    // No redraw is requested here; the change shows at the next draw.
    void setReversesTitleShadowWhenHighlighted(bool b) { mReverseShadow = b; }

    // Defaults to the full bounds; drawRect draws the background image into it.
    virtual Rect backgroundRectForBounds(const Rect& bounds) const { return bounds; }
    virtual Rect contentRectForBounds(const Rect& bounds) const;
    virtual Rect titleRectForContentRect(const Rect& contentRect) const;
    virtual Rect imageRectForContentRect(const Rect& contentRect) const;

    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;
    void drawRect(Canvas& canvas, const Rect& rect) override;
    // Returning true makes the compositor cache a drawing and call drawRect, instead of dropping
    // the view's content.
    bool hasCustomDrawing() const override { return true; }
    std::string debugText() const override { return currentTitle(); }
    std::string debugImageName() const override;

protected:
    void stateChanged() override;

private:
    void ensureSubviews();
    void updateContent();
    Size titleSize() const;
    template <class T> static T lookup(const std::map<unsigned, T>& m, unsigned state, const T& fallback);

    // Only buttonWithType sets the type; a Button made any other way stays Custom.
    ButtonType mType = ButtonType::Custom;
    // Each map is keyed by the exact state bits passed to its setter.
    std::map<unsigned, std::string> mTitles;
    std::map<unsigned, Color> mTitleColors, mShadowColors;
    std::map<unsigned, ImagePtr> mImages, mBackgrounds;
    std::shared_ptr<Label> mTitleLabel;
    std::shared_ptr<ImageView> mImageView;
    EdgeInsets mContentInsets, mTitleInsets, mImageInsets;
    bool mAdjustHighlighted = true, mAdjustDisabled = true, mShowsTouch = false, mReverseShadow = false;
};
