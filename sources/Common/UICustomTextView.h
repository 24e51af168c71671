#pragma once
// A text view that never offers the edit menu (copy, paste, select ...).
#include <string>

#include "platform/ui/TextView.h"

class UICustomTextView : public TextView {
public:
    // Hides the shared edit menu and refuses every action.
    bool canPerformAction(const std::string& action) const override;
};
