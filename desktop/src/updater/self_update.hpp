#pragma once
/// The self-update job: choose the package, download it while hashing it, check its size and
/// digest, expand it, prove the new build starts, then swap it in place of the running
/// executable or save it to the Downloads folder.

#include "api/api_client.hpp"
#include "settings/server_control.hpp"
#include "updater/update_outcome.hpp"

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace melvora::updater {

/// Total time limit of the package download.
inline constexpr std::chrono::seconds kDownloadLimit{600};
/// Time limit of every child process the job runs.
inline constexpr std::chrono::seconds kChildLimit{30};

/// What the job reads of the computer; `current()` in the program, fixed folders in tests.
struct UpdateEnvironment {
    std::filesystem::path temp_folder;
    std::optional<std::filesystem::path> running_executable;
    /// The user's home folder (`USERPROFILE` on Windows, `HOME` on Linux), when set.
    std::optional<std::filesystem::path> home;
    /// Opens a folder with the default handler (the saved copy's folder).
    bool open_folder = true;

    [[nodiscard]] static UpdateEnvironment current();
};

/// True when the package's address is one a build may be installed from: https, or http to a
/// loopback address (local servers and tests).
[[nodiscard]] bool package_source_allowed(std::string_view url);

/// True when the offered version may stand in a file name: `[0-9A-Za-z.+-]+`.
[[nodiscard]] bool is_safe_version(std::string_view version);

/// "Exécutable {} introuvable dans l'archive reçue." with the executable's name.
[[nodiscard]] std::string executable_missing_message(std::string_view name);

/// The whole job; always one outcome.
[[nodiscard]] UpdateOutcome download_update(const std::shared_ptr<api::ApiClient>& client, const UpdateInfoDto& offer);
[[nodiscard]] UpdateOutcome download_update(const std::shared_ptr<api::ApiClient>& client, const UpdateInfoDto& offer,
                                            const UpdateEnvironment& env);

// --- Second half: swap-in, restart, fallback ---

/// The running executable's path when an update may replace it in place: a replaceable name,
/// not a development build, in a folder that takes a probe file; none otherwise.
[[nodiscard]] std::optional<std::filesystem::path> replaceable_exe_path(const std::optional<std::filesystem::path>& running);
[[nodiscard]] std::optional<std::filesystem::path> replaceable_exe_path();

/// The folder "Downloads" inside the home folder (not tested for existence).
[[nodiscard]] std::filesystem::path downloads_dir(std::filesystem::path home);

/// "Copie vers le dossier d'installation impossible : {}".
[[nodiscard]] std::string update_copy_failed_message(std::string error);
/// "Impossible de déplacer l'ancienne version : {}".
[[nodiscard]] std::string update_move_old_failed_message(std::string error);

/// Swaps `new_executable` in, or saves it, and yields the job's outcome.
[[nodiscard]] UpdateOutcome install_verified_build(const std::filesystem::path& new_executable,
                                                   const std::filesystem::path& work_folder, const std::string& version,
                                                   const UpdateEnvironment& env);

}  // namespace melvora::updater
