/*
 * Builds and runs the share sheet. initWithFrame puts a full-width Cancel button at the bottom,
 * then buildRow stacks a save/send row (two-line captions) on it and a services row (one-line
 * captions) above that. Each button and its caption call choose with their row and tag; choose
 * reads the caption's text, closes the sheet and posts that text as the selection. close slides
 * the view down once, guarded by mClosing, and its animation-stop handler posts the close
 * notification. drawRect paints white only behind the three pieces, and a tap above the upper
 * row's buttons closes the sheet.
 */
#include "sound/Phonoshot/SocialShareView.h"

#include <algorithm>
#include <cmath>

#include "Common/ExtentionClasses/ImageExtensions.h"
#include "Common/Globals.h"
#include "Common/SettingsKeys.h"
#include "platform/foundation/LocalizedStrings.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Canvas.h"
#include "platform/ui/Responder.h"

namespace {
// A caption chooses like its button: people tap the words too.
class CaptionLabel : public Label {
public:
    // Set by buildRow to choose this caption's row and tag; it is copied before the call, so the
    // running callable lives on even if onTap is replaced meanwhile.
    std::function<void()> onTap;
    // Empty so that only the end of a touch chooses.
    void touchesBegan(const std::vector<Touch*>&, Event*) override {}
    void touchesEnded(const std::vector<Touch*>&, Event*) override {
        if (auto fn = onTap) fn();
    }
};
}  // namespace

bool SocialShareView::initWithFrame(const Rect& frame) {
    if (!View::initWithFrame(frame)) return false;
    setBackgroundColor(Color::clear());
    setOpaque(false);
    setHoldsTouches(true);
    const double W = bounds().width(), H = bounds().height();
    const double ch = dimenInt("PHONOSHOT_SHARE_BUTTON_CANCEL_HEIGHT");
    mCancel = Button::buttonWithType(ButtonType::Custom);
    mCancel->setFrame(Rect(0, H - ch, W, ch));
    mCancel->setTag(1);
    mCancel->setTitle(LocalizedString("Cancel"));
    mCancel->setTitleColor(Color::gray());
    mCancel->titleLabel()->setFont(Font::system(std::max(1, dimenInt("PHONOSHOT_SHARE_BUTTON_CANCEL_FONT_SIZE"))));
    // The handler holds the sheet weakly and does nothing once the sheet is gone.
    std::weak_ptr<View> weak = weak_from_this();
    mCancel->addTarget(ControlEvent::TouchUpInside, [weak](Control*) {
        if (auto v = std::static_pointer_cast<SocialShareView>(weak.lock())) v->close();
    });
    addSubview(mCancel);
    // The lower row's bottom is Cancel's top, so the two touch without a gap.
    scrollView = buildRow({{"phonoshot_button_share_save.png", LocalizedString("Save to Photos")},
                           {"phonoshot_button_share_other_apps.png", LocalizedString("Send to other apps")}},
                          2, H - ch);
    // The upper row's bottom is the lower row's top, so the rows stack.
    scrollView2 = buildRow({{"phonoshot_button_share_instagram.png", "Instagram"},
                            {"phonoshot_button_share_facebook.png", "Facebook"},
                            {"phonoshot_button_share_twitter.png", "Twitter"},
                            {"phonoshot_button_share_mail.png", "Mail"},
                            {"phonoshot_button_share_message.png", "Message"},
                            {"phonoshot_button_share_more.png", LocalizedString("More") + "..."}},
                           1, scrollView->frame().y());
    return true;
}

std::shared_ptr<ScrollView> SocialShareView::buildRow(const std::vector<std::pair<const char*, std::string>>& entries, int lines,
                                                      double bottom) {
    const double W = bounds().width();
    const double S = dimenInt("PHONOSHOT_SHARE_BUTTON_SPACE");
    const Font captionFont = Font::system(std::max(1, dimenInt("PHONOSHOT_SHARE_TITLE_FONT_SIZE")));
    // A provisional height; the real frame is set once the captions are measured.
    auto row = make<ScrollView>(Rect(0, 0, W, 10));
    row->setShowsHorizontalScrollIndicator(true);
    row->setShowsVerticalScrollIndicator(false);
    row->setBackgroundColor(Color::clear());
    Size first, firstCaption;
    std::weak_ptr<View> weak = weak_from_this();
    for (size_t i = 0; i < entries.size(); ++i) {
        const ImagePtr img = loadImageWithName(entries[i].first);
        const Size s = img ? img->size() : Size(56, 56);
        if (i == 0) first = s;
        auto b = Button::buttonWithType(ButtonType::Custom);
        b->setBackgroundImage(img);
        // Buttons step by their width plus S: with S = 10 and 56-point images, x is 10, 76, 142
        // and so on.
        b->setFrame(Rect(S + i * (S + s.width), S, s.width, s.height));
        // Tags start at 1; the caption takes tag + 10, so choose finds it with viewWithTag on the
        // same row.
        const int tag = static_cast<int>(i) + 1;
        b->setTag(tag);
        ScrollView* rowPtr = row.get();
        b->addTarget(ControlEvent::TouchUpInside, [weak, rowPtr, tag](Control*) {
            if (auto v = std::static_pointer_cast<SocialShareView>(weak.lock())) v->choose(rowPtr, tag);
        });
        row->addSubview(b);
        auto caption = make<CaptionLabel>(Rect(0, 0, s.width + S, 100));
        caption->setUserInteractionEnabled(true);
        caption->onTap = [weak, rowPtr, tag] {
            if (auto v = std::static_pointer_cast<SocialShareView>(weak.lock())) v->choose(rowPtr, tag);
        };
        caption->setTag(tag + 10);
        caption->setText(entries[i].second);
        caption->setTextColor(Color::gray());
        caption->setTextAlignment(TextAlignment::Center);
        caption->setNumberOfLines(lines);
        caption->setFont(captionFont);
        caption->setBackgroundColor(Color::clear());
        const Size fit = caption->sizeThatFits(Size(s.width + S, 100));
        // Centred under its button, half of S lower (S = 15 gives 7, since S is halved as an int).
        caption->setFrame(Rect(b->frame().midX() - fit.width / 2, b->frame().maxY() + static_cast<int>(S) / 2, fit.width, fit.height));
        if (i == 0) firstCaption = fit;
        row->addSubview(caption);
    }
    // The height uses the first entry's sizes: S = 10, button 56, caption 30 gives 5 + 56 + 20 +
    // 30 = 111.
    const double h = std::trunc(static_cast<int>(S) / 2 + first.height + 2 * S + firstCaption.height);
    row->setFrame(Rect(0, bottom - h, W, h));
    // Six 56-point buttons with S = 10 need 336 + 70 = 406 points; anything wider than W scrolls
    // sideways.
    row->setContentSize(Size(entries.size() * first.width + (entries.size() + 1) * S, first.height + 2 * S));
    addSubview(row);
    return row;
}

void SocialShareView::choose(ScrollView* row, int tag) {
    // Once closing, further taps during the slide-down post nothing.
    if (mClosing || !row) return;
    View* caption = row->viewWithTag(tag + 10);
    auto* label = dynamic_cast<Label*>(caption);
    if (!label) return;
    const std::string text = label->text();
    // The caption's text is copied above, before the sheet starts closing.
    close();
    NotificationCenter::defaultCenter().post(kNotifySocialShareSelection, Value(text));
}

void SocialShareView::close() {
    if (mClosing) return;
    mClosing = true;
    View::beginAnimations("close");
    View::setAnimationDuration(0.3);
    // Checks the id so that the stop of any other animation posts nothing.
    View::setAnimationDidStopHandler([](const std::string& id, bool, void*) {
        if (id == "close") NotificationCenter::defaultCenter().post(kNotifyCloseSocialShareView);
    });
    Rect f = frame();
    // Moves the top down by the view's own height, animated.
    f.origin.y = f.height();
    setFrame(f);
    View::commitAnimations();
}

void SocialShareView::drawRect(Canvas& canvas, const Rect& rect) {
    canvas.clearRect(rect);
    if (!scrollView || !scrollView2 || !mCancel) return;
    // Only the union of the two rows and Cancel is white; the rest stays clear.
    const Rect panel = scrollView->frame().united(scrollView2->frame()).united(mCancel->frame());
    canvas.fillRect(panel, Color::whiteColor());
}

void SocialShareView::touchesEnded(const std::vector<Touch*>& touches, Event*) {
    if (touches.empty() || !scrollView2) return;
    const double S = dimenInt("PHONOSHOT_SHARE_BUTTON_SPACE");
    // Row buttons start S below the row's top, so this closes on taps above the buttons.
    if (touches.front()->locationInView(this).y < scrollView2->frame().y() + S) close();
}
