#pragma once
/// Expansion of an update package (a zip archive) into a fresh folder, in this process.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace melvora::updater {

/// The most an archive may expand to: 1 GiB in all.
inline constexpr std::uint64_t kMaxExpandedBytes = std::uint64_t{1} << 30;

/// Why an expansion stopped.
struct ExpandFailure {
    enum class Kind : std::uint8_t {
        Io,       ///< a file or folder of the destination could not be written
        Refused,  ///< the archive is damaged or holds an entry that is not accepted
    };
    Kind kind = Kind::Refused;
    std::string reason;
};

/// The reason an entry name is refused: empty, absolute, with a drive or stream colon, or with a
/// ".." component (either slash counts as a separator); none when it is accepted.
[[nodiscard]] std::optional<std::string> refused_entry_name(std::string_view name);

/// Expands every entry of `archive` under `destination`. Refuses the whole archive before
/// writing anything when an entry name is refused, an entry is a link, or the sizes it declares
/// pass `limit`; stops when the bytes actually written pass it.
[[nodiscard]] std::optional<ExpandFailure> expand_archive(const std::filesystem::path& archive,
                                                          const std::filesystem::path& destination,
                                                          std::uint64_t limit = kMaxExpandedBytes);

}  // namespace melvora::updater
