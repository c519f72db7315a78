// Amounts and labels of the record screens.
#include <gtest/gtest.h>

#include "text/format.hpp"
#include "views/records/fleet_view.hpp"
#include "views/records/invoices_view.hpp"
#include "views/records/quotes_view.hpp"
#include "views/records/subcontracting_view.hpp"

namespace melvora::views {
namespace {

TEST(InvoiceAmounts, EachLineIsRoundedToTheCentBeforeTheSum) {
    Invoice inv;
    inv.lines = {InvoiceLine{"Navette", 3, 9.99, 20}, InvoiceLine{"Frais", 1, 0.05, 5.5}};
    EXPECT_DOUBLE_EQ(invoice_ht(inv), 30.02);
    EXPECT_EQ(text::format_euros(invoice_ttc(inv)), text::format_euros(36.01));
    EXPECT_EQ(text::format_euros(invoice_ttc(Invoice{})), text::format_euros(0));
}

TEST(RecordLabels, StatusesIgnoreAsciiCaseAndFallBack) {
    struct Case {
        std::string_view stored, invoice, quote, vehicle;
    };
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
    EXPECT_EQ(month_label(2026, 0), "? 2026");
    EXPECT_EQ(statement_title(2026, 3), "RELEVÉ SOUS-TRAITANCE 03/2026");
}

}  // namespace
}  // namespace melvora::views
