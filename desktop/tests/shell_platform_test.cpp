/*
 * Exercises the platform layer on a real system: environment variables, folders, file writes,
 * child processes and dialogs. Each test that touches files works in a temporary folder. Desktop
 * programs such as xdg-open and zenity are replaced by small shell scripts placed in such a
 * folder, with PATH pointing at it, so the tests can read the arguments passed and choose the exit
 * code. Scripts that run in the background leave a result file, which the test waits for before
 * reading it.
 */
#include "app/state/app.hpp"
#include "platform/platform.hpp"
#include "platform/zenity.hpp"
#include "test_env.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace melvora::platform {
namespace {

namespace fs = std::filesystem;

using test::EnvOverride;
using test::TempDir;
using test::write_script;

// Reads in binary mode, so the bytes come back unchanged. A file that cannot be opened gives an
// empty string, the same as an empty file.
std::string read_text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Beyond stray bytes, the check must refuse sequences that are well formed by length but forbidden
// by UTF-8: overlong forms, surrogates and values past the last code point.
TEST(Platform, Utf8Check) {
    struct Case {
        std::string bytes;
        bool valid;
    } cases[] = {
        {"", true},
        {"ascii", true},
        {"Énergie — 1 €", true},
        {"\xF0\x9F\x9A\x8C", true},  // bus emoji
        {"\xff", false},
        {"\xC3", false},              // cut short
        {"\xC0\xAF", false},          // overlong '/'
        {"\xED\xA0\x80", false},      // surrogate
        {"\xF4\x90\x80\x80", false},  // above U+10FFFF
    };
    for (const Case& c : cases) EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << c.bytes;
}

TEST(Platform, EnvironmentVariables) {
    EnvOverride set("MELVORA_TEST_ENV", "Val d'Oise é");
    EnvVar v = env_var("MELVORA_TEST_ENV");
    EXPECT_EQ(v.status, EnvVar::Status::Set);
    EXPECT_EQ(v.value, "Val d'Oise é");

    EnvOverride unset("MELVORA_TEST_ENV_UNSET", nullptr);
    EXPECT_EQ(env_var("MELVORA_TEST_ENV_UNSET").status, EnvVar::Status::Unset);

    // The byte E9 is é in Latin-1 but is cut short as UTF-8. The variable exists, so the status is
    // neither Set nor Unset, and the value stays empty.
    EnvOverride bad("MELVORA_TEST_ENV_BAD", "caf\xe9");
    v = env_var("MELVORA_TEST_ENV_BAD");
    EXPECT_EQ(v.status, EnvVar::Status::NotUnicode);
    EXPECT_TRUE(v.value.empty());

    // A variable set to nothing is still set; only an absent one counts as Unset.
    EnvOverride empty("MELVORA_TEST_ENV_EMPTY", "");
    EXPECT_EQ(env_var("MELVORA_TEST_ENV_EMPTY").status, EnvVar::Status::Set);
}

TEST(Platform, Folders) {
    TempDir dir;
    {
        EnvOverride tmp("TMPDIR", dir.path.c_str());
        EXPECT_EQ(temp_folder(), dir.path);
    }
    {
        EnvOverride xdg("XDG_DATA_HOME", dir.path.c_str());
        EXPECT_EQ(user_data_folder(), dir.path);
    }
    auto exe = current_executable();
    ASSERT_TRUE(exe);
    EXPECT_TRUE(exe->is_absolute());
    // Compares the files themselves and not the path texts, since /proc/self/exe is a link.
    EXPECT_TRUE(fs::equivalent(*exe, "/proc/self/exe"));
}

TEST(Platform, AtomicWriteReplacesTheWholeFile) {
    TempDir dir;
    const fs::path file = dir.path / "settings.json";
    ASSERT_TRUE(write_file_atomically(file, "a long first content").ok);
    // Shorter than the first content on purpose: writing over the old bytes without replacing the
    // file would leave "shortg first content".
    ASSERT_TRUE(write_file_atomically(file, "short").ok);
    EXPECT_EQ(read_text(file), "short");
    ASSERT_TRUE(write_file_atomically(file, "").ok);
    EXPECT_EQ(read_text(file), "");
    // Only the file itself is left: no temporary file beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1);

    const Outcome missing = write_file_atomically(dir.path / "absent" / "x.json", "data");
    EXPECT_FALSE(missing.ok);
    EXPECT_FALSE(missing.error.empty());
}

// The old content must survive a write that fails.
TEST(Platform, AtomicWriteFailureKeepsTheOldFile) {
    if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    TempDir dir;
    const fs::path file = dir.path / "data.bin";
    ASSERT_TRUE(write_file_atomically(file, "old").ok);
    // Without write permission on the folder no new file can be created in it, although data.bin
    // itself stays writable. The refusal therefore shows that the write goes through a new file.
    fs::permissions(dir.path, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(write_file_atomically(file, "new").ok);
    // Entries can be removed only from a writable folder, so the permission is given back before
    // the test ends.
    fs::permissions(dir.path, fs::perms::owner_all);
    EXPECT_EQ(read_text(file), "old");
}

TEST(Platform, ReadWholeFile) {
    TempDir dir;
    // The length is given because the text contains a zero byte; without it the string would end
    // after "a".
    const std::string bytes("a\0b\xff", 4);
    ASSERT_TRUE(write_file_atomically(dir.path / "f", bytes).ok);
    auto read = read_whole_file(dir.path / "f");
    ASSERT_TRUE(read);
    EXPECT_EQ(std::string(read->begin(), read->end()), bytes);
    std::string error;
    EXPECT_FALSE(read_whole_file(dir.path / "none", &error));
    EXPECT_FALSE(error.empty());
}

// The shell takes the first argument after the script as $0, here the output path, so "$@" starts
// at "a b". Spaces, quotes and $( ) must arrive as plain text, one argument to a line.
TEST(Platform, ChildProcessesGetTheirArgumentsVerbatim) {
    TempDir dir;
    const fs::path out = dir.path / "args";
    // Each argument on its own line: no shell splits or interprets them.
    const std::vector<std::string> args{"-c", "printf '%s\\n' \"$@\" > \"$0\"; exit 3", out.string(),
                                        "a b", "$(touch pwned)", "; rm -rf x", "\"q\""};
    const ProcessOutcome r = run_hidden("/bin/sh", args);
    ASSERT_TRUE(r.started) << r.error;
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_EQ(read_text(out), "a b\n$(touch pwned)\n; rm -rf x\n\"q\"\n");
    EXPECT_FALSE(fs::exists(dir.path / "pwned"));

    // A program that cannot be started is told apart from one that ran and failed: started is
    // false and the error names it.
    const ProcessOutcome missing = run_hidden("melvora-no-such-program", {});
    EXPECT_FALSE(missing.started);
    EXPECT_NE(missing.error.find("melvora-no-such-program"), std::string::npos);
    EXPECT_FALSE(start_hidden("melvora-no-such-program", {}).ok);
}

TEST(Platform, OpenWithDefaultStartsXdgOpenWithTheTarget) {
    TempDir dir;
    const fs::path out = dir.path / "opened";
    // The script writes a side file and then renames it, so the wait below cannot find a
    // half-written result. It calls /bin/mv by its full path because PATH holds only the test
    // folder. The count $# proves that the target arrived as one argument.
    write_script(dir.path / "xdg-open", "printf '%s|%s' \"$#\" \"$1\" > '" + out.string() + ".part'; /bin/mv '" +
                                            out.string() + ".part' '" + out.string() + "'\n");
    EnvOverride path("PATH", dir.path.c_str());
    const std::string target = "/tmp/facture 12 'x'; echo $HOME.pdf";
    ASSERT_TRUE(open_with_default(target).ok);
    // The call returns without waiting for the script, so the test polls for up to 5 s, 500 times
    // 10 ms. If the file never comes, the comparison below fails.
    for (int i = 0; i < 500 && !fs::exists(out); ++i) usleep(10000);
    EXPECT_EQ(read_text(out), "1|" + target);
}

// The services the program runs with: every one set, and files and addresses reach the system's handler.
TEST(Platform, SystemServicesAreAllSetAndOpenThroughTheDefaultHandler) {
    const app::Services s = app::Services::system();
    EXPECT_TRUE(s.today);
    EXPECT_TRUE(s.now);
    EXPECT_TRUE(s.new_uuid);
    EXPECT_TRUE(s.load_settings);
    EXPECT_TRUE(s.server_override);
    EXPECT_TRUE(s.save_settings);
    // Stops the test if it is not set, because it is called below.
    ASSERT_TRUE(s.open_external);

    TempDir dir;
    const fs::path out = dir.path / "opened";
    write_script(dir.path / "xdg-open", "printf '%s' \"$1\" > '" + out.string() + ".part'; /bin/mv '" + out.string() +
                                            ".part' '" + out.string() + "'\n");
    EnvOverride path("PATH", dir.path.c_str());
    s.open_external("https://exploitation.example/telecharger");
    for (int i = 0; i < 500 && !fs::exists(out); ++i) usleep(10000);
    EXPECT_EQ(read_text(out), "https://exploitation.example/telecharger");
}

// With no dialog program to run, the message must still reach the user, and the caller learns that
// no box was shown.
TEST(Platform, MessageBoxFallsBackToStandardError) {
    TempDir empty;
    EnvOverride path("PATH", empty.path.c_str());  // no zenity
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(message_box(MessageKind::Error, "Impossible d'installer Melvora"), MessageAnswer::NotShown);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Melvora: Impossible d'installer Melvora\n");
}

TEST(Platform, MessageBoxUsesZenityAnswers) {
    TempDir dir;
    const fs::path out = dir.path / "box";
    // The fake records its arguments one to a line, then exits with 1 for a question and 0
    // otherwise, which the caller must read as No and Ok.
    write_script(dir.path / "zenity", "printf '%s\\n' \"$@\" > '" + out.string() + "'\n[ \"$1\" = --question ] && exit 1\nexit 0\n");
    EnvOverride path("PATH", dir.path.c_str());
    EnvOverride display("DISPLAY", ":99");
    EXPECT_EQ(message_box(MessageKind::Question, "Désinstaller <b>Melvora</b> ?"), MessageAnswer::No);
    // The option --no-markup makes zenity show <b> as typed instead of treating it as formatting.
    EXPECT_EQ(read_text(out), "--question\n--title=Melvora\n--no-markup\n--text=Désinstaller <b>Melvora</b> ?\n");
    EXPECT_EQ(message_box(MessageKind::Info, "ok"), MessageAnswer::Ok);
}

TEST(Platform, ZenityFileSelection) {
    const std::vector<FileFilter> filters{{"Fichiers CSV", {"csv", "txt"}}, {"Tous", {"*"}}};
    // When opening, the suggested name is left out of the arguments. Extensions become patterns:
    // "csv" gives *.csv, and "*" gives *.*.
    EXPECT_EQ(zenity::file_selection_args("Importer", filters, false, "ignored"),
              (std::vector<std::string>{"--file-selection", "--title=Importer", "--file-filter=Fichiers CSV | *.csv *.txt",
                                        "--file-filter=Tous | *.*"}));
    EXPECT_EQ(zenity::file_selection_args("Enregistrer", {}, true, "devis 12.pdf"),
              (std::vector<std::string>{"--file-selection", "--title=Enregistrer", "--save", "--confirm-overwrite",
                                        "--filename=devis 12.pdf"}));

    // The line end that zenity prints after the path is removed, while the space inside the name
    // stays.
    DialogOutcome chosen = zenity::read_selection(0, "/home/a/b c.csv\n");
    EXPECT_EQ(chosen.kind, DialogOutcome::Kind::Chosen);
    EXPECT_EQ(chosen.path, fs::path("/home/a/b c.csv"));
    EXPECT_EQ(zenity::read_selection(1, "").kind, DialogOutcome::Kind::Cancelled);
    // Exit code 1 is the user's cancel; an exit code such as 5 is reported as a failure, so the
    // two are not confused.
    EXPECT_EQ(zenity::read_selection(5, "").kind, DialogOutcome::Kind::Failed);
}

TEST(Platform, FileDialogRunsZenityAndReadsItsAnswer) {
    TempDir dir;
    write_script(dir.path / "zenity", "echo '/srv/grille été.csv'\n");
    EnvOverride path("PATH", dir.path.c_str());
    EnvOverride display("DISPLAY", ":99");
    DialogOutcome r = open_file_dialog("Importer une grille", {{"CSV", {"csv"}}});
    EXPECT_EQ(r.kind, DialogOutcome::Kind::Chosen);
    EXPECT_EQ(r.path, fs::path("/srv/grille été.csv"));

    // Replaces the script in the same folder; PATH still points there, so the next dialog runs the
    // new one.
    write_script(dir.path / "zenity", "exit 1\n");
    EXPECT_EQ(save_file_dialog("Enregistrer", "a.pdf", {}).kind, DialogOutcome::Kind::Cancelled);
}

}  // namespace
}  // namespace melvora::platform
