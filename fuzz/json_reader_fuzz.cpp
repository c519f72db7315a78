// Feeds arbitrary bytes to the reader as several record shapes; a crash or sanitizer report is a bug.
// Free values that decode must survive a write and a second read unchanged.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "json/codec.hpp"
#include "records/registry.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto& registry = melvora::records::all_records();
    for (const auto& name : registry.names()) (void)registry.find(name)(text);

    auto value = melvora::json::decode<melvora::json::Value>(text);
    if (value) {
        auto again = melvora::json::decode<melvora::json::Value>(melvora::json::encode(*value));
        if (!again || !(*again == *value)) std::abort();
    }
    (void)melvora::json::decode<melvora::json::RawValue>(text);
    return 0;
}
