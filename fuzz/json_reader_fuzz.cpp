// The first two bytes pick one record reader (or the free value); the rest is the text it reads.
// A crash or sanitizer report is a bug. Free values that decode must survive a write and a
// second read unchanged, in both layouts, and a raw value must be written back byte for byte.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "json/codec.hpp"
#include "record_pick.hpp"

namespace {

using melvora::json::decode;
using melvora::json::encode;
using melvora::json::encode_pretty;
using melvora::json::RawValue;
using melvora::json::Value;

void check_free_value(std::string_view text) {
    auto value = decode<Value>(text);
    auto raw = decode<RawValue>(text);
    if (!value) return;
    // The raw reader skips what the value reader reads (without its nesting limit).
    if (!raw) std::abort();

    std::string written = encode(*value);
    auto again = decode<Value>(written);
    if (!again || !(*again == *value)) std::abort();
    // Same text again: nothing (such as the sign of a zero) is lost on the way.
    if (encode(*again) != written) std::abort();

    auto pretty = decode<Value>(encode_pretty(*value));
    if (!pretty || !(*pretty == *value)) std::abort();

    if (encode(*raw) != raw->text) std::abort();
    auto from_raw = decode<Value>(raw->text);
    if (!from_raw || !(*from_raw == *value)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using melvora::fuzz::kChoiceBytes;
    if (size < kChoiceBytes) return 0;
    std::string_view text(reinterpret_cast<const char*>(data + kChoiceBytes), size - kChoiceBytes);
    if (const auto* reader = melvora::fuzz::picked_reader(data)) {
        (void)reader->check(text);
        return 0;
    }
    check_free_value(text);
    return 0;
}
