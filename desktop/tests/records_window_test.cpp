// End to end: the built program under a display (Xvfb in CI) against the demo server, on the
// record screens. It creates a customer and a quote, estimates the quote, turns it into an
// invoice, issues the invoice and marks it paid, then opens the payroll month and its annual
// counters; the demo server must have accepted each change and the lists must show it. Then
// every record screen is captured in the dark and in the light theme (screens/records-*.png).
//
// Where to click comes from a headless App that follows the program on a second demo server
// (same data): each click's messages, read from the headless view, are sent to it as well.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "api/api_client.hpp"
#include "api/calls.hpp"
#include "app/message/appearance.hpp"
#include "app/message/navigation.hpp"
#include "app/message/payroll.hpp"
#include "app/message/session.hpp"
#include "app/runtime/runtime.hpp"
#include "app/state/app.hpp"
#include "demo_server.hpp"
#include "json/value.hpp"
#include "headless_app.hpp"
#include "program_launcher.hpp"
#include "records/commerce.hpp"
#include "shell_window_x11.hpp"
#include "ui/testing/view_tester.hpp"
#include "ui/widgets/scrollable.hpp"
#include "util/dates.hpp"

namespace melvora::app {
namespace {

using test::SharedLog;

using Clock = std::chrono::steady_clock;
using test::Program;
using test::settled_capture;
using ui::testing::Found;
using ui::testing::ViewTester;

constexpr const char* kLoginTitle = "Melvora — Exploitation & Transport";
constexpr const char* kErrorToast = "error toast: ";
constexpr const char* kCustomer = "Autocars Essai Window";
constexpr const char* kQuoteTitle = "Sortie essai window";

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

class RecordsSession {
public:
    explicit RecordsSession(std::ostream* server_log)
        : server_(demo::ServerOptions{0, false, std::nullopt, server_log}), program_(server_.url()) {}

    void start() {
        ASSERT_TRUE(program_.started());
        window_ = x11::wait_for_window(kLoginTitle, 20.0);
        ASSERT_TRUE(window_) << "no window titled like the program";
        size_ = {static_cast<float>(window_->width), static_cast<float>(window_->height)};
        shots_ = std::filesystem::path(MELVORA_SCREENSHOT_DIR) / "screens";
        std::filesystem::create_directories(shots_);

        ASSERT_TRUE(test::log_in_through_window(mirror_, window_->id, size_));
        ASSERT_TRUE(wait_for_screen(Screen::ControlStation));
    }

    ~RecordsSession() {
        if (window_ && !program_.wait(0)) {
            (void)x11::request_close(window_->id);
            (void)program_.wait(30.0);
        }
    }

    test::Mirror& mirror() { return mirror_; }
    demo::DemoServer& server() { return server_; }
    const Program& program() const { return program_; }

    ViewTester page() { return ViewTester(mirror_.app().view(), size_); }
    bool click(ui::Point p) { return x11::click(window_->id, static_cast<int>(p.x), static_cast<int>(p.y)); }

    /// Clicks at `p` in the window and hands what the same click sends in the headless view to
    /// the mirror.
    bool click_both(ViewTester& t, ui::Point p) {
        if (!click(p)) return false;
        for (const Message& m : ViewTester::of<Message>(t.click(p))) mirror_.send(m);
        return true;
    }

    /// Presses the button labelled `label` (or starting with it).
    ::testing::AssertionResult press(std::string_view label) {
        ViewTester t = page();
        const auto b = button_starting(t, label);
        if (!b) return ::testing::AssertionFailure() << "no button " << label;
        if (!b->enabled) return ::testing::AssertionFailure() << "button " << label << " is disabled";
        if (!click_both(t, centre(b->bounds))) return ::testing::AssertionFailure() << "click failed";
        settled_capture(window_->id, 5.0);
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

    /// Lets the program's toasts expire (each tick drops the old ones), then drops the mirror's.
    void outlast_toasts() {
        std::this_thread::sleep_for(std::chrono::seconds(15));
        mirror_.app().toasts.clear();
        settled_capture(window_->id, 5.0);
    }

    void shot(const std::string& name) {
        const auto image = settled_capture(window_->id, 15.0);
        ASSERT_TRUE(image) << name;
        const std::string path = (shots_ / ("records-" + name + ".png")).string();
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
    ui::Size size() const { return size_; }

private:
    demo::DemoServer server_;
    test::Mirror mirror_{"records-mirror"};
    Program program_;
    std::optional<x11::TopLevel> window_;
    ui::Size size_{};
    std::filesystem::path shots_;
    std::size_t program_seen_ = 0, server_seen_ = 0;
};

/// The offset of the innermost scrolling area under `p` (layout positions are unscrolled).
ui::Vector scroll_offset_at(const ui::Widget& w, const ui::Node& n, const ui::StateNode& st, ui::Point p) {
    ui::Vector inner{};
    auto kids = w.children();
    for (std::size_t i = 0; i < kids.size() && i < n.children.size() && i < st.children.size(); ++i) {
        const ui::Vector v = scroll_offset_at(kids[i].widget(), n.children[i], st.children[i], p);
        if (v.x != 0 || v.y != 0) inner = v;
    }
    if (inner.x != 0 || inner.y != 0) return inner;
    ui::Description d;
    w.describe(d);
    const ui::Rect& b = n.bounds;
    if (d.kind == "scrollable" && p.x >= b.x && p.x < b.x + b.width && p.y >= b.y && p.y < b.y + b.height)
        return ui::Scrollable::offset_of(st);
    return {};
}

/// In the list scrolled to its end, the lowest button labelled `label`, where the window shows it.
std::optional<Found> invoice_button(ViewTester& t, ui::Point list_point, std::string_view label) {
    t.scroll(list_point, 0, -1000);
    const ui::Vector offset = scroll_offset_at(t.ui().root().widget(), t.layout(), t.ui().state(), list_point);
    std::optional<Found> last;
    for (Found& f : t.find_all("button"))
        if (f.text == label && (!last || f.bounds.y > last->bounds.y)) last = f;
    if (last) {
        last->bounds.x -= offset.x;
        last->bounds.y -= offset.y;
    }
    return last;
}

TEST(RecordsWindow, CustomerQuoteInvoicePaidAndPayrollThenEveryScreenInBothThemes) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    SharedLog server_log;
    std::ostream server_log_stream(&server_log);
    RecordsSession s(&server_log_stream);
    ASSERT_NO_FATAL_FAILURE(s.start());
    Checker checker(s.server().url());

    // A customer.
    ASSERT_TRUE(s.navigate(Screen::Customers));
    ASSERT_TRUE(s.press("Nouveau client"));
    ASSERT_TRUE(s.type("CLI-01", "ESSAI-W"));
    ASSERT_TRUE(s.type("Région / Lycée / Entreprise", kCustomer));
    std::size_t changes = s.server().accepted_changes().size();
    ASSERT_TRUE(s.press("Enregistrer le client"));
    ASSERT_TRUE(s.wait_for_change("POST /api/customers", changes)) << "the server saw no customer created";
    const auto customers = checker.list<Customer>("api/customers");
    EXPECT_TRUE(std::any_of(customers.begin(), customers.end(), [](const Customer& c) { return c.name == kCustomer; }));
    EXPECT_TRUE(s.page().find_text(kCustomer)) << "the list does not show the new customer";
    ASSERT_TRUE(s.mirror().app().customer_form.editing_id) << "the form did not take the id of the reply";
    s.shot("customer-created");

    // A quote, estimated, saved and turned into an invoice.
    ASSERT_TRUE(s.navigate(Screen::Quotes));
    ASSERT_TRUE(s.press("Nouveau devis"));
    ASSERT_TRUE(s.type("Sortie scolaire / Navette congrès", kQuoteTitle));
    ASSERT_TRUE(s.type("Lyon", "Lyon Part-Dieu"));
    ASSERT_TRUE(s.type("Annecy", "Annecy"));
    ASSERT_TRUE(s.type("180", "180"));
    ASSERT_TRUE(s.press("Estimer"));
    const std::string price = s.mirror().app().quote_form.get("price_ht");
    EXPECT_FALSE(price.empty());
    s.shot("quote-estimated");
    changes = s.server().accepted_changes().size();
    ASSERT_TRUE(s.press("Enregistrer"));
    ASSERT_TRUE(s.wait_for_change("POST /api/quotes", changes)) << "the server saw no quote created";
    ASSERT_TRUE(s.mirror().app().quote_form.editing_id);
    EXPECT_TRUE(s.page().find_text(kQuoteTitle)) << "the list does not show the new quote";
    const auto quotes = checker.list<Quote>("api/quotes");
    const auto quote = std::find_if(quotes.begin(), quotes.end(), [](const Quote& q) { return q.title == kQuoteTitle; });
    ASSERT_NE(quote, quotes.end());
    char sent_price[32];
    std::snprintf(sent_price, sizeof sent_price, "%.2f", quote->priceExclTax);
    EXPECT_EQ(sent_price, price) << "the saved quote does not carry the estimate";

    changes = s.server().accepted_changes().size();
    ASSERT_TRUE(s.press("Facturer"));
    ASSERT_TRUE(s.press("Générer la facture"));
    ASSERT_TRUE(s.wait_for_change("POST /api/quotes/" + quote->id.to_string() + "/invoice", changes));
    s.shot("quote-invoiced");

    // The invoice: issued, then paid.
    const auto invoices = checker.list<Invoice>("api/invoices");
    const auto invoice = std::find_if(invoices.begin(), invoices.end(),
                                      [&](const Invoice& i) { return i.quoteId && *i.quoteId == quote->id; });
    ASSERT_NE(invoice, invoices.end());
    ASSERT_TRUE(s.navigate(Screen::Invoices));
    s.outlast_toasts();
    const ui::Point list_point{s.size().width / 2, s.size().height - 120};
    for (const auto& [action, confirm, status] :
         {std::tuple{"Émettre", "Émettre la facture", "Issued"}, std::tuple{"Marquer payée", "Confirmer le paiement", "Paid"}}) {
        ViewTester t = s.page();
        const auto b = invoice_button(t, list_point, action);
        ASSERT_TRUE(b) << "no " << action << " button";
        ASSERT_TRUE(x11::wheel(s.window_id(), static_cast<int>(list_point.x), static_cast<int>(list_point.y), -200));
        settled_capture(s.window_id(), 5.0);
        changes = s.server().accepted_changes().size();
        ASSERT_TRUE(s.click_both(t, centre(b->bounds)));
        settled_capture(s.window_id(), 5.0);
        ASSERT_TRUE(s.mirror().app().pending_confirmation)
            << action << " at " << b->bounds.x << "," << b->bounds.y << " in " << s.size().width << "x" << s.size().height;
        ASSERT_TRUE(s.press(confirm));
        ASSERT_TRUE(s.wait_for_change("PUT /api/invoices/" + invoice->id.to_string(), changes)) << action;
        const auto now = checker.list<Invoice>("api/invoices");
        const auto it = std::find_if(now.begin(), now.end(), [&](const Invoice& i) { return i.id == invoice->id; });
        ASSERT_NE(it, now.end());
        EXPECT_EQ(it->status, status);
        s.outlast_toasts();
    }
    EXPECT_EQ(s.mirror().app().invoices.back().status, "Paid") << "the list does not show the invoice paid";
    s.shot("invoice-paid");

    // The payroll month, then the annual counters.
    ASSERT_TRUE(s.navigate(Screen::Payroll));
    EXPECT_TRUE(s.mirror().app().payroll) << "no pre-payroll month loaded";
    s.shot("payroll-month");
    ASSERT_TRUE(s.press("Compteurs annuels"));
    EXPECT_EQ(s.mirror().app().payroll_tab, PayrollTab::Year);
    s.shot("payroll-year");
    ASSERT_TRUE(s.press("Prépaie du mois"));
    s.expect_clean("the record changes", server_log);

    // Every record screen in the dark theme (the program's default), then in the light one.
    const std::pair<Screen, const char*> screens[] = {
        {Screen::Staff, "staff"},          {Screen::Fleet, "fleet"},         {Screen::Customers, "customers"},
        {Screen::Quotes, "quotes"},        {Screen::Contracts, "contracts"}, {Screen::RegularServices, "regular-services"},
        {Screen::Invoices, "invoices"},    {Screen::Subcontracting, "subcontracting"},
        {Screen::Payroll, "payroll"},
    };
    for (const char* theme : {"dark", "light"}) {
        for (const auto& [screen, slug] : screens) {
            ASSERT_TRUE(s.navigate(screen));
            s.shot(std::string(slug) + "-" + theme);
        }
        if (std::string_view(theme) == "dark") {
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
            settled_capture(s.window_id(), 5.0);
        }
    }
    s.expect_clean("the screens", server_log);
    EXPECT_EQ(s.server().unknown_route_count(), 0u);
}

}  // namespace
}  // namespace melvora::app
