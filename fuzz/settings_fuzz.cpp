// Reads arbitrary text as the settings file and as the earlier client's file; a crash or
// sanitizer report is a bug. Settings that read must be written as a text that reads back to
// the same settings (a non-finite float as its default) and is written again unchanged; moving
// off the retired server address is done in one pass.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "json/codec.hpp"
#include "settings/client_settings.hpp"

namespace {

using melvora::ClientSettings;
using melvora::LegacySettings;

const ClientSettings& defaults() {
    static const ClientSettings d;
    return d;
}

// Every member of `read` equals the one of `before`, except non-finite floats, which are the defaults.
bool same_after_writing(const ClientSettings& before, const ClientSettings& read) {
    return melvora::json::apply_fields(
        [&](const auto&... f) {
            auto same = [&](const auto& field) {
                const auto& a = before.*(field.member);
                const auto& b = read.*(field.member);
                if constexpr (std::is_same_v<std::decay_t<decltype(a)>, float>) {
                    if (!std::isfinite(a)) return b == defaults().*(field.member);
                    return std::signbit(a) == std::signbit(b) && a == b;
                } else {
                    return a == b;
                }
            };
            return (same(f) && ...);
        },
        ClientSettings::json_fields());
}

bool starts_with_retired(const ClientSettings& s) {
    std::string prefix = std::string(melvora::kRetiredServerAddress) + "|";
    for (const auto& [key, id] : s.lastNetworks)
        if (key.starts_with(prefix)) return true;
    return false;
}

void check_settings(std::string_view text) {
    auto settings = ClientSettings::from_json(text);
    if (!settings) return;

    std::string written = settings->to_json();
    auto again = ClientSettings::from_json(written);
    if (!again || !same_after_writing(*settings, *again)) std::abort();
    if (again->to_json() != written) std::abort();

    ClientSettings moved = *again;
    bool changed = moved.migrate_retired_server();
    if (!changed && !(moved == *again)) std::abort();
    if (starts_with_retired(moved)) std::abort();
    if (moved.migrate_retired_server()) std::abort();
    auto reread = ClientSettings::from_json(moved.to_json());
    if (!reread || !(*reread == moved)) std::abort();
}

void check_legacy(std::string_view text) {
    auto legacy = LegacySettings::from_json(text);
    if (!legacy) return;
    std::string written = melvora::json::encode(*legacy);
    auto again = LegacySettings::from_json(written);
    if (!again || !(*again == *legacy)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    check_settings(text);
    check_legacy(text);
    return 0;
}
