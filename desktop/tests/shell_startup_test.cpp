/*
 * Checks how the program starts, from pure decisions up to the built executable run through a
 * shell. The decision tests feed tables of inputs to functions such as plan_start and
 * clamp_scale_factor and compare the exact result, while one test drives the run loop with a
 * thread starter that throws. The executable tests read the command's output to its end, then take
 * its exit status. The logging tests cover filter parsing and the process-wide MELVORA_LOG
 * variable, which the test that changes it must put back for whatever runs later in the same
 * process.
 */
#include "app/runtime/run.hpp"
#include "util/log.hpp"
#include "app/startup.hpp"
#include "ui/ui.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>
#include <thread>

namespace melvora::app {
namespace {

namespace fs = std::filesystem;

// Options are weighed before the file name, and the self-check before the uninstall: "--uninstall
// --check" plans SelfCheck, and an installer-named file started with --uninstall plans Uninstall.
// Only when no option matches does the file name decide between self-install, a window with the
// cleanup, and a plain window.
TEST(Startup, WayOfRunningFromTheCommandLineAndTheFileName) {
    // This name is neither the installer's nor one that starts the cleanup, so the rows using it
    // show the effect of the arguments alone.
    const fs::path plain = "/opt/melvora/melvora-build";
    struct Case {
        const char* what;
        // Includes the first element, which is examined like the others: {"--check"} by itself
        // already plans a self-check.
        std::vector<std::string> args;
        // Empty when the program's own path is unknown; the name rules then cannot apply, but the
        // options still do.
        std::optional<fs::path> exe;
        // The second value is the cleanup flag. In these rows it is true only for a windowed start
        // whose file name, ignoring case, is melvora or melvora-desktop, with or without .exe.
        StartPlan plan;
    } cases[] = {
        {"no option", {"melvora"}, plain, {StartWay::Windowed, false}},
        {"--controle", {"melvora", "--controle"}, plain, {StartWay::SelfCheck, false}},
        {"--check", {"melvora", "--check"}, plain, {StartWay::SelfCheck, false}},
        {"--controle after other arguments", {"melvora", "a", "b", "--controle"}, plain, {StartWay::SelfCheck, false}},
        {"the program's own path is an element too", {"--check"}, plain, {StartWay::SelfCheck, false}},
        {"--desinstaller", {"melvora", "--desinstaller"}, plain, {StartWay::Uninstall, false}},
        {"--uninstall", {"melvora", "--uninstall"}, plain, {StartWay::Uninstall, false}},
        {"uninstall without a path still uninstalls (main ends with 1)", {"melvora", "--uninstall"}, std::nullopt,
         {StartWay::Uninstall, false}},
        {"both options: only the self-check", {"melvora", "--uninstall", "--check"}, plain,
         {StartWay::SelfCheck, false}},
        {"another letter case is no option", {"melvora", "--Controle"}, plain, {StartWay::Windowed, false}},
        {"upper-case uninstall is no option", {"melvora", "--UNINSTALL"}, plain, {StartWay::Windowed, false}},
        {"a single dash is no option", {"melvora", "-check"}, plain, {StartWay::Windowed, false}},
        {"a slash is no option", {"melvora", "/controle"}, plain, {StartWay::Windowed, false}},
        {"an attached value is no option", {"melvora", "--check=1"}, plain, {StartWay::Windowed, false}},
        {"installer name", {"x"}, fs::path("/tmp/melvora-installation.exe"), {StartWay::SelfInstall, false}},
        {"installer name in capitals with a copy number", {"x"},
         fs::path("/home/u/Téléchargements/MELVORA-Installation (2).EXE"), {StartWay::SelfInstall, false}},
        {"installer name started with --controle", {"x", "--controle"}, fs::path("/tmp/melvora-installation.exe"),
         {StartWay::SelfCheck, false}},
        {"installer name with --uninstall", {"x", "--uninstall"}, fs::path("/tmp/melvora-installation.exe"),
         {StartWay::Uninstall, false}},
        {"prefix cut short installs nothing", {"x"}, fs::path("/tmp/melvora-installatio.exe"),
         {StartWay::Windowed, false}},
        {"installer name that is not valid text installs nothing", {"x"},
         fs::path("/tmp/melvora-installation-\xff.exe"), {StartWay::Windowed, false}},
        {"melvora.exe starts the cleanup", {"x"}, fs::path("/a/melvora.exe"), {StartWay::Windowed, true}},
        {"mixed case", {"x"}, fs::path("/a/MelVora.EXE"), {StartWay::Windowed, true}},
        {"melvora-desktop.exe", {"x"}, fs::path("/a/MELVORA-DESKTOP.exe"), {StartWay::Windowed, true}},
        {"a copy number is not the updater's name", {"x"}, fs::path("/a/melvora (1).exe"), {StartWay::Windowed, false}},
        // On Linux the installed program is named without an extension.
        {"no extension", {"x"}, fs::path("/a/melvora"), {StartWay::Windowed, true}},
        {"melvora-desktop", {"x"}, fs::path("/a/Melvora-Desktop"), {StartWay::Windowed, true}},
        {"no path: no install, no cleanup", {"x"}, std::nullopt, {StartWay::Windowed, false}},
        {"a path without a file name", {"x"}, fs::path("/a/"), {StartWay::Windowed, false}},
        // Full Unicode lower-casing: the Kelvin sign lower-cases to an ASCII k... and İ (U+0130)
        // to "i̇", which is not "i": that name is not the updater's.
        {"full case mapping", {"x"}, fs::path("/a/MELVORA-DESKTOP.EXE"), {StartWay::Windowed, true}},
        {"dotted capital I is not i", {"x"}, fs::path("/a/melvora-desktop.\xC4\xB0xe"), {StartWay::Windowed, false}},
    };
    // A failed row does not stop the loop, so one run reports each wrong row by its label.
    for (const Case& c : cases) EXPECT_EQ(plan_start(c.args, c.exe), c.plan) << c.what;
}

// The result can differ in length from the input: the Kelvin sign shrinks from three bytes to one,
// while İ grows from two to three and a stray 0xFF from one to three. Offsets found in the lowered
// text therefore cannot be used in the original.
TEST(Startup, LowerCaseIsTheFullUnicodeMapping) {
    EXPECT_EQ(lower_case("MELVORA-Installation"), "melvora-installation");
    EXPECT_EQ(lower_case("ÉTÉ"), "été");
    EXPECT_EQ(lower_case("\xE2\x84\xAA"), "k");  // KELVIN SIGN
    EXPECT_EQ(lower_case("\xC4\xB0"), "i\xCC\x87");  // İ → i + combining dot
    EXPECT_EQ(lower_case("a\xff"), "a\xEF\xBF\xBD");  // invalid byte → U+FFFD
}

/// Fails the test as soon as the run loop asks it anything.
struct UnreachedApplication final : Application {
    // Each override records a failure yet still returns a usable value, so a run loop that wrongly
    // gets this far ends in a readable test failure instead of a crash.
    Task update(ui::AnyMessage) override { return fail(Task::none()); }
    ui::Element view() override { return fail(ui::Element(ui::text(""))); }
    std::string title() override { return fail(std::string()); }
    ui::Theme theme() override { return fail(ui::Theme{}); }
    float scale_factor() override { return fail(1.0f); }
    Subscription subscription() override { return fail(Subscription::none()); }
    template <class T>
    T fail(T v) {
        // ADD_FAILURE does not return from the function, unlike the fatal assertions, which can
        // only be used where the return type is void.
        ADD_FAILURE() << "the run went on without its threads";
        return v;
    }
};

TEST(Startup, APoolThatCannotStartEndsTheRunWithItsErrorBeforeAnyWindow) {
    UnreachedApplication app;
    // Starting from the application's own settings leaves the thread starter as the only
    // difference from a normal run.
    Settings settings = application_settings();
    // Stands in for the creation of a thread. It throws std::system_error with the same code that
    // std::thread's constructor uses when the system has no thread to give.
    settings.pool.start_thread = [](std::function<void()>) -> std::thread {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    };
    // The error has to come back in the outcome: an exception leaving run would fail the test
    // before the checks below.
    const RunOutcome outcome = run(app, Task::none(), settings, WindowSettings{});
    EXPECT_FALSE(outcome.ok);
    // Only the start of the message is fixed; what follows the parenthesis is left open and
    // printed on failure.
    EXPECT_TRUE(outcome.error.starts_with("cannot start a worker thread (")) << outcome.error;
}

TEST(Startup, SelfCheckLine) {
    // The text is compared whole, final newline included, and the executable's output is held to
    // the same literal further down, so a change of version has to reach both places.
    EXPECT_EQ(self_check_line(), "Melvora natif 2.2.1 OK (linux x86_64)\n");
}

TEST(Startup, ScaleFactorIsClamped) {
    struct Case {
        // Both limits are inclusive: 0.5 rises to 0.75 and 3.0 drops to 1.5, while 0.75 and 1.5
        // pass unchanged. These values are exact in binary, which is why plain equality works.
        float in, out;
    } cases[] = {{0.5f, 0.75f}, {0.75f, 0.75f}, {1.0f, 1.0f}, {1.25f, 1.25f}, {1.5f, 1.5f}, {3.0f, 1.5f}};
    for (const Case& c : cases) EXPECT_EQ(clamp_scale_factor(c.in), c.out) << c.in;
}

TEST(Startup, ExecutablePrintsTheSelfCheckLine) {
    for (const char* option : {"--controle", "--check"}) {
        // The single quotes keep a path with spaces in one piece. The option comes after another
        // argument and before --uninstall, so the real program must search the whole line and let
        // the self-check win.
        const std::string cmd = std::string("'") + MELVORA_EXECUTABLE + "' first " + option + " --uninstall";
        FILE* p = popen(cmd.c_str(), "r");
        ASSERT_NE(p, nullptr);
        std::string out;
        char buf[256];
        while (std::fgets(buf, sizeof buf, p)) out += buf;
        // pclose waits for the command to end. The output was read to its end first, so the
        // command cannot stay blocked on a full pipe while this side waits for it.
        const int status = pclose(p);
        // WEXITSTATUS means something only after a normal exit, so a command killed by a signal
        // stops the test here.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << option;
        EXPECT_EQ(out, "Melvora natif 2.2.1 OK (linux x86_64)\n") << option;
    }
}

TEST(Startup, UninstallOfACopyOutsideTheInstallFolderEndsWithOne) {
    // Removing both display variables keeps a desktop session out of the test. popen captures
    // standard output only, so 2>&1 lets the message be found whichever stream it is written to.
    const std::string cmd = std::string("env -u DISPLAY -u WAYLAND_DISPLAY '") + MELVORA_EXECUTABLE +
                            "' --desinstaller 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[256];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    const int status = pclose(p);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(out.find("Ce Melvora n'a pas été installé : il suffit de supprimer son fichier."), std::string::npos)
        << out;
}

TEST(Logging, FilterDirectives) {
    // The default lets the program's own targets through from Info upwards, submodules included,
    // and silences other targets even at Error, as the "hyper" row shows.
    const auto fixed = LogFilter::parse(kDefaultLogFilter);
    ASSERT_TRUE(fixed);
    struct Case {
        std::string_view target;
        LogLevel level;
        bool passes;
    } fixed_cases[] = {
        {"melvora_desktop", LogLevel::Info, true},
        {"melvora_desktop::app", LogLevel::Warn, true},
        {"melvora_core::api", LogLevel::Error, true},
        {"melvora_desktop", LogLevel::Debug, false},
        {"melvora_core", LogLevel::Trace, false},
        {"hyper", LogLevel::Error, false},
        {"wgpu_core", LogLevel::Info, false},
    };
    for (const Case& c : fixed_cases) EXPECT_EQ(fixed->enabled(c.target, c.level), c.passes) << c.target;

    // Spaces around the commas are ignored. A level without a target applies where no named target
    // matches, and the longer target wins: melvora_core::api gets debug from melvora_core, but
    // melvora_core::json is off even for errors.
    const auto custom = LogFilter::parse("warn, melvora_core=debug ,melvora_core::json=off");
    ASSERT_TRUE(custom);
    EXPECT_TRUE(custom->enabled("anything", LogLevel::Warn));
    EXPECT_FALSE(custom->enabled("anything", LogLevel::Info));
    EXPECT_TRUE(custom->enabled("melvora_core::api", LogLevel::Debug));
    EXPECT_FALSE(custom->enabled("melvora_core::json", LogLevel::Error));

    // One bad item makes the parse fail as a whole. The rows cover blank text, an unknown level, a
    // missing target, a space inside a target, a second equals sign and a stray character.
    for (std::string_view bad : {"", "  ", "melvora_core=loud", "=info", "melvora core=info", "a=b=c", "info!"}) {
        EXPECT_FALSE(LogFilter::parse(bad)) << bad;
    }
}

TEST(Logging, EnvironmentOverridesOnlyWithAValidFilter) {
    const char* old = std::getenv("MELVORA_LOG");
    // Copied before the first setenv, because the pointer from getenv may stop being valid once
    // the environment changes.
    const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
    setenv("MELVORA_LOG", "debug", 1);
    EXPECT_TRUE(log_filter_from_environment().enabled("other", LogLevel::Debug));
    // The second text holds the byte 0xE9 on its own, which is not valid UTF-8.
    for (const char* bad : {"melvora_core=loud", "caf\xe9=info"}) {
        setenv("MELVORA_LOG", bad, 1);
        const LogFilter f = log_filter_from_environment();
        EXPECT_TRUE(f.enabled("melvora_desktop", LogLevel::Info)) << bad;
        // Together with the line above, this identifies the default filter: the program's Info
        // passes and another target's Error does not.
        EXPECT_FALSE(f.enabled("other", LogLevel::Error)) << bad;
    }
    unsetenv("MELVORA_LOG");
    EXPECT_FALSE(log_filter_from_environment().enabled("melvora_core", LogLevel::Debug));
    // A variable that was absent at the start needs nothing more, since the unsetenv above already
    // left it so.
    if (saved) setenv("MELVORA_LOG", saved->c_str(), 1);
}

}  // namespace
}  // namespace melvora::app
