/*
 * Answers no to every action the edit menu asks about.
 */
#include "Common/UICustomTextField.h"

bool UICustomTextField::canPerformAction(const std::string& action) const { return false; }
