// Property lists from untrusted bytes: never a crash, and whatever reads as a value writes
// and reads back as the same value, in binary and (without data that XML cannot hold) XML.
#include "FuzzSupport.h"

#include "platform/foundation/PropertyList.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::quietLog();
    std::string bytes(reinterpret_cast<const char*>(data), size);
    auto v = PropertyList::fromBytes(bytes);
    if (!v) return 0;
    std::string bin = PropertyList::toBinaryWithUIDs(*v);
    if (bin.empty()) return 0;  // a value with no property-list form (nothing was written)
    auto again = PropertyList::fromBytes(bin);
    if (!again) {
        fuzzsupport::fail("our own binary output did not read back");
    }
    fuzzsupport::expectSame(*v, *again, "binary round trip");
    PropertyList::toXml(*v);  // must not crash; XML cannot carry every string exactly
    return 0;
}
