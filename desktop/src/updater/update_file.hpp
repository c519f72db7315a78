#pragma once
/// The package of an update offer that this computer can install by itself.

#include "settings/server_control.hpp"

#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace melvora::updater {

/// The operating-system word a package name must contain: "windows" on Windows, "linux" on Linux
/// (the server picks the packages by the login's platform).
#ifdef _WIN32
inline constexpr std::string_view kPackageSystemWord = "windows";
#else
inline constexpr std::string_view kPackageSystemWord = "linux";
#endif
/// The architecture word preferred in a package name.
inline constexpr std::string_view kPackageArchitectureWord = "x64";
/// The word that marks packages of this client's own build line.
inline constexpr std::string_view kPackageFlavourWord = "glfw";

/// The next entry of `files` whose lower-cased name ends with ".zip" and contains `first`, then
/// `second`; `files.size()` when there is none. Each entry is tested once.
[[nodiscard]] std::size_t update_package_filter_next(std::span<const UpdateFileDto> files, std::string_view first,
                                                     std::string_view second);

/// The package for this computer: among the ".zip" names with the system and architecture
/// words (or, when there is none, the system word alone), the first of this build line, else
/// the first one. None when no name qualifies.
[[nodiscard]] std::optional<UpdateFileDto> pick_update_file(const std::vector<UpdateFileDto>& files);

}  // namespace melvora::updater
