// Amounts and labels of the record screens.
#include <gtest/gtest.h>

#include "app/message/day_planning.hpp"
#include "app/message/records.hpp"
#include "text/format.hpp"
#include "theme/palette.hpp"
#include "ui/testing/recording_renderer.hpp"
#include "ui/testing/view_tester.hpp"
#include "views/records/contracts_view.hpp"
#include "views/records/customers_view.hpp"
#include "views/records/fleet_view.hpp"
#include "views/records/invoices_view.hpp"
#include "views/records/quotes_view.hpp"
#include "views/records/regular_services_view.hpp"
#include "views/records/staff_view.hpp"
#include "views/records/subcontracting_view.hpp"

namespace melvora::views {
namespace {

// Builds records by hand, without a server, and checks the amounts, labels, layout and colours the
// record screens make of them. The label and amount functions are called directly; the screens are
// built from an app::App and a palette. ViewTester finds elements by role or text and presses
// buttons, while Drawn also records the texts and quads drawn, for checks of size, colour and
// position. A view shows the App as it was when the view was built, so the tests fill the App
// first and build another view after changing it.
TEST(InvoiceAmounts, EachLineIsRoundedToTheCentBeforeTheSum) {
    Invoice inv;
    inv.lines = {InvoiceLine{"Navette", 3, 9.99, 20}, InvoiceLine{"Frais", 1, 0.05, 5.5}};
    // 3 × 9.99 = 29.97, plus 0.05, gives 30.02.
    EXPECT_DOUBLE_EQ(invoice_ht(inv), 30.02);
    // With tax, the first line is 29.97 × 1.20 = 35.964, rounded to 35.96, and the second 0.05 ×
    // 1.055 = 0.05275, rounded to 0.05: together 36.01. Rounding only the sum, 36.01675, would
    // show 36.02, so these figures tell the two methods apart.
    EXPECT_EQ(text::format_euros(invoice_ttc(inv)), text::format_euros(36.01));
    // An invoice without lines totals zero.
    EXPECT_EQ(text::format_euros(invoice_ttc(Invoice{})), text::format_euros(0));
}

TEST(RecordLabels, StatusesIgnoreAsciiCaseAndFallBack) {
    struct Case {
        // The stored code, then the label expected from each of the three functions for that same
        // code.
        std::string_view stored, invoice, quote, vehicle;
    };
    // Codes known to one kind of record go through the other two as well, to reach their
    // fallbacks: "Brouillon" for invoices and quotes, "Autre" for vehicles. "issued" is thus
    // "Émise" on an invoice but "Brouillon" on a quote, and the empty code takes the same
    // fallbacks.
    for (const Case& c : {Case{"Draft", "Brouillon", "Brouillon", "Autre"}, Case{"issued", "Émise", "Brouillon", "Autre"},
                          Case{"PAID", "Payée", "Brouillon", "Autre"}, Case{"Cancelled", "Annulée", "Annulé", "Autre"},
                          Case{"sent", "Brouillon", "Envoyé", "Autre"}, Case{"", "Brouillon", "Brouillon", "Autre"},
                          Case{"reserve", "Brouillon", "Brouillon", "Réserve"},
                          Case{"InService", "Brouillon", "Brouillon", "En service"}}) {
        EXPECT_EQ(invoice_status_label(c.stored), c.invoice) << c.stored;
        EXPECT_EQ(quote_status_label(c.stored), c.quote) << c.stored;
        EXPECT_EQ(vehicle_status_label(c.stored), c.vehicle) << c.stored;
    }
}

TEST(RecordLabels, MonthNames) {
    EXPECT_EQ(month_label(2024, 12), "Décembre 2024");
    EXPECT_EQ(month_label(2026, 3), "Mars 2026");
    EXPECT_EQ(month_label(2026, 8), "Août 2026");
    // A month outside the calendar gives "?" in place of a name and keeps the year.
    EXPECT_EQ(month_label(2026, 0), "? 2026");
    // The title writes the month as two digits, so 3 becomes 03.
    EXPECT_EQ(statement_title(2026, 3), "RELEVÉ SOUS-TRAITANCE 03/2026");
}

TEST(SubcontractingView, ListSubtitlesAndTheStatementWithItsPurchaseOrder) {
    using ui::testing::ViewTester;
    app::App a;
    // One partner has no dates and the other has a licence date alone, which covers the dash for
    // both subtitle parts and for one of them.
    Subcontractor none, dated;
    none.id = *Uuid::parse("0190a1b2-0000-7000-8000-00000000000a");
    none.name = "Autocars Lemoine";
    none.city = "Auto-ville";
    dated.id = *Uuid::parse("0190a1b2-0000-7000-8000-00000000000b");
    dated.name = "Voyages Ardèche";
    dated.licenceExpiry = Date{2027, 3, 5};
    dated.active = true;
    a.subcontractors = {none, dated};
    const auto p = theme::light_palette();
    {
        ViewTester t(subcontracting_screen_view(a, p), {1500, 900});
        EXPECT_TRUE(t.find_text("Licence : — · Assurance : —"));
        EXPECT_TRUE(t.find_text("Licence : 05/03/2027 · Assurance : —"));
        EXPECT_FALSE(t.find_text("RELEVÉ SOUS-TRAITANCE 03/2026"));  // no statement yet
    }
    // The blanks and capitals are deliberate: the search must still match "Autocars Lemoine".
    a.list_search = "  AUTO ";
    SubcontractTotalDto total;
    // Ties the statement's line to the partner; the purchase order message must carry this id.
    total.subcontractorId = dated.id;
    total.subcontractor = "Voyages Ardèche";
    total.services = 12;
    total.amount = 1500;
    total.margin = -20;
    SubcontractingDto statement;
    statement.year = 2026;
    statement.month = 3;
    statement.totals = {total};
    a.put(a.subcontracting_statement, statement);
    // Built anew, since the first view was made before the search and the statement were set.
    ViewTester t(subcontracting_screen_view(a, p), {1500, 900});
    EXPECT_TRUE(t.find_text("Autocars Lemoine"));
    // Looks for the whole row as a button, because the partner's name alone could also be found in
    // the statement. The search narrows the list, while the statement keeps the line of the
    // partner it hides.
    EXPECT_FALSE(t.find("button", "Voyages Ardèche Licence : 05/03/2027 · Assurance : — Actif"));
    EXPECT_TRUE(t.find_text("RELEVÉ SOUS-TRAITANCE 03/2026"));
    EXPECT_TRUE(t.find_text("12 serv."));
    EXPECT_TRUE(t.find_text("Achat " + text::format_euros(1500)));
    EXPECT_TRUE(t.find_text("Marge " + text::format_euros(-20)));
    // Pressing hands back the messages the button emits without running them, so the test checks
    // the request for the order and downloads nothing.
    auto pressed = ViewTester::of<app::Message>(t.press_button("Bon de commande PDF"));
    ASSERT_EQ(pressed.size(), 1u);
    const auto* order = pressed[0].get_if<app::DownloadSubcontractingOrder>();
    ASSERT_TRUE(order);
    EXPECT_EQ(order->id, dated.id);
}

// The "Inactif" pill of an inactive driver and of an inactive partner and the "Réformé" one of a
// retired vehicle, in both themes: muted text on the subtle surface, which stands out from the row.
TEST(RecordLists, InactivePillColours) {
    for (const bool light : {false, true}) {
        const theme::UiPalette p = light ? theme::light_palette() : theme::dark_palette();
        app::App a;
        Driver driver;
        driver.lastName = "Martin";
        driver.active = false;
        a.drivers = std::vector<Driver>{driver};
        Subcontractor partner;
        partner.name = "Cars Martin";
        partner.active = false;
        a.subcontractors = std::vector<Subcontractor>{partner};
        Vehicle vehicle;
        vehicle.fleetNumber = "101";
        vehicle.status = "Retired";
        a.vehicles = std::vector<Vehicle>{vehicle};
        struct Case {
            const char* screen;
            // Moved out when drawn, which is why the array is not const and the loop takes its
            // cases by reference; a case can be drawn once.
            ui::Element view;
            ui::Color background;
            const char* pill;
        };
        Case cases[] = {{"staff", staff_screen_view(a, p), p.surface_muted, "Inactif"},
                        {"subcontracting", subcontracting_screen_view(a, p), p.surface_muted, "Inactif"},
                        {"fleet", fleet_screen_view(a, p), p.surface_muted, "Réformé"}};
        for (Case& c : cases) {
            ui::testing::Drawn d(std::move(c.view), {1360, 820});
            // Needed for the surface check to mean something: if the two colours were equal, the
            // pill would not stand out from a raised row.
            EXPECT_NE(c.background, p.surface_raised);
            EXPECT_EQ(d.rec.text_color(c.pill), p.text_muted) << c.screen << light;
            const auto text = d.tester.find_text(c.pill);
            ASSERT_TRUE(text) << c.screen;
            // Looks for a quad of the pill's colour that encloses the text on all four sides. The
            // width limit of 200 rules out a wide panel of the same colour that merely lies behind
            // the row.
            bool on = false;
            for (const ui::Quad& q : d.rec.quads)
                on = on || (q.background == c.background && q.bounds.x <= text->bounds.x &&
                            q.bounds.right() >= text->bounds.right() && q.bounds.y <= text->bounds.y &&
                            q.bounds.bottom() >= text->bounds.bottom() && q.bounds.width < 200);
            EXPECT_TRUE(on) << c.screen << " " << light << ": the pill is not on its surface";
        }
    }
}

// List rows of quotes, contracts and regular services: the number first in the accent colour at 12,
// the title beside it at 13, the pill after them, centred on the row's two lines; record inputs at
// 13 and the record drop-downs of the regular services at 11.
TEST(RecordLists, NumberFirstRowsAndFieldSizes) {
    const theme::UiPalette p = theme::dark_palette();
    app::App a;
    Quote quote;
    quote.number = "DEV-0042";
    quote.title = "Sortie musée";
    // Shown as "Envoyé", the pill expected on the quote's row; the contract below sets no billing
    // and is expected to read "Au service".
    quote.status = "Sent";
    a.quotes = std::vector<Quote>{quote};
    ServiceContract contract;
    contract.number = "CT-2026-01";
    contract.title = "Circuits scolaires";
    a.contracts = std::vector<ServiceContract>{contract};
    Segment segment;
    segment.code = "SCO-01A";
    segment.label = "Collège aller";
    segment.departureLocation = "Gare";
    segment.arrivalLocation = "Collège";
    segment.activity = "School";
    a.segments = std::vector<Segment>{segment};
    struct Case {
        const char* screen;
        ui::Element view;
        const char* number;
        const char* title;
        // Horizontal space expected between the number's right edge and the title's left edge,
        // within half a unit.
        float gap;
        const char* pill;  ///< none: the row has no pill beside its lines
    };
    Case cases[] = {
        {"quotes", quotes_screen_view(a, p), "DEV-0042", "Sortie musée", 6, "Envoyé"},
        {"contracts", contracts_screen_view(a, p), "CT-2026-01", "Circuits scolaires", 8, "Au service"},
        {"regular services", regular_services_screen_view(a, p), "SCO-01A", "Collège aller", 8, nullptr},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.screen);
        ui::testing::Drawn d(std::move(c.view), {1360, 820});
        // References into the recording, valid while `d` lives, which is this pass of the loop.
        const auto& number = d.rec.text(c.number);
        const auto& title = d.rec.text(c.title);
        EXPECT_EQ(number.style.size, 12);
        EXPECT_EQ(number.style.color, p.accent);
        EXPECT_EQ(title.style.size, 13);
        EXPECT_EQ(title.style.color, p.text);
        EXPECT_NEAR(title.bounds.x - number.bounds.right(), c.gap, 0.5);
        // Equal centres rather than equal tops: the sizes 12 and 13 give boxes of different
        // heights on the same line.
        EXPECT_NEAR(title.bounds.center().y, number.bounds.center().y, 1);
        if (c.pill) {
            const auto& pill = d.rec.text(c.pill);
            // The pill must start more than 8 beyond the title, so that it comes after both texts.
            EXPECT_GT(pill.bounds.x, title.bounds.right() + 8);
            EXPECT_GT(pill.bounds.center().y, title.bounds.center().y + 4);  // centred on both lines, not the first
        }
    }
    // Drawn again because the loop has moved its own view of this screen away.
    ui::testing::Drawn segments(regular_services_screen_view(a, p), {1360, 820});
    for (const auto& t : segments.rec.texts)
        if (t.text.starts_with("Gare → Collège")) {
            EXPECT_EQ(t.style.color, p.text_faint);
            EXPECT_GT(t.bounds.y, segments.rec.text("Collège aller").bounds.bottom());
        }
    EXPECT_EQ(segments.rec.text("— Interne —").style.size, 11);  // a drop-down of records
    // An empty App is enough here: the blank form shows its placeholder, by which the input is
    // found.
    ui::testing::Drawn quotes(quotes_screen_view(app::App{}, p), {1360, 820});
    const auto& input = quotes.rec.edit("Sortie scolaire / Navette congrès");  // a record input
    EXPECT_EQ(input.size, 13);
    EXPECT_EQ(input.placeholder_color, p.text_faint);
}

TEST(SubcontractingView, NameAloneThenContactPhoneAndMailWithoutNotes) {
    using ui::testing::ViewTester;
    app::App a;
    // With nothing loaded or selected the form is blank, so the inputs can be told apart by their
    // placeholders.
    ViewTester t(subcontracting_screen_view(a, theme::dark_palette()), {1500, 900});
    const auto name = t.find("text_input", "Autocars Partenaire");
    const auto contact = t.find("text_input", "Responsable exploitation");
    const auto phone = t.find("text_input", "0X XX XX XX XX");
    const auto mail = t.find("text_input", "exploitation@partenaire.fr");
    // Checked together, since the comparisons below dereference all four.
    ASSERT_TRUE(name && contact && phone && mail);
    // Expected layout: the name on a line above, then contact, phone and mail side by side at the
    // same height.
    EXPECT_GT(contact->bounds.y, name->bounds.y);
    EXPECT_EQ(phone->bounds.y, contact->bounds.y);
    EXPECT_EQ(mail->bounds.y, contact->bounds.y);
    EXPECT_GT(name->bounds.width, 2 * contact->bounds.width);  // alone on its line
    EXPECT_FALSE(t.find_text("Notes"));
}

TEST(ContractsView, FlatWithoutAmountBillingCaseAndCustomerPlaceholder) {
    using ui::testing::ViewTester;
    app::App a;
    // No amount is set, so the row must show a flat of zero euros a month rather than leave the
    // price out.
    ServiceContract flat;
    flat.id = *Uuid::parse("0190a1b2-0000-7000-8000-00000000000c");
    flat.title = "Navette gare";
    flat.number = "CTR-1";
    flat.billing = "MonthlyFlat";
    // Same contract under another id, differing in the case of its billing code: the list shows it
    // as "Au service", not as a flat.
    ServiceContract lower = flat;
    lower.id = *Uuid::parse("0190a1b2-0000-7000-8000-00000000000d");
    lower.billing = "monthlyflat";
    a.contracts = {flat, lower};
    // The same lower-case code in the form, where it must still select "Forfait mensuel".
    a.contract_form.fields["billing"] = "monthlyflat";
    ViewTester t(contracts_screen_view(a, theme::dark_palette()), {1500, 900});
    EXPECT_TRUE(t.find_text("Forfait " + text::format_euros(0) + "/mois"));  // the list reads the code exactly
    EXPECT_TRUE(t.find_text("Au service"));
    EXPECT_TRUE(t.find("pick_list", "Forfait mensuel"));  // the form ignores its case
    // No customer has been chosen in the form, so the drop-down shows its prompt; the quote form
    // is checked for the same one.
    EXPECT_TRUE(t.find("pick_list", "Choisir un client…"));
    ViewTester quotes(quotes_screen_view(a, theme::dark_palette()), {1500, 900});
    EXPECT_TRUE(quotes.find("pick_list", "Choisir un client…"));
    // The flat's pill in the information colours.
    const theme::UiPalette p = theme::dark_palette();
    ui::testing::Drawn d(contracts_screen_view(a, p), {1500, 900});
    // Formatted by the same function as the expected texts above, so the check does not depend on
    // how euros are written.
    const std::string flat_pill = "Forfait " + text::format_euros(0) + "/mois";
    EXPECT_EQ(d.rec.text_color(flat_pill), p.info);
    const auto pill = d.tester.find_text(flat_pill);
    ASSERT_TRUE(pill);
    // The quad must span the text from left to right; staying under 200 wide keeps a larger area
    // in the same colour from passing for the pill.
    bool on = false;
    for (const ui::Quad& q : d.rec.quads)
        on = on || (q.background == p.info_soft && q.bounds.x <= pill->bounds.x && q.bounds.right() >= pill->bounds.right() &&
                    q.bounds.width < 200);
    EXPECT_TRUE(on) << "the pill is not on the soft information colour";
}

TEST(CustomersView, TheCodeStandsAtTheEndOfTheRow) {
    using ui::testing::ViewTester;
    app::App a;
    Customer c;
    c.id = *Uuid::parse("0190a1b2-0000-7000-8000-00000000000e");
    c.name = "Mairie";
    c.code = "CLI-07";
    a.customers = {c};
    ViewTester t(customers_screen_view(a, theme::dark_palette()), {1500, 900});
    const auto name = t.find_text("Mairie");
    const auto code = t.find_text("CLI-07");
    std::optional<ui::testing::Found> row;
    // The row is the button whose text begins with the name and the code; a prefix is enough
    // because the row's second line follows them.
    for (const auto& b : t.find_all("button"))
        if (b.text.starts_with("Mairie CLI-07")) row = b;
    ASSERT_TRUE(name && code);
    ASSERT_TRUE(row) << "the row's texts";
    // The code's right edge must lie 12 inside the row's right edge, give or take 1.5.
    EXPECT_NEAR(code->bounds.x + code->bounds.width, row->bounds.x + row->bounds.width - 12, 1.5f);
    // A gap above 40 shows the code is pushed to the end of the row instead of simply following
    // the name.
    EXPECT_GT(code->bounds.x, name->bounds.x + name->bounds.width + 40);
    // Name in the text colour, code in the accent, the second line muted; "—" for no city.
    const theme::UiPalette p = theme::dark_palette();
    // A copy with the same id, given a contact and handed back to the list through confirm(), so
    // that the second line has something to show.
    Customer contact = a.customers[0];
    contact.contactName = "M. Roux";
    a.customers.confirm(contact);
    ui::testing::Drawn d(customers_screen_view(a, p), {1500, 900});
    EXPECT_EQ(d.rec.text_color("Mairie"), p.text);
    EXPECT_EQ(d.rec.text_color("CLI-07"), p.accent);
    // The city is empty, so a dash stands in its place before the contact's name.
    EXPECT_EQ(d.rec.text_color("— · M. Roux"), p.text_muted);
}

}  // namespace
}  // namespace melvora::views
