#pragma once
// A text field that never offers the edit menu (copy, paste, select ...).
#include <string>

#include "platform/ui/TextField.h"

class UICustomTextField : public TextField {
public:
    // Hides the shared edit menu and refuses every action.
    bool canPerformAction(const std::string& action) const override;
};
