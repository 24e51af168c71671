// The photo mode in the program, headless on the manual clock: opened from the meter's camera
// key, driven by taps as a person would, with the simulator's cameras, the image picker and
// the library folder read back.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string>

#include "Common/Globals.h"
#include "Common/SettingsKeys.h"
#include "app/TallyrigAppDelegate.h"
#include "app/ToolRegistry.h"
#include "platform/devices/EventLog.h"
#include "platform/devices/PhotoLibrary.h"
#include "platform/devices/Simulator.h"
#include "platform/foundation/BackgroundWork.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NumberFormat.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/PhotoEffects.h"
#include "platform/host/AppDelegateHook.h"
#include "platform/host/Host.h"
#include "platform/host/ScriptDriver.h"
#include "platform/services/Pasteboard.h"
#include "platform/services/ProgressHUD.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "sound/Decibel/DecibelCore.h"
#include "sound/Decibel/DecibelView.h"
#include "sound/Phonoshot/DecibelCameraView.h"
#include "sound/Phonoshot/ImageEditorView.h"
#include "sound/Phonoshot/SocialShareView.h"
#include "support/DataLogTestSupport.h"
#include "support/DesktopLocale.h"
#include "support/FileFaults.h"
#include "support/PictureFiles.h"
#include "support/TestNames.h"
#include "support/TestSupport.h"

namespace {

class PhonoshotScreen : public ::testing::Test {
protected:
    void SetUp() override {
        Log::setQuiet(true);
        datalog::useUtc();
        Simulator::shared().reset();
        Files::makeDirectories(home.path() + "/Documents");
        testsupport::writeFile(home.path() + "/Documents/settings_1.3.0.dat",
                               "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
                               "<key>kGeneralLastUsedTool</key><integer>9</integer></dict></plist>");
    }
    void TearDown() override {
        // An alert lives until dismissed: none is left for the next test in this process.
        for (AlertView* a : AlertView::visibleAlerts()) a->dismissWithClickedButtonIndex(0, false);
        session.reset();
        Simulator::shared().reset();
        resetGlobals();
    }
    TallyrigAppDelegate* app() { return dynamic_cast<TallyrigAppDelegate*>(Application::shared().delegate().get()); }
    void wait(double s) { run("wait " + NumberFormat::shortest(s)); }
    bool run(const std::string& line) {
        std::string out;
        const bool ok = session->run(line, &out);
        EXPECT_TRUE(ok) << line << ": " << out;
        return ok;
    }
    DecibelView* meter() { return dynamic_cast<DecibelView*>(app()->toolView(kToolDecibel)); }
    // Launches on the meter and opens the photo mode with its camera key.
    DecibelCameraView* open(const std::string& camera = "testcard", double level = 70.5, const char* device = nullptr) {
        HostConfig config;
        config.headless = true;
        config.home = home.path();
        config.bundle = testsupport::bundleDir();
        config.device = device ? std::string(device) : this->device;
        config.ads = ads;
        if (clockStart > 0) config.clockStart = clockStart;
        std::string error;
        session = launch(config, makeTallyrigAppDelegate, &error);
        EXPECT_TRUE(session) << error;
        if (!session) return nullptr;
        Simulator::shared().camera = camera;
        wait(2);
        // The level from the start, so the average and the maximum hold it alone.
        run("mic " + NumberFormat::shortest(level));
        run("tap-view img=menu_ok_button.png");
        wait(4);
        meterShown = {meter()->currentLabel()->debugText(), meter()->peakLabel()->debugText(),
                      meter()->maxLabel()->debugText()};
        meterCaption = meter()->soundLevelReferenceLabel()->text();
        run("tap-view img=decibel_button_camera.png");
        wait(1);
        return meter() && meter()->phonoshotController() ? meter()->phonoshotController()->cameraView() : nullptr;
    }
    DecibelCameraView* takePhoto() {
        DecibelCameraView* v = open();
        if (!v) return nullptr;
        shownLevel = v->bigValueLabel(0)->text();
        run("tap-view img=phonoshot_icon_camera.png");
        wait(1);
        return v;
    }
    static bool logged(const std::string& what) {
        for (const std::string& l : EventLog::shared().formattedLines())
            if (l.find(what) != std::string::npos) return true;
        return false;
    }
    std::vector<std::string> library() { return Files::list(home.path() + "/Pictures/Tallyrig"); }

    testsupport::TempDir home;
    std::unique_ptr<HostSession> session;
    std::string shownLevel;  // the band's level when the photo was taken
    std::string device = "iphone6";
    bool ads = false;
    double clockStart = 0;  // the clock's date at launch; 0 for the program's own
    // The stamp writes its time and date as the desktop's locale does: in the C locale here,
    // whatever locale the suite runs under, unless a test says otherwise.
    testsupport::DesktopLocale desktopLocale{"C"};
    std::array<std::string, 3> meterShown;  // the meter's current, peak and maximum before the photo mode
    std::string meterCaption;               // and its caption
};

TEST_F(PhonoshotScreen, TheCameraKeyOpensThePhotoModeWhichTakesTheEnginesDelegateUntilBack) {
    DecibelCameraView* v = open();
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(DecibelCore::sharedInstance()->delegates().size(), 1u);
    EXPECT_EQ(DecibelCore::sharedInstance()->delegates()[0].get(), static_cast<DecibelDelegate*>(v));
    EXPECT_TRUE(UserDefaults::standardUserDefaults().boolForKey(kSettingDecibelPhonoshotUsed));
    run("mic 83.4");
    wait(2);
    EXPECT_EQ(v->bigValueLabel(0)->text(), "83");
    EXPECT_EQ(v->bigValueLabel(2)->text(), "83");
    EXPECT_NEAR(v->handAngle(), (83.4 / 55 - 1) * 0.966643893412244, 0.02);
    EXPECT_TRUE(v->captureManager()->captureSession().isRunning());
    run("tap-view img=phonoshot_icon_back.png");
    wait(1);
    EXPECT_EQ(meter()->phonoshotController(), nullptr);
    ASSERT_EQ(DecibelCore::sharedInstance()->delegates().size(), 1u);
    EXPECT_EQ(DecibelCore::sharedInstance()->delegates()[0].get(), static_cast<DecibelDelegate*>(meter()));
    EXPECT_TRUE(logged("camera stop"));
}

TEST_F(PhonoshotScreen, FlashCyclesAutomaticOnOffAndTheCameraSwitchesBetweenBackAndFront) {
    DecibelCameraView* v = open();
    ASSERT_NE(v, nullptr);
    const char* icons[] = {"phonoshot_icon_camera_flash_on.png", "phonoshot_icon_camera_flash_off.png",
                           "phonoshot_icon_camera_flash_auto.png"};
    for (int i = 0; i < 3; ++i) {
        run("tap-view #123");
        EXPECT_EQ(gSettings[kSettingDecibelCameraFlashMode].intValue(), (i + 1) % 3);
        EXPECT_EQ(v->flashButton()->currentImage()->name(), icons[i]);
    }
    const CameraDevice* back = v->captureManager()->currentDevice();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->position, CameraPosition::Back);
    run("tap-view img=phonoshot_icon_camera_switch.png");
    EXPECT_EQ(gSettings[kSettingDecibelCameraType].intValue(), 1);
    EXPECT_EQ(v->captureManager()->currentDevice()->position, CameraPosition::Front);
    // Any stored value other than 0 switches to the back camera.
    gSettings.set(kSettingDecibelCameraType, Value(7));
    run("tap-view img=phonoshot_icon_camera_switch.png");
    EXPECT_EQ(gSettings[kSettingDecibelCameraType].intValue(), 0);
    EXPECT_EQ(v->captureManager()->currentDevice()->position, CameraPosition::Back);
}

TEST_F(PhonoshotScreen, AStillFreezesTheBandAndShowsTheSquarePhotoInShareMode) {
    DecibelCameraView* v = takePhoto();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->mode(), 1);
    EXPECT_TRUE(v->isFrozen());
    ASSERT_TRUE(v->originImage());
    const int side = dimenInt("PHONOSHOT_IMAGE_SIZE");
    EXPECT_DOUBLE_EQ(v->originImage()->size().width, side);
    EXPECT_EQ(v->snapshot().current, std::stoi(shownLevel));
    run("mic 95");
    wait(2);
    EXPECT_EQ(v->bigValueLabel(0)->text(), shownLevel);
    EXPECT_TRUE(v->filterButton() && !v->filterButton()->isHidden());
    EXPECT_TRUE(v->galleryButton()->isHidden());
    wait(1);
    EXPECT_EQ(v->hud(), nullptr);
    run("tap-view img=phonoshot_icon_close.png");
    EXPECT_EQ(v->mode(), 0);
    EXPECT_FALSE(v->isFrozen());
    wait(2);
    EXPECT_NE(v->bigValueLabel(0)->text(), shownLevel);
}

TEST_F(PhonoshotScreen, WithoutACameraAStillFailsAtOnceAndTheScreenStaysLive) {
    DecibelCameraView* v = open("none");
    ASSERT_NE(v, nullptr);
    run("tap-view img=phonoshot_icon_camera.png");
    wait(0.5);
    EXPECT_EQ(v->mode(), 0);
    EXPECT_FALSE(v->isFrozen());
    EXPECT_TRUE(v->captureButton()->isEnabled());
    EXPECT_EQ(v->hud(), nullptr);
    EXPECT_EQ(v->permissionLabel(), nullptr);
}

TEST_F(PhonoshotScreen, RefusedAccessShowsTheNoticeAndTheCameraButtonsDoNothing) {
    DecibelCameraView* v = open("denied");
    ASSERT_NE(v, nullptr);
    ASSERT_NE(v->permissionLabel(), nullptr);
    EXPECT_NE(v->permissionLabel()->text().find("Camera"), std::string::npos);
    const int flash = gSettings[kSettingDecibelCameraFlashMode].intValue();
    for (Button* b : {v->captureButton(), v->flashButton(), v->switchButton(), v->galleryButton()})
        EXPECT_FALSE(b->isEnabled());
    v->changeFlashMode();
    EXPECT_EQ(gSettings[kSettingDecibelCameraFlashMode].intValue(), flash);
    EXPECT_TRUE(v->scrollView()->isHidden());
    EXPECT_FALSE(v->settingsButton()->isHidden());
}

TEST_F(PhonoshotScreen, EffectsApplyToTheOriginalSoNoirThenNoneGivesThePhotoBack) {
    DecibelCameraView* v = takePhoto();
    ASSERT_NE(v, nullptr);
    run("tap-view img=phonoshot_icon_filter.png");
    ASSERT_NE(v->filterPreview(), nullptr);
    run("tap-view #102");
    EXPECT_EQ(v->filterPreview(), nullptr);
    const ImagePtr noir = v->previewView()->image();
    const Image::Pixel p = noir->pixel(10, 10);
    EXPECT_EQ(p.r, p.g);
    run("tap-view img=phonoshot_icon_filter.png");
    run("tap-view #103");
    run("tap-view img=phonoshot_icon_filter.png");
    run("tap-view #104");
    EXPECT_EQ(v->previewView()->image(), v->originImage());
}

TEST_F(PhonoshotScreen, SaveToPhotosWritesTheStampedSquareAndNeverReplacesAPhoto) {
    DecibelCameraView* v = takePhoto();
    ASSERT_NE(v, nullptr);
    for (int i = 0; i < 2; ++i) {
        run("tap-view img=phonoshot_icon_share.png");
        wait(0.5);
        run("tap-view img=phonoshot_button_share_save.png");
        wait(1);
    }
    const auto files = library();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].rfind("Phonoshot-20260101-", 0), 0u);
    EXPECT_NE(files[0], files[1]);
    const ImagePtr saved = Image::fromFile(home.path() + "/Pictures/Tallyrig/" + files[0]);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->pixelWidth(), dimenInt("PHONOSHOT_IMAGE_SIZE"));
    EXPECT_EQ(saved->pixelHeight(), saved->pixelWidth());
    // The band darkens the top: the stamp is in the file's pixels.
    auto sum = [](const Image::Pixel& p) { return p.r + p.g + p.b; };
    EXPECT_LT(sum(saved->pixel(saved->pixelWidth() - 3, 3)),
              sum(v->originImage()->pixel(v->originImage()->pixelWidth() - 6, 6)) * 0.7);
    EXPECT_EQ(v->hud(), nullptr);
}

// A photo that cannot be written, saved or handed on, is said with the system's reason.
struct FailedPhotoSave {
    const char* name;
    const char* button;
    bool fullDisk;  // tmp/ full; else a file where the pictures folder goes
    const char* reason;
};

class PhonoshotFailedSave : public PhonoshotScreen, public ::testing::WithParamInterface<FailedPhotoSave> {};

TEST_P(PhonoshotFailedSave, TellsTheUserWhyInsteadOfSayingDone) {
    const FailedPhotoSave& c = GetParam();
    DecibelCameraView* v = takePhoto();
    ASSERT_NE(v, nullptr);
    if (c.fullDisk) {
        Files::simulateWriteFailure(Paths::tmp(), ENOSPC);
    } else {
        Files::makeDirectories(home.path() + "/Pictures");
        testsupport::writeFile(home.path() + "/Pictures/Tallyrig", "not a folder");
    }
    run("tap-view img=phonoshot_icon_share.png");
    wait(0.5);
    run(std::string("tap-view img=") + c.button);
    wait(1);
    Files::simulateWriteFailure(Paths::tmp(), 0);
    EXPECT_EQ(v->hud(), nullptr);
    std::vector<std::string> messages;
    for (AlertView* a : AlertView::visibleAlerts()) messages.push_back(a->message());
    const std::string told = std::string("The photo could not be saved.\n") + c.reason;
    EXPECT_NE(std::find(messages.begin(), messages.end(), told), messages.end()) << told;
}

INSTANTIATE_TEST_SUITE_P(
    Table, PhonoshotFailedSave,
    ::testing::Values(FailedPhotoSave{"save_to_photos", "phonoshot_button_share_save.png", false, "Not a directory."},
                      FailedPhotoSave{"other_apps", "phonoshot_button_share_other_apps.png", true, "No space left on device."},
                      FailedPhotoSave{"instagram", "phonoshot_button_share_instagram.png", true, "No space left on device."}),
    [](const ::testing::TestParamInfo<FailedPhotoSave>& info) { return std::string(info.param.name); });

TEST_F(PhonoshotScreen, TheShareDispatchGoesByCaptionAndMailCarriesThePlace) {
    DecibelCameraView* v = takePhoto();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->mailBody(), "My dB here:");
    v->setLocationName("Lyon");
    EXPECT_EQ(v->mailBody(), "My dB here in Lyon:");
    run("tap-view img=phonoshot_icon_share.png");
    wait(0.5);
    run("tap-view img=phonoshot_button_share_mail.png");
    wait(1);
    run("tap-view \"Send\"");
    wait(1);
    const auto mails = Files::list(home.path() + "/Outbox");
    ASSERT_EQ(mails.size(), 1u);
    const std::string eml = testsupport::readFile(home.path() + "/Outbox/" + mails[0]);
    EXPECT_NE(eml.find("My dB here in Lyon:"), std::string::npos);
    EXPECT_NE(eml.find("Phonoshot.jpg"), std::string::npos);
    ASSERT_NE(v->hud(), nullptr);
    EXPECT_EQ(v->hud()->labelText(), "Share successful!");
    wait(2);
    EXPECT_EQ(v->hud(), nullptr);
    // Instagram: nothing takes the picture, so the user is told to install it.
    v->onShareSelection("Instagram");
    bool warned = false;
    for (AlertView* a : AlertView::visibleAlerts()) warned |= a->message() == "You must install Instagram to use this feature";
    EXPECT_TRUE(warned);
    EXPECT_TRUE(Files::exists(Paths::tmp() + "/instagram.igo"));
    // Any caption with three dots goes to the activity sheet; an unknown one does nothing.
    v->onShareSelection("Plus...");
    EXPECT_TRUE(logged("share "));
    v->onShareSelection("Pigeon post");
    // Other apps get "Phonoshot.jpg" through the desktop's opener; the overlay does not stay.
    v->onShareSelection("Send to other apps");
    EXPECT_TRUE(Files::exists(Paths::tmp() + "/Phonoshot.jpg"));
    EXPECT_TRUE(logged("open " + Paths::tmp() + "/Phonoshot.jpg"));
    wait(1);
    EXPECT_EQ(v->hud(), nullptr);
}

TEST_F(PhonoshotScreen, ThePlaceOfTheFixIsShownAndMailedWhileTheScreenIsInFront) {
    DecibelCameraView* v = open();
    ASSERT_NE(v, nullptr);
    ASSERT_NE(v->locationManager(), nullptr);
    EXPECT_TRUE(v->locationManager()->isUpdatingLocation());
    // No place known to the geocoder: the lookup fails and the lines stay place-less.
    run("location 45.76 4.84 170 5 10");
    wait(1.5);
    EXPECT_EQ(v->locationName(), "");
    EXPECT_EQ(v->timeLabel(2)->text(), "");
    run("place Lyon");
    run("location 45.77 4.85 170 5 10");
    wait(1.5);
    EXPECT_EQ(v->locationName(), "Lyon");
    EXPECT_EQ(v->timeLabel(0)->text().rfind("Lyon, ", 0), 0u) << v->timeLabel(0)->text();
    EXPECT_EQ(v->timeLabel(2)->text(), "Lyon");
    // A later failed lookup keeps the place.
    Simulator::shared().placeName.clear();
    run("location 45.78 4.86 170 5 10");
    wait(1.5);
    EXPECT_EQ(v->locationName(), "Lyon");
    // The background stops the updates, the foreground starts them again.
    NotificationCenter::defaultCenter().post(kApplicationDidEnterBackgroundNotification);
    EXPECT_FALSE(v->locationManager()->isUpdatingLocation());
    NotificationCenter::defaultCenter().post(kApplicationWillEnterForegroundNotification);
    EXPECT_TRUE(v->locationManager()->isUpdatingLocation());
    // The photo's mail carries it.
    run("tap-view img=phonoshot_icon_camera.png");
    wait(1);
    EXPECT_EQ(v->mailBody(), "My dB here in Lyon:");
    run("tap-view img=phonoshot_icon_share.png");
    wait(0.5);
    run("tap-view img=phonoshot_button_share_mail.png");
    wait(1);
    run("tap-view \"Send\"");
    wait(1);
    const auto mails = Files::list(home.path() + "/Outbox");
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_NE(testsupport::readFile(home.path() + "/Outbox/" + mails[0]).find("My dB here in Lyon:"), std::string::npos);
    // Leaving the photo mode ends the updates.
    v->endSession();
    EXPECT_FALSE(v->locationManager()->isUpdatingLocation());
}

TEST_F(PhonoshotScreen, FacebookAndTwitterPostsLeaveMarkedMessagesAndCopyFillsThePasteboard) {
    DecibelCameraView* v = takePhoto();
    ASSERT_NE(v, nullptr);
    for (const char* service : {"Facebook", "Twitter"}) {
        run("tap-view img=phonoshot_icon_share.png");
        wait(0.5);
        run(std::string("tap-view \"") + service + "\"");
        wait(1);
        run("tap-view \"Post\"");
        wait(2);
    }
    const auto posts = Files::list(home.path() + "/Outbox");
    ASSERT_EQ(posts.size(), 2u);
    const std::string first = testsupport::readFile(home.path() + "/Outbox/" + posts[0]);
    const std::string second = testsupport::readFile(home.path() + "/Outbox/" + posts[1]);
    EXPECT_NE((first + second).find("X-Tallyrig-Service: Facebook"), std::string::npos);
    EXPECT_NE((first + second).find("X-Tallyrig-Service: Twitter"), std::string::npos);
    EXPECT_NE(first.find("#Phonoshot"), std::string::npos);
    EXPECT_TRUE(logged("facebook sent Outbox/"));
    // The share sheet's Copy puts the stamped photo on the pasteboard.
    v->onShareSelection("More...");
    wait(0.5);  // the sheet slides up
    run("tap-view \"Copy\"");
    wait(1);
    ASSERT_TRUE(Pasteboard::image());
    EXPECT_EQ(Pasteboard::image()->pixelWidth(), dimenInt("PHONOSHOT_IMAGE_SIZE"));
}

TEST_F(PhonoshotScreen, APickedPhotoIsCroppedToTheSquareAndCancelGivesTheLiveScreenBack) {
    DecibelCameraView* v = open();
    ASSERT_NE(v, nullptr);
    const std::string file = home.path() + "/picked.png";
    ASSERT_TRUE(Image::solid(Size(600, 1200), Color::rgb255(20, 160, 90))->writePNG(file));
    run("tap-view img=phonoshot_icon_gallery.png");
    EXPECT_TRUE(ImagePicker::isOpen());
    run("pick-photo " + file);
    EXPECT_TRUE(v->isFrozen());
    auto* editor = dynamic_cast<ImageEditorView*>(v->viewWithTag(DecibelCameraView::kImageEditorTag));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->currentCropRect().width(), 600);
    run("tap-view \"Cancel\"");
    wait(1);
    EXPECT_EQ(v->viewWithTag(DecibelCameraView::kImageEditorTag), nullptr);
    EXPECT_FALSE(v->isFrozen());
    EXPECT_TRUE(v->captureButton()->isEnabled());
    run("tap-view img=phonoshot_icon_gallery.png");
    run("pick-photo " + file);
    run("tap-view \"Choose\"");
    wait(1);
    EXPECT_EQ(v->mode(), 1);
    ASSERT_TRUE(v->originImage());
    EXPECT_EQ(v->originImage()->pixel(5, 5), (Image::Pixel{20, 160, 90, 255}));
    EXPECT_TRUE(v->galleryButton()->isHidden());
}

// A picture with a half-transparent quarter shows the same pixels in the crop editor (over its
// black), in the share view (over the camera's picture) and in the saved photo: it is made opaque
// once, over black, as it is read.
TEST_F(PhonoshotScreen, AHalfTransparentPictureLooksTheSameCroppedSharedAndSaved) {
    DecibelCameraView* v = open();
    ASSERT_NE(v, nullptr);
    testsupport::PngPicture png;
    png.width = png.height = 800;
    png.colourType = 6;
    // The bottom left quarter green at alpha 128: clear of the band and of the signature.
    png.quarters = {{{200, 30, 30, 255}, {240, 240, 240, 255}, {34, 139, 34, 128}, {30, 30, 200, 255}}};
    const std::string file = home.file("half.png");
    testsupport::writeFile(file, testsupport::png(png));
    const Image::Pixel flat{17, 70, 17, 255};  // 34, 139, 34 at half over black
    auto near = [](Image::Pixel a, Image::Pixel b, int within) {
        return std::abs(a.r - b.r) <= within && std::abs(a.g - b.g) <= within && std::abs(a.b - b.b) <= within;
    };
    auto show = [](Image::Pixel p) {
        return std::to_string(p.r) + "," + std::to_string(p.g) + "," + std::to_string(p.b) + "," + std::to_string(p.a);
    };
    Window* window = app()->getMainWindow();
    // The middle of the green quarter of `view` (showing the whole picture), as the window shows it.
    auto onScreen = [&](View* view) {
        const ImagePtr frame = window->render();
        const Point at = view->convertPoint(Point(view->bounds().width() / 4, view->bounds().height() * 3 / 4), nullptr);
        return frame->pixel(int(at.x * frame->scale()), int(at.y * frame->scale()));
    };

    run("tap-view img=phonoshot_icon_gallery.png");
    run("pick-photo " + file);
    auto* editor = dynamic_cast<ImageEditorView*>(v->viewWithTag(DecibelCameraView::kImageEditorTag));
    ASSERT_NE(editor, nullptr);
    const Image::Pixel cropping = onScreen(editor->viewForZoomingInScrollView(*editor->scrollView()));
    EXPECT_TRUE(near(cropping, flat, 1)) << show(cropping);

    run("tap-view \"Choose\"");
    wait(1);
    ASSERT_EQ(v->mode(), 1);
    const Image::Pixel sharing = onScreen(v->previewView());
    EXPECT_TRUE(near(sharing, cropping, 1)) << show(sharing) << " against " << show(cropping);

    run("tap-view img=phonoshot_icon_share.png");
    wait(0.5);
    run("tap-view img=phonoshot_button_share_save.png");
    wait(1);
    const auto files = library();
    ASSERT_EQ(files.size(), 1u);
    const ImagePtr saved = Image::fromFile(home.path() + "/Pictures/Tallyrig/" + files[0]);
    ASSERT_TRUE(saved);
    const Image::Pixel kept = saved->pixel(saved->pixelWidth() / 4, saved->pixelHeight() * 3 / 4);
    EXPECT_TRUE(near(kept, cropping, 3)) << show(kept) << " against " << show(cropping);  // JPEG's error
}

// A photo as today's phones take it (48 megapixels, the phone held upright) goes through the
// picker, the crop editor and "Choose" to the stamped square, and the cameras show it, upright
// and within the 16 million pixels the photo mode uses.
TEST_F(PhonoshotScreen, APhotoFromTodaysCamerasIsTakenByThePickerAndTheCameras) {
    DecibelCameraView* v = open();
    ASSERT_NE(v, nullptr);
    const std::string file = home.file("IMG_0001.jpg");
    testsupport::writeFile(file, testsupport::flatJpeg(8000, 6000, 6));
    run("camera " + file);
    wait(1);
    const ImagePtr frame = v->captureManager()->captureSession().currentFrame();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->pixelWidth(), 3000);
    EXPECT_EQ(frame->pixelHeight(), 4000);
    run("tap-view img=phonoshot_icon_gallery.png");
    run("pick-photo " + file);
    auto* editor = dynamic_cast<ImageEditorView*>(v->viewWithTag(DecibelCameraView::kImageEditorTag));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->currentCropRect().width(), 3000);  // the shorter side, whole
    EXPECT_DOUBLE_EQ(editor->scrollView()->maximumZoomScale(), 8);  // a picture pixel a point
    run("tap-view \"Choose\"");
    wait(1);
    ASSERT_EQ(v->mode(), 1);
    ASSERT_TRUE(v->originImage());
    const double side = dimenInt("PHONOSHOT_IMAGE_SIZE");
    EXPECT_EQ(v->originImage()->size(), Size(side, side));
    EXPECT_EQ(v->originImage()->pixel(5, 5), (Image::Pixel{128, 128, 128, 255}));
}

// What a person may give the cameras or the picker in place of a picture.
enum class BadPicture { Fifo, Folder, NotAPicture, TooLarge, JpegWithoutData, JpegHeaderOf200mp };

struct BadPictureCase {
    const char* name;
    BadPicture kind;
    const char* reason;  // how the message begins after the path
};

void PrintTo(const BadPictureCase& c, std::ostream* os) { *os << c.name; }

class PhonoshotBadPicture : public PhonoshotScreen, public ::testing::WithParamInterface<BadPictureCase> {
protected:
    std::string make() {
        const bool jpeg = GetParam().kind == BadPicture::JpegWithoutData || GetParam().kind == BadPicture::JpegHeaderOf200mp;
        const std::string path = home.file(jpeg ? "picture.jpg" : "picture.png");
        switch (GetParam().kind) {
        case BadPicture::Fifo: EXPECT_EQ(::mkfifo(path.c_str(), 0644), 0); break;
        case BadPicture::Folder: EXPECT_TRUE(Files::makeDirectories(path)); break;
        case BadPicture::NotAPicture: testsupport::writeFile(path, "no picture here"); break;
        case BadPicture::TooLarge:
            EXPECT_TRUE(Image::solid(Size(10, 10), Color::rgb255(20, 160, 90))->writePNG(path));
            EXPECT_EQ(::truncate(path.c_str(), off_t(1) << 30), 0);  // sparse: no disk
            break;
        case BadPicture::JpegWithoutData:
            testsupport::writeFile(path, testsupport::cutJpeg(testsupport::flatJpeg(640, 480), testsupport::JpegCut::InTheHeader));
            break;
        case BadPicture::JpegHeaderOf200mp:
            testsupport::writeFile(path,
                                   testsupport::cutJpeg(testsupport::flatJpeg(16000, 12500), testsupport::JpegCut::AfterTheHeader));
            break;
        }
        return path;
    }
};

// Neither the cameras' picture nor the picker's waits on it or reads it without end: each
// command fails at once with the reason, the cameras keep their test card and the picker
// stays open until cancelled.
TEST_P(PhonoshotBadPicture, IsRefusedWithTheReasonAndThePhotoModeGoesOn) {
    DecibelCameraView* v = open();
    ASSERT_NE(v, nullptr);
    const std::string path = make();
    std::string out;
    EXPECT_FALSE(session->run("camera " + path, &out));
    EXPECT_EQ(out.rfind("camera: cannot show " + path + ": " + GetParam().reason, 0), 0u) << out;
    EXPECT_EQ(Simulator::shared().camera, "testcard");
    wait(1);
    const ImagePtr frame = v->captureManager()->captureSession().currentFrame();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->pixel(2, 2), (Image::Pixel{192, 192, 192, 255}));  // the card's first bar
    run("tap-view img=phonoshot_icon_gallery.png");
    ASSERT_TRUE(ImagePicker::isOpen());
    out.clear();
    EXPECT_FALSE(session->run("pick-photo " + path, &out));
    EXPECT_EQ(out.rfind("pick-photo: cannot read the picture " + path + ": " + GetParam().reason, 0), 0u) << out;
    EXPECT_TRUE(ImagePicker::isOpen());
    run("pick-photo cancel");
    wait(1);
    EXPECT_FALSE(ImagePicker::isOpen());
    EXPECT_FALSE(v->isFrozen());
}

INSTANTIATE_TEST_SUITE_P(Kinds, PhonoshotBadPicture,
                         ::testing::Values(BadPictureCase{"fifo", BadPicture::Fifo, "not a regular file"},
                                           BadPictureCase{"folder", BadPicture::Folder, "a folder, not a file"},
                                           BadPictureCase{"not_a_picture", BadPicture::NotAPicture, "not a picture"},
                                           BadPictureCase{"too_large", BadPicture::TooLarge, "too large: 1073741824 bytes"},
                                           BadPictureCase{"jpeg_without_data", BadPicture::JpegWithoutData,
                                                          "not a picture this program reads (a JPEG with no picture data)"},
                                           BadPictureCase{"jpeg_header_of_200mp", BadPicture::JpegHeaderOf200mp,
                                                          "not a picture this program reads (a JPEG with no picture data)"}),
                         testsupport::nameFrom(&BadPictureCase::name));

TEST_F(PhonoshotScreen, ThePanelsResetClearsTheMetersHistoryAndSwipesTurnOnePage) {
    DecibelCameraView* v = open();
    ASSERT_NE(v, nullptr);
    wait(2);
    EXPECT_GT(gDecibelGraphCount, 0);
    run("drag 300 400 100 400 0.1");
    EXPECT_EQ(v->currentPage(), 1);
    run("drag 300 400 0 400 0.1");
    run("drag 300 400 0 400 0.1");
    EXPECT_EQ(v->currentPage(), 2);
    run("tap-view img=phonoshot_icon_menu.png");
    wait(1);
    ASSERT_NE(v->settingsView(), nullptr);
    run("tap-view \"Reset Decibel\"");
    wait(1);
    run("tap-view \"OK\"");
    wait(1);
    EXPECT_EQ(gDecibelGraphCount, 0);
    run("tap-view img=phonoshot_icon_menu.png");
    wait(1);
    EXPECT_EQ(v->settingsView(), nullptr);
    EXPECT_DOUBLE_EQ(v->frame().x(), 0);
}

// The share sheet keeps its touches: a sideways swipe that starts on an icon of its row of
// services moves the row (wider than the smallest phone) and neither chooses the icon nor turns
// the page of the photo behind; the sheet stays open.
TEST_F(PhonoshotScreen, ASidewaysSwipeOnTheShareSheetMovesItsRowAndTurnsNoPage) {
    device = "iphone";
    DecibelCameraView* v = takePhoto();
    ASSERT_NE(v, nullptr);
    const int page = v->currentPage();
    run("tap-view img=phonoshot_icon_share.png");
    wait(0.5);
    ASSERT_NE(v->shareView(), nullptr);
    ScrollView* row = v->shareView()->upperRow();
    ASSERT_GT(row->contentSize().width, row->bounds().width());
    View* icon = row->viewWithTag(4);  // Mail, right of the middle
    ASSERT_NE(icon, nullptr);
    const Rect r = icon->convertRect(icon->bounds(), nullptr);
    const auto at = [](double x) { return std::to_string(static_cast<int>(x)); };
    run("drag " + at(r.midX()) + " " + at(r.midY()) + " " + at(r.midX() - 150) + " " + at(r.midY()) + " 0.3");
    wait(1);
    EXPECT_EQ(v->currentPage(), page);
    EXPECT_GT(row->contentOffset().x, 0);
    EXPECT_NE(v->shareView(), nullptr);
    EXPECT_FALSE(session->driver().showsText(app()->getMainWindow(), "New Message"));
}

// ---- Zooming the crop editor ----

// A 1000 x 2000 portrait photo in rings about its centre (500, 1000): red inside the 320-pixel
// square, blue inside the 500-pixel one, green elsewhere. A cut's corner tells how far in it is.
std::string ringedPhoto(const std::string& folder) {
    ImageContext ctx(Size(1000, 2000), 1, true);
    ctx.canvas().fillRect(Rect(0, 0, 1000, 2000), Color::rgb255(0, 200, 0));
    ctx.canvas().fillRect(Rect(250, 750, 500, 500), Color::rgb255(0, 0, 220));
    ctx.canvas().fillRect(Rect(340, 840, 320, 320), Color::rgb255(230, 0, 0));
    const std::string file = folder + "/rings.png";
    EXPECT_TRUE(ctx.finishedImage()->writePNG(file));
    return file;
}

struct CropZoomCase {
    const char* name;
    std::vector<const char*> lines;  // what the user does in the editor (3.5-inch screen)
    double zoom;
    Rect cut;                        // photo pixels
    Image::Pixel corner;             // the chosen photo's corner
};

void PrintTo(const CropZoomCase& c, std::ostream* os) { *os << c.name; }

class CropEditorZoom : public PhonoshotScreen, public ::testing::WithParamInterface<CropZoomCase> {};

// The window is the middle 320 points of the 480-point screen, the photo 1000 pixels wide: zoom
// 1 shows 1000 pixels, the maximum 3.125 one pixel a point. Every zoom keeps the window's centre
// on the photo's centre, and Choose cuts exactly what the window shows.
TEST_P(CropEditorZoom, ChooseCutsWhatTheWindowShowsAtThatZoom) {
    device = "iphone";
    DecibelCameraView* v = open();
    ASSERT_NE(v, nullptr);
    run("tap-view img=phonoshot_icon_gallery.png");
    run("pick-photo " + ringedPhoto(home.path()));
    auto* editor = dynamic_cast<ImageEditorView*>(v->viewWithTag(DecibelCameraView::kImageEditorTag));
    ASSERT_NE(editor, nullptr);
    ASSERT_DOUBLE_EQ(editor->scrollView()->maximumZoomScale(), 3.125);
    for (const char* line : GetParam().lines) run(line);
    EXPECT_NEAR(editor->scrollView()->zoomScale(), GetParam().zoom, 1e-9);
    EXPECT_EQ(editor->currentCropRect(), GetParam().cut);
    run("tap-view \"Choose\"");
    wait(1);
    ASSERT_EQ(v->mode(), 1);
    ASSERT_TRUE(v->originImage());
    EXPECT_EQ(v->originImage()->pixel(2, 2), GetParam().corner);
    const int side = v->originImage()->pixelWidth();
    EXPECT_EQ(v->originImage()->pixel(side / 2, side / 2), (Image::Pixel{230, 0, 0, 255}));
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, CropEditorZoom,
    ::testing::Values(
        CropZoomCase{"Untouched", {}, 1, Rect(0, 500, 1000, 1000), {0, 200, 0, 255}},
        // Four notches of Ctrl + wheel away from the user double the zoom.
        CropZoomCase{"CtrlWheelToTwo", {"wheel 160 240 -4 ctrl"}, 2, Rect(250, 750, 500, 500), {0, 0, 220, 255}},
        CropZoomCase{"PinchToTheMaximum", {"pinch 160 240 3.125 0.5"}, 3.125, Rect(340, 840, 320, 320), {230, 0, 0, 255}},
        // Past the maximum the zoom stops there; back below 1 it stops at 1, the photo centred.
        CropZoomCase{"PinchPastTheMaximum", {"pinch 160 240 6 0.3"}, 3.125, Rect(340, 840, 320, 320), {230, 0, 0, 255}},
        CropZoomCase{"CtrlWheelInAndOutAgain",
                     {"wheel 160 240 -20 ctrl", "wheel 160 240 30 ctrl"}, 1, Rect(0, 500, 1000, 1000), {0, 200, 0, 255}},
        CropZoomCase{"PinchInThenOut", {"pinch 160 240 2 0.3", "pinch 160 240 0.5 0.3"}, 1, Rect(0, 500, 1000, 1000),
                     {0, 200, 0, 255}}),
    testsupport::nameFrom(&CropZoomCase::name));

// Zooming about a point off the window's centre keeps that point of the photo under it; the
// wheel then moves the zoomed photo, and a finger drags it, never past the photo's edge.
TEST_F(PhonoshotScreen, TheZoomedPhotoMovesUnderTheWheelAndTheFingerWithinItsEdges) {
    device = "iphone";
    DecibelCameraView* v = open();
    ASSERT_NE(v, nullptr);
    run("tap-view img=phonoshot_icon_gallery.png");
    run("pick-photo " + ringedPhoto(home.path()));
    auto* editor = dynamic_cast<ImageEditorView*>(v->viewWithTag(DecibelCameraView::kImageEditorTag));
    ASSERT_NE(editor, nullptr);
    ScrollView* sv = editor->scrollView();
    // The window's top left quarter point: content (80, 160 + 80) at zoom 1.
    run("wheel 80 160 -4 ctrl");
    EXPECT_DOUBLE_EQ(sv->zoomScale(), 2);
    EXPECT_EQ(sv->contentOffset(), Point(80, 400));
    run("wheel 160 240 2");
    EXPECT_EQ(sv->contentOffset(), Point(80, 480));
    run("wheel 160 240 -100");
    EXPECT_EQ(sv->contentOffset(), Point(80, 0));
    run("drag 200 300 100 300 0.3");
    wait(1);
    EXPECT_EQ(sv->contentOffset().y, 0);
    EXPECT_GT(sv->contentOffset().x, 80);
    EXPECT_LE(sv->contentOffset().x, 320);
    // Outside the window nothing zooms or scrolls.
    const Point before = sv->contentOffset();
    run("wheel 160 30 -4 ctrl");
    run("wheel 160 450 3");
    EXPECT_DOUBLE_EQ(sv->zoomScale(), 2);
    EXPECT_EQ(sv->contentOffset(), before);
}

// ---- The banner ----

TEST_F(PhonoshotScreen, TheBannerSitsCentredAtTheTopUnderTheCropEditor) {
    ads = true;
    DecibelCameraView* v = open();
    ASSERT_NE(v, nullptr);
    run("tap-view \"Close\"");  // the interstitial the flip offers
    wait(1);
    auto banner = app()->mAdBannerView();
    ASSERT_NE(banner, nullptr);
    ASSERT_TRUE(gBannerAdLoaded);
    EXPECT_EQ(banner->superview(), v);
    const Rect f = banner->frame();
    EXPECT_DOUBLE_EQ(f.y(), 0);
    EXPECT_DOUBLE_EQ(f.midX(), v->bounds().width() / 2);
    EXPECT_GT(f.height(), 0);
    // A banner arriving while the crop editor is open goes under it.
    run("tap-view img=phonoshot_icon_gallery.png");
    run("pick-photo " + ringedPhoto(home.path()));
    View* editor = v->viewWithTag(DecibelCameraView::kImageEditorTag);
    ASSERT_NE(editor, nullptr);
    NotificationCenter::defaultCenter().post(kDidReceiveAd);
    EXPECT_EQ(banner->superview(), v);
    EXPECT_LT(v->indexOfSubview(banner.get()), v->indexOfSubview(editor));
    EXPECT_EQ(v->subviews().back().get(), editor);
    // No banner: it goes; back on the meter the meter has it again.
    gBannerAdLoaded = false;
    NotificationCenter::defaultCenter().post(kDidReceiveAd);
    EXPECT_EQ(banner->superview(), nullptr);
    gBannerAdLoaded = true;
    run("tap-view \"Cancel\"");
    wait(1);
    NotificationCenter::defaultCenter().post(kDidReceiveAd);
    EXPECT_EQ(banner->superview(), v);
    run("tap-view img=phonoshot_icon_back.png");
    wait(1);
    EXPECT_EQ(banner->superview(), meter());
}

// The meter, the live band and the stamped photo show one whole number, cut as the meter cuts it.
struct LevelCase {
    const char* name;
    double mic;
    const char* whole;
    const char* device = nullptr;  // the phone of the fixture unless given
};

class PhonoshotLevels : public PhonoshotScreen, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(PhonoshotLevels, TheMeterTheBandAndThePhotoShowTheSameWholeNumbers) {
    const LevelCase& c = GetParam();
    DecibelCameraView* v = open("testcard", c.mic, c.device);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(meterShown[0], c.whole);
    EXPECT_EQ(meterShown[1], c.whole);
    EXPECT_EQ(meterShown[2], c.whole);
    EXPECT_EQ(meterCaption, DecibelView::soundLevelReference(std::stoi(c.whole)));
    wait(1);
    for (int p = 0; p < 3; ++p) EXPECT_EQ(v->bigValueLabel(p)->text(), c.whole) << "page " << p;
    EXPECT_EQ(v->valueLabel(0)->text(), std::string("AVG: ") + c.whole);
    EXPECT_EQ(v->valueLabel(1)->text(), std::string("PEAK: ") + c.whole);
    EXPECT_EQ(v->valueLabel(2)->text(), std::string("MAX: ") + c.whole);
    run("tap-view img=phonoshot_icon_camera.png");
    wait(1);
    const int whole = std::stoi(c.whole);
    EXPECT_EQ(v->snapshot().current, whole);
    EXPECT_EQ(v->snapshot().peak, whole);
    EXPECT_EQ(v->snapshot().max, whole);
}

INSTANTIATE_TEST_SUITE_P(Levels, PhonoshotLevels,
                         ::testing::Values(LevelCase{"half_up", 70.5, "70"}, LevelCase{"just_below_a_hundred", 99.6, "99"},
                                           LevelCase{"below_half", 83.4, "83"}, LevelCase{"whole_30", 30, "30"},
                                           LevelCase{"whole_40", 40, "40"}, LevelCase{"whole_50", 50, "50"},
                                           LevelCase{"whole_60", 60, "60"}, LevelCase{"whole_70", 70, "70"},
                                           LevelCase{"whole_80", 80, "80"}, LevelCase{"whole_90", 90, "90"},
                                           LevelCase{"whole_100", 100, "100"}, LevelCase{"whole_110", 110, "110"},
                                           LevelCase{"whole_130_jet_plane", 130, "130"},
                                           LevelCase{"whole_60_tablet", 60, "60", "ipad"}),
                         testsupport::nameFrom(&LevelCase::name));

// A long place name: place and time fit their band on the screen and in the photo; the place
// gives way with an ellipsis, the time stays whole.
struct PhoneCase {
    const char* device;
};

class PhonoshotLongPlace : public PhonoshotScreen, public ::testing::WithParamInterface<PhoneCase> {};

TEST_P(PhonoshotLongPlace, PlaceAndTimeFitTheirBandOnScreenAndInThePhoto) {
    const std::string place = "Saint-Rémy-de-Provence-sur-Mer-les-Bains";
    DecibelCameraView* v = open("testcard", 70.5, GetParam().device);
    ASSERT_NE(v, nullptr);
    run("place " + place);
    run("location 45.77 4.85 170 5 10");
    wait(1.5);
    ASSERT_EQ(v->locationName(), place);
    const double W = v->scrollView()->bounds().width();
    const double m = dimenFloat("PHONOSHOT_INFO_VIEW_MARGIN");
    const std::string time = ", 12:00 PM";
    for (int p = 0; p < 2; ++p) {
        SCOPED_TRACE("page " + std::to_string(p));
        const Label& t = *v->timeLabel(p);
        const Rect f = t.frame();  // in the page's band
        EXPECT_GE(f.minX(), m - 1e-6);
        EXPECT_LE(f.maxX(), W - m + 1e-6);
        ASSERT_GE(t.text().size(), time.size());
        EXPECT_EQ(t.text().substr(t.text().size() - time.size()), time) << t.text();
        EXPECT_NE(t.text().find("…"), std::string::npos) << t.text();
        EXPECT_LE(t.font().measure(t.text()).width, f.width() + 1e-6) << t.text();
        const Label& d = *v->dateLabel(p);
        EXPECT_GE(d.frame().minX(), m - 1e-6);
        EXPECT_LE(d.frame().maxX(), W - m + 1e-6);
    }
    // Page 2: the place on the level's baseline, between the unit and the right margin.
    const Label& placeLine = *v->timeLabel(2);
    EXPECT_GE(placeLine.frame().minX(), v->unitLabel(2)->frame().maxX() + m - 1e-6);
    EXPECT_LE(placeLine.frame().maxX(), W - m + 1e-6);
    EXPECT_FALSE(placeLine.frame().intersects(v->bigValueLabel(2)->frame()));
    EXPECT_EQ(placeLine.text().rfind("Saint-R", 0), 0u) << placeLine.text();
    EXPECT_NE(placeLine.text().find("…"), std::string::npos) << placeLine.text();

    // The photo: every style's lines inside the band's margins, the time whole.
    run("tap-view img=phonoshot_icon_camera.png");
    wait(1);
    EXPECT_EQ(v->snapshot().place, place);
    const ImagePtr photo = v->previewView()->image();
    ASSERT_TRUE(photo);
    const double k0 = DecibelCameraView::stampScale();
    const PhotoStamp::Fonts F = PhotoStamp::fonts(k0);
    const Size size = photo->size();
    for (int style = 0; style < 3; ++style) {
        SCOPED_TRACE("style " + std::to_string(style));
        const PhotoStamp::Layout l = PhotoStamp::layout(style, size, v->snapshot(), v->locationName(), k0);
        if (style < 2) {
            EXPECT_GE(l.time.x, F.f - 1e-6);
            EXPECT_LE(l.time.x + F.time.measure(l.timeText).width, size.width - F.f + 1e-6) << l.timeText;
            ASSERT_GE(l.timeText.size(), time.size());
            EXPECT_EQ(l.timeText.substr(l.timeText.size() - time.size()), time) << l.timeText;
        } else {
            EXPECT_GE(l.place.x, l.unit.x + F.unit.measure("dB").width + F.f - 1e-6);
            EXPECT_LE(l.place.x + F.time.measure(l.placeText).width, size.width - F.f + 1e-6);
        }
    }
    // In the saved file nothing white is drawn in the band's right margin on the time line.
    run("tap-view img=phonoshot_icon_share.png");
    wait(0.5);
    run("tap-view img=phonoshot_button_share_save.png");
    wait(1);
    const auto files = library();
    ASSERT_EQ(files.size(), 1u);
    const ImagePtr saved = Image::fromFile(home.path() + "/Pictures/Tallyrig/" + files[0]);
    ASSERT_TRUE(saved);
    const PhotoStamp::Layout l0 = PhotoStamp::layout(0, Size(saved->pixelWidth(), saved->pixelHeight()), v->snapshot(),
                                                     v->locationName(), k0);
    int lit = 0;
    const int top = static_cast<int>(l0.time.y), bottom = static_cast<int>(l0.date.y);
    for (int y = top; y < bottom; ++y)
        for (int x = static_cast<int>(saved->pixelWidth() - F.f) + 2; x < saved->pixelWidth(); ++x) {
            const Image::Pixel px = saved->pixel(x, y);
            lit += px.r + px.g + px.b > 3 * 170;
        }
    EXPECT_EQ(lit, 0);
}

INSTANTIATE_TEST_SUITE_P(Phones, PhonoshotLongPlace, ::testing::Values(PhoneCase{"iphone"}, PhoneCase{"iphone6"}),
                         testsupport::nameFrom(&PhoneCase::device));

// On a German desktop the band and the stamped photo give the time and the date as German writes
// them, the longest date (a Thursday, the 30th of September) whole within the band's margins on
// every class; the program's other texts stay English.
class PhonoshotGermanStamp : public PhonoshotScreen, public ::testing::WithParamInterface<PhoneCase> {};

TEST_P(PhonoshotGermanStamp, TheTimeAndTheLongestDateFollowTheLocaleWhole) {
    desktopLocale.set("de_DE.UTF-8");
    clockStart = 1822305600;  // 2027-09-30 12:00 UTC
    DecibelCameraView* v = open("testcard", 70.5, GetParam().device);
    ASSERT_NE(v, nullptr);
    const std::string time = "12:00", date = "Donnerstag, 30. September 2027";
    const double W = v->scrollView()->bounds().width();
    const double m = dimenFloat("PHONOSHOT_INFO_VIEW_MARGIN");
    for (int p = 0; p < 2; ++p) {
        SCOPED_TRACE("page " + std::to_string(p));
        for (const Label* l : {v->timeLabel(p), v->dateLabel(p)}) {
            EXPECT_GE(l->frame().minX(), m - 1e-6);
            EXPECT_LE(l->frame().maxX(), W - m + 1e-6);
            EXPECT_LE(l->font().measure(l->text()).width, l->frame().width() + 1e-6) << l->text();
        }
        EXPECT_EQ(v->timeLabel(p)->text(), time);
        EXPECT_EQ(v->dateLabel(p)->text(), date);
    }
    EXPECT_EQ(v->valueLabel(0)->text().rfind("AVG: ", 0), 0u) << v->valueLabel(0)->text();

    run("tap-view img=phonoshot_icon_camera.png");
    wait(1);
    EXPECT_EQ(v->snapshot().time, time);
    EXPECT_EQ(v->snapshot().date, date);
    const ImagePtr photo = v->previewView()->image();
    ASSERT_TRUE(photo);
    const double k0 = DecibelCameraView::stampScale();
    const PhotoStamp::Fonts F = PhotoStamp::fonts(k0);
    for (int style = 0; style < 2; ++style) {
        SCOPED_TRACE("style " + std::to_string(style));
        const PhotoStamp::Layout l = PhotoStamp::layout(style, photo->size(), v->snapshot(), v->locationName(), k0);
        EXPECT_EQ(l.timeText, time);
        EXPECT_EQ(l.dateText, date);
        EXPECT_GE(l.date.x, F.f - 1e-6);
        EXPECT_LE(l.date.x + F.date.measure(l.dateText).width, photo->size().width - F.f + 1e-6);
    }
    run("tap-view img=phonoshot_icon_share.png");
    wait(0.5);
    run("expect \"Save to Photos\"");
}

INSTANTIATE_TEST_SUITE_P(Classes, PhonoshotGermanStamp,
                         ::testing::Values(PhoneCase{"iphone"}, PhoneCase{"iphone5"}, PhoneCase{"iphone6"},
                                           PhoneCase{"iphone6plus"}, PhoneCase{"ipad"}),
                         testsupport::nameFrom(&PhoneCase::device));

// A link (dangling, or to a file of the user's) or a FIFO at a hand-off's name in tmp/ is set
// aside as it is, and the photo handed on is written at the name: nothing goes through the link.
struct HandOffCase {
    const char* name;
    const char* button;  // on the share sheet
    const char* file;    // in tmp/
};

class PhonoshotHandOffStandIn : public PhonoshotScreen,
                                public ::testing::WithParamInterface<std::tuple<HandOffCase, testsupport::FileStandIn>> {};

TEST_P(PhonoshotHandOffStandIn, IsSetAsideAndThePhotoHandedOn) {
    const auto& [handOff, standIn] = GetParam();
    DecibelCameraView* v = takePhoto();
    ASSERT_NE(v, nullptr);
    const std::string path = Paths::tmp() + "/" + handOff.file;
    testsupport::putStandIn(path, standIn);
    struct stat before {};
    ASSERT_EQ(::lstat(path.c_str(), &before), 0);
    run("tap-view img=phonoshot_icon_share.png");
    wait(0.5);
    run(std::string("tap-view img=") + handOff.button);
    wait(1);
    ASSERT_TRUE(Files::isRegularFile(path));
    const ImagePtr handed = Image::fromFile(path);
    ASSERT_TRUE(handed);
    EXPECT_EQ(handed->pixelWidth(), dimenInt("PHONOSHOT_IMAGE_SIZE"));
    testsupport::expectStandInAt(path + ".corrupt", standIn, before, path);
    for (AlertView* a : AlertView::visibleAlerts()) EXPECT_EQ(a->message().rfind("The photo could not be saved.", 0), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PhonoshotHandOffStandIn,
    ::testing::Combine(::testing::Values(HandOffCase{"other_apps", "phonoshot_button_share_other_apps.png", "Phonoshot.jpg"},
                                         HandOffCase{"instagram", "phonoshot_button_share_instagram.png", "instagram.igo"}),
                       ::testing::Values(testsupport::FileStandIn::DanglingLink, testsupport::FileStandIn::LinkToAFile,
                                         testsupport::FileStandIn::Fifo)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + "_" + testsupport::standInName(std::get<1>(info.param));
    });

}  // namespace
