// The program as its own per-user installer and uninstaller, run before any window exists.

#include "updater/install_location.hpp"
#include "updater/leftovers.hpp"
#include "updater/names.hpp"
#include "updater/self_update.hpp"
#include "updater/uninstall_entry.hpp"
#include "updater/updater.hpp"

#include "platform/platform.hpp"

#include <optional>

namespace melvora::updater {

namespace {

#ifdef _WIN32
// Falls back to "." when the path has no folder part, so the shortcut's working directory is not
// left empty.
std::string folder_text_of(const std::filesystem::path& p) {
    return p.has_parent_path() ? platform::path_text(p.parent_path()) : std::string(".");
}

// PowerShell takes everything after -Command as the script, so that switch must stay last and the
// script text must follow it.
const std::vector<std::string> kPowerShell{"-NoProfile", "-NonInteractive", "-WindowStyle", "Hidden", "-Command"};

// The result is dropped: a shortcut that cannot be written or removed does not make the install or
// uninstall fail. The child gets at most kChildLimit, 30 seconds.
void run_powershell(const std::string& script) {
    std::vector<std::string> args = kPowerShell;
    args.push_back(script);
    (void)platform::run_hidden_for("powershell", args, kChildLimit);
}
#endif

/// The install steps; the failed step's text, none when the installed copy started.
std::optional<std::string> install(const std::filesystem::path& running) {
    // Without an install folder the steps stop here, before anything on disk has changed.
    const std::optional<std::filesystem::path> folder = install_dir();
    if (!folder) return missing_install_root_message();
    if (platform::Outcome r = platform::make_folders(*folder); !r.ok) {
        return "Impossible de créer le dossier d'installation : " + r.error;
    }
    const std::filesystem::path target = *folder / kInstalledExecutable;
    // The copy goes to a second name in the same folder, so a copy that breaks off halfway leaves
    // an existing target as it was. What follows is then only a rename inside one folder.
    const std::filesystem::path staged = *folder / kStagedExecutable;
    if (platform::Outcome r = platform::copy_file(running, staged); !r.ok) return "Copie de Melvora impossible : " + r.error;
    platform::remove_origin_mark(staged);
    // A readable size serves as the test that a previous build is there; a first install takes the
    // shorter branch with a single rename.
    if (platform::file_size(target)) {
        // Windows lets a running executable be renamed but not overwritten, hence the move aside.
        // The random digits, as in "Melvora.old-1a2b3c4d.exe", keep the name apart from builds
        // moved aside earlier.
        const std::filesystem::path old = *folder / (std::string(kOldPrefix) + fresh_hex8() + std::string(kOldSuffix));
        if (platform::Outcome r = platform::rename_file(target, old); !r.ok) {
            return "Impossible de remplacer l'ancienne version : " + r.error;
        }
        // Between the two renames nothing stands under the target name, so a failure here renames
        // the previous build back before the message is returned.
        if (platform::Outcome r = platform::rename_file(staged, target); !r.ok) {
            (void)platform::rename_file(old, target);
            return "Installation interrompue (version restaurée) : " + r.error;
        }
    } else if (platform::Outcome r = platform::rename_file(staged, target); !r.ok) {
        return "Finalisation impossible : " + r.error;
    }
#ifdef _WIN32
    // Runs after the swap, because the shortcuts take both their target and their icon from the
    // file at this path.
    run_powershell(shortcut_script(platform::path_text(target), folder_text_of(target)));
#endif
    // On Windows the entry records the size of the target, so the file must already be in place.
    // Nothing is returned, so a failure here does not stop the start below.
    register_uninstall_entry(target);
    // A failed start is reported as a failed install, yet the files, the shortcuts and the entry
    // stay as written.
    if (platform::Outcome r = platform::start_program(target, {}, *folder); !r.ok) {
        return install_launch_failed_message(r.error);
    }
    return std::nullopt;
}

}  // namespace

// Works on UTF-8 bytes and adds the enclosing quotes itself: L'app becomes 'L''app'. Callers must
// not put quotes of their own around the result.
std::string powershell_quoted(std::string_view text) {
    std::string out = "'";
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Plain char may be signed, and the byte 0xE2 would then be negative and not equal 0xE2;
        // the cast makes the comparisons hold.
        const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
        if (text[i] == '\'') {
            out += "''";
        } else if (byte(i) == 0xE2 && i + 2 < text.size() && byte(i + 1) == 0x80 && byte(i + 2) >= 0x98 &&
                   byte(i + 2) <= 0x9B) {
            // U+2018 to U+201B end a PowerShell string as the apostrophe does.
            const std::string_view quote = text.substr(i, 3);
            out += quote;
            out += quote;
            // Steps over the two remaining bytes of the character; the loop's own increment passes
            // the first.
            i += 2;
        } else {
            out += text[i];
        }
    }
    out += '\'';
    return out;
}

// Both paths are quoted once into $t and $d, and later lines use only those variables. A link is
// written when it is absent or already points at the target, compared without regard to case; a
// "Melvora.lnk" that leads to another program is kept. CreateShortcut on an existing link loads
// it, and only Save writes to disk.
std::string shortcut_script(const std::string& target, const std::string& folder) {
    return "$s = New-Object -ComObject WScript.Shell\n"
           "$t = " + powershell_quoted(target) + "\n"
           "$d = " + powershell_quoted(folder) + "\n"
           "$links = @(\n"
           "  (Join-Path ([Environment]::GetFolderPath('Programs')) 'Melvora.lnk'),\n"
           "  (Join-Path ([Environment]::GetFolderPath('DesktopDirectory')) 'Melvora.lnk')\n"
           ")\n"
           "foreach ($l in $links) {\n"
           "  if (-not (Test-Path $l) -or ($s.CreateShortcut($l).TargetPath -ieq $t)) {\n"
           "    $sc = $s.CreateShortcut($l)\n"
           "    $sc.TargetPath = $t\n"
           "    $sc.WorkingDirectory = $d\n"
           "    $sc.IconLocation = \"$t,0\"\n"
           "    $sc.Description = \"Melvora — Exploitation du transport de voyageurs\"\n"
           "    $sc.Save()\n"
           "  }\n"
           "}";
}

// Looks in the same two places under the same link name as shortcut_script, so a change to one
// must be made in the other. Test-Path comes first because CreateShortcut also yields an object
// for a link that does not exist.
std::string shortcut_removal_script(const std::string& target) {
    return "$s = New-Object -ComObject WScript.Shell\n"
           "$t = " + powershell_quoted(target) + "\n"
           "foreach ($l in @(\n"
           "  (Join-Path ([Environment]::GetFolderPath('Programs')) 'Melvora.lnk'),\n"
           "  (Join-Path ([Environment]::GetFolderPath('DesktopDirectory')) 'Melvora.lnk')\n"
           ")) {\n"
           "  if ((Test-Path $l) -and ($s.CreateShortcut($l).TargetPath -ieq $t)) { Remove-Item -Force $l }\n"
           "}";
}

std::optional<std::string> folder_removal_command(const std::string& folder) {
    // cmd expands %…% even inside double quotes: such a folder is left in place.
    if (folder.find('%') != std::string::npos || folder.find('"') != std::string::npos) return std::nullopt;
    // Three pings to the loopback address are sent about a second apart, which gives a pause of
    // roughly two seconds. The single "&" runs rmdir whatever ping returned, and the quotes keep a
    // folder with spaces as one argument.
    return "ping -n 3 127.0.0.1 >nul & rmdir /s /q \"" + folder + "\"";
}

int run_self_install(const std::filesystem::path& executable) {
    // A value here is the failure text and an empty optional means success. The exit code is
    // therefore also 1 when everything was installed but the new copy did not start.
    if (std::optional<std::string> failure = install(executable)) {
        show_message_box("L'installation n'a pas abouti : " + *failure, kMbIconError);
        return 1;
    }
    return 0;
}

int run_uninstall(const std::filesystem::path& executable) {
    // A copy that runs from elsewhere is turned away before the question is asked, so it cannot
    // remove the installed one.
    if (!is_installed_copy(executable)) {
        show_message_box("Ce Melvora n'a pas été installé : il suffit de supprimer son fichier.", kMbIconInformation);
        return 1;
    }
    // Any answer but yes ends the run with nothing removed, and counts as success because the user
    // chose it.
    if (show_message_box("Désinstaller Melvora de cet ordinateur ? Vos données restent sur le serveur.",
                         kMbYesNoWarning) != kIdYes) {
        return 0;
    }
#ifdef _WIN32
    // Links are matched by the running executable's path, so those that point elsewhere survive.
    run_powershell(shortcut_removal_script(platform::path_text(executable)));
#endif
    remove_uninstall_entry(executable);
    if (const std::optional<std::filesystem::path> folder = install_dir()) {
#ifdef _WIN32
        // The running executable cannot be deleted while it runs: a delayed command removes the
        // folder once this process has ended.
        if (std::optional<std::string> command = folder_removal_command(platform::path_text(*folder))) {
            (void)platform::start_hidden_command("cmd.exe", "/c " + *command, platform::temp_folder());
        }
#else
        // The settings live in this same folder ("data"): only the program's own files go, and
        // the folder with them when nothing else is left. A running executable may be unlinked.
        if (const auto names = platform::folder_entry_names(*folder)) {
            for (const std::string& name : *names) {
                if (name == kInstalledExecutable || name == kAlternateExecutable || is_leftover_name(name) ||
                    name.starts_with(".melvora-probe-")) {
                    (void)platform::remove_file(*folder / name);
                }
            }
        }
        // Removes the folder only when it is empty; with the error code given, a folder that still
        // holds settings is left alone and no exception is thrown.
        std::error_code ec;
        std::filesystem::remove(*folder, ec);
#endif
    }
    return 0;
}

}  // namespace melvora::updater
