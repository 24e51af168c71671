#pragma once
// The share sheet: offered the items (text, URL, image), it lists the activities not excluded
// and a Cancel button. Presented from a controller like any modal screen. Nothing leaves the
// program: presenting records "share ..." in the EventLog with the items, and a chosen
// activity records "share done TYPE" (Cancel records "share cancelled"), then the sheet
// dismisses itself and runs the completion.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include "platform/graphics/Image.h"
#include "platform/ui/ViewController.h"

// Activity types (the names the sheet offers and excludes).
namespace ActivityType {
inline constexpr const char* PostToFacebook = "PostToFacebook";
inline constexpr const char* PostToTwitter = "PostToTwitter";
inline constexpr const char* Message = "Message";
inline constexpr const char* Mail = "Mail";
inline constexpr const char* Print = "Print";
inline constexpr const char* CopyToPasteboard = "CopyToPasteboard";
inline constexpr const char* AssignToContact = "AssignToContact";
inline constexpr const char* SaveToCameraRoll = "SaveToCameraRoll";
inline constexpr const char* AddToReadingList = "AddToReadingList";
inline constexpr const char* PostToFlickr = "PostToFlickr";
inline constexpr const char* PostToVimeo = "PostToVimeo";
inline constexpr const char* AirDrop = "AirDrop";
}

struct ActivityItem {
    enum class Kind { Text, URL, Image } kind = Kind::Text;
    std::string text;  // the text or the URL
    ImagePtr image;
    static ActivityItem withText(std::string t) { return {Kind::Text, std::move(t), nullptr}; }
    static ActivityItem withURL(std::string u) { return {Kind::URL, std::move(u), nullptr}; }
    static ActivityItem withImage(ImagePtr i) { return {Kind::Image, "", std::move(i)}; }
};

class ActivitySheet : public ViewController {
public:
    // (type, completed): type is "" and completed false for Cancel.
    using Completion = std::function<void(const std::string& activityType, bool completed)>;

    bool initWithActivityItems(std::vector<ActivityItem> items);
    const std::vector<ActivityItem>& activityItems() const { return mItems; }

    std::vector<std::string> excludedActivityTypes;
    Completion completionHandler;
    // Values by key; "subject" is the subject line mail would use.
    void setValueForKey(const std::string& value, const std::string& key) { mValues[key] = value; }
    std::string valueForKey(const std::string& key) const;
    // Where a tablet's popover would point (kept; the sheet always shows at the bottom).
    void setSourceRect(View* sourceView, const Rect& rect) { mSourceView = sourceView; mSourceRect = rect; }
    View* sourceView() const { return mSourceView; }
    Rect sourceRect() const { return mSourceRect; }

    // The activities offered for these items, in order, without the excluded ones.
    std::vector<std::string> availableActivities() const;
    // Shown title of an activity ("Copy", "Mail", ...).
    static std::string titleForActivity(const std::string& type);

    // What the buttons do (tests and scripts may call them too).
    void performActivity(const std::string& type);
    void cancel();

    // The EventLog line presenting records.
    std::string eventLine() const;

    void loadView() override;
    void viewWillAppear(bool animated) override;

private:
    void record();
    void finish(const std::string& type, bool completed);
    std::vector<ActivityItem> mItems;
    std::map<std::string, std::string> mValues;
    View* mSourceView = nullptr;
    Rect mSourceRect;
    bool mRecorded = false, mFinished = false;
};
