#pragma once
// The few device facts that change layout, asset choice and measurement. Every call asks the
// device again (no state kept), so a test or the simulator can change the device between calls.
#include <functional>
#include <string>

class UIDeviceHardware {
public:
    // Hardware model identifier, e.g. "iPhone7,2" ("x86_64" on the desktop simulator).
    static std::string platform();
    // Readable model name of platform(); an unknown identifier is returned unchanged.
    static std::string platformString();
    static std::string platformStringFor(const std::string& identifier);

    static bool isIpad();          // the device's model string begins with "iPad"
    static bool isIphone6x();      // 4.7-inch class
    static bool isIphone6xPlus();  // 5.5-inch class
    static bool isIphone3GS();
    static bool isIphone4();
    static bool isIpod4();
    static bool isIpod3();
    static bool isIpadMini();
    static bool isIpadPro();
    static bool isSmallScreen();   // 3.5-inch screen
    // Screen points per inch: the density the platform measured (its display or a figure given
    // by hand), unrounded, else the device class's figure from the table.
    static float getDeviceDPI();
    // Whether getDeviceDPI is measured rather than the table's, and a word for its source
    // ("display", "override" or "table") for the log.
    static bool isDeviceDPIMeasured();
    static std::string deviceDPISource();

    // Where the facts come from. The default asks the platform's device; tests install their own.
    struct Facts {
        std::string identifier;   // hardware model identifier
        std::string model;        // the device's model string ("iPhone", "iPad", ...)
        double nativeScale = 2.0; // physical pixels per point
        double measuredDPI = 0;   // points per inch measured by the platform, 0 for none
        std::string densitySource = "table";
    };
    using FactsSource = std::function<Facts()>;
    static void setFactsSource(FactsSource source);  // nullptr restores the default
    static Facts facts();
};
