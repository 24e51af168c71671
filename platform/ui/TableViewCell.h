#pragma once
// One row of a table: a content view with a text label, a detail label and an image view laid
// out by style, an accessory at the right, and background / selected-background views that the
// selection shows and hides. In the value-1 style the title keeps its width and a detail too long
// for the rest of the row ends with an ellipsis.
#include <memory>
#include <string>
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

// Values as the platform numbers them (the design passes style 1 for value-1 cells).
enum class TableViewCellStyle { Default = 0, Value1 = 1, Value2 = 2, Subtitle = 3 };
enum class TableViewCellAccessoryType { None = 0, DisclosureIndicator = 1, DetailDisclosureButton = 2, Checkmark = 3 };
enum class TableViewCellSelectionStyle { None = 0, Blue = 1, Gray = 2 };

class TableViewCell : public View {
public:
    ~TableViewCell() override;
    // make<TableViewCell>(TableViewCellStyle::Value1, "cellID"): the cell's initialiser.
    virtual bool initWithStyle(TableViewCellStyle style, const std::string& reuseIdentifier);
    bool initWithFrame(const Rect& frame) override;  // a default-style cell without identifier
    bool init(TableViewCellStyle style, const std::string& reuseIdentifier) { return initWithStyle(style, reuseIdentifier); }

    TableViewCellStyle cellStyle() const { return mStyle; }
    const std::string& reuseIdentifier() const { return mReuseId; }

    // ---- Content ----
    View* contentView() const { return mContentView.get(); }
    // Made on first use.
    Label* textLabel();
    // Null for the default style (which has no detail label), as on the platform.
    Label* detailTextLabel();
    ImageView* imageView();

    TableViewCellAccessoryType accessoryType() const { return mAccessoryType; }
    void setAccessoryType(TableViewCellAccessoryType t);
    // A custom accessory; replaces the drawn one. Null removes it.
    ViewPtr accessoryView() const { return mAccessoryView; }
    void setAccessoryView(ViewPtr v);

    // Behind the content (and the selected background). The grouped table gives cells without
    // one its rounded group background.
    ViewPtr backgroundView() const { return mBackgroundView; }
    void setBackgroundView(ViewPtr v);
    // Shown over the background while selected or highlighted (a default one per selection
    // style when not set).
    ViewPtr selectedBackgroundView() const { return mSelectedBackgroundView; }
    void setSelectedBackgroundView(ViewPtr v);

    TableViewCellSelectionStyle selectionStyle() const { return mSelectionStyle; }
    void setSelectionStyle(TableViewCellSelectionStyle s);

    bool isSelected() const { return mSelected; }
    void setSelected(bool s) { setSelected(s, false); }
    // Animated deselection fades the selected background out over 0.3 s.
    virtual void setSelected(bool selected, bool animated);
    bool isHighlighted() const { return mHighlighted; }
    void setHighlighted(bool h) { setHighlighted(h, false); }
    virtual void setHighlighted(bool highlighted, bool animated);

    double indentationLevel() const { return mIndentLevel; }
    void setIndentationLevel(double l) { mIndentLevel = l; setNeedsLayout(); }
    double indentationWidth() const { return mIndentWidth; }
    void setIndentationWidth(double w) { mIndentWidth = w; setNeedsLayout(); }

    // Called by the table before a pooled cell is handed out again: clears the selection and
    // highlight (texts and images stay, as on the platform).
    virtual void prepareForReuse();

    void layoutSubviews() override;
    void setBackgroundColor(const Color& c) override;

    // ---- Table internals ----
    // The grouped background the table installs (kept apart from one the app sets).
    void setTableBackground(ViewPtr v, ViewPtr selected);
    bool hasOwnBackground() const { return mBackgroundView && !mBackgroundIsTable; }
    bool hasOwnSelectedBackground() const { return mSelectedBackgroundView && !mSelectedIsTable; }
    void setSeparator(bool show, const Color& color, double inset);
    // The accessory shown (the app's view or the drawn one), null when none.
    View* accessoryFrameView() const;
    // Left / right content margins inside the cell (the grouped style uses 10 / 10).
    static constexpr double kMargin = 10;

private:
    void updateSelectionLook(bool animated);
    void setLabelsHighlighted(bool h);
    void installBackground();
    void installSelectedBackground();
    ViewPtr makeDefaultSelectedBackground() const;

    TableViewCellStyle mStyle = TableViewCellStyle::Default;
    std::string mReuseId;
    ViewPtr mContentView;
    std::shared_ptr<Label> mTextLabel, mDetailLabel;
    std::shared_ptr<ImageView> mImageView;
    TableViewCellAccessoryType mAccessoryType = TableViewCellAccessoryType::None;
    ViewPtr mAccessoryView;       // the app's
    ViewPtr mDrawnAccessory;      // ours, for accessoryType
    ViewPtr mBackgroundView, mSelectedBackgroundView;
    bool mBackgroundIsTable = false, mSelectedIsTable = false;
    ViewPtr mDefaultSelected;     // made for the selection style when none is set
    ViewPtr mSeparator;
    double mSeparatorInset = 0;
    TableViewCellSelectionStyle mSelectionStyle = TableViewCellSelectionStyle::Blue;
    bool mSelected = false, mHighlighted = false;
    double mIndentLevel = 0, mIndentWidth = 10;
};
