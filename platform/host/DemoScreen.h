#pragma once
// A test screen for the host: a tiled, gradient background, an image view, a label, a button
// that changes the label, a rotated view and a view flipped in 3-D. Shown by the program until
// the application is linked in, and used by the host's tests.
#include <memory>

class ApplicationDelegate;

std::shared_ptr<ApplicationDelegate> makeDemoDelegate();

// The label's text before and after the button is tapped.
inline constexpr const char* kDemoLabelText = "Hello, Tallyrig";
inline constexpr const char* kDemoTappedText = "Button tapped";
inline constexpr int kDemoLabelTag = 11;
inline constexpr int kDemoButtonTag = 12;
inline constexpr int kDemoRotatedTag = 13;
inline constexpr int kDemoFlippedTag = 14;
inline constexpr int kDemoImageTag = 15;
