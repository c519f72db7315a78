// The install folder, the installed-copy test, the uninstall entry and its command lines, the
// leftover clean-up, and the built program installing and uninstalling itself in a fresh home.
#include "updater/install_location.hpp"
#include "updater/leftovers.hpp"
#include "updater/names.hpp"
#include "updater/uninstall_entry.hpp"
#include "updater/updater.hpp"
#include "updater_test_support.hpp"

#include "platform/platform.hpp"

#include <cstdlib>

namespace melvora::updater {
namespace {

using test::read_text;
using test::TempFolder;
using test::write_text;
namespace fs = std::filesystem;

// In these cases the first argument is left out, so the second, the data folder, decides if it is
// absolute; otherwise the third, the home folder, gets .local/share added.
TEST(InstallLocation, FolderFromTheUsersDataFolder) {
    EXPECT_EQ(install_dir_from(std::nullopt, fs::path("/x/data"), fs::path("/home/m")), fs::path("/x/data/Melvora"));
    EXPECT_EQ(install_dir_from(std::nullopt, fs::path("/x/data/"), fs::path("/home/m")), fs::path("/x/data/Melvora"));
    // An empty or relative XDG_DATA_HOME is passed over.
    EXPECT_EQ(install_dir_from(std::nullopt, fs::path(""), fs::path("/home/m")), fs::path("/home/m/.local/share/Melvora"));
    EXPECT_EQ(install_dir_from(std::nullopt, fs::path("rel"), fs::path("/home/m")), fs::path("/home/m/.local/share/Melvora"));
    EXPECT_EQ(install_dir_from(std::nullopt, std::nullopt, fs::path("/home/m")), fs::path("/home/m/.local/share/Melvora"));
    // With neither folder known there is no fallback such as the working directory: the result is
    // empty.
    EXPECT_EQ(install_dir_from(std::nullopt, std::nullopt, std::nullopt), std::nullopt);
    EXPECT_EQ(missing_install_root_message(), "Variable HOME introuvable.");
}

TEST(InstallLocation, InstalledCopyComparesFolderTextsIgnoringAsciiCaseOnly) {
    const std::string folder = "C:\\Users\\user1\\AppData\\Local\\Programs\\Melvora";
    EXPECT_TRUE(same_folder_text("c:\\USERS\\user1\\appdata\\LOCAL\\programs\\MELVORA", folder));
    EXPECT_FALSE(same_folder_text("C:\\Users\\user1\\AppData\\Local\\Programs\\Melvora\\old", folder));
    // The comparison is of text, not of paths, so one trailing backslash makes the folders differ;
    // both sides must come in the same form.
    EXPECT_FALSE(same_folder_text(folder + "\\", folder));
    // É and é differ only in bytes outside ASCII, which are compared as they are.
    EXPECT_FALSE(same_folder_text("C:\\Users\\équipe", "C:\\Users\\Équipe"));
    EXPECT_TRUE(same_folder_text("C:\\Users\\Équipe", "C:\\Users\\Équipe"));

    // Only the program's direct parent counts: a copy in the subfolder "old" is not the installed
    // one, nor is a bare relative name or any copy when no install folder is known.
    EXPECT_TRUE(is_installed_copy_in("/home/m/.local/share/Melvora/melvora", fs::path("/home/m/.local/share/Melvora")));
    EXPECT_FALSE(is_installed_copy_in("/home/m/.local/share/Melvora/old/melvora", fs::path("/home/m/.local/share/Melvora")));
    EXPECT_FALSE(is_installed_copy_in("/home/m/Downloads/melvora", fs::path("/home/m/.local/share/Melvora")));
    EXPECT_FALSE(is_installed_copy_in("melvora", fs::path("Melvora")));
    EXPECT_FALSE(is_installed_copy_in("/a/melvora", std::nullopt));
}

TEST(InstallLocation, LaunchFailureText) {
    const std::string text = install_launch_failed_message(platform::os_error_text(5));
    // Only the two ends are checked, since the words between them come from the operating system.
    EXPECT_TRUE(text.starts_with("Impossible d'ouvrir Melvora après installation : ")) << text;
    EXPECT_TRUE(text.ends_with(" (os error 5)")) << text;
}

TEST(UninstallEntry, ValuesInOrder) {
    const auto values = uninstall_entry_values("C:\\Program Files\\Melvora\\Melvora.exe", "C:\\Program Files\\Melvora",
                                               std::uint64_t{2047});
    // The order is part of the contract: RegCommandLines below picks values by index. 2047 bytes
    // give an EstimatedSize of 1, as 2047 / 1024 is rounded down. The program path in
    // UninstallString is quoted because of its space, with the option outside the quotes.
    const std::vector<RegistryValue> expected{
        {"DisplayName", "REG_SZ", "Melvora"},
        {"DisplayVersion", "REG_SZ", "2.2.1"},
        {"Publisher", "REG_SZ", "Melvora"},
        {"DisplayIcon", "REG_SZ", "C:\\Program Files\\Melvora\\Melvora.exe"},
        {"InstallLocation", "REG_SZ", "C:\\Program Files\\Melvora"},
        {"UninstallString", "REG_SZ", "\"C:\\Program Files\\Melvora\\Melvora.exe\" --desinstaller"},
        {"EstimatedSize", "REG_DWORD", "1"},
        {"NoModify", "REG_DWORD", "1"},
        {"NoRepair", "REG_DWORD", "1"},
    };
    EXPECT_EQ(values, expected);
    // The length counts the HKCU prefix and single backslashes, so a lost or doubled separator
    // shows up here.
    EXPECT_EQ(kUninstallKey.size(), 64u);
}

TEST(UninstallEntry, EstimatedSizeInWholeKibibytes) {
    // Sizes round down, so 1023 bytes give 0 and 1024 give 1. An unknown size gives the fixed
    // 15000, not 0.
    const std::pair<std::optional<std::uint64_t>, std::uint64_t> cases[] = {
        {0, 0}, {1023, 0}, {1024, 1}, {2047, 1}, {1048576, 1024}, {std::nullopt, 15000},
    };
    for (const auto& [bytes, kib] : cases) EXPECT_EQ(estimated_size_kib(bytes), kib);
}

TEST(UninstallEntry, RegCommandLines) {
    // The "." gives InstallLocation a value that needs no quotes, and the missing size makes
    // EstimatedSize 15000; the last two checks rely on both.
    const auto values = uninstall_entry_values("C:\\Program Files\\Melvora\\Melvora.exe", ".", std::nullopt);
    // Joins the arguments with the program's own Windows quoting, so the checks see the whole
    // line, escapes included.
    auto line = [](const RegistryValue& v) {
        std::vector<std::string> words{"reg"};
        for (const std::string& a : reg_add_args(v)) words.push_back(a);
        return platform::windows_command_line(words);
    };
    EXPECT_EQ(line(values[0]),
              "reg add HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Melvora /v DisplayName /t REG_SZ "
              "/d Melvora /f");
    // The /d argument of UninstallString: quoted, its inner quotes escaped.
    EXPECT_EQ(line(values[5]),
              "reg add HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Melvora /v UninstallString /t "
              "REG_SZ /d \"\\\"C:\\Program Files\\Melvora\\Melvora.exe\\\" --desinstaller\" /f");
    // "/d . /f" is 7 characters long, so finding it at size - 7 means that it ends the line; a
    // failed search gives npos and does not match.
    EXPECT_EQ(line(values[4]).find("/d . /f"), line(values[4]).size() - 7);
    EXPECT_TRUE(line(values[6]).ends_with(" /d 15000 /f"));
}

TEST(CommandLines, WindowsQuotingAndPowerShellStrings) {
    EXPECT_EQ(platform::windows_command_line({"a", "", "b c", "d\\\"e", "f\\", "g h\\"}),
              "a \"\" \"b c\" d\\\\\\\"e f\\ \"g h\\\\\"");
    EXPECT_EQ(powershell_quoted("C:\\Users\\O'Brien"), "'C:\\Users\\O''Brien'");
    // PowerShell also takes U+2019 and U+201B as single quotes, so they are doubled like the plain
    // one. U+201C is a double quote and stays single inside such a string.
    EXPECT_EQ(powershell_quoted("a\u2019b\u201Bc\u201Cd"), "'a\u2019\u2019b\u201B\u201Bc\u201Cd'");
    EXPECT_NE(shortcut_script("C:\\Users\\O'Brien\\Melvora.exe", "C:\\Users\\O'Brien")
                  .find("$t = 'C:\\Users\\O''Brien\\Melvora.exe'\n$d = 'C:\\Users\\O''Brien'\n"),
              std::string::npos);
    EXPECT_TRUE(shortcut_script("t", "d").ends_with("    $sc.Save()\n  }\n}"));
    EXPECT_NE(shortcut_removal_script("t").find("{ Remove-Item -Force $l }\n}"), std::string::npos);
    // The three pings serve as a pause of about two seconds before rmdir, because Windows does not
    // delete the file of a program that is still running.
    EXPECT_EQ(folder_removal_command("C:\\Users\\m\\AppData\\Local\\Programs\\Melvora"),
              "ping -n 3 127.0.0.1 >nul & rmdir /s /q \"C:\\Users\\m\\AppData\\Local\\Programs\\Melvora\"");
    // cmd expands %NAME% even inside quotes, so the command could delete another folder than the
    // one given; no command is made for such a path.
    EXPECT_EQ(folder_removal_command("C:\\Users\\%USERNAME%\\Melvora"), std::nullopt);
}

TEST(UninstallEntry, DesktopEntryQuotesTheProgram) {
    const std::string text = desktop_entry_text("/home/m/my $apps/melvora", "/home/m/my $apps");
    EXPECT_TRUE(text.starts_with("[Desktop Entry]\nType=Application\n"));
    // Two layers of escaping: reading the entry turns the two backslashes into one, and the
    // quoting rule of Exec then reads \$ as a plain dollar. Path is not a command line and stays
    // unquoted.
    EXPECT_NE(text.find("\nExec=\"/home/m/my \\\\$apps/melvora\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nPath=/home/m/my $apps\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nIcon=melvora\n"), std::string::npos);
    // A percent sign starts a field code in Exec, so a literal one is doubled.
    EXPECT_NE(desktop_entry_text("/a/100%/melvora", "/a").find("Exec=\"/a/100%%/melvora\""), std::string::npos);
}

// Case is ignored, and nothing need follow "melvora.old-". The dot after "maj" is required:
// "melvora.maj.new" counts, "Melvora.maj" does not. The program's own name must never match, or
// the clean-up would delete it.
TEST(Leftovers, NamesThatCount) {
    EXPECT_TRUE(is_leftover_name("Melvora.old-3f9a0c1e.exe"));
    EXPECT_TRUE(is_leftover_name("MELVORA.MAJ.EXE"));
    EXPECT_TRUE(is_leftover_name("melvora.old-"));
    EXPECT_TRUE(is_leftover_name("melvora.maj.new"));
    EXPECT_FALSE(is_leftover_name("Melvora.maj"));
    EXPECT_FALSE(is_leftover_name("Melvora.exe"));
    EXPECT_FALSE(is_leftover_name("melvora-desktop.exe"));
    EXPECT_FALSE(is_leftover_name(".melvora-probe-12345678"));
    EXPECT_FALSE(is_leftover_name("melvora-maj-12345678"));
}

TEST(Leftovers, PassesUntilNothingFailsOrEight) {
    {
        TempFolder t;
        write_text(t.path / "melvora", "exe");
        write_text(t.path / "melvora.old-0badcafe", "old");
        write_text(t.path / "Melvora.maj.exe", "staged");
        write_text(t.path / "notes.txt", "keep");
        int pauses = 0;
        // The result is the number of passes made. Both leftovers go in the first one, so there is
        // no pause.
        EXPECT_EQ(remove_leftovers(t.path, [&] { ++pauses; }), 1);
        EXPECT_EQ(pauses, 0);
        EXPECT_TRUE(fs::exists(t.path / "melvora"));
        EXPECT_TRUE(fs::exists(t.path / "notes.txt"));
        EXPECT_FALSE(fs::exists(t.path / "melvora.old-0badcafe"));
        EXPECT_FALSE(fs::exists(t.path / "Melvora.maj.exe"));
    }
    {
        // A folder of a leftover's name can never be deleted as a file.
        TempFolder t;
        fs::create_directories(t.path / "melvora.old-x");
        write_text(t.path / "melvora.old-12345678", "old");
        int pauses = 0;
        // Each failed pass is followed by a pause, the eighth included. The folder that cannot be
        // deleted does not keep the file beside it from going.
        EXPECT_EQ(remove_leftovers(t.path, [&] { ++pauses; }), 8);
        EXPECT_EQ(pauses, 8);
        EXPECT_TRUE(fs::exists(t.path / "melvora.old-x"));
        EXPECT_FALSE(fs::exists(t.path / "melvora.old-12345678"));
    }
    {
        // Held for a while: the pass after it is released deletes it.
        TempFolder t;
        fs::create_directories(t.path / "melvora.old-held");
        int pauses = 0;
        // Passes 1 to 3 fail; the third pause removes the folder, so pass 4 meets no failure and
        // is the last.
        EXPECT_EQ(remove_leftovers(t.path,
                                   [&] {
                                       if (++pauses == 3) fs::remove(t.path / "melvora.old-held");
                                   }),
                  4);
    }
    // A folder that cannot be listed counts as no pass at all and raises no error.
    EXPECT_EQ(remove_leftovers("/nonexistent/melvora-folder", [] {}), 0);
}

// --- The built program, in a fresh home ---

/// A fresh home, data folder and a stand-in zenity that answers every box with `answer` and
/// writes its arguments to a file; the program is run with them.
struct Home {
    // Must stay the first member: the paths below are initialised from it, in order of
    // declaration.
    TempFolder t;
    fs::path data = t.path / "data";
    fs::path bin = t.path / "bin";
    fs::path boxes = t.path / "boxes.txt";

    // The exit code is the answer, 0 for Yes and 1 for No. The variables belong to the test
    // process and reach the program by inheritance; a later Home replaces them and puts its own
    // bin first in PATH, so its zenity is the one found.
    explicit Home(int answer) {
        fs::create_directories(data);
        // Writes one argument per line and appends, so the boxes of several runs in the same Home
        // add up.
        write_text(bin / "zenity", "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + boxes.string() + "'\nexit " +
                                       std::to_string(answer) + "\n");
        fs::permissions(bin / "zenity", fs::perms::owner_all);
        setenv("HOME", t.path.c_str(), 1);
        setenv("XDG_DATA_HOME", data.c_str(), 1);
        setenv("PATH", (bin.string() + ":" + std::getenv("PATH")).c_str(), 1);
        setenv("DISPLAY", ":melvora-test-none", 1);  // the stand-in zenity needs no display
        unsetenv("WAYLAND_DISPLAY");
    }

    fs::path installed() const { return data / "Melvora" / "melvora"; }
    int run(const fs::path& exe, std::vector<std::string> args = {}) const {
        const platform::ProcessOutcome r = platform::run_hidden_for(exe, args, std::chrono::seconds(30));
        EXPECT_TRUE(r.started) << r.error;
        return r.exit_code;
    }
};

TEST(SelfInstall, InstallsIntoTheDataFolderRegistersAndUninstalls) {
    Home h(0);  // every question answered Yes
    const fs::path installer = h.t.path / "Downloads" / "Melvora-Installation-2.2.1";
    fs::create_directories(installer.parent_path());
    fs::copy_file(MELVORA_EXECUTABLE, installer);
    // The settings of the program live in the same data folder and must survive the uninstall.
    write_text(h.data / "Melvora" / "data" / "client-settings.json", "{}");
    // This also means that the install folder exists before the first install.
    write_text(h.data / "Melvora" / "melvora.maj.new", "stale staged copy");

    EXPECT_EQ(h.run(installer), 0) << read_text(h.boxes);
    EXPECT_EQ(read_text(h.installed()), read_text(MELVORA_EXECUTABLE));
    const fs::path entry = desktop_entry_path(h.data);
    EXPECT_NE(read_text(entry).find("Exec=\"" + h.installed().string() + "\""), std::string::npos) << read_text(entry);
    EXPECT_TRUE(fs::exists(desktop_icon_path(h.data)));
    // A successful install neither asks nor reports anything through zenity.
    EXPECT_FALSE(fs::exists(h.boxes)) << read_text(h.boxes);

    // Installing over the earlier copy moves it aside under an old name.
    EXPECT_EQ(h.run(installer), 0);
    EXPECT_EQ(h.run(h.installed(), {"--controle"}), 0);

    // The program deletes the very file it runs from, which Linux allows.
    EXPECT_EQ(h.run(h.installed(), {"--desinstaller"}), 0);
    EXPECT_NE(read_text(h.boxes).find("--text=Désinstaller Melvora de cet ordinateur ? Vos données restent sur le serveur."),
              std::string::npos)
        << read_text(h.boxes);
    EXPECT_FALSE(fs::exists(h.installed()));
    EXPECT_FALSE(fs::exists(entry));
    EXPECT_FALSE(fs::exists(desktop_icon_path(h.data)));
    EXPECT_EQ(read_text(h.data / "Melvora" / "data" / "client-settings.json"), "{}");
}

TEST(SelfInstall, UninstallDeclinedOrOfACopyThatIsNotInstalled) {
    {
        Home h(1);  // No
        fs::create_directories(h.installed().parent_path());
        fs::copy_file(MELVORA_EXECUTABLE, h.installed());
        // Declining is not an error: the exit code is 0 and the copy stays.
        EXPECT_EQ(h.run(h.installed(), {"--desinstaller"}), 0);
        EXPECT_TRUE(fs::exists(h.installed()));
    }
    {
        Home h(0);
        const fs::path elsewhere = h.t.path / "Downloads" / "melvora";
        fs::create_directories(elsewhere.parent_path());
        fs::copy_file(MELVORA_EXECUTABLE, elsewhere);
        EXPECT_EQ(h.run(elsewhere, {"--uninstall"}), 1);
        EXPECT_NE(read_text(h.boxes).find("--text=Ce Melvora n'a pas été installé : il suffit de supprimer son fichier."),
                  std::string::npos)
            << read_text(h.boxes);
        EXPECT_TRUE(fs::exists(elsewhere));
    }
}

TEST(SelfInstall, FailureShowsTheStepInTheErrorBox) {
    Home h(0);
    // A file where the install folder should be.
    write_text(h.data / "Melvora", "not a folder");
    const fs::path installer = h.t.path / "melvora-installation";
    fs::copy_file(MELVORA_EXECUTABLE, installer);
    EXPECT_EQ(h.run(installer), 1);
    const std::string boxes = read_text(h.boxes);
    EXPECT_NE(boxes.find("--error"), std::string::npos) << boxes;
    // The text is checked up to the colon only, as the system's reason follows it.
    EXPECT_NE(boxes.find("--text=L'installation n'a pas abouti : Impossible de créer le dossier d'installation : "),
              std::string::npos)
        << boxes;
}

}  // namespace
}  // namespace melvora::updater
