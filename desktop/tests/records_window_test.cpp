// End to end: the built program under a display (Xvfb in CI) against the demo server, on the
// record screens. It creates a customer and a quote, estimates the quote, turns it into an
// invoice, issues the invoice and marks it paid, then opens the payroll month and its annual
// counters; the demo server must have accepted each change and the lists must show it. And, in a
// session of its own, every record screen is captured in the dark and in the light theme
// (screens/records-*.png).
//
// Where to click comes from a headless App that follows the program on a second demo server
// (same data): each click's messages, read from the headless view, are sent to it as well.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "app/message/appearance.hpp"
#include "app/message/navigation.hpp"
#include "app/message/payroll.hpp"
#include "app/message/records.hpp"
#include "app/state/app.hpp"
#include "records/commerce.hpp"
#include "ui/testing/view_tester.hpp"
#include "window_session.hpp"

namespace melvora::app {
namespace {

using test::centre;
using test::Checker;
using test::Found;
using test::ViewTester;

constexpr const char* kCustomer = "Autocars Essai Window";
constexpr const char* kQuoteTitle = "Sortie essai window";

/// In the list scrolled to its end, the lowest button labelled `label`, where the window shows it.
std::optional<Found> invoice_button(ViewTester& t, ui::Point list_point, std::string_view label) {
    t.scroll(list_point, 0, -1000);
    const ui::Vector offset = test::scroll_offset_at(t.ui().root().widget(), t.layout(), t.ui().state(), list_point);
    std::optional<Found> last;
    for (Found& f : t.find_all("button"))
        if (f.text == label && (!last || f.bounds.y > last->bounds.y)) last = f;
    if (last) {
        last->bounds.x -= offset.x;
        last->bounds.y -= offset.y;
    }
    return last;
}

TEST(RecordsWindow, CustomerQuoteInvoicePaidAndPayroll) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    test::WindowSession s("records");
    ASSERT_NO_FATAL_FAILURE(s.start());
    Checker checker(s.server().url());

    // A customer.
    ASSERT_TRUE(s.navigate(Screen::Customers));
    ASSERT_TRUE(s.press("Nouveau client"));
    ASSERT_TRUE(s.type("CLI-01", "ESSAI-W"));
    ASSERT_TRUE(s.type("Région / Lycée / Entreprise", kCustomer));
    std::size_t changes = s.changes();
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
    ASSERT_TRUE(s.type("en km", "180"));
    ASSERT_TRUE(s.press("Estimer"));
    const std::string price = s.mirror().app().quote_form.get("price_ht");
    EXPECT_FALSE(price.empty());
    s.shot("quote-estimated");
    changes = s.changes();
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

    changes = s.changes();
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
    ASSERT_TRUE(s.close_toasts());
    const ui::Point list_point{s.size().width / 2, s.size().height - 120};
    for (const auto& [action, confirm, status] :
         {std::tuple{"Émettre", "Émettre la facture", "Issued"}, std::tuple{"Marquer payée", "Confirmer le paiement", "Paid"}}) {
        ViewTester t = s.page();
        const auto b = invoice_button(t, list_point, action);
        ASSERT_TRUE(b) << "no " << action << " button";
        ASSERT_TRUE(s.wheel(list_point, -200));
        changes = s.changes();
        ASSERT_TRUE(s.click_both(t, centre(b->bounds)));
        ASSERT_TRUE(s.mirror().app().pending_confirmation)
            << action << " at " << b->bounds.x << "," << b->bounds.y << " in " << s.size().width << "x" << s.size().height;
        ASSERT_TRUE(s.press(confirm));
        ASSERT_TRUE(s.wait_for_change("PUT /api/invoices/" + invoice->id.to_string(), changes)) << action;
        const auto now = checker.list<Invoice>("api/invoices");
        const auto it = std::find_if(now.begin(), now.end(), [&](const Invoice& i) { return i.id == invoice->id; });
        ASSERT_NE(it, now.end());
        EXPECT_EQ(it->status, status);
        ASSERT_TRUE(s.close_toasts());
    }
    EXPECT_EQ(s.mirror().app().invoices.back().status, "Paid") << "the list does not show the invoice paid";
    s.shot("invoice-paid");

    // The payroll month, then the annual counters.
    ASSERT_TRUE(s.navigate(Screen::Payroll));
    EXPECT_TRUE(s.mirror().app().read(s.mirror().app().payroll)) << "no pre-payroll month loaded";
    s.shot("payroll-month");
    ASSERT_TRUE(s.press("Compteurs annuels"));
    EXPECT_EQ(s.mirror().app().payroll_tab, PayrollTab::Year);
    s.shot("payroll-year");
    ASSERT_TRUE(s.press("Prépaie du mois"));
    s.expect_clean("the record changes");
    EXPECT_EQ(s.server().unknown_route_count(), 0u);
}

/// The row of the customers' list that selects `id`, where the window shows it.
std::optional<ui::Point> customer_row(const test::WindowSession& s, const Uuid& id) {
    ViewTester t = s.page();
    for (const Found& b : t.find_all("button")) {
        const ui::Point at = centre(b.bounds);
        ViewTester probe = s.page();
        for (const Message& m : ViewTester::of<Message>(probe.click(at)))
            if (const auto* chosen = m.get_if<SelectCustomer>(); chosen && chosen->id == id) return at;
    }
    return std::nullopt;
}

// A customer chosen, another screen opened, "Clients" opened again with its read held: a save
// before the list is back keeps what the form does not show (the address and postal code), in
// both themes (screens/records-held-*.png).
TEST(RecordsWindow, ASaveWhileTheReopenedListIsHeldKeepsWhatTheFormDoesNotShow) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    test::WindowSession s("records-held");
    ASSERT_NO_FATAL_FAILURE(s.start());
    Checker checker(s.server().url());
    const auto customers = checker.list<Customer>("api/customers");
    std::vector<Customer> with_address;
    for (const Customer& c : customers)
        if (c.address && c.postalCode) with_address.push_back(c);
    ASSERT_GE(with_address.size(), 2u) << "the demo has customers with an address";

    for (const auto& [theme, customer] : {std::pair{"dark", with_address[0]}, std::pair{"light", with_address[1]}}) {
        SCOPED_TRACE(theme);
        ASSERT_TRUE(s.navigate(Screen::Customers));
        const std::optional<ui::Point> row = customer_row(s, customer.id);
        ASSERT_TRUE(row) << "no row for " << customer.name;
        ASSERT_TRUE(s.click_both(*row));
        ASSERT_EQ(s.mirror().app().customer_form.editing_id, customer.id);
        ASSERT_TRUE(s.navigate(Screen::Quotes));
        s.server().hold_path("/api/customers");
        ASSERT_TRUE(s.navigate(Screen::Customers));
        ASSERT_TRUE(test::wait_until("the customers' read held", [&] { return s.server().held() >= 1; }));
        s.shot(std::string("list-held-") + theme);

        const std::size_t changes = s.changes();
        ASSERT_TRUE(s.press("Enregistrer le client"));
        ASSERT_TRUE(s.wait_for_change("PUT /api/customers/" + customer.id.to_string(), changes));
        s.shot(std::string("saved-while-held-") + theme);
        // The checker reads the same list: the program's read goes on too.
        s.server().release();
        const auto saved = checker.list<Customer>("api/customers");
        const auto it = std::find_if(saved.begin(), saved.end(), [&](const Customer& c) { return c.id == customer.id; });
        ASSERT_NE(it, saved.end());
        EXPECT_EQ(it->address, customer.address) << "the save sent the address as blank";
        EXPECT_EQ(it->postalCode, customer.postalCode) << "the save sent the postal code as blank";
        EXPECT_EQ(it->name, customer.name);
        ASSERT_TRUE(s.wait_for_answers());
        ASSERT_TRUE(s.close_toasts());
        s.shot(std::string("released-") + theme);
        if (std::string_view(theme) == "dark") {
            ASSERT_TRUE(s.toggle_theme());
            ASSERT_TRUE(s.app().light_theme);
        }
    }
    s.expect_clean("the saves while the list was held");
}

// Every record screen in the dark theme (the program's default), then in the light one: a session
// of its own, so that it runs beside the changes above.
TEST(RecordsWindow, EveryScreenInBothThemes) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    test::WindowSession s("records-screens");
    ASSERT_NO_FATAL_FAILURE(s.start());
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
            ASSERT_TRUE(s.toggle_theme());
        }
    }
    s.expect_clean("the screens");
    EXPECT_EQ(s.server().unknown_route_count(), 0u);
}

}  // namespace
}  // namespace melvora::app
