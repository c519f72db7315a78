// The second half of the self-update job: the verified build swapped in place of the running
// executable and started, or saved beside the user's downloads.

#include "updater/names.hpp"
#include "updater/self_update.hpp"

#include "text/case_map.hpp"
#include "platform/platform.hpp"
#include "util/uuid.hpp"

namespace melvora::updater {

namespace {

// run_uninstall matches this same prefix as a literal when it clears the Linux folder, so both
// must change together.
constexpr std::string_view kProbePrefix = ".melvora-probe-";

// Finds out by really writing a small file instead of reading permissions. The random name avoids
// touching a file that is already there.
bool folder_takes_files(const std::filesystem::path& folder) {
    const std::filesystem::path probe = folder / (std::string(kProbePrefix) + fresh_hex8());
    platform::OutputFile f;
    if (!f.open(probe).ok) return false;
    const bool written = f.write("ok").ok;
    // Kept apart from the write result so that the file is closed even after a failed write;
    // Windows would otherwise refuse to delete the open probe.
    const bool closed = f.finish().ok;
    (void)platform::remove_file(probe);
    return written && closed;
}

// The fallback when the running executable cannot be replaced: the build is put where the user can
// find it and is not started.
UpdateOutcome save_copy(const std::filesystem::path& new_executable, const std::filesystem::path& work_folder,
                        const std::string& version, const UpdateEnvironment& env) {
    // The work folder is the destination of last resort, used when no home is known or it has no
    // "Downloads" folder.
    std::filesystem::path destination = work_folder;
    if (env.home) {
        const std::filesystem::path downloads = downloads_dir(*env.home);
        std::error_code ec;
        if (std::filesystem::is_directory(downloads, ec)) destination = downloads;
    }
    // The server's version text becomes part of the name only when it is a plain version.
    const std::string name = std::string(kSavedPrefix) + (is_safe_version(version) ? version : "nouvelle-version") +
                             std::string(kSavedSuffix);
    // On Windows version 1.4.0 gives "Melvora-1.4.0.exe", while a text such as "../x" gives
    // "Melvora-nouvelle-version.exe" and so cannot lead out of the destination.
    const std::filesystem::path copy = destination / name;
    if (platform::Outcome r = platform::copy_file(new_executable, copy); !r.ok) {
        return UpdateOutcome::failed("Copie de la mise à jour impossible : " + r.error);
    }
    // Opening the folder is a courtesy: its result is dropped and the outcome stays a success.
    if (env.open_folder) (void)platform::open_with_default(platform::path_text(destination));
    return {UpdateOutcome::Kind::SavedToDownloads, platform::path_text(copy)};
}

}  // namespace

// The version digit of a version 4 UUID is the thirteenth, so the eight kept here are all random.
std::string fresh_hex8() {
    std::string hex = Uuid::new_v4().to_string();
    std::erase(hex, '-');
    return hex.substr(0, 8);
}

// The tests on the path text come first and the probe file last, so a path refused by its name or
// folder causes no write. An empty result sends install_verified_build to save_copy.
std::optional<std::filesystem::path> replaceable_exe_path(const std::optional<std::filesystem::path>& running) {
    if (!running) return std::nullopt;
    if (!is_replaceable_name(text::lower_case(platform::path_text(running->filename())))) return std::nullopt;
    // The folder text is lower case with a separator at both ends, so
    // "/home/a/target/debug/melvora" is refused but "/target/debug-old/" is not.
    if (text::lower_case(platform::path_text(*running)).find(kDevelopmentFolder) != std::string::npos) return std::nullopt;
    // A bare file name gives no folder to probe or to rename in.
    if (!running->has_parent_path()) return std::nullopt;
    if (!folder_takes_files(running->parent_path())) return std::nullopt;
    return running;
}

std::optional<std::filesystem::path> replaceable_exe_path() { return replaceable_exe_path(platform::current_executable()); }

std::filesystem::path downloads_dir(std::filesystem::path home) { return std::move(home) / "Downloads"; }

std::string update_copy_failed_message(std::string error) {
    return "Copie vers le dossier d'installation impossible : " + std::move(error);
}

std::string update_move_old_failed_message(std::string error) {
    return "Impossible de déplacer l'ancienne version : " + std::move(error);
}

// Stages the build, moves the running executable aside, renames the staged file into place and
// starts it. Each failure has its own message, because each leaves the folder in a different
// state.
UpdateOutcome install_verified_build(const std::filesystem::path& new_executable,
                                     const std::filesystem::path& work_folder, const std::string& version,
                                     const UpdateEnvironment& env) {
    const std::optional<std::filesystem::path> target = replaceable_exe_path(env.running_executable);
    if (!target) return save_copy(new_executable, work_folder, version, env);

    const std::filesystem::path folder = target->parent_path();
    const std::filesystem::path staged = folder / kStagedExecutable;
    // No rename has happened yet, so a failure here leaves the running program under its own name.
    if (platform::Outcome r = platform::copy_file(new_executable, staged); !r.ok) {
        return UpdateOutcome::failed(update_copy_failed_message(r.error));
    }
    platform::remove_origin_mark(staged);
    // Kept as text because the message for a failed restore tells the user this name.
    const std::string old_name = std::string(kOldPrefix) + fresh_hex8() + std::string(kOldSuffix);
    const std::filesystem::path old = folder / old_name;
    if (platform::Outcome r = platform::rename_file(*target, old); !r.ok) {
        return UpdateOutcome::failed(update_move_old_failed_message(r.error));
    }
    if (platform::Outcome r = platform::rename_file(staged, *target); !r.ok) {
        // The outcome of the restore selects the message: either the old version is back, or the
        // user learns under which name it remains.
        if (platform::rename_file(old, *target).ok) {
            return UpdateOutcome::failed("Remplacement impossible (ancienne version restaurée) : " + r.error);
        }
        return UpdateOutcome::failed("Remplacement impossible : " + r.error + " ; l'ancienne version est restée sous le nom " +
                                     old_name + ".");
    }
    // A failed start is not rolled back: the new build keeps the target name and the old one stays
    // beside it.
    if (platform::Outcome r = platform::start_program(*target, {}, folder); !r.ok) {
        return UpdateOutcome::failed("La nouvelle version v" + version +
                                     " est en place mais n'a pas pu être démarrée : " + r.error);
    }
    // Reached only after a successful start. The fallback must not do this, since the saved copy
    // may itself lie in the work folder.
    platform::remove_tree(work_folder);
    return {UpdateOutcome::Kind::Installed, "Melvora v" + version + " installé : redémarrage en cours…"};
}

}  // namespace melvora::updater
