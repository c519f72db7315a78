#pragma once
// A fixed-clock application against the fake server, driven through the inline runtime.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "app/runtime/runtime.hpp"
#include "app/message/session.hpp"
#include "app/state/app.hpp"
#include "app/tasks/task_log.hpp"
#include "fake_server/fake_server.hpp"
#include "util/dates.hpp"

namespace melvora::app::test {

inline constexpr const char* kUserJson =
    R"({"id":"0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b","username":"marie.durand","displayName":"Marie Durand","role":"Admin","active":true})";

inline std::string login_reply(const std::string& extra = "") {
    return std::string(R"({"token":"secret-token","expiresAt":"2026-03-05T18:00:00Z","user":)") + kUserJson + extra +
           "}";
}

struct Harness {
    testing::FakeServer server;
    InlineRuntime runtime;
    int saves = 0;
    std::vector<std::string> opened;
    App app;

    explicit Harness(Date today = Date{2026, 3, 5}) {
        Services s;
        s.today = [today] { return today; };
        s.now = [] { return std::chrono::steady_clock::time_point{}; };
        s.new_uuid = [] { return Uuid{}; };
        const std::string url = server.url();
        s.load_settings = [url] {
            ClientSettings c;
            c.server = url;
            c.deviceId = "device-1";
            return c;
        };
        s.server_override = [] { return std::optional<std::string>{}; };
        s.save_settings = [this](const ClientSettings&) -> std::optional<std::string> {
            ++saves;
            return std::nullopt;
        };
        s.open_external = [this](const std::string& u) { opened.push_back(u); };
        s.transport = api::TransportOptions{std::chrono::milliseconds(2000), std::chrono::milliseconds(5000), ""};
        auto booted = App::boot(std::move(s));
        app = std::move(booted.first);
        server.on("GET", "/api/health", testing::Reply::json(200, R"({"status":"ok","version":"3.1.0"})"));
        // The server's map configuration, read at each login.
        server.on("GET", "/api/map/config", testing::Reply::json(200, "{}"));
    }

    /// Runs the task and every task its results start, to the end.
    void drive(Task t) {
        runtime.run(std::move(t));
        for (int guard = 0; guard < 100; ++guard) {
            auto done = runtime.take_finished();
            if (done.empty()) return;
            for (auto& any : done) runtime.run(app.update(any.take<Message>()));
        }
    }
    void send(Message m) { drive(app.update(std::move(m))); }
    /// Runs `t`; its replies come back without being handed over (held).
    std::vector<Message> held(Task t) {
        runtime.run(std::move(t));
        std::vector<Message> out;
        for (auto& any : runtime.take_finished()) out.push_back(any.take<Message>());
        return out;
    }
    /// Hands `m` over; what it starts (a reload) is returned, not run.
    Task deliver(Message m) { return app.update(std::move(m)); }

    /// Logs in as marie.durand with the default routes.
    void login() {
        server.on("POST", "/api/auth/login", testing::Reply::json(200, login_reply()));
        server.on("GET", "/api/networks", testing::Reply::json(200, "[]"));
        app.login_username = "marie.durand";
        app.login_password = "pw";
        send(Login{});
    }

    /// The number of requests seen so far.
    std::size_t mark() const { return server.requests().size(); }
    /// The requests since `from` other than reads (GET).
    std::vector<testing::RecordedRequest> writes(std::size_t from) const {
        std::vector<testing::RecordedRequest> out;
        auto all = server.requests();
        for (std::size_t i = from; i < all.size(); ++i)
            if (all[i].method != "GET") out.push_back(all[i]);
        return out;
    }

    std::vector<std::string> targets(std::size_t from = 0) const {
        std::vector<std::string> out;
        auto all = server.requests();
        for (std::size_t i = from; i < all.size(); ++i) out.push_back(all[i].method + " " + all[i].target);
        return out;
    }

    /// The toasts shown of the given kinds, oldest first.
    std::vector<Toast> toasts_of(std::initializer_list<ToastKind> kinds) const {
        std::vector<Toast> out;
        for (const Toast& t : app.toasts)
            if (std::find(kinds.begin(), kinds.end(), t.kind) != kinds.end()) out.push_back(t);
        return out;
    }
};

/// A save stopped before it went out: nothing but reads since `from`, and the last toast is the
/// warning `text`.
inline ::testing::AssertionResult refused_with_warning(const Harness& h, std::size_t from, const std::string& text) {
    if (const auto sent = h.writes(from); !sent.empty())
        return ::testing::AssertionFailure() << sent.size() << " write(s) sent, first " << sent[0].method << " " << sent[0].target;
    if (h.app.toasts.empty()) return ::testing::AssertionFailure() << "no toast";
    const Toast& t = h.app.toasts.back();
    if (t.kind != ToastKind::Warning || t.text != text)
        return ::testing::AssertionFailure() << "last toast (kind " << static_cast<int>(t.kind) << "): " << t.text;
    return ::testing::AssertionSuccess();
}

/// Sends `save`: it must stop with the warning `text`, and the typed text (what `kept` reads of the
/// application) must stay, also through the reload that follows.
template <class H, class Kept>
void expect_refused_and_kept(H& h, const Message& save, const std::string& text, const Kept& kept,
                             const std::string& typed) {
    const std::size_t from = h.mark();
    h.send(save);
    EXPECT_TRUE(refused_with_warning(h, from, text));
    EXPECT_EQ(kept(h.app), typed);
    h.drive(h.app.reload_screen());
    EXPECT_EQ(kept(h.app), typed) << "after a reload";
}

/// The harness logged in as marie.durand, its login toasts dropped: the fixture of the screens'
/// update tests.
struct LoggedInHarness : Harness {
    LoggedInHarness() {
        login();
        app.toasts.clear();
    }
    bool toasted(ToastKind kind, const std::string& text) const {
        return std::any_of(app.toasts.begin(), app.toasts.end(),
                           [&](const Toast& t) { return t.kind == kind && t.text == text; });
    }
};

/// Logged in on the settings screen, whose loads all answer empty; `serve` routes one list.
struct SettingsHarness : LoggedInHarness {
    SettingsHarness() {
        for (const char* path : {"/api/vehicle-categories", "/api/users", "/api/driver-accounts", "/api/establishments"})
            server.on("GET", path, testing::Reply::json(200, "[]"));
        server.on("GET", "/api/driver-accounts/settings", testing::Reply::json(200, R"({"id":1})"));
        app.enter_screen(Screen::Settings);
    }
    void serve(const std::string& path, const std::string& list) {
        server.on("GET", path, testing::Reply::json(200, list));
        drive(app.reload_screen());
    }
};

/// A temporary folder of the test's own, given to the program as TMPDIR while the value lives.
struct TempRoot {
    std::filesystem::path root;
    std::string saved;
    bool had = false;
    TempRoot() {
        std::string tmpl = "/tmp/melvora-test-XXXXXX";
        root = mkdtemp(tmpl.data());
        if (const char* t = std::getenv("TMPDIR")) {
            had = true;
            saved = t;
        }
        setenv("TMPDIR", root.c_str(), 1);
    }
    ~TempRoot() {
        if (had) setenv("TMPDIR", saved.c_str(), 1);
        else unsetenv("TMPDIR");
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    TempRoot(const TempRoot&) = delete;
    TempRoot& operator=(const TempRoot&) = delete;
    /// The program's own folder inside it.
    std::filesystem::path folder() const { return root / ("melvora-" + std::to_string(getuid())); }
};

}  // namespace melvora::app::test
