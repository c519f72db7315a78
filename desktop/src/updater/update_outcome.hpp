#pragma once
/// How the self-update ended.

#include <cstdint>
#include <ostream>
#include <string>

namespace melvora::updater {

struct UpdateOutcome {
    enum class Kind : std::uint8_t { Installed, SavedToDownloads, Failed };
    Kind kind = Kind::Failed;
    std::string text;  ///< the installed text, the saved path or the failure message

    [[nodiscard]] static UpdateOutcome failed(std::string t) { return {Kind::Failed, std::move(t)}; }
    friend bool operator==(const UpdateOutcome&, const UpdateOutcome&) = default;
};

/// For test failure messages.
inline std::ostream& operator<<(std::ostream& os, const UpdateOutcome& o) {
    return os << static_cast<int>(o.kind) << " " << o.text;
}

}  // namespace melvora::updater
