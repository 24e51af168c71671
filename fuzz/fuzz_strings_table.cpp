// String tables (bundle .strings files) from untrusted bytes: never a crash.
#include "FuzzSupport.h"

#include "platform/foundation/LocalizedStrings.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::quietLog();
    LocalizedStrings::parse(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
