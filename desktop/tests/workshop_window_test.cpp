// End to end: the built program under a display (Xvfb in CI) against the demo server, on the
// workshop screen. It creates a work order and issues a part onto it, books a stock receipt on
// a part, opens a preventive order from a due date; the demo server must have accepted each
// change and the screen must show it. Then every workshop tab is captured in the dark theme and
// the form tabs in the light one (screens/workshop-*.png).
//
// Where to click comes from a headless App that follows the program on a second demo server
// (same data): each click's messages, read from the headless view, are sent to it as well.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "api/api_client.hpp"
#include "api/calls.hpp"
#include "app/message/appearance.hpp"
#include "app/message/navigation.hpp"
#include "app/message/session.hpp"
#include "app/message/workshop.hpp"
#include "app/runtime/runtime.hpp"
#include "app/state/app.hpp"
#include "demo_server.hpp"
#include "headless_app.hpp"
#include "json/value.hpp"
#include "program_launcher.hpp"
#include "records/workshop.hpp"
#include "shell_window_x11.hpp"
#include "ui/testing/view_tester.hpp"

namespace melvora::app {
namespace {

using test::Program;
using test::settled_capture;
using test::SharedLog;
using ui::testing::Found;
using ui::testing::ViewTester;

constexpr const char* kLoginTitle = "Melvora — Exploitation & Transport";
constexpr const char* kErrorToast = "error toast: ";
constexpr const char* kOrderTitle = "Vidange essai window";

/// The headless App that follows the program, on its own demo server.
class Mirror {
public:
    Mirror() {
        const std::string url = server_.url();
        app_ = App::boot(test::headless_services([url] { return test::headless_settings(url, "workshop-mirror"); })).first;
    }
    App& app() { return app_; }
    void send(Message m) { test::run_to_end(app_, runtime_, std::move(m)); }

private:
    demo::DemoServer server_;
    InlineRuntime runtime_;
    App app_;
};

/// A read-only look at the demo server's records, as another user.
class Checker {
public:
    explicit Checker(const std::string& url) : client_(api::ApiClient::create(url)) {
        json::Value::Object body;
        body["username"] = std::string("consultation");
        body["password"] = std::string("consultation");
        body["forceTakeover"] = false;
        auto reply = api::post_json<json::Value>(*client_, "api/auth/login", json::Value(body));
        if (reply)
            if (const auto* o = reply->get_if<json::Value::Object>())
                if (auto it = o->find("token"); it != o->end())
                    if (const auto* t = it->second.get_if<std::string>()) client_->set_token(*t);
    }
    template <class T>
    std::vector<T> list(const std::string& path) const {
        auto got = api::get_json<std::vector<T>>(*client_, path);
        return got ? std::move(*got) : std::vector<T>{};
    }

private:
    std::shared_ptr<api::ApiClient> client_;
};

ui::Point centre(const ui::Rect& r) { return {r.x + r.width / 2, r.y + r.height / 2}; }

/// The first button whose text is `label` or begins with `label` and a space.
std::optional<Found> button_starting(const ViewTester& t, std::string_view label) {
    for (Found& f : t.find_all("button"))
        if (f.text == label || (f.text.size() > label.size() && f.text.starts_with(label) && f.text[label.size()] == ' '))
            return f;
    return std::nullopt;
}

/// The longest run of ASCII characters of the title, trimmed: a palette query xdotool types as is.
std::string ascii_query(std::string_view title) {
    std::string best, run;
    auto close_run = [&] {
        const std::size_t a = run.find_first_not_of(' '), b = run.find_last_not_of(' ');
        if (a != std::string::npos && b - a + 1 > best.size()) best = run.substr(a, b - a + 1);
        run.clear();
    };
    for (char c : title) {
        if (static_cast<unsigned char>(c) < 0x80) run += c;
        else close_run();
    }
    close_run();
    return best;
}

bool contains(const std::vector<std::string>& list, std::string_view prefix) {
    return std::any_of(list.begin(), list.end(), [&](const std::string& s) { return s.starts_with(prefix); });
}

class WorkshopSession {
public:
    explicit WorkshopSession(std::ostream* server_log)
        : server_(demo::ServerOptions{0, false, std::nullopt, server_log}), program_(server_.url()) {}

    void start() {
        ASSERT_TRUE(program_.started());
        window_ = x11::wait_for_window(kLoginTitle, 20.0);
        ASSERT_TRUE(window_) << "no window titled like the program";
        size_ = {static_cast<float>(window_->width), static_cast<float>(window_->height)};
        shots_ = std::filesystem::path(MELVORA_SCREENSHOT_DIR) / "screens";
        std::filesystem::create_directories(shots_);

        ViewTester before_check(mirror_.app().view(), size_);
        mirror_.send(TestConnection{});
        ViewTester after_check(mirror_.app().view(), size_);
        auto target = [&](const char* kind, const char* text) -> std::optional<ui::Point> {
            const auto a = before_check.find(kind, text), b = after_check.find(kind, text);
            if (!a || !b) return std::nullopt;
            return test::common_centre(a->bounds, b->bounds);
        };
        const auto user = target("text_input", "prenom.nom");
        const auto password = target("text_input", "••••••••••••");
        const auto login = target("button", "Se connecter à Melvora");
        ASSERT_TRUE(user && password && login);
        settled_capture(window_->id, 5.0);
        ASSERT_TRUE(click(*user));
        ASSERT_TRUE(x11::type_text("demo"));
        ASSERT_TRUE(click(*password));
        ASSERT_TRUE(x11::type_text("demo"));
        ASSERT_TRUE(click(*login));
        mirror_.app().login_username = "demo";
        mirror_.app().login_password = "demo";
        mirror_.send(Login{});
        ASSERT_TRUE(mirror_.app().operator_name) << "the mirror did not log in";
        ASSERT_TRUE(wait_for_screen(Screen::ControlStation));
    }

    ~WorkshopSession() {
        if (window_ && !program_.wait(0)) {
            (void)x11::request_close(window_->id);
            (void)program_.wait(30.0);
        }
    }

    Mirror& mirror() { return mirror_; }
    demo::DemoServer& server() { return server_; }

    ViewTester page() { return ViewTester(mirror_.app().view(), size_); }
    bool click(ui::Point p) { return x11::click(window_->id, static_cast<int>(p.x), static_cast<int>(p.y)); }

    /// Clicks at `p` in the window and hands what the same click sends in the headless view to
    /// the mirror.
    bool click_both(ViewTester& t, ui::Point p) {
        if (!click(p)) return false;
        for (const Message& m : ViewTester::of<Message>(t.click(p))) mirror_.send(m);
        return true;
    }

    /// Presses the button labelled `label` (or starting with it); `settle` waits for the window
    /// to show the result.
    ::testing::AssertionResult press(std::string_view label, bool settle = true) {
        ViewTester t = page();
        const auto b = button_starting(t, label);
        if (!b) return ::testing::AssertionFailure() << "no button " << label;
        if (!b->enabled) return ::testing::AssertionFailure() << "button " << label << " is disabled";
        if (!click_both(t, centre(b->bounds))) return ::testing::AssertionFailure() << "click failed";
        if (settle) settled_capture(window_->id, 5.0);
        return ::testing::AssertionSuccess();
    }

    /// Types ASCII `text` into the empty field showing `placeholder`.
    ::testing::AssertionResult type(std::string_view placeholder, const std::string& text) {
        ViewTester t = page();
        const auto f = t.find("text_input", placeholder);
        if (!f) return ::testing::AssertionFailure() << "no field " << placeholder;
        if (!click(centre(f->bounds)) || !x11::type_text(text)) return ::testing::AssertionFailure() << "typing failed";
        for (const Message& m : ViewTester::of<Message>(t.type_into(placeholder, text))) mirror_.send(m);
        return ::testing::AssertionSuccess();
    }

    /// Chooses the first entry of the pick list showing `shown`: a click opens it and takes the
    /// focus, a second closes it, and Down picks the first entry.
    ::testing::AssertionResult choose_first(std::string_view shown) {
        ViewTester t = page();
        const auto f = t.find("pick_list", shown);
        if (!f) return ::testing::AssertionFailure() << "no pick list " << shown;
        for (int i = 0; i < 2; ++i) {
            if (!click_both(t, centre(f->bounds))) return ::testing::AssertionFailure() << "click failed";
            settled_capture(window_->id, 5.0);
        }
        if (!x11::press_key("Down")) return ::testing::AssertionFailure() << "key failed";
        for (const Message& m : ViewTester::of<Message>(t.press_key(ui::Key::Down))) mirror_.send(m);
        settled_capture(window_->id, 5.0);
        return ::testing::AssertionSuccess();
    }

    /// Opens `screen` from the sidebar, or from the command palette when the sidebar does not reach it.
    ::testing::AssertionResult navigate(Screen screen) {
        const std::string title(screen_title(screen));
        ViewTester t = page();
        const auto entry = button_starting(t, title);
        bool reached = false;
        if (entry)
            for (const Message& m : ViewTester::of<Message>(t.click(centre(entry->bounds))))
                if (const auto* n = m.get_if<Navigate>(); n && n->screen == screen) reached = true;
        if (reached) {
            if (!click(centre(entry->bounds))) return ::testing::AssertionFailure() << "click failed";
        } else {
            ViewTester fresh = page();
            const auto search = button_starting(fresh, "Chercher…");
            if (!search) return ::testing::AssertionFailure() << "no search button";
            (void)click(centre(search->bounds));
            mirror_.send(OpenCommandPalette{});
            settled_capture(window_->id, 5.0);
            ViewTester palette = page();
            const auto field = palette.find("text_input", "Chercher un écran, un conducteur, un véhicule… (Échap pour fermer)");
            if (!field) return ::testing::AssertionFailure() << "no palette field";
            const std::string query = ascii_query(title);
            (void)click(centre(field->bounds));
            (void)x11::type_text(query);
            mirror_.send(PaletteQueryChanged{query});
            settled_capture(window_->id, 5.0);
            ViewTester found = page();
            const auto item = button_starting(found, title + " " + std::string(screen_subtitle(screen)));
            if (!item) return ::testing::AssertionFailure() << "the palette lists no " << title;
            (void)click(centre(item->bounds));
        }
        mirror_.send(Navigate{screen});
        if (!wait_for_screen(screen)) return ::testing::AssertionFailure() << "the window never showed " << title;
        return ::testing::AssertionSuccess();
    }

    bool wait_for_screen(Screen screen) {
        const std::string expected =
            "Melvora — " + std::string(screen_title(screen)) + " · " + mirror_.app().operator_name.value_or("");
        if (!x11::wait_for_title(window_->id, expected, 15.0)) return false;
        return settled_capture(window_->id, 15.0).has_value();
    }

    /// Waits until the server accepted a change starting with `prefix` (after `from` earlier ones).
    bool wait_for_change(std::string_view prefix, std::size_t from) {
        return test::eventually(
            [&] {
                auto all = server_.accepted_changes();
                return all.size() > from && contains({all.begin() + static_cast<std::ptrdiff_t>(from), all.end()}, prefix);
            },
            15.0);
    }
    std::size_t changes() const { return server_.accepted_changes().size(); }

    void shot(const std::string& name) {
        const auto image = settled_capture(window_->id, 15.0);
        ASSERT_TRUE(image) << name;
        const std::string path = (shots_ / ("workshop-" + name + ".png")).string();
        ASSERT_TRUE(test::save_png(*image, path));
        ::testing::Test::RecordProperty("screenshot_" + name, path);
    }

    /// No error toast in the program's output and nothing in the server's log since the last check.
    void expect_clean(const std::string& step, const SharedLog& log) {
        const std::string output = program_.output(), logged = log.text();
        EXPECT_EQ(test::lines_with(output.substr(std::min(program_seen_, output.size())), kErrorToast), "") << "after " << step;
        EXPECT_EQ(logged.substr(std::min(server_seen_, logged.size())), "") << "the server, after " << step;
        program_seen_ = output.size();
        server_seen_ = logged.size();
    }

    unsigned long window_id() const { return window_->id; }

private:
    demo::DemoServer server_;
    Mirror mirror_;
    Program program_;
    std::optional<x11::TopLevel> window_;
    ui::Size size_{};
    std::filesystem::path shots_;
    std::size_t program_seen_ = 0, server_seen_ = 0;
};

TEST(WorkshopWindow, WorkOrderWithAPartStockReceiptDueOrderThenEveryTabInBothThemes) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    SharedLog server_log;
    std::ostream server_log_stream(&server_log);
    WorkshopSession s(&server_log_stream);
    ASSERT_NO_FATAL_FAILURE(s.start());
    Checker checker(s.server().url());
    // The palette may open after the query was typed: one more try then.
    if (!s.navigate(Screen::Workshop)) {
        ASSERT_TRUE(s.navigate(Screen::Workshop));
    }

    // A work order on the first vehicle; saved, it opens its parts block.
    ASSERT_TRUE(s.press("Nouvel ordre"));
    ASSERT_TRUE(s.type("Vidange, plaquettes, contrôle technique…", kOrderTitle));
    std::size_t changes = s.changes();
    ASSERT_TRUE(s.press("Enregistrer l'ordre"));
    ASSERT_TRUE(s.wait_for_change("POST /api/work-orders", changes)) << "the server saw no work order created";
    const auto orders = checker.list<WorkOrder>("api/work-orders");
    const auto created = std::find_if(orders.begin(), orders.end(), [](const WorkOrder& o) { return o.title == kOrderTitle; });
    ASSERT_NE(created, orders.end());
    ASSERT_TRUE(s.mirror().app().work_order_form.editing_id) << "the form did not take the id of the reply";
    settled_capture(s.window_id(), 5.0);
    EXPECT_TRUE(s.page().find_text("PIÈCES CONSOMMÉES SUR CET ORDRE DE TRAVAIL"));

    // One part taken out of the stock for it.
    ASSERT_TRUE(s.choose_first("Choisir une pièce du stock…"));
    ASSERT_TRUE(s.mirror().app().issue_part) << "no part chosen";
    changes = s.changes();
    ASSERT_TRUE(s.press("+ Sortir"));
    ASSERT_TRUE(s.wait_for_change("POST /api/work-orders/" + created->id.to_string() + "/parts", changes))
        << "the server saw no part issued";
    ASSERT_TRUE(s.mirror().app().work_order_parts);
    EXPECT_EQ(s.mirror().app().work_order_parts->parts.size(), 1u);
    s.shot("work-order-part-issued");

    // A stock receipt on the first part: the form then shows the new stock.
    ASSERT_TRUE(s.press("Pièces & Stock"));
    ASSERT_FALSE(s.mirror().app().workshop_lists.parts.empty());
    const Part part = s.mirror().app().workshop_lists.parts.front();
    ASSERT_TRUE(s.press(part.reference));
    ASSERT_EQ(s.mirror().app().part_form.editing_id, part.id);
    auto stock_of = [&](const Uuid& id) -> std::optional<double> {
        for (const Part& p : checker.list<Part>("api/parts"))
            if (p.id == id) return p.stock;
        return std::nullopt;
    };
    const auto before = stock_of(part.id);
    ASSERT_TRUE(before);
    changes = s.changes();
    ASSERT_TRUE(s.press("+ Réception livraison"));
    ASSERT_TRUE(s.wait_for_change("POST /api/parts/" + part.id.to_string() + "/receipts", changes))
        << "the server saw no receipt";
    EXPECT_EQ(stock_of(part.id), std::optional<double>(*before + 1));
    char stock[32];
    std::snprintf(stock, sizeof stock, "%.1f", *before + 1);
    EXPECT_EQ(s.mirror().app().part_form.stock, stock) << "the form does not show the new stock";
    s.shot("stock-received");

    // A preventive order from a due date, without confirmation.
    ASSERT_TRUE(s.press("Échéances"));
    if (button_starting(s.page(), "+ Créer OT")) {
        changes = s.changes();
        ASSERT_TRUE(s.press("+ Créer OT"));
        EXPECT_FALSE(s.mirror().app().pending_confirmation);
        ASSERT_TRUE(s.wait_for_change("POST /api/work-orders", changes)) << "the server saw no preventive order";
    }
    s.expect_clean("the workshop changes", server_log);

    // Every tab in the dark theme (the program's default), then the form tabs in the light one.
    const std::pair<const char*, const char*> tabs[] = {
        {"Ordres de travail", "work-orders"}, {"Échéances", "due-dates"},   {"Plans entretien", "plans"},
        {"Pièces & Stock", "parts"},          {"Contrôles", "checks"},       {"À préparer", "to-prepare"},
        {"Consommations", "consumption"},
    };
    for (const auto& [label, slug] : tabs) {
        ASSERT_TRUE(s.press(label, false)) << label;
        s.shot(std::string(slug) + "-dark");
    }
    ViewTester t = s.page();
    std::optional<ui::Point> toggle;
    for (const Found& b : t.find_all("button")) {
        for (const Message& m : ViewTester::of<Message>(t.click(centre(b.bounds))))
            if (m.get_if<ToggleTheme>()) toggle = centre(b.bounds);
        if (toggle) break;
    }
    ASSERT_TRUE(toggle) << "no theme button";
    ViewTester fresh = s.page();
    ASSERT_TRUE(s.click_both(fresh, *toggle));
    for (const auto& [label, slug] : {tabs[0], tabs[2], tabs[3], tabs[4]}) {
        ASSERT_TRUE(s.press(label, false)) << label;
        s.shot(std::string(slug) + "-light");
    }
    s.expect_clean("the tabs", server_log);
    EXPECT_EQ(s.server().unknown_route_count(), 0u);
}

}  // namespace
}  // namespace melvora::app
