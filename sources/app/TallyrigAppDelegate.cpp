/*
 * Runs the application shell. At launch it sets up the process-wide state (fonts, screen size,
 * layout constants, the settings store and the timer slots), then the window with its stage, the
 * menu, the ads and analytics, and finally marks files out of the backup. Instruments live in
 * mTools, one controller per index; precreateTool releases every other instrument in a fixed
 * order, remembers the choice in gSettings and saves the store on every switch, and the store is
 * saved again on going to the background or quitting. gCurrentTool names the shown instrument, or
 * kToolSettingsShown while the settings screen is up, with mCurrentTool holding the instrument
 * underneath; the flip back ends in animationStopped, which drops the settings controller and
 * resumes.
 */
#include "app/TallyrigAppDelegate.h"

#include <sys/xattr.h>

#include <algorithm>
#include <cmath>
#include <iterator>

#include "Common/BaseView.h"
#include "Common/ExtentionClasses/ImageExtensions.h"
#include "Common/InterfaceSounds.h"
#include "Common/SaveFailures.h"
#include "Common/SettingsCellImages.h"
#include "Common/SettingsKeys.h"
#include "Common/UIDeviceHardware.h"
#include "Common/Utilities.h"
#include "app/SettingsStore.h"
#include "app/ToolRegistry.h"
#include "platform/devices/AudioSession.h"
#include "platform/devices/Device.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Font.h"
#include "platform/services/Analytics.h"
#include "platform/services/LocalNotifications.h"
#include "Common/LocalNotificationManager.h"
#include "platform/services/ProgressHUD.h"
#include "platform/services/RatingPrompt.h"
#include "platform/ui/Window.h"

// Files in Documents whose names start with one of these stay in the backup; every other Documents
// file and everything in Library is excluded.
const char* const kBackupKeptPrefixes[5] = {"settings_1.3.0", "timer_cell_", "stopwatch_", "metro_dat_2.3.0", "calib_"};

namespace {

// The order in which a switch releases the other instruments.
constexpr int kReleaseOrder[] = {0, 1, 3, 2, 4, 5, 6, 7, 8, 10, 9, 11, 12, 13, 14};
// Checked at compile time: the order has one entry per instrument and each index appears exactly
// once, so releaseAllToolsExcept visits every controller once.
constexpr bool eachInstrumentReleasedOnce() {
    if (std::size(kReleaseOrder) != kToolCount) return false;
    for (int index = 0; index < kToolCount; ++index)
        if (std::count(std::begin(kReleaseOrder), std::end(kReleaseOrder), index) != 1) return false;
    return true;
}
// Adding an instrument without giving it a place in kReleaseOrder stops the build.
static_assert(eachInstrumentReleasedOnce(), "every instrument has one place in the release order");

// Made under the menu, these wait paused until it has closed: their sensors start at resume.
constexpr int kPausedUnderTheMenu[] = {kToolSpiritLevel, kToolSurfaceLevel, kToolPlumbBob, kToolSeismometer};
bool pausedUnderTheMenu(int index) {
    return std::find(std::begin(kPausedUnderTheMenu), std::end(kPausedUnderTheMenu), index) !=
           std::end(kPausedUnderTheMenu);
}

// rfind starting at position 0 can only match at the start, so this is true exactly when s begins
// with prefix; an empty prefix always matches.
bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// The platform's "excluded from backup" mark: an extended attribute where the file system
// takes one, and always a line in the log file, so the rule can be followed.
void markExcludedFromBackup(const std::string& path, const std::string& shown) {
    // The attribute's value is the single byte "1". The setxattr result is discarded, so on a file
    // system without extended attributes only the log line remains.
    static const char kValue[] = "1";
    (void)::setxattr(path.c_str(), "user.excluded-from-backup", kValue, 1, 0);
    Log::infof("Backup: excluded %s", shown.c_str());
}

// A progress overlay among the window's direct subviews holds back the interstitial.
bool isProgressOverlay(const View* v) { return dynamic_cast<const ProgressHUD*>(v) != nullptr; }

// The stage is the container of the instrument and settings controllers: it tells them when
// their views come and go, so their appearance hooks (the banner set-up) run.
void appear(ViewController* c) {
    // Does nothing for null or for a controller that has already appeared, so a repeated call
    // sends one appearance.
    if (!c || c->isAppeared()) return;
    c->beginAppearance(true, false);
    c->endAppearance(false);
}
void disappear(ViewController* c) {
    if (!c || !c->isAppeared()) return;
    c->beginAppearance(false, false);
    c->endAppearance(false);
}

// Through the manager, so its count and the icon agree.
void clearBadgeCount() { LocalNotificationManager::sharedInstance().clearBadgeCount(); }

// The manager is told that a notification arrived, with a null value as its content.
void lowerBadgeCount() { LocalNotificationManager::sharedInstance().handleReceivedNotification(Value()); }

}  // namespace

std::shared_ptr<ApplicationDelegate> makeTallyrigAppDelegate() { return std::make_shared<TallyrigAppDelegate>(); }

// The ad objects and the stage are told to stop calling this delegate, and the pending
// interstitial retry is cancelled.
TallyrigAppDelegate::~TallyrigAppDelegate() {
    if (mInterstitialRetry) mInterstitialRetry->invalidate();
    if (mBanner) mBanner->setDelegate(nullptr);
    if (mMenuNativeAdView) mMenuNativeAdView->setDelegate(nullptr);
    if (mInterstitial) mInterstitial->setDelegate(nullptr);
    if (auto* stage = stageView()) stage->setDelegate(nullptr);
    // Only a delegate that got as far as launching filled the globals, so only that one empties
    // them.
    if (mLaunched) {
        for (auto& slot : gTimerSettings) slot = Value();
        gSettings = Value();
    }
}

// ---------------------------------------------------------------------------------------------
// Lifecycle

bool TallyrigAppDelegate::didFinishLaunching(const Value& launchOptions) {
    // Save failures are counted from launch onward.
    SaveFailures::reset();
    // The schedule holds the timers' alarms: a failure to keep it is said as theirs.
    LocalNotificationCenter::shared().setSaveObserver(
        [](const std::string& path, const std::string& bytes, bool saved, int error) {
            // Every result of saving the notification schedule goes to SaveFailures under the
            // timers' title.
            SaveFailures::report(path, SaveFailures::kTimersTitle, saved, error, bytes);
        });
    // The launch notification's value is null unless a local notification started the app.
    workAfterLaunching(launchOptions[kApplicationLaunchOptionsLocalNotificationKey]);
    AppConfiguration::configure();
    return true;
}

void TallyrigAppDelegate::workAfterLaunching(const Value& notification) {
    // 1. Word labels use the LED font only for an English interface.
    gUseLedFont = shouldUseEnglish();
    // Digits use the LED font family when word labels do; otherwise they use the system font
    // family.
    gDigitFontName = gUseLedFont ? std::string("MyLed-Digital") : Font::system(10).familyName();
    // 2, 3. Device class and the portrait screen in whole points.
    gIsIpad = UIDeviceHardware::isIpad();
    Rect screen = Screen::main().bounds();
    // The cast drops fractions, so a 375.5-point width would be stored as 375.
    gScreenWidth = static_cast<int32_t>(screen.width());
    gScreenHeight = static_cast<int32_t>(screen.height());
    // 4.
    loadDimens();
    // 5.
    gAppDelegate = shared_from_this();
    // 6.
    Device::current().beginGeneratingDeviceOrientationNotifications();
    // 7. Window.
    mainWindow = make<Window>(screen);
    mainWindow->setBackgroundColor(Color::black());
    mainWindow->setFrame(screen);
    // 8. Stage.
    mTransitionViewController = make<TransitionViewController>();
    mainWindow->setRootViewController(mTransitionViewController);
    // The stage holds this delegate as a plain pointer; the destructor clears it.
    mTransitionViewController->getView()->setDelegate(this);
    mainWindow->makeKeyAndVisible();
    // 9.
    initGlobalInfo();
    // The auto-lock setting holds from the start, not only once the user toggles it.
    Application::shared().setIdleTimerDisabled(gSettings[kGeneralAutoLockScreenDisable].boolValue());
    // 10.
    initSoundEffects();
    // 11. Badge, sound and alert.
    LocalNotificationCenter::shared().registerUserNotificationSettings(UserNotificationTypeBadge | UserNotificationTypeSound |
                                                                       UserNotificationTypeAlert);
    // 12.
    clearBadgeCount();
    // 13. A timer's notification opens the menu on the timers (in memory until the next save).
    if (!notification.isNull()) gSettings.set(kGeneralLastUsedTool, static_cast<int>(kToolTimers));
    // From here on the destructor clears gSettings and gTimerSettings.
    mLaunched = true;
    // 14.
    initSubviews();
    // 15.
    initBannerAd();
    // Null first, so createAndLoadInterstitial has no earlier delegate to detach.
    mInterstitial = nullptr;
    createAndLoadInterstitial();
    initNativeAd();
    // 16.
    RatingPrompt::Configuration rating;
    rating.appId = Advertising::setting("AppStoreID");
    rating.daysUntilPrompt = 0;
    // The prompt may come after 3 uses, with no waiting days.
    rating.usesUntilPrompt = 3;
    rating.significantEventsUntilPrompt = -1;
    rating.timeBeforeReminding = 1;
    rating.debug = false;
    RatingPrompt::configure(rating);
    // 17, 18.
    initAnalyticsTracker();
    // Reported only after RatingPrompt::configure above.
    RatingPrompt::appLaunched(true);
    // 19.
    excludeFilesFromiCloudBackup();
}

void TallyrigAppDelegate::initSubviews() {
    // The full portrait screen.
    Rect frame(0, 0, gScreenWidth, gScreenHeight);
    // The bottom square of the screen, with side equal to the width: on a 320 by 568 screen it
    // starts at y 248 and is 320 by 320.
    Rect second(0, gScreenHeight - gScreenWidth, gScreenWidth, gScreenWidth);
    mMenuView = makeMenuView(frame, second);
    // At launch no instrument controller exists yet, so the pause inside showMenu returns early.
    showMenu();
}

void TallyrigAppDelegate::excludeFilesFromiCloudBackup() {
    // Without a home directory nothing is marked.
    if (Paths::home().empty()) return;
    std::string docs = Paths::documents();
    for (const std::string& name : Files::list(docs)) {
        bool kept = std::any_of(std::begin(kBackupKeptPrefixes), std::end(kBackupKeptPrefixes),
                                [&](const char* p) { return startsWith(name, p); });
        // Named relative to Documents in the log, for example "Documents/calib_x".
        if (!kept) markExcludedFromBackup(stringWithFormat("%s/%s", docs.c_str(), name.c_str()), "Documents/" + name);
    }
    std::string library = Paths::library();
    // Every Library entry is excluded, with no prefix check.
    for (const std::string& name : Files::list(library))
        markExcludedFromBackup(stringWithFormat("%s/%s", library.c_str(), name.c_str()), "Library/" + name);
}

void TallyrigAppDelegate::willEnterForeground() {
    RatingPrompt::appEnteredForeground(true);
    clearBadgeCount();
    // Only the flashlight is resumed on returning to the foreground.
    if (gCurrentTool == kToolFlashlight) resume();
}

void TallyrigAppDelegate::saveForBackground() {
    // While the settings screen is shown, the instrument under it is the one whose session counts.
    auto current = [this] { return gCurrentTool == kToolSettingsShown ? mCurrentTool : gCurrentTool; };
    // Only the stopwatch and the timers save a session, and only when the loaded view really is
    // theirs (isToolView).
    if (current() == kToolStopWatch) {
        View* v = toolView(kToolStopWatch);
        if (v && isToolView(kToolStopWatch, v))
            if (auto* s = dynamic_cast<ToolSessionSaving*>(v)) s->saveSession();
    }
    if (current() == kToolTimers) {
        View* v = toolView(kToolTimers);
        if (v && isToolView(kToolTimers, v))
            if (auto* s = dynamic_cast<ToolSessionSaving*>(v)) s->saveSession();
    }
    // The store is written whichever instrument is current.
    saveSettingsAndTimerCells();
}

void TallyrigAppDelegate::didEnterBackground() {
    saveForBackground();
    Analytics::shared().dispatch();
    excludeFilesFromiCloudBackup();
}

void TallyrigAppDelegate::willTerminate() {
    // A second call does nothing.
    if (mTerminated) return;
    mTerminated = true;
    // The window is going, so no alert would be seen: what cannot be saved now is said once in a
    // desktop notification.
    SaveFailures::beginQuit();
    // The save runs between beginQuit and endQuit, so its failures are gathered into the single
    // desktop notification.
    saveForBackground();
    SaveFailures::endQuit();
    Device::current().endGeneratingDeviceOrientationNotifications();
    // Cleared only if it still points at this delegate; messages queued by performOnShell then
    // find no delegate.
    if (gAppDelegate.get() == static_cast<AppDelegateInterface*>(this)) gAppDelegate.reset();
}

void TallyrigAppDelegate::didReceiveLocalNotification(const Value&) {
    lowerBadgeCount();
    Analytics::shared().dispatch();
}

int TallyrigAppDelegate::supportedInterfaceOrientations() { return kInterfaceOrientationMaskPortrait; }

// ---------------------------------------------------------------------------------------------
// Process state and settings store

int TallyrigAppDelegate::getDefaultLastTool() const { return ::getDefaultLastTool(); }

void TallyrigAppDelegate::loadDimens() {
    const char* name = "dimens-iPhone";
    // The iPad is checked first, then the Plus before the plain iPhone 6; anything else uses the
    // base file.
    if (gIsIpad)
        name = "dimens-iPad";
    else if (UIDeviceHardware::isIphone6xPlus())
        name = "dimens-iPhone6Plus";
    else if (UIDeviceHardware::isIphone6x())
        name = "dimens-iPhone6";
    std::string path = Paths::bundleResource(name, "plist");
    // No resource path, or an unreadable file, leaves gDimens null.
    gDimens = path.empty() ? Value() : readSettingsDictionary(path, "layout constants");
    if (gDimens.isNull()) Log::printf("Layout constants %s.plist missing: every layout value reads 0", name);
}

void TallyrigAppDelegate::initGlobalInfo() {
    std::string path = settingsFilePath();
    // Null for a missing or damaged file; anything that is not a dictionary is replaced by the
    // defaults below.
    gSettings = readUserSettingsFile(path, "settings file", kSettingsFileMaxBytes);
    if (gSettings.isDictionary()) {
        // Migration runs before repair, so renamed sound names are checked against the bundle
        // instead of being reset to their defaults.
        migrateSettings(gSettings);
        std::vector<std::string> repaired = repairSettings(gSettings);
        if (!repaired.empty()) {
            // A few names are enough to tell what happened; a file of an old version lacks many.
            std::string list;
            // At most six names are listed: with 9 repaired keys the line names six and adds " and
            // 3 more".
            const size_t shown = std::min<size_t>(repaired.size(), 6);
            for (size_t i = 0; i < shown; ++i) list += (i ? ", " : "") + repaired[i];
            if (repaired.size() > shown) list += stringWithFormat(" and %zu more", repaired.size() - shown);
            Log::printf("Settings file: %zu missing or mistyped keys take their defaults: %s", repaired.size(), list.c_str());
        }
    } else {
        gSettings = makeDefaultSettings();
    }
    // The seismometer alarm always starts off, whatever was saved.
    gSettings.set(kSettingSeismometerAlarmEnable, false);

    gCurrentTool = gSettings[kGeneralLastUsedTool].intValue();
    // An index outside the table, or the flashlight, is replaced by the default and written back
    // into the store.
    if (!isToolIndex(gCurrentTool) || gCurrentTool == kToolFlashlight) {
        // The shell never remembers the flashlight; anything else out of range is damage.
        Log::printf("Settings file: remembered instrument %d replaced by %d", gCurrentTool, ::getDefaultLastTool());
        gCurrentTool = ::getDefaultLastTool();
        gSettings.set(kGeneralLastUsedTool, gCurrentTool);
    }

    // Capped at kMaxTimerSlots. With fewer than one slot nothing is read and gTimerSettings keeps
    // what it held.
    gTimerCount = std::min(timerCellsPerRow(), kMaxTimerSlots);
    if (gTimerCount < 1) return;
    for (int i = 0; i < gTimerCount; ++i) {
        Value slot = readUserSettingsFile(timerCellFilePath(i), "timer slot file", kTimerSlotFileMaxBytes);
        if (slot.isDictionary()) {
            migrateTimerSlot(slot);
            // The log counts slots from 1, so slot index 0 is logged as "Timer slot 1".
            if (!repairTimerSlot(slot, i).empty()) Log::printf("Timer slot %d: missing or mistyped keys take their defaults", i + 1);
        } else {
            // A missing or damaged slot file gets the defaults for that index.
            slot = makeDefaultTimerSlot(i);
        }
        gTimerSettings[i] = slot;
    }
}

// ---------------------------------------------------------------------------------------------
// Stage and instrument switching

TransitionView* TallyrigAppDelegate::stageView() const {
    return mTransitionViewController ? mTransitionViewController->getView() : nullptr;
}

std::shared_ptr<ViewController> TallyrigAppDelegate::toolController(int index) const {
    // An index outside the table gives null, so mTools is never read out of range.
    return isToolIndex(index) ? mTools[index] : nullptr;
}

View* TallyrigAppDelegate::toolView(int index) const {
    auto c = toolController(index);
    // Only a loaded view is returned; otherwise null.
    return c && c->isViewLoaded() ? c->view() : nullptr;
}

BaseView* TallyrigAppDelegate::toolBaseView(int index) const { return dynamic_cast<BaseView*>(toolView(index)); }

void TallyrigAppDelegate::precreateTool(const Value& value) {
    // A null value asks for nothing and leaves every instrument in place.
    if (value.isNull()) return;
    int index = value.intValue();
    // Runs even for an index outside the table, in which case every instrument is released.
    releaseAllToolsExcept(index);
    int previous = gCurrentTool;
    if (isToolIndex(index)) {
        gCurrentTool = index;
        // A controller is made only when none exists. Its view goes below the menu while the menu
        // is on the stage, so the menu still covers it.
        if (!mTools[index]) {
            mTools[index] = makeToolController(index);
            if (auto* stage = stageView(); stage && mTools[index]) {
                ViewPtr v = mTools[index]->viewPtr();
                if (mMenuView && mMenuView->superview() == stage)
                    stage->insertSubviewBelow(v, mMenuView.get());
                else
                    stage->addSubview(v);
                appear(mTools[index].get());
            }
        }
        // These sensor instruments wait paused until the menu has closed and resume starts them.
        if (pausedUnderTheMenu(index))
            if (auto* b = toolBaseView(index)) b->pause();
        // Undoes hideCurrentTool, which hid the instrument when the menu opened.
        if (View* v = toolView(index)) v->setHidden(false);
    }
    int current = gCurrentTool;
    if (current == kToolFlashlight) {
        // The flashlight is never remembered. Switching from instrument 3 to the flashlight leaves
        // 3 as the last used one; if the previous instrument was the flashlight too, the store is
        // left as it is.
        if (previous != kToolFlashlight) gSettings.set(kGeneralLastUsedTool, previous);
    } else {
        gSettings.set(kGeneralLastUsedTool, current);
        // Only another instrument takes the recording session away from the meter.
        if (previous == kToolDecibel && current != kToolDecibel) resetAudioSessionForPlayback();
    }
    // The store is written on every switch.
    saveSettingsAndTimerCells();
}

void TallyrigAppDelegate::resetAudioSessionForPlayback() {
    std::string error;
    // Each step's failure is logged on its own; activation is tried even when setting the category
    // fails.
    if (!AudioSession::shared().setCategory(kAudioSessionCategoryPlayback, &error))
        TR_LOG("Couldn't set audio session category: %s", error.c_str());
    error.clear();
    if (!AudioSession::shared().setActive(true, &error)) TR_LOG("Couldn't set audio session active: %s", error.c_str());
}

void TallyrigAppDelegate::releaseAllToolsExcept(int keep) {
    for (int index : kReleaseOrder) {
        if (index == keep) continue;
        // The level and plumb-bob timers are stopped first. When the view is not loaded, toolView
        // gives null and the cast skips the stop.
        if (index == kToolSurfaceLevel || index == kToolSpiritLevel || index == kToolPlumbBob)
            if (auto* t = dynamic_cast<ToolTimerStopping*>(toolView(index))) t->stopTimer();
        // Runs for every index except the one kept, even where no controller exists.
        runBeforeRelease(index);
        if (!mTools[index]) continue;
        if (View* v = toolView(index)) {
            // The controller is told it disappears before its view leaves the stage, so its
            // appearance hooks run.
            disappear(mTools[index].get());
            v->removeFromSuperview();
        }
        mTools[index].reset();
    }
}

void TallyrigAppDelegate::pause() {
    int tool = gCurrentTool;
    // Nothing to pause without a valid index and a live controller.
    if (!isToolIndex(tool) || !mTools[tool]) return;
    switch (tool) {
    case kToolTimers: {
        View* v = toolView(tool);
        if (v && isToolView(tool, v)) {
            // The timers save their session before they are paused.
            if (auto* s = dynamic_cast<ToolSessionSaving*>(v)) s->saveSession();
            if (auto* b = dynamic_cast<BaseView*>(v)) b->pause();
        }
        break;
    }
    // These three are never paused or resumed by the shell.
    case kToolProtractor:
    case kToolRuler:
    case kToolStopWatch:
        break;
    default:
        if (auto* b = toolBaseView(tool)) b->pause();
    }
}

void TallyrigAppDelegate::resume() {
    int tool = gCurrentTool;
    if (!isToolIndex(tool) || !mTools[tool]) return;
    // What still covers the instrument resumes it as it goes: the menu once its close has
    // ended, the flip back from the settings screen at its end.
    if (mSettingsViewController || menuIsShown()) return;
    switch (tool) {
    case kToolProtractor:
    case kToolRuler:
    case kToolStopWatch:
        break;
    case kToolFlashlight:
        // The flashlight's switch is turned on before the view resumes.
        if (auto* s = dynamic_cast<ToolSwitchToggling*>(toolView(tool))) s->toggleSwitch(true);
        if (auto* b = toolBaseView(tool)) b->resume();
        break;
    default:
        if (auto* b = toolBaseView(tool)) b->resume();
    }
}

bool TallyrigAppDelegate::menuIsShown() const {
    auto* menu = dynamic_cast<const MenuScreen*>(mMenuView.get());
    return menu && menu->isShown();
}

void TallyrigAppDelegate::hideCurrentTool() {
    if (!isToolIndex(gCurrentTool)) return;
    if (View* v = toolView(gCurrentTool)) v->setHidden(true);
}

void TallyrigAppDelegate::showMenu() {
    // The current instrument is paused before the menu covers it.
    pause();
    TransitionView* stage = stageView();
    if (stage && mMenuView) stage->addSubview(mMenuView);
    if (auto* menu = dynamic_cast<MenuScreen*>(mMenuView.get())) menu->show();
    if (mMenuView) sendScreenView(mMenuView->className());
}

void TallyrigAppDelegate::switchToSettingsFromTool(ViewController* controller) {
    if (gCurrentTool == kToolSettingsShown || mSettingsViewController) return;  // already flipping or shown
    // Created before the settings view is built and released again by switchFromSettingsToTool.
    createSettingsCellImages();
    pause();
    // The covered instrument, restored by the flip back.
    mCurrentTool = gCurrentTool;
    gCurrentTool = kToolSettingsShown;
    mSettingsViewController = makeSettingsViewController();
    // Only a controller that is a SettingsScreen gets the stage controller as its root.
    if (auto* s = dynamic_cast<SettingsScreen*>(mSettingsViewController.get()))
        s->setRootViewController(mTransitionViewController.get());
    ViewPtr settingsView = mSettingsViewController->viewPtr();
    Rect screen = Screen::main().bounds();
    settingsView->setFrame(Rect(0, 0, screen.width(), screen.height()));

    TransitionView* stage = stageView();
    // Removing the instrument's view and adding the settings view inside one animation block lets
    // the flip cover both changes.
    View::beginAnimations("", nullptr);
    View::setAnimationDuration(kFlipDuration);
    View::setAnimationTransition(AnimationTransition::FlipFromLeft, stage, true);
    if (controller && controller->isViewLoaded()) {
        disappear(controller);
        controller->view()->removeFromSuperview();
    }
    if (stage) stage->addSubview(settingsView);
    View::commitAnimations();
    // Appearance is sent after the animation block is committed.
    appear(mSettingsViewController.get());

    sendScreenView(mSettingsViewController->className());
}

void TallyrigAppDelegate::switchFromSettingsToTool() {
    // Nothing to flip back from unless the settings screen is shown.
    if (gCurrentTool != kToolSettingsShown) return;
    releaseSettingsCellImages();
    gCurrentTool = mCurrentTool;
    TransitionView* stage = stageView();
    ViewPtr toolViewPtr;
    if (isToolIndex(gCurrentTool)) {
        int index = gCurrentTool;
        // The controller is rebuilt when it is missing or its view is not the instrument's own.
        if (!(mTools[index] && isToolView(index, mTools[index]->view()))) {
            if (mTools[index] && mTools[index]->isViewLoaded()) mTools[index]->view()->removeFromSuperview();
            mTools[index] = makeToolController(index);
            if (stage && mTools[index]) {
                stage->addSubview(mTools[index]->viewPtr());
                appear(mTools[index].get());
            }
        }
        if (mTools[index]) toolViewPtr = mTools[index]->viewPtr();
    }

    std::weak_ptr<TallyrigAppDelegate> weak = weak_from_this();
    View::beginAnimations("", nullptr);
    // The handler holds the delegate weakly; animationStopped finishes the flip.
    View::setAnimationDidStopHandler([weak](const std::string& id, bool finished, void* context) {
        if (auto self = weak.lock()) self->animationStopped(id, finished, context);
    });
    View::setAnimationDuration(kFlipDuration);
    View::setAnimationTransition(AnimationTransition::FlipFromRight, stage, true);
    if (stage && toolViewPtr) {
        // Added only when no tool-tagged view is on the stage yet, so a rebuilt view is not added
        // twice.
        bool hasTool = std::any_of(stage->subviews().begin(), stage->subviews().end(),
                                   [](const ViewPtr& v) { return v->tag() == kToolViewTag; });
        if (!hasTool) stage->addSubview(toolViewPtr);
    }
    View::commitAnimations();
    // Does nothing for a controller that has already appeared, including one just rebuilt above.
    if (isToolIndex(gCurrentTool)) appear(mTools[gCurrentTool].get());

    if (toolViewPtr) sendScreenView(toolViewPtr->className());
}

void TallyrigAppDelegate::animationStopped(const std::string&, bool, void*) {
    // Still showing the settings screen, as when a new flip has begun; nothing to undo.
    if (gCurrentTool == kToolSettingsShown) return;
    // The settings view leaves the stage on every device class, so none of its observers stays.
    if (mSettingsViewController) {
        disappear(mSettingsViewController.get());
        if (mSettingsViewController->isViewLoaded()) mSettingsViewController->view()->removeFromSuperview();
        mSettingsViewController.reset();
    }
    // Every device class resumes what the menu's close would resume.
    if (isToolIndex(gCurrentTool)) resume();
}

int TallyrigAppDelegate::currentToolOrientation() {
    TransitionView* stage = stageView();
    if (!stage) return 0;
    // The first stage subview tagged as a tool gives the orientation; with none the result is 0.
    for (const ViewPtr& v : stage->subviews())
        if (v->tag() == kToolViewTag)
            if (auto* b = dynamic_cast<BaseView*>(v.get())) return b->orientation();
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Advertising and analytics

std::vector<std::string> TallyrigAppDelegate::getTestDevices() const {
    std::vector<std::string> list;
    // Entries that are not strings are skipped.
    for (const Value& v : Advertising::settings()["TestDevices"].arrayValue())
        if (v.isString()) list.push_back(v.stringValue());
    return list;
}

int TallyrigAppDelegate::getLastToolOrientation() {
    int index = gSettings[kGeneralLastUsedTool].intValue();
    // A damaged index gives 1; a valid index without a loaded view gives 0.
    if (!isToolIndex(index)) return 1;
    BaseView* b = toolBaseView(index);
    return b ? b->orientation() : 0;
}

AdSize TallyrigAppDelegate::adSizeForOrientation(int orientation) const {
    // Orientations 3 and 4 get the landscape smart banner; every other value gets the portrait
    // one.
    return (orientation == 3 || orientation == 4) ? adSizeSmartBannerLandscape() : adSizeSmartBannerPortrait();
}

void TallyrigAppDelegate::initBannerAd() {
    // The identifiers live in the bundle's advertising settings file, not in the code.
    std::string missing;
    for (const char* key : {"BannerAdUnitID", "InterstitialAdUnitID", "NativeAdUnitID", "AnalyticsTrackingID", "AppStoreID"})
        if (Advertising::setting(key).empty()) missing += std::string(missing.empty() ? "" : ", ") + key;
    if (!missing.empty()) Log::printf("Advertising settings lack %s", missing.c_str());

    AdSize size = adSizeForOrientation(getLastToolOrientation());
    // Creation can fail; there is then no banner and no request.
    mBanner = makeWith<BannerView>(&BannerView::initWithAdSize, size);
    if (!mBanner) return;
    mBanner->setAdUnitID(Advertising::setting("BannerAdUnitID"));
    mBanner->setRootViewController(mTransitionViewController.get());
    mBanner->setDelegate(this);
    AdRequest request = AdRequest::request();
    request.testDevices = getTestDevices();
    mBanner->loadRequest(request);
}

void TallyrigAppDelegate::setMAdBannerView(std::shared_ptr<BannerView> banner) {
    // The same banner changes nothing; an old banner is detached before it is replaced.
    if (mBanner == banner) return;
    if (mBanner) mBanner->setDelegate(nullptr);
    mBanner = std::move(banner);
}

void TallyrigAppDelegate::adViewDidReceiveAd(BannerView*) {
    gBannerAdLoaded = true;
    // Success and failure post the same notification; its listeners read gBannerAdLoaded.
    NotificationCenter::defaultCenter().post(kDidReceiveAd);
}

void TallyrigAppDelegate::adViewDidFailToReceiveAd(BannerView*, const std::string&) {
    gBannerAdLoaded = false;
    NotificationCenter::defaultCenter().post(kDidReceiveAd);
}

void TallyrigAppDelegate::adViewWillLeaveApplication(BannerView*) {
    if (auto tracker = Analytics::shared().defaultTracker())
        tracker->send(AnalyticsBuilder::event("Ads Click Statistics", "Banner Clicks",
                                              gCurrentTool == kToolSettingsShown ? "Settings Banner Clicks" : "Main Banner Clicks"));
    Analytics::shared().dispatch();
}

void TallyrigAppDelegate::createAndLoadInterstitial() {
    // The old interstitial is detached before it is replaced, so it cannot call back.
    if (mInterstitial) mInterstitial->setDelegate(nullptr);
    mInterstitial = Interstitial::make(Advertising::setting("InterstitialAdUnitID"));
    if (!mInterstitial) return;
    mInterstitial->setDelegate(this);
    AdRequest request = AdRequest::request();
    request.testDevices = getTestDevices();
    mInterstitial->loadRequest(request);
}

void TallyrigAppDelegate::interstitialDidFailToReceiveAd(Interstitial*, const std::string&) {
    // Any earlier retry is cancelled, so at most one is pending; it fires once after
    // kInterstitialRetry.
    if (mInterstitialRetry) mInterstitialRetry->invalidate();
    std::weak_ptr<TallyrigAppDelegate> weak = weak_from_this();
    mInterstitialRetry = Timer::scheduled(kInterstitialRetry, false, [weak](Timer&) {
        if (auto self = weak.lock()) self->createAndLoadInterstitial();
    });
}

// A new interstitial is loaded after each one is dismissed.
void TallyrigAppDelegate::interstitialDidDismissScreen(Interstitial*) { createAndLoadInterstitial(); }

void TallyrigAppDelegate::interstitialWillLeaveApplication(Interstitial*) {
    if (auto tracker = Analytics::shared().defaultTracker())
        tracker->send(AnalyticsBuilder::event("Ads Click Statistics", "Interstitial Clicks", "Interstitial Clicks"));
    Analytics::shared().dispatch();
}

void TallyrigAppDelegate::showInterstialAdAfter3ToolSwitches() {
    bool overlay = false;
    if (mainWindow)
        for (const ViewPtr& v : mainWindow->subviews())
            if (isProgressOverlay(v.get())) overlay = true;
    // Nothing is shown while a progress overlay is among the window's direct subviews, or before
    // any counted switch.
    if (!overlay && gToolSwitchCount >= 1) showInterstitialAd();
}

void TallyrigAppDelegate::showInterstitialAd() {
    // Presented only once loaded; otherwise the call does nothing.
    if (mInterstitial && mInterstitial->isReady()) mInterstitial->presentFromRootViewController(mainWindow ? mainWindow->rootViewController() : nullptr);
}

Size TallyrigAppDelegate::getNativeAdSize() const {
    auto leftInset = [](const char* image) {
        ImagePtr img = loadImageWithName(image);
        return img ? getNinePatchContentSizes(img)[kNinePatchLeft] : 0.0;
    };
    // The screen width minus twice the left inset of each of the two screen-hole images: 320 with
    // insets 10 and 6 gives 288. A missing image counts as 0.
    double width = Screen::main().applicationFrame().width() - 2 * leftInset("led_screen_hole_small_ninepatch.png") -
                   2 * leftInset("led_screen_hole_ninepatch.png");
    // Whole points only, and a fixed height of 132.
    return Size(std::trunc(width), 132);
}

void TallyrigAppDelegate::initNativeAd() {
    Size size(getNativeAdSize().width, 132);
    mMenuNativeAdView = makeWith<NativeAdView>(&NativeAdView::initWithAdSize, adSizeFromSize(size));
    if (!mMenuNativeAdView) return;
    mMenuNativeAdView->setDelegate(this);
    mMenuNativeAdView->setAdUnitID(Advertising::setting("NativeAdUnitID"));
    mMenuNativeAdView->setRootViewController(mTransitionViewController.get());
    loadNativeAdRequest();
}

void TallyrigAppDelegate::loadNativeAdRequest() {
    if (!mMenuNativeAdView) return;
    AdRequest request = AdRequest::request();
    request.testDevices = getTestDevices();
    mMenuNativeAdView->loadRequest(request);
}

std::shared_ptr<View> TallyrigAppDelegate::menuNativeAdView() { return mMenuNativeAdView; }

void TallyrigAppDelegate::nativeAdViewDidReceiveAd(NativeAdView* view) {
    // Only the menu's view sets the loaded flag, but the notification is posted for any view.
    if (view == mMenuNativeAdView.get()) gNativeAdLoaded = true;
    NotificationCenter::defaultCenter().post(kDidReceiveNativeAd);
}

void TallyrigAppDelegate::nativeAdViewDidFailToReceiveAd(NativeAdView* view, const std::string&) {
    // Failures of any other view are ignored.
    if (view != mMenuNativeAdView.get()) return;
    gNativeAdLoaded = false;
    NotificationCenter::defaultCenter().post(kDidReceiveNativeAd);
    // Asked again at once: the advertising service spaces a failing ad's answers out (from
    // 30 s, doubling, up to 10 minutes), as it does for every kind.
    loadNativeAdRequest();
}

void TallyrigAppDelegate::nativeAdViewWillLeaveApplication(NativeAdView*) {
    if (auto tracker = Analytics::shared().defaultTracker())
        tracker->send(AnalyticsBuilder::event("Ads Click Statistics", "Native Ads Clicks", "Native Ads Clicks"));
    Analytics::shared().dispatch();
}

void TallyrigAppDelegate::initAnalyticsTracker() {
    Analytics& a = Analytics::shared();
    a.setTrackUncaughtExceptions(true);
    a.setDispatchInterval(20);
    a.setLogLevel(0);
    auto tracker = a.trackerWithTrackingId(Advertising::setting("AnalyticsTrackingID"));
    // A tracker that cannot be made leaves any earlier default in place.
    if (tracker) a.setDefaultTracker(tracker);
    if (auto t = a.defaultTracker()) t->setAllowIDFACollection(true);
}

void TallyrigAppDelegate::sendScreenView(const std::string& screenName) {
    auto tracker = Analytics::shared().defaultTracker();
    if (!tracker) return;
    // The screen name is set for this one hit and cleared afterward, so later hits do not carry
    // it.
    tracker->set(kAnalyticsScreenName, screenName);
    tracker->send(AnalyticsBuilder::screenView());
    tracker->set(kAnalyticsScreenName, "");
}
