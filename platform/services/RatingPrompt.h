#pragma once
// The rating prompt and the application-configuration call: recorded in the EventLog, no
// network. ("rating configure 123456 days 0 uses 3 events -1 remind 1 debug 0",
//  "rating launched 1", "rating foreground 1", "rating rate", "config configure").
#include <string>

namespace RatingPrompt {
struct Configuration {
    std::string appId;
    double daysUntilPrompt = 30;
    int usesUntilPrompt = 20;
    int significantEventsUntilPrompt = -1;
    double timeBeforeReminding = 1;
    bool debug = false;
};
void configure(const Configuration& c);
const Configuration& configuration();
void appLaunched(bool canPromptForRating);
void appEnteredForeground(bool canPromptForRating);
void userDidSignificantEvent(bool canPromptForRating);
// The "rate now" action: recorded, and the store page is opened through Services::openURL
// when a store address is configured (Library-free: from the advertising settings file).
void rateApp();
int uses();  // launches + foregrounds counted so far
void reset();
}

namespace AppConfiguration {
// The one configuration call made at launch; reads nothing over a network.
void configure();
}
