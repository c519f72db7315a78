// End to end on Linux: the built program, run as `melvora` from a temporary install folder, logs
// in to the fake server, which offers an update whose package holds a copy of the built program.
// The program downloads and verifies it, swaps its own executable and restarts; the restarted
// build cleans up the old one and answers its self-check.
#include "app_test_support.hpp"
#include "window_session.hpp"
#include "shell_window_x11.hpp"
#include "updater_test_support.hpp"

#include "platform/platform.hpp"
#include "ui/testing/view_tester.hpp"

#include <openssl/sha.h>

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace melvora::updater {
namespace {

using test::make_zip;
using test::read_text;
using test::sha256_hex;
using test::TempFolder;
using test::ZipEntry;
namespace fs = std::filesystem;

constexpr const char* kLoginTitle = "Melvora — Exploitation & Transport";
constexpr const char* kE2ePackagePath = "/api/updates/files/melvora-linux-x64.zip";

bool eventually(const std::function<bool()>& condition, double seconds) { return app::test::eventually(condition, seconds); }

TEST(UpdateEndToEnd, ProgramSwapsItsOwnExecutableAndRestarts) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    TempFolder t;
    const fs::path folder = t.path / "install";
    const fs::path exe = folder / "melvora";
    fs::create_directories(folder);
    // The running copy differs from the offered one by trailing bytes, which the loader ignores.
    const std::string built = read_text(MELVORA_EXECUTABLE);
    test::write_text(exe, built + "old build");
    fs::permissions(exe, fs::perms::owner_all);

    const std::string package = make_zip({{"melvora", built, ZipEntry::Kind::File, 0755}});
    const std::string offer = std::string(R"(,"update":{"version":"2.3.0","title":"Printemps","mandatory":true,)") +
                              R"("files":[{"name":"melvora-linux-x64.zip","url":")" + kE2ePackagePath +
                              R"(","size":)" + std::to_string(package.size()) + R"(,"sha256":")" + sha256_hex(package) +
                              R"("}]})";
    app::test::Harness h;
    testing::FakeServer& server = h.server;
    server.on("POST", "/api/auth/login", testing::Reply::json(200, app::test::login_reply(offer)));
    server.on("GET", "/api/networks", testing::Reply::json(200, "[]"));
    server.on("GET", "/api/map/config", testing::Reply::json(200, "{}"));
    server.on("GET", kE2ePackagePath, testing::Reply::text(200, package, "application/zip"));
    server.on("GET", "/api/alerts", testing::Reply::json(200, "[]"));
    for (int days = 0; days < 2; ++days) {
        // The program's today, and the next day in case the run crosses midnight.
        const std::time_t when = std::time(nullptr) + days * 86400;
        std::tm tm{};
        localtime_r(&when, &tm);
        char date[16];
        std::strftime(date, sizeof date, "%Y-%m-%d", &tm);
        server.on("GET", std::string("/api/planning/") + date, testing::Reply::json(200, "{}"));
    }

    // Where the user-name field is before and after the health check answered (its status line
    // changes the layout): a point that hits it in both.
    const ui::testing::ViewTester before_check(h.app.view(), {1360, 820});
    h.send(app::TestConnection{});
    const ui::testing::ViewTester after_check(h.app.view(), {1360, 820});
    const auto field_a = before_check.find("text_input", "prenom.nom");
    const auto field_b = after_check.find("text_input", "prenom.nom");
    ASSERT_TRUE(field_a && field_b);
    const auto user_field = app::test::common_centre(field_a->bounds, field_b->bounds);
    ASSERT_TRUE(user_field);

    // Where the dialog's install button is once the offer is in: the same view, laid out here.
    app::App shown;
    shown.user = UserDto{};
    shown.api = api::ApiClient::create(server.url());
    shown.update_offer = UpdateInfoDto{};
    shown.update_offer->version = "2.3.0";
    shown.update_offer->title = "Printemps";
    shown.update_offer->mandatory = true;
    UpdateFileDto file;
    file.name = "melvora-linux-x64.zip";
    file.url = kE2ePackagePath;
    file.size = static_cast<std::int64_t>(package.size());
    file.sha256 = sha256_hex(package);
    shown.update_offer->files = {file};
    ui::testing::ViewTester layout(shown.view(), {1360, 820});
    const auto install = layout.find("button", "Télécharger et installer");
    ASSERT_TRUE(install);

    app::test::Program program(server.url(), std::nullopt, exe);
    ASSERT_TRUE(program.started());
    const std::optional<x11::TopLevel> w = x11::wait_for_window(kLoginTitle, app::test::kDeadline);
    ASSERT_TRUE(w);
    ASSERT_TRUE(eventually(
        [&] {
            for (const auto& r : server.requests())
                if (r.path == "/api/health") return true;
            return false;
        },
        app::test::kDeadline));
    // The login card drawn before the keys go to it.
    ASSERT_TRUE(app::test::settle(w->id));
    ASSERT_TRUE(x11::click(w->id, static_cast<int>(user_field->x), static_cast<int>(user_field->y)));
    ASSERT_TRUE(x11::type_text("marie.durand"));
    ASSERT_TRUE(x11::press_key("Tab"));
    ASSERT_TRUE(x11::type_text("pw"));
    ASSERT_TRUE(x11::press_key("Return"));
    ASSERT_TRUE(eventually(
        [&] {
            for (const auto& r : server.requests())
                if (r.path == "/api/networks") return true;
            return false;
        },
        app::test::kDeadline));

    // The dialog of the required update: the install button starts the job.
    ASSERT_TRUE(app::test::settle(w->id));
    const auto shot = x11::capture(w->id);
    ASSERT_TRUE(shot);
    app::test::save_screenshot(*shot, "update_dialog_e2e", "update_dialog");
    ASSERT_TRUE(x11::click(w->id, static_cast<int>(install->bounds.x + install->bounds.width / 2),
                           static_cast<int>(install->bounds.y + install->bounds.height / 2)));

    // The old program ends on its own once the new build is started.
    const std::optional<int> status = program.wait(app::test::kDeadline);
    ASSERT_TRUE(status) << "the program did not end after installing";
    EXPECT_EQ(read_text(exe), built);
    EXPECT_EQ(sha256_hex(read_text(exe)), sha256_hex(built));
    bool package_fetched = false;
    for (const auto& r : server.requests()) package_fetched |= r.path == kE2ePackagePath;
    EXPECT_TRUE(package_fetched);

    // The restarted build opens its window and removes the old one moved aside.
    const std::optional<x11::TopLevel> restarted = x11::wait_for_window(kLoginTitle, app::test::kDeadline);
    EXPECT_TRUE(restarted) << "the new build did not open its window";
    EXPECT_TRUE(eventually(
        [&] {
            for (const auto& e : fs::directory_iterator(folder))
                if (e.path().filename().string() != "melvora") return false;
            return true;
        },
        app::test::kDeadline))
        << "leftovers beside the new build";
    const platform::ProcessOutcome check = platform::run_hidden_for(exe, {"--controle"}, std::chrono::seconds(30));
    EXPECT_TRUE(check.started);
    EXPECT_EQ(check.exit_code, 0);
    if (restarted) x11::request_close(restarted->id);
    // The restarted build is no child of this test: end it by its id if it is still there.
    for (const auto& e : fs::directory_iterator("/proc")) {
        std::error_code ec;
        if (fs::read_symlink(e.path() / "exe", ec) == exe && !ec) {
            const pid_t pid = static_cast<pid_t>(std::stol(e.path().filename().string()));
            if (!eventually([&] { return kill(pid, 0) != 0; }, 10.0)) kill(pid, SIGKILL);
        }
    }
}

}  // namespace
}  // namespace melvora::updater
