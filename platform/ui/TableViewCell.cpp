/*
 * Builds and lays out one table row. The cell owns a content view holding text, detail and image
 * views that are made on first use, plus an accessory pinned at the right, which is either the
 * app's view or one drawn for the accessory type, and background layers stacked below the content.
 * Selection and highlight both flow into updateSelectionLook. It creates the default selection
 * fill when needed, shows, hides or fades whichever selected background is current, and copies the
 * state onto the labels, image and drawn accessory. setTableBackground fills a background slot
 * only while the app has set none, tracked by the IsTable flags. layoutSubviews places the
 * accessory first, sizes the content view to the room left, then arranges the labels by cell style
 * and finally the separator.
 */
#include "platform/ui/TableViewCell.h"

#include <cmath>
#include "platform/graphics/Canvas.h"

namespace {

// Space kept between the accessory and the text. layoutSubviews folds it into contentRight
// together with the content view's own right margin.
constexpr double kAccessoryGap = 10;
const Color kDetailBlue{0.22, 0.33, 0.53, 1};
const Color kCheckmark{0.2, 0.31, 0.52, 1};

// The drawn accessories: chevron, check mark, detail disclosure button.
class CellAccessoryView : public View {
public:
    // Set before the view is added. drawRect switches on it, and None or any unlisted value draws
    // nothing.
    TableViewCellAccessoryType type = TableViewCellAccessoryType::None;
    // Mirrors selected || highlighted on the cell and turns the chevron and check mark white. The
    // detail button ignores it.
    bool highlighted = false;

    // Fixed sizes per accessory kind, used as the frame size. layoutSubviews reads them back
    // through bounds to centre the accessory.
    static Size sizeFor(TableViewCellAccessoryType t) {
        switch (t) {
        case TableViewCellAccessoryType::DisclosureIndicator: return {10, 14};
        case TableViewCellAccessoryType::Checkmark: return {14, 14};
        case TableViewCellAccessoryType::DetailDisclosureButton: return {22, 22};
        default: return {0, 0};
        }
    }
    bool hasCustomDrawing() const override { return true; }
    // Shapes are stroked in bounds coordinates with small insets so the 2.5-wide line is not
    // clipped. For example, the chevron in a 10x14 view runs (2,1.5) to (7.5,7) to (2,12.5).
    void drawRect(Canvas& c, const Rect&) override {
        Rect b = bounds();
        c.setAntialias(true);
        switch (type) {
        case TableViewCellAccessoryType::DisclosureIndicator:
            c.setStrokeColor(highlighted ? Color::whiteColor() : Color::white(0.5));
            c.setLineWidth(2.5);
            c.strokePolyline({Point(b.minX() + 2, b.minY() + 1.5), Point(b.maxX() - 2.5, b.midY()),
                              Point(b.minX() + 2, b.maxY() - 1.5)});
            break;
        case TableViewCellAccessoryType::Checkmark:
            c.setStrokeColor(highlighted ? Color::whiteColor() : kCheckmark);
            c.setLineWidth(2.5);
            c.strokePolyline({Point(b.minX() + 1.5, b.midY()), Point(b.minX() + 5.5, b.maxY() - 2),
                              Point(b.maxX() - 1.5, b.minY() + 2)});
            break;
        // The circle is inset by 1 so the 2-wide white ring stays inside the 22x22 view, and a
        // white chevron is drawn on top. This shape has no highlighted variant.
        case TableViewCellAccessoryType::DetailDisclosureButton: {
            Rect r = b.insetBy(1, 1);
            c.setFillColor(Color(0.14, 0.44, 0.85, 1));
            c.fillEllipse(r);
            c.setStrokeColor(Color::whiteColor());
            c.setLineWidth(2);
            c.strokeEllipse(r);
            c.setLineWidth(2.5);
            c.strokePolyline({Point(r.midX() - 2, r.minY() + 5), Point(r.midX() + 2.5, r.midY()),
                              Point(r.midX() - 2, r.maxY() - 5)});
            break;
        }
        default:
            break;
        }
    }
};

// The default selection look: a blue or gray gradient.
class SelectionFill : public View {
public:
    TableViewCellSelectionStyle style = TableViewCellSelectionStyle::Blue;
    bool hasCustomDrawing() const override { return true; }
    // Gray gets the gray gradient and every other style gets the blue one. The cell drops this
    // view when the style is None, so None never reaches here through the cell.
    void drawRect(Canvas& c, const Rect&) override {
        Rect b = bounds();
        if (style == TableViewCellSelectionStyle::Gray)
            c.fillLinearGradient(b, Color(0.73, 0.73, 0.73, 1), Color(0.55, 0.55, 0.55, 1), false);
        else
            c.fillLinearGradient(b, Color(0.02, 0.55, 0.96, 1), Color(0.0, 0.37, 0.9, 1), false);
    }
};

}  // namespace

TableViewCell::~TableViewCell() = default;

// An empty frame becomes 320x44 at the same origin, so the content view never starts zero-sized.
// The content view covers the whole cell until layoutSubviews narrows it for the accessory.
bool TableViewCell::initWithFrame(const Rect& frame) {
    if (!View::initWithFrame(frame.isEmpty() ? Rect(frame.origin, Size(320, 44)) : frame)) return false;
    setBackgroundColor(Color::whiteColor());
    mContentView = make<View>(Rect(Point(), bounds().size));
    mContentView->setBackgroundColor(Color::clear());
    addSubview(mContentView);
    return true;
}

// Style and identifier are stored before initWithFrame runs, because textLabel and detailTextLabel
// read mStyle later when they build their labels. The cell always starts at 320x44.
bool TableViewCell::initWithStyle(TableViewCellStyle style, const std::string& reuseIdentifier) {
    mStyle = style;
    mReuseId = reuseIdentifier;
    return initWithFrame(Rect(0, 0, 320, 44));
}

// Made on the first call and added to the content view. It takes the current selection state, so a
// label made while the row is highlighted already shows white text. setNeedsLayout is needed
// because the new label has an empty frame until layoutSubviews places it.
Label* TableViewCell::textLabel() {
    if (!mTextLabel) {
        mTextLabel = make<Label>(Rect());
        mTextLabel->setBackgroundColor(Color::clear());
        mTextLabel->setFont(mStyle == TableViewCellStyle::Value2 ? Font::boldSystem(12) : Font::boldSystem(17));
        if (mStyle == TableViewCellStyle::Value2) {
            mTextLabel->setTextColor(kDetailBlue);
            mTextLabel->setTextAlignment(TextAlignment::Right);
        }
        mTextLabel->setHighlightedTextColor(Color::whiteColor());
        mTextLabel->setHighlighted(mHighlighted || mSelected);
        mContentView->addSubview(mTextLabel);
        setNeedsLayout();
    }
    return mTextLabel.get();
}

// Returns null for the default style without creating anything, so callers must check the result.
// Subtitle falls to the default branch of the switch for its font and colour.
Label* TableViewCell::detailTextLabel() {
    if (mStyle == TableViewCellStyle::Default) return nullptr;
    if (!mDetailLabel) {
        mDetailLabel = make<Label>(Rect());
        mDetailLabel->setBackgroundColor(Color::clear());
        switch (mStyle) {
        case TableViewCellStyle::Value1:
            mDetailLabel->setFont(Font::system(17));
            mDetailLabel->setTextColor(kDetailBlue);
            mDetailLabel->setTextAlignment(TextAlignment::Right);
            break;
        case TableViewCellStyle::Value2:
            mDetailLabel->setFont(Font::boldSystem(15));
            break;
        default:
            mDetailLabel->setFont(Font::system(14));
            mDetailLabel->setTextColor(Color::white(0.5));
            break;
        }
        mDetailLabel->setHighlightedTextColor(Color::whiteColor());
        mDetailLabel->setHighlighted(mHighlighted || mSelected);
        mContentView->addSubview(mDetailLabel);
        setNeedsLayout();
    }
    return mDetailLabel.get();
}

// Index 0 in the content view keeps the image below the labels in stacking order.
ImageView* TableViewCell::imageView() {
    if (!mImageView) {
        mImageView = make<ImageView>(Rect());
        mImageView->setBackgroundColor(Color::clear());
        mContentView->insertSubview(mImageView, 0);
        setNeedsLayout();
    }
    return mImageView.get();
}

// Any earlier drawn accessory is removed first. A new one is built only when the type is not None
// and no app view is set. The type is stored either way, so clearing the app view later can
// rebuild the drawn one.
void TableViewCell::setAccessoryType(TableViewCellAccessoryType t) {
    if (t == mAccessoryType) return;
    mAccessoryType = t;
    if (mDrawnAccessory) {
        mDrawnAccessory->removeFromSuperview();
        mDrawnAccessory.reset();
    }
    if (t != TableViewCellAccessoryType::None && !mAccessoryView) {
        auto a = make<CellAccessoryView>(Rect(Point(), CellAccessoryView::sizeFor(t)));
        a->type = t;
        a->setBackgroundColor(Color::clear());
        a->setUserInteractionEnabled(false);
        // Matches the current state, so changing the type while the row is selected does not draw
        // a gray chevron.
        a->highlighted = mSelected || mHighlighted;
        mDrawnAccessory = a;
        addSubview(a);
    }
    setNeedsLayout();
}

// Setting an app view takes the drawn accessory out of the hierarchy but keeps mDrawnAccessory, so
// passing null can put it back. If no drawn view exists but a type is set, the type is reset to
// None and reapplied, because setAccessoryType returns early when the type is unchanged.
void TableViewCell::setAccessoryView(ViewPtr v) {
    if (v == mAccessoryView) return;
    if (mAccessoryView) mAccessoryView->removeFromSuperview();
    mAccessoryView = v;
    if (v) {
        if (mDrawnAccessory) mDrawnAccessory->removeFromSuperview();
        addSubview(v);
    } else if (mDrawnAccessory) {
        addSubview(mDrawnAccessory);
    } else if (mAccessoryType != TableViewCellAccessoryType::None) {
        auto t = mAccessoryType;
        mAccessoryType = TableViewCellAccessoryType::None;
        setAccessoryType(t);
    }
    setNeedsLayout();
}

// The app's view wins over the drawn one. layoutSubviews also checks that the result is a direct
// subview before placing it.
View* TableViewCell::accessoryFrameView() const {
    if (mAccessoryView) return mAccessoryView.get();
    return mDrawnAccessory.get();
}

// Marking the view as the app's stops setTableBackground from replacing it while it is non-null.
// Passing null hands the slot back to the table.
void TableViewCell::setBackgroundView(ViewPtr v) {
    if (mBackgroundView && mBackgroundView != v) mBackgroundView->removeFromSuperview();
    mBackgroundView = v;
    mBackgroundIsTable = false;
    installBackground();
}

void TableViewCell::setSelectedBackgroundView(ViewPtr v) {
    if (mSelectedBackgroundView && mSelectedBackgroundView != v) mSelectedBackgroundView->removeFromSuperview();
    mSelectedBackgroundView = v;
    mSelectedIsTable = false;
    installSelectedBackground();
}

// Each slot is filled by the table only while the app has none of its own. A null argument clears
// the table's view and its flag.
void TableViewCell::setTableBackground(ViewPtr v, ViewPtr selected) {
    if (!hasOwnBackground()) {
        if (mBackgroundView && mBackgroundView != v) mBackgroundView->removeFromSuperview();
        mBackgroundView = v;
        mBackgroundIsTable = v != nullptr;
        installBackground();
    }
    if (!hasOwnSelectedBackground()) {
        if (mSelectedBackgroundView && mSelectedBackgroundView != selected) mSelectedBackgroundView->removeFromSuperview();
        mSelectedBackgroundView = selected;
        mSelectedIsTable = selected != nullptr;
        installSelectedBackground();
    }
}

// The background goes to index 0, below everything. The selected background is then reinstalled so
// it lands just above the new background.
void TableViewCell::installBackground() {
    if (mBackgroundView) {
        mBackgroundView->setFrame(bounds());
        insertSubview(mBackgroundView, 0);
    }
    installSelectedBackground();
}

// The default fill is dropped once a custom selected view exists or the style is None. The shown
// view is framed to the bounds and placed above the background when the background is this cell's
// subview, otherwise at the bottom. updateSelectionLook then sets its hidden state and alpha from
// the current state.
void TableViewCell::installSelectedBackground() {
    if (mDefaultSelected && (mSelectedBackgroundView || mSelectionStyle == TableViewCellSelectionStyle::None)) {
        mDefaultSelected->removeFromSuperview();
        mDefaultSelected.reset();
    }
    View* shown = mSelectedBackgroundView ? mSelectedBackgroundView.get() : mDefaultSelected.get();
    if (shown) {
        shown->setFrame(bounds());
        // Above the background, below the content.
        if (mBackgroundView && mBackgroundView->superview() == this) insertSubviewAbove(shown->sharedFromThis(), mBackgroundView.get());
        else insertSubview(shown->sharedFromThis(), 0);
    }
    updateSelectionLook(false);
}

// Built at the current bounds and style. It ignores touches so taps still reach the cell.
ViewPtr TableViewCell::makeDefaultSelectedBackground() const {
    auto v = make<SelectionFill>(bounds());
    v->style = mSelectionStyle;
    v->setUserInteractionEnabled(false);
    return v;
}

// The existing fill is discarded so the next selection rebuilds it in the new style.
void TableViewCell::setSelectionStyle(TableViewCellSelectionStyle s) {
    if (s == mSelectionStyle) return;
    mSelectionStyle = s;
    if (mDefaultSelected) {
        mDefaultSelected->removeFromSuperview();
        mDefaultSelected.reset();
    }
    updateSelectionLook(false);
}

void TableViewCell::setSelected(bool selected, bool animated) {
    if (selected == mSelected) return;
    mSelected = selected;
    updateSelectionLook(animated);
}

void TableViewCell::setHighlighted(bool highlighted, bool animated) {
    if (highlighted == mHighlighted) return;
    mHighlighted = highlighted;
    updateSelectionLook(animated);
}

// on holds only when the row is selected or highlighted and the style is not None. The default
// fill is created the first time on is needed and no custom view exists. Turning on resets alpha
// to 1 because an earlier fade left it at 0.
void TableViewCell::updateSelectionLook(bool animated) {
    bool on = (mSelected || mHighlighted) && mSelectionStyle != TableViewCellSelectionStyle::None;
    if (on && !mSelectedBackgroundView && !mDefaultSelected) {
        mDefaultSelected = makeDefaultSelectedBackground();
        if (mBackgroundView && mBackgroundView->superview() == this) insertSubviewAbove(mDefaultSelected, mBackgroundView.get());
        else insertSubview(mDefaultSelected, 0);
    }
    View* sel = mSelectedBackgroundView ? mSelectedBackgroundView.get() : mDefaultSelected.get();
    if (sel) {
        if (on) {
            sel->setHidden(false);
            sel->setAlpha(1);
        } else if (animated && !sel->isHidden()) {
            // Fades to alpha 0 over 0.3 s. The view is hidden at the end only if the cell is still
            // neither selected nor highlighted, so re-selecting during the fade is not undone.
            // Weak pointers let the completion skip a view or cell that is already gone.
            std::weak_ptr<View> weak = sel->weak_from_this();
            std::weak_ptr<View> self = weak_from_this();
            View::animate(0.3, [sel] { sel->setAlpha(0); }, [weak, self](bool) {
                auto v = weak.lock();
                auto c = std::static_pointer_cast<TableViewCell>(self.lock());
                if (v && c && !(c->mSelected || c->mHighlighted)) v->setHidden(true);
            });
        } else {
            // When not animated, or when the view is already hidden, it is hidden at once.
            sel->setHidden(true);
        }
    }
    setLabelsHighlighted(on);
}

// Parts not created yet are skipped; they pick up the state when they are made. The drawn
// accessory redraws only when its flag actually changes.
void TableViewCell::setLabelsHighlighted(bool h) {
    if (mTextLabel) mTextLabel->setHighlighted(h);
    if (mDetailLabel) mDetailLabel->setHighlighted(h);
    if (mImageView) mImageView->setHighlighted(h);
    if (auto* a = dynamic_cast<CellAccessoryView*>(mDrawnAccessory.get())) {
        if (a->highlighted != h) {
            a->highlighted = h;
            a->setNeedsDisplay();
        }
    }
}

// Only selection and highlight are cleared. Setting the fields directly still refreshes the look
// even if both flags were already false.
void TableViewCell::prepareForReuse() {
    mSelected = false;
    mHighlighted = false;
    updateSelectionLook(false);
}

// Hiding keeps the view for later reuse. Showing creates it once, updates its colour and inset,
// and re-adds it if it is not a subview. Its frame is set in layoutSubviews.
void TableViewCell::setSeparator(bool show, const Color& color, double inset) {
    if (!show) {
        if (mSeparator) mSeparator->setHidden(true);
        return;
    }
    if (!mSeparator) {
        mSeparator = make<View>(Rect());
        mSeparator->setUserInteractionEnabled(false);
    }
    mSeparator->setHidden(false);
    mSeparator->setBackgroundColor(color);
    mSeparatorInset = inset;
    if (mSeparator->superview() != this) addSubview(mSeparator);
    setNeedsLayout();
}

void TableViewCell::setBackgroundColor(const Color& c) { View::setBackgroundColor(c); }

void TableViewCell::layoutSubviews() {
    Rect b = bounds();
    if (mBackgroundView) mBackgroundView->setFrame(b);
    if (mSelectedBackgroundView) mSelectedBackgroundView->setFrame(b);
    if (mDefaultSelected) mDefaultSelected->setFrame(b);

    // Accessory at the right, centred vertically.
    double contentRight = b.width();
    // The accessory sits kMargin from the right edge. In a 320-wide cell a 10-wide chevron gets x
    // = 300, and contentRight = 300 - 10 + 10 = 300. The content's own right margin then leaves
    // the 10-point kAccessoryGap before the accessory. Bringing it to the front keeps it above the
    // backgrounds.
    if (View* acc = accessoryFrameView(); acc && acc->superview() == this) {
        Size s = acc->bounds().size;
        double x = b.width() - kMargin - s.width;
        acc->setFrame(Rect(std::round(x), std::round((b.height() - s.height) / 2), s.width, s.height));
        contentRight = x - kAccessoryGap + kMargin;
        bringSubviewToFront(acc);
    }
    // Clamped at zero so a very wide accessory cannot give the content view a negative width.
    mContentView->setFrame(Rect(0, 0, std::max(0.0, contentRight), b.height()));

    Rect c = mContentView->bounds();
    // The text starts at kMargin plus the indentation; for example, level 2 with width 10 gives x
    // = 30.
    double x = kMargin + mIndentLevel * mIndentWidth;
    double right = c.width() - kMargin;
    // The image is capped at the content height on both axes and centred vertically, and it pushes
    // the text right by its width plus kMargin. A 60x60 image in a 44-high row becomes 44x44,
    // moving x from 10 to 64. An image view without an image gets a zero-size frame and takes no
    // room.
    if (mImageView && mImageView->image()) {
        Size s = mImageView->sizeThatFits(Size());
        s.width = std::min(s.width, c.height());
        s.height = std::min(s.height, c.height());
        mImageView->setFrame(Rect(x, std::round((c.height() - s.height) / 2), s.width, s.height));
        x += s.width + kMargin;
    } else if (mImageView) {
        mImageView->setFrame(Rect(x, 0, 0, 0));
    }
    double w = std::max(0.0, right - x);
    // A detail label that exists but has empty text counts as absent for layout.
    bool hasDetail = mDetailLabel && !mDetailLabel->text().empty();
    switch (mStyle) {
    case TableViewCellStyle::Value1: {
        // The title keeps the width it needs; the detail takes what is left and gives way with
        // an ellipsis (its label truncates its tail).
        const bool hasTitle = mTextLabel && !mTextLabel->text().empty();
        // The title keeps its measured width, rounded up. With w = 280 and a title needing 100.3,
        // tw = 101. A detail wanting 250 gets min(250, 280 - 101 - 10) = 169, placed flush right,
        // and the title frame gets 280 - 169 - 10 = 101.
        const double tw = hasTitle ? std::min(w, std::ceil(mTextLabel->sizeThatFits(Size(w, c.height())).width)) : 0;
        double dw = 0;
        if (hasDetail) {
            Size ds = mDetailLabel->sizeThatFits(Size(w, c.height()));
            dw = std::min(ds.width, std::max(0.0, w - tw - (tw > 0 ? kMargin : 0)));
            mDetailLabel->setFrame(Rect(right - dw, 0, dw, c.height()));
        } else if (mDetailLabel) {
            // An empty detail collapses to zero width at the right edge, so the title gets all of
            // w.
            mDetailLabel->setFrame(Rect(right, 0, 0, c.height()));
        }
        if (mTextLabel) mTextLabel->setFrame(Rect(x, 0, std::max(0.0, w - dw - (dw > 0 ? kMargin : 0)), c.height()));
        break;
    }
    case TableViewCellStyle::Value2: {
        // This style uses a fixed 67-point title column (less if w is smaller), a 6-point gap, and
        // gives the rest to the detail.
        double tw = std::min(67.0, w);
        if (mTextLabel) mTextLabel->setFrame(Rect(x, 0, tw, c.height()));
        if (mDetailLabel) mDetailLabel->setFrame(Rect(x + tw + 6, 0, std::max(0.0, w - tw - 6), c.height()));
        break;
    }
    // Title and detail are stacked by their font line heights and centred as one block. Without
    // detail text, the detail is parked zero-high at the bottom and the title falls through to the
    // full-height frame.
    case TableViewCellStyle::Subtitle:
        if (hasDetail) {
            double th = mTextLabel ? mTextLabel->font().lineHeight() : 0;
            double dh = mDetailLabel->font().lineHeight();
            double top = std::round((c.height() - th - dh) / 2);
            if (mTextLabel) mTextLabel->setFrame(Rect(x, top, w, th));
            mDetailLabel->setFrame(Rect(x, top + th, w, dh));
            break;
        }
        if (mDetailLabel) mDetailLabel->setFrame(Rect(x, c.height(), w, 0));
        [[fallthrough]];
    default:
        if (mTextLabel) mTextLabel->setFrame(Rect(x, 0, w, c.height()));
        break;
    }

    if (mSeparator && !mSeparator->isHidden()) {
        // The line is one device pixel tall: 1 / scale, with scales below 1 treated as 1, so scale
        // 2 gives 0.5. It runs from the inset to the right edge and is brought in front of the
        // accessory.
        double h = 1 / std::max(1.0, contentScaleFactor());
        mSeparator->setFrame(Rect(mSeparatorInset, b.height() - h, std::max(0.0, b.width() - mSeparatorInset), h));
        bringSubviewToFront(mSeparator.get());
    }
}
