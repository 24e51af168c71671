/*
 * Answers no to every action the edit menu asks about.
 */
#include "Common/UICustomTextView.h"

bool UICustomTextView::canPerformAction(const std::string& action) const { return false; }
