#pragma once
// Moved to tests/support/ for every test folder; kept so existing includes still build.
#include "tests/support/CommaLocale.h"
