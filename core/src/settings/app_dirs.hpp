#pragma once
/// Per-user folders of the client.

#include <filesystem>
#include <optional>

namespace melvora {

/// The user's local (non-roaming) application-data folder: the LocalAppData known folder on
/// Windows, `$XDG_DATA_HOME` (default `~/.local/share`) elsewhere; none when the system has none.
std::optional<std::filesystem::path> user_local_data_folder();

/// The client's data folder: the local application-data folder, then "Melvora", then "data";
/// "." when there is no such folder. Creates nothing.
std::filesystem::path app_data_dir();

}  // namespace melvora
