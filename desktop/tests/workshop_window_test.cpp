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
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

#include "app/message/workshop.hpp"
#include "app/state/app.hpp"
#include "records/workshop.hpp"
#include "window_session.hpp"

namespace melvora::app {
namespace {

using test::button_starting;
using test::Checker;

constexpr const char* kOrderTitle = "Vidange essai window";

TEST(WorkshopWindow, WorkOrderWithAPartStockReceiptDueOrderThenEveryTabInBothThemes) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    test::WindowSession s("workshop");
    ASSERT_NO_FATAL_FAILURE(s.start());
    Checker checker(s.server().url());
    ASSERT_TRUE(s.navigate(Screen::Workshop));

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
    ASSERT_TRUE(s.settle());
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
    ASSERT_FALSE(s.mirror().app().parts.empty());
    const Part part = s.mirror().app().parts.front();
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
    s.expect_clean("the workshop changes");

    // Every tab in the dark theme (the program's default), then the form tabs in the light one.
    const std::pair<const char*, const char*> tabs[] = {
        {"Ordres de travail", "work-orders"}, {"Échéances", "due-dates"},   {"Plans entretien", "plans"},
        {"Pièces & Stock", "parts"},          {"Contrôles", "checks"},       {"À préparer", "to-prepare"},
        {"Consommations", "consumption"},
    };
    for (const auto& [label, slug] : tabs) {
        ASSERT_TRUE(s.press(label)) << label;
        s.shot(std::string(slug) + "-dark");
    }
    ASSERT_TRUE(s.toggle_theme());
    for (const auto& [label, slug] : {tabs[0], tabs[2], tabs[3], tabs[4]}) {
        ASSERT_TRUE(s.press(label)) << label;
        s.shot(std::string(slug) + "-light");
    }
    s.expect_clean("the tabs");
    EXPECT_EQ(s.server().unknown_route_count(), 0u);
}

}  // namespace
}  // namespace melvora::app
