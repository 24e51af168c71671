/*
 * Builds a share sheet that offers activities for its items and only logs what happens.
 * availableActivities decides which buttons loadView lays out over a dimmed full-screen root.
 * record writes eventLine to the EventLog once, whichever of loadView and viewWillAppear runs
 * first. A tap reaches performActivity or cancel through a weak reference; both log the choice and
 * call finish, which dismisses the sheet and runs completionHandler at most once, guarded by
 * mFinished.
 */
#include "platform/services/ActivitySheet.h"

#include <algorithm>
#include <cstdio>
#include "platform/devices/EventLog.h"
#include "platform/foundation/Value.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"

namespace {
// Layout sizes in points: each button's height, the space between rows, and the margin from the
// screen's left, right and bottom edges.
constexpr double kButtonHeight = 44;
constexpr double kGap = 8;
constexpr double kSide = 10;
}  // namespace

// The items are stored before init, so anything init triggers already sees them; the result is
// init's.
bool ActivitySheet::initWithActivityItems(std::vector<ActivityItem> items) {
    mItems = std::move(items);
    return init();
}

// A key never set reads as the empty string, so eventLine adds no subject unless one was given.
std::string ActivitySheet::valueForKey(const std::string& key) const {
    auto it = mValues.find(key);
    return it == mValues.end() ? "" : it->second;
}

std::vector<std::string> ActivitySheet::availableActivities() const {
    // An Image item counts only when it holds an image; any other item, an Image item without an
    // image included, counts as text only when its text is non-empty, so an empty URL offers
    // nothing.
    bool text = false, image = false;
    for (const auto& i : mItems) {
        if (i.kind == ActivityItem::Kind::Image && i.image) image = true;
        else if (!i.text.empty()) text = true;
    }
    std::vector<std::string> all;
    // Example: one text item gives five activities, Message through Copy; adding an image appends
    // three more, for eight. With no usable item the list is empty, and loadView then shows only
    // the title and Cancel.
    if (text || image) {
        all = {ActivityType::Message, ActivityType::Mail, ActivityType::PostToTwitter, ActivityType::PostToFacebook};
        all.push_back(ActivityType::CopyToPasteboard);
    }
    if (image) {
        all.push_back(ActivityType::SaveToCameraRoll);
        all.push_back(ActivityType::AssignToContact);
        all.push_back(ActivityType::Print);
    }
    std::vector<std::string> out;
    // Exclusion keeps the order built above; excluding a type that is not offered changes nothing.
    for (const auto& a : all)
        if (std::find(excludedActivityTypes.begin(), excludedActivityTypes.end(), a) == excludedActivityTypes.end())
            out.push_back(a);
    return out;
}

// An unknown type is shown under its own name.
std::string ActivitySheet::titleForActivity(const std::string& type) {
    static const std::map<std::string, std::string> titles = {
        {ActivityType::PostToFacebook, "Facebook"}, {ActivityType::PostToTwitter, "Twitter"},
        {ActivityType::Message, "Message"}, {ActivityType::Mail, "Mail"}, {ActivityType::Print, "Print"},
        {ActivityType::CopyToPasteboard, "Copy"}, {ActivityType::AssignToContact, "Assign to Contact"},
        {ActivityType::SaveToCameraRoll, "Save Image"}, {ActivityType::AddToReadingList, "Add to Reading List"},
        {ActivityType::PostToFlickr, "Flickr"}, {ActivityType::PostToVimeo, "Vimeo"}, {ActivityType::AirDrop, "AirDrop"}};
    auto it = titles.find(type);
    return it == titles.end() ? type : it->second;
}

// One field per item, in item order, e.g. share text=... image=64x48 subject=...; an Image item
// without an image writes image=none.
std::string ActivitySheet::eventLine() const {
    std::string line = "share";
    for (const auto& i : mItems) {
        switch (i.kind) {
        case ActivityItem::Kind::Text: line += " text=" + eventQuote(i.text); break;
        case ActivityItem::Kind::URL: line += " url=" + eventQuote(i.text); break;
        case ActivityItem::Kind::Image: {
            line += i.image ? stringWithFormat(" image=%gx%g", i.image->size().width, i.image->size().height)
                            : std::string(" image=none");
            break;
        }
        }
    }
    std::string subject = valueForKey("subject");
    if (!subject.empty()) line += " subject=" + eventQuote(subject);
    return line;
}

void ActivitySheet::record() {
    // Logs at most once per sheet, although both loadView and viewWillAppear call it.
    if (mRecorded) return;
    mRecorded = true;
    EventLog::shared().record(eventLine());
}

void ActivitySheet::viewWillAppear(bool animated) { record(); }

void ActivitySheet::loadView() {
    record();
    // The panel holds a 24-point title and one row per activity, and ends kGap above Cancel.
    // Example on a 320 x 480 screen with 5 activities: w = 300, panelH = 8 + 24 + 8 + 5 x 52 =
    // 300, cancelY = 480 - 10 - 44 = 426, so the panel's top is 426 - 8 - 300 = 118.
    Rect screen = Screen::main().bounds();
    auto root = make<View>(screen);
    root->setBackgroundColor(Color(0, 0, 0, 0.4));
    root->setHoldsTouches(true);
    root->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);

    std::vector<std::string> acts = availableActivities();
    double w = screen.width() - 2 * kSide;
    double panelH = kGap + 24 + kGap + acts.size() * (kButtonHeight + kGap);
    double cancelY = screen.height() - kSide - kButtonHeight;
    auto panel = make<View>(Rect(kSide, cancelY - kGap - panelH, w, panelH));
    panel->setBackgroundColor(Color(0.97, 0.97, 0.97, 1));
    panel->layer().setCornerRadius(12);
    panel->setClipsToBounds(true);
    auto title = make<Label>(Rect(0, kGap, w, 24));
    title->setText("Share");
    title->setFont(Font::boldSystem(15));
    title->setTextColor(Color::white(0.45));
    title->setTextAlignment(TextAlignment::Center);
    title->setBackgroundColor(Color::clear());
    panel->addSubview(title);

    // The buttons hold the sheet only weakly, so they do not keep it alive; a tap after it is gone
    // does nothing.
    std::weak_ptr<ViewController> weak = weak_from_this();
    // The first button starts just below the title, and each row advances by one button and one
    // gap, matching panelH.
    double y = kGap + 24 + kGap;
    for (const auto& a : acts) {
        auto b = Button::buttonWithType(ButtonType::Custom);
        b->setFrame(Rect(kGap, y, w - 2 * kGap, kButtonHeight));
        b->setTitle(titleForActivity(a));
        b->setTitleColor(Color(0.0, 0.48, 1.0, 1));
        b->setBackgroundColor(Color::whiteColor());
        b->addTarget(ControlEvent::TouchUpInside, [weak, a](Control*) {
            if (auto s = std::static_pointer_cast<ActivitySheet>(weak.lock())) s->performActivity(a);
        });
        panel->addSubview(b);
        y += kButtonHeight + kGap;
    }
    root->addSubview(panel);

    auto cancelButton = Button::buttonWithType(ButtonType::Custom);
    cancelButton->setFrame(Rect(kSide, cancelY, w, kButtonHeight));
    cancelButton->setTitle("Cancel");
    cancelButton->setTitleColor(Color(0.0, 0.48, 1.0, 1));
    cancelButton->setBackgroundColor(Color::whiteColor());
    cancelButton->layer().setCornerRadius(12);
    cancelButton->addTarget(ControlEvent::TouchUpInside, [weak](Control*) {
        if (auto s = std::static_pointer_cast<ActivitySheet>(weak.lock())) s->cancel();
    });
    root->addSubview(cancelButton);
    setView(root);
}

void ActivitySheet::performActivity(const std::string& type) {
    // Logged before finish, so the log reads the share line, then this one, then whatever the
    // completion does.
    EventLog::shared().record("share done " + type);
    finish(type, true);
}

void ActivitySheet::cancel() {
    EventLog::shared().record("share cancelled");
    finish("", false);
}

void ActivitySheet::finish(const std::string& type, bool completed) {
    // A second call, e.g. a tap after a scripted cancel, does nothing, so the completion runs at
    // most once.
    if (mFinished) return;
    mFinished = true;
    auto keep = shared_from_this();  // the presenter lets go of us when dismissing
    // When presented modally, the presenter dismisses it; otherwise a loaded view that is still in
    // a hierarchy is simply removed.
    if (ViewController* p = presentingViewController()) p->dismissModalViewController(true);
    else if (isViewLoaded() && view()->superview()) view()->removeFromSuperview();
    // The completion runs after dismissal has begun, with ("", false) for Cancel.
    if (completionHandler) completionHandler(type, completed);
}
