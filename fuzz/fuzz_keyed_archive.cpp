// Keyed archives from untrusted bytes, decoded both as values and through a registered class
// whose factory uses every typed getter. A value that decodes archives and decodes again the same.
#include "FuzzSupport.h"

#include "platform/foundation/KeyedArchive.h"

#include <cstdint>

namespace {

// The archive can name this class, and the factory in registerOnce builds it from whatever keys
// the input holds. encodeWithCoder writes i, d, v and child under the same keys that factory
// reads.
class FuzzObject : public Archivable {
public:
    int i = 0;
    double d = 0;
    Value v;
    std::shared_ptr<Archivable> child;
    std::vector<std::shared_ptr<Archivable>> list;
    std::string className() const override { return "FuzzObject"; }
    void encodeWithCoder(KeyedArchiver& c) const override {
        c.encodeInt(i, "i");
        c.encodeDouble(d, "d");
        c.encodeObject(v, "v");
        c.encodeObject(child.get(), "child");
    }
};

// The static initializer registers the factory once per process, not once per input.
void registerOnce() {
    static bool once = [] {
        KeyedUnarchiver::registerClass("FuzzObject", [](KeyedUnarchiver& u) -> std::shared_ptr<Archivable> {
            auto o = std::make_shared<FuzzObject>();
            o->i = u.decodeInt("i");
            // Summing the three results makes the double, float and 64-bit getters each run on
            // every input.
            o->d = u.decodeDouble("d") + u.decodeFloat("f") + (double)u.decodeInt64("l");
            u.decodeBool("b");
            o->v = u.decodeObject("v");
            o->child = u.decodeArchivable("child");
            o->list = u.decodeArchivables("list");
            // These results are discarded. The calls exist so that key listing and class lookup
            // run over every key the input holds.
            for (const auto& k : u.allKeys()) u.classNameForKey(k);
            u.containsValueForKey("i");
            return o;
        });
        return true;
    }();
    (void)once;
}

} // namespace

// Each input is decoded twice. The object decode is only required not to crash. The value decode
// goes through a round trip: it is archived again, decoded, and compared by description and type.
// Any mismatch aborts through fuzzsupport, so the fuzzer keeps the input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::quietLog();
    registerOnce();
    std::string bytes(reinterpret_cast<const char*>(data), size);
    KeyedUnarchiver::unarchiveObject(bytes);
    auto v = KeyedUnarchiver::unarchiveValue(bytes);
    // Bytes that are not a value archive are not a failure.
    if (!v) return 0;
    std::string again = KeyedArchiver::archivedDataWithRootValue(*v);
    auto back = KeyedUnarchiver::unarchiveValue(again);
    if (!back) {
        std::fprintf(stderr, "value: %s\n", v->description().substr(0, 2000).c_str());
        fuzzsupport::fail("our own archive did not decode");
    }
    fuzzsupport::expectSame(*v, *back, "archive round trip");
    return 0;
}
