#pragma once
// Facts about the device the program runs as: hardware model identifier, model, system
// version, preferred languages, screen scale, and the device orientation with its
// change notification. The host sets the identifier from --device (a class name such as
// "4.7" or any identifier string, "x86_64" included). Main thread only.
#include <string>
#include <vector>

// Posted on the default centre while orientation notifications are being generated, each
// time the device orientation changes; the sender is the Device (Device::current()).
inline constexpr const char* kDeviceOrientationDidChangeNotification = "DeviceOrientationDidChangeNotification";
// Posted on the default centre when the screen density in use changes (see Device::screenDensity).
inline constexpr const char* kDeviceScreenDensityDidChangeNotification = "DeviceScreenDensityDidChangeNotification";

// Where the screen density in use comes from.
enum class ScreenDensitySource {
    Table,     // none measured: callers use the device class's figure
    Display,   // the host display's physical size, as its window system reports it
    Override,  // given by hand (--screen-dpi, the simulator panel)
};

enum DeviceOrientation : int {
    DeviceOrientationUnknown = 0,
    DeviceOrientationPortrait = 1,
    DeviceOrientationPortraitUpsideDown = 2,
    DeviceOrientationLandscapeLeft = 3,
    DeviceOrientationLandscapeRight = 4,
    DeviceOrientationFaceUp = 5,
    DeviceOrientationFaceDown = 6,
};

struct DeviceClass {
    std::string name;        // "3.5", "4", "4.7", "5.5", "tablet"
    std::string identifier;  // "iPhone4,1", ...
    double width = 0, height = 0;  // portrait screen size in points
    double scale = 2;        // pixels per point the pictures are drawn at
    // The display's physical pixels per point, which the density table divides; the 5.5-inch phone
    // draws at 3 but has 1080 pixels across its 414 points.
    double nativeScale = 2;
};

class Device {
public:
    static Device& current();

    // The five classes the window can take, and lookup by class name or identifier.
    static const std::vector<DeviceClass>& classes();
    // The class named `nameOrIdentifier`, or the class of that identifier; for an unknown
    // identifier the class its prefix suggests (tablets "iPad...", else the 4.7-inch phone).
    static DeviceClass classFor(const std::string& nameOrIdentifier);

    // Sets the identifier from a class name ("4.7") or an identifier ("iPhone7,2", "x86_64")
    // and takes that class's screen size and scale. Also resets the model (see model()).
    void configure(const std::string& nameOrIdentifier);

    // Hardware model identifier ("hw.machine"), e.g. "iPhone7,2".
    const std::string& platform() const { return mPlatform; }
    void setPlatform(const std::string& identifier) { mPlatform = identifier; }

    // Model string: "iPad" for identifiers beginning with "iPad", "iPod touch" for "iPod",
    // else "iPhone", unless set explicitly (a simulator identifier keeps the class's model).
    std::string model() const;
    void setModel(const std::string& m) { mModel = m; }
    std::string localizedModel() const { return model(); }
    std::string name() const { return mName; }
    void setName(const std::string& n) { mName = n; }
    std::string systemName() const { return "Tallyrig OS"; }
    const std::string& systemVersion() const { return mSystemVersion; }   // "9.3"
    void setSystemVersion(const std::string& v) { mSystemVersion = v; }
    // Major version as a number (9.3 -> 9.3), for "at least" checks.
    double systemVersionNumber() const;

    const std::vector<std::string>& preferredLanguages() const { return mLanguages; }  // ["en"]
    void setPreferredLanguages(std::vector<std::string> l) { mLanguages = std::move(l); }

    // Main screen: size in points (portrait), scale (drawing) and native scale (the panel's
    // pixels, DeviceClass). configure sets both from the class.
    double screenWidth() const { return mScreenWidth; }
    double screenHeight() const { return mScreenHeight; }
    void setScreenSize(double w, double h) { mScreenWidth = w; mScreenHeight = h; }
    double screenScale() const { return mScale; }
    double nativeScale() const { return mNativeScale; }
    void setScreenScale(double s) { mScale = s; }
    void setNativeScale(double s) { mNativeScale = s; }

    // Screen density: points of this screen per physical inch, as the person holding it
    // measures. The host reports the dots per inch of its display (setDisplayDensity) and how
    // many of those dots one point takes (setDensityZoom); a density given by hand wins over
    // the display. Nothing finite and positive: no density, the caller uses its table.
    // Every change that alters screenDensity() posts kDeviceScreenDensityDidChangeNotification.
    void setDisplayDensity(double dotsPerInch);
    void setDensityOverride(double dotsPerInch);   // 0 removes it
    void setDensityZoom(double dotsPerPoint);      // default 1
    double displayDensity() const { return mDisplayDpi; }
    double densityOverride() const { return mOverrideDpi; }
    double densityZoom() const { return mDensityZoom; }
    // Points per inch (unrounded), 0 when neither the display nor an override gives one.
    double screenDensity() const;
    ScreenDensitySource screenDensitySource() const;
    static const char* screenDensitySourceName(ScreenDensitySource source);  // "table", "display", "override"

    // Orientation (0..6). Follows Simulator::shared().deviceOrientation.
    int orientation() const { return mOrientation; }
    void beginGeneratingDeviceOrientationNotifications();
    void endGeneratingDeviceOrientationNotifications();
    bool isGeneratingDeviceOrientationNotifications() const { return mGenerating > 0; }
    // Stores the orientation and, while generating, posts the notification when it changed.
    // The simulator calls this; values outside 0..6 are ignored.
    void setOrientation(int o);

    // Back to the defaults (4.7-inch phone, portrait, not generating) - tests.
    void reset();

private:
    Device();
    std::string mPlatform, mModel, mName = "Tallyrig", mSystemVersion = "9.3";
    std::vector<std::string> mLanguages{"en"};
    double mScreenWidth = 375, mScreenHeight = 667, mScale = 2, mNativeScale = 2;
    int mOrientation = 1;
    int mGenerating = 0;
    double mDisplayDpi = 0, mOverrideDpi = 0, mDensityZoom = 1;
    void densityChanged(double before);
};
