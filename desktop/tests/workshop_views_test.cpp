// The workshop screen built headless: the tab bar, the texts of each tab's rows, and what the
// buttons send.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/chrome/form_fields.hpp"
#include "app/message/results.hpp"
#include "app/message/workshop.hpp"
#include "app/state/app.hpp"
#include "test_ids.hpp"
#include "theme/palette.hpp"
#include "ui/testing/view_tester.hpp"
#include "views/workshop/workshop_screen.hpp"

namespace melvora::app {
namespace {

using ui::testing::ViewTester;
namespace v = melvora::views;

const theme::UiPalette kPalette = theme::dark_palette();

// The same number gives the same id, so a test links records by number alone: vehicle 1 is the one
// an order with views_id(1) points to. A number with no record behind it, such as 9, stands for a
// dangling reference.
Uuid views_id(int n) { return test::numbered_uuid(n, 0x70); }

// The day is fixed at 5 March 2026, and the lists start empty, so a test fills just the ones it
// needs.
App fresh_app() {
    App a;
    a.enter_day(Date{2026, 3, 5});
    a.init_screens();
    return a;
}

Vehicle vehicle(int n, std::string fleet, std::optional<std::string> reg) {
    Vehicle x;
    x.id = views_id(n);
    x.fleetNumber = std::move(fleet);
    x.registration = std::move(reg);
    return x;
}

// The kind is set to "Repair" here; a test that needs another kind overwrites it afterwards. A
// null vehicle_id gives an order without a vehicle.
WorkOrder order(int n, std::string title, std::string status, bool immobilizes, std::optional<Uuid> vehicle_id) {
    WorkOrder o;
    o.id = views_id(n);
    o.title = std::move(title);
    o.status = std::move(status);
    o.kind = "Repair";
    o.immobilizes = immobilizes;
    o.vehicleId = vehicle_id;
    return o;
}

/// The message carried by a confirmation request.
template <class M>
const M* confirmed(const std::vector<Message>& sent) {
    // Returns null unless exactly one message was sent, it is an AskConfirm, and the message it
    // would send on confirmation is an M. The pointer leads into the sent messages, so the caller
    // must keep that vector in a named variable while using the result.
    if (sent.size() != 1) return nullptr;
    const AskConfirm* ask = sent[0].get_if<AskConfirm>();
    return ask ? ask->request.on_confirm->get_if<M>() : nullptr;
}

TEST(WorkshopTabBar, LabelsCountTheListsAndButtonsSelect) {
    App a = fresh_app();
    // With empty lists the counted labels still show "(0)". Three labels carry no count: the
    // orders and the last two.
    EXPECT_EQ(v::workshop_tab_labels(a), (std::vector<std::string>{"Ordres de travail", "Échéances (0)", "Plans entretien (0)",
                                                                    "Pièces & Stock (0)", "Contrôles (0)", "À préparer",
                                                                    "Consommations"}));
    // Default records are enough, since the labels depend on the list sizes. The sizes differ, 3
    // and 2, so a label reading the wrong list would show.
    a.workshop_lists.maintenance_due.resize(3);
    a.vehicle_checks.resize(2);
    ViewTester t(v::workshop_screen_view(a, kPalette), {1500, 800});
    EXPECT_TRUE(t.find("button", "Échéances (3)"));
    const auto sent = ViewTester::of<Message>(t.press_button("Contrôles (2)"));
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_TRUE(sent[0].get_if<SelectWorkshopTab>());
    // The tab number counts from zero in label order: "Contrôles" is the fifth label, so 4.
    EXPECT_EQ(sent[0].get_if<SelectWorkshopTab>()->tab, 4u);
}

TEST(WorkOrderTexts, StatusLabelsAndPills) {
    struct Case {
        const char* status;
        const char* label;
        ui::Color fg;
    };
    const theme::UiPalette& p = kPalette;
    // The label ignores letter case but the colour does not: "done" still reads "Terminé" yet
    // takes the info colour instead of the accent one. An unknown or empty status falls back to
    // "Planifié" in the info colour.
    const Case cases[] = {{"Planned", "Planifié", p.info},     {"InProgress", "En cours", p.warning},
                          {"Done", "Terminé", p.accent},       {"done", "Terminé", p.info},
                          {"inprogress", "En cours", p.info},  {"Cancelled", "Annulé", p.text_faint},
                          {"Suspended", "Planifié", p.info},   {"", "Planifié", p.info}};
    for (const Case& c : cases) {
        const v::Badge b = v::work_order_status_badge(c.status, p);
        EXPECT_EQ(b.text, c.label) << c.status;
        EXPECT_EQ(b.foreground, c.fg) << c.status;
    }
}

TEST(WorkOrderTexts, SecondLineAndPartLine) {
    App a = fresh_app();
    a.vehicles = {vehicle(1, "12", "AB-123-CD")};
    WorkOrder o = order(10, "Vidange", "Planned", false, views_id(1));
    // The order has no start date, and its slot stays in the line as an empty text, hence the two
    // separators with nothing between them.
    EXPECT_EQ(v::work_order_second_line(a, o), "12 · AB-123-CD ·  · Réparation");
    o.startDate = Date{2026, 3, 2};
    o.kind = "tyres";
    // No vehicle has id 9, so the line falls back to the generic "Véhicule". The lower-case
    // "tyres" is still recognised as a kind.
    o.vehicleId = views_id(9);
    EXPECT_EQ(v::work_order_second_line(a, o), "Véhicule · 02/03/2026 · Pneumatiques");
    StockMovementDto m;
    m.part = "Filtre";
    m.unit = "u";
    m.quantity = 2;
    m.cost = 49;
    // The cost is printed as given and not multiplied by the quantity: it stays 49,00 € when the
    // quantity goes from 2 to 1.25. A whole quantity shows no decimals, and a fractional one uses
    // a point where the amount uses a comma.
    EXPECT_EQ(v::work_order_part_line(m), "Filtre · 2 u (49,00 €)");
    m.quantity = 1.25;
    EXPECT_EQ(v::work_order_part_line(m), "Filtre · 1.25 u (49,00 €)");
}

TEST(WorkOrdersTab, SearchPillsAndThePartsBlock) {
    App a = fresh_app();
    a.vehicles = {vehicle(1, "12", "AB-123-CD")};
    a.work_orders = {order(10, "Vidange 60 000 km", "InProgress", true, views_id(1)), order(11, "Plaquettes AV", "Done", false, views_id(1))};
    // The spaces around the search and its capitals must not matter: it has to match "Vidange 60
    // 000 km" and drop "Plaquettes AV".
    a.list_search = "  VIDANGE ";
    ViewTester t(v::work_orders_tab_view(a, kPalette), {1400, 900});
    EXPECT_TRUE(t.find_text("Vidange 60 000 km"));
    EXPECT_FALSE(t.find_text("Plaquettes AV"));
    EXPECT_TRUE(t.find_text("Immob."));
    EXPECT_TRUE(t.find_text("En cours"));
    EXPECT_TRUE(t.find_text("Nouvel ordre de travail"));
    // No order is being edited yet, so neither the parts block nor the delete button may appear
    // beside the blank form.
    EXPECT_FALSE(t.find_text("PIÈCES CONSOMMÉES SUR CET ORDRE DE TRAVAIL"));
    EXPECT_FALSE(t.find("button", "Supprimer"));

    // An opened order: the parts block, "0 €" until its parts arrive.
    a.list_search.clear();
    // Setting the edited id is what switches the form from a new order to an existing one. A view
    // is built from the state passed to it, so a new tester is made after the change.
    a.work_order_form.editing_id = views_id(10);
    ViewTester opened(v::work_orders_tab_view(a, kPalette), {1400, 900});
    EXPECT_TRUE(opened.find_text("Ordre de travail"));
    EXPECT_TRUE(opened.find_text("PIÈCES CONSOMMÉES SUR CET ORDRE DE TRAVAIL"));
    EXPECT_TRUE(opened.find_text("0 €"));
    const auto del = ViewTester::of<Message>(opened.press_button("Supprimer"));
    // Deleting goes through a confirmation, so the button must not send DeleteWorkOrder directly.
    // The id checked is the one inside the pending message.
    const DeleteWorkOrder* d = confirmed<DeleteWorkOrder>(del);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->id, views_id(10));

    // A booked part: its line, the total, and "×" removes it at once.
    StockMovementDto m;
    m.id = views_id(40);
    m.part = "Filtre";
    m.unit = "u";
    m.quantity = 2;
    m.cost = 49;
    a.work_order_parts = WorkOrderPartsDto{{m}, 49};
    ViewTester parts(v::work_orders_tab_view(a, kPalette), {1400, 900});
    EXPECT_TRUE(parts.find_text("Total pièces : 49,00 €"));
    const auto removed = ViewTester::of<Message>(parts.press_button("×"));
    ASSERT_EQ(removed.size(), 1u);
    const RemoveWorkOrderPart* r = removed[0].get_if<RemoveWorkOrderPart>();
    ASSERT_TRUE(r);
    // The id is that of the stock movement, 40, and not of the opened order, 10.
    EXPECT_EQ(r->id, views_id(40));
}

TEST(DueDates, BadgesDetailAndCreateAtOnce) {
    const theme::UiPalette& p = kPalette;
    EXPECT_EQ(v::due_state_badge("Soon", p).text, "À prévoir");
    EXPECT_EQ(v::due_state_badge("Soon", p).foreground, p.warning);
    // Here letter case counts, unlike in the work order labels: "soon" is not taken as "Soon" and
    // gets the fallback text "À vérifier".
    EXPECT_EQ(v::due_state_badge("soon", p).text, "À vérifier");
    EXPECT_EQ(v::due_state_badge("Overdue", p).background, p.danger_soft);
    EXPECT_EQ(v::due_state_badge("Ok", p).text, "À jour");
    MaintenanceDueDto due;
    due.vehicle = "12 · AB-123-CD";
    due.plan = "Vidange moteur";
    due.planId = views_id(30);
    due.vehicleId = views_id(1);
    due.state = "Overdue";
    // A missing date, distance or odometer reading becomes a dash of its own, so the line keeps
    // its shape.
    EXPECT_EQ(v::due_detail_line(due), "Prochain : —  ·  — km (compteur — km)");
    due.nextDate = Date{2026, 3, 5};
    due.nextKm = 90000;
    // A negative reading is printed as it is, neither hidden nor replaced by a dash.
    due.odometer = -5;
    EXPECT_EQ(v::due_detail_line(due), "Prochain : 05/03/2026  ·  90000 km (compteur -5 km)");

    App a = fresh_app();
    ViewTester empty(v::due_dates_tab_view(a, kPalette), {1200, 700});
    EXPECT_TRUE(empty.find_text("Aucun entretien périodique configuré"));
    // The second record differs from the first just by its open order, which must take away its
    // create button. Two rows therefore give one button, and the press below can only concern the
    // first.
    MaintenanceDueDto open = due;
    open.openOrderId = views_id(50);
    a.workshop_lists.maintenance_due = {due, open};
    ViewTester t(v::due_dates_tab_view(a, kPalette), {1200, 700});
    EXPECT_EQ(t.find_all("button").size(), 1u);
    const auto sent = ViewTester::of<Message>(t.press_button("+ Créer OT"));
    ASSERT_EQ(sent.size(), 1u);
    const CreateMaintenanceOrder* c = sent[0].get_if<CreateMaintenanceOrder>();
    ASSERT_TRUE(c);
    // The title of the new order is the plan's name. The message comes straight from the press,
    // with no confirmation around it.
    EXPECT_EQ(c->title, "Vidange moteur");
    EXPECT_EQ(c->plan_id, views_id(30));
    EXPECT_EQ(c->vehicle_id, views_id(1));
}

TEST(MaintenancePlanTexts, TargetsAndIntervals) {
    App a = fresh_app();
    a.vehicles = {vehicle(1, "12", "AB-123-CD")};
    VehicleCategory cat;
    cat.id = views_id(5);
    cat.name = "Autocar 12 m";
    a.vehicle_categories = {cat};
    MaintenancePlan pl;
    // A plan with neither vehicle nor category targets the whole fleet, and one without intervals
    // shows a dash.
    EXPECT_EQ(v::plan_target_text(a, pl) + " · " + v::plan_interval_text(pl), "Tout le parc · —");
    pl.intervalKm = 30000;
    pl.intervalMonths = 12;
    EXPECT_EQ(v::plan_interval_text(pl), "Tous les 30000 km ou 12 mois");
    pl.intervalKm.reset();
    pl.intervalMonths = 6;
    EXPECT_EQ(v::plan_interval_text(pl), "Tous les 6 mois");
    // What counts is whether the interval is set, not its value: 0 km is still written out, where
    // an absent one would give the dash.
    pl.intervalKm = 0;
    pl.intervalMonths.reset();
    EXPECT_EQ(v::plan_interval_text(pl), "Tous les 0 km");
    pl.categoryId = views_id(5);
    EXPECT_EQ(v::plan_target_text(a, pl), "Catégorie Autocar 12 m");
    // A category id that matches no category keeps the word "Catégorie" without a name.
    pl.categoryId = views_id(6);
    EXPECT_EQ(v::plan_target_text(a, pl), "Catégorie");
    // The vehicle wins over the category, which is still set at this point.
    pl.vehicleId = views_id(1);
    EXPECT_EQ(v::plan_target_text(a, pl), "12 · AB-123-CD");
    // An unknown vehicle gives the bare word "Véhicule"; the text does not fall back to the
    // category or to the whole fleet.
    pl.vehicleId = views_id(2);
    EXPECT_EQ(v::plan_target_text(a, pl), "Véhicule");
}

TEST(MaintenancePlansTab, DeleteNamesTheTitleAsTyped) {
    App a = fresh_app();
    MaintenancePlan pl;
    pl.id = views_id(30);
    pl.name = "Vidange moteur";
    pl.kind = "Preventive";
    a.maintenance_plans = {pl};
    a.maintenance_plan_form.editing_id = views_id(30);
    // The typed name differs from the saved one, so the dialog title shows which of the two it
    // uses.
    a.maintenance_plan_form.name = "Vidange moteur 2";
    ViewTester t(v::maintenance_plans_tab_view(a, kPalette), {1400, 900});
    EXPECT_TRUE(t.find_text("Plan d'entretien périodique"));
    const auto sent = ViewTester::of<Message>(t.press_button("Supprimer"));
    ASSERT_EQ(sent.size(), 1u);
    const AskConfirm* ask = sent[0].get_if<AskConfirm>();
    ASSERT_TRUE(ask);
    EXPECT_EQ(ask->request.title, "Supprimer le plan « Vidange moteur 2 » ?");
}

TEST(PartTexts, LowStockAndSecondLine) {
    Part part;
    part.stock = 3;
    // Without a minimum a part is not low, even at a stock of 0.
    EXPECT_FALSE(v::part_is_low(part));
    part.stock = 0;
    EXPECT_FALSE(v::part_is_low(part));
    // The limit itself counts as low: stock 0 against minimum 0. The stock is not rounded down
    // before the comparison either, so 3.5 against 3 below is not low.
    part.minStock = 0;
    EXPECT_TRUE(v::part_is_low(part));
    part.stock = 3.5;
    part.minStock = 3;
    EXPECT_FALSE(v::part_is_low(part));
    EXPECT_EQ(v::part_second_line(part), "Emplacement : — · Fournisseur : — · PUMP 0,00 €");
}

TEST(PartsTab, SearchByNameOrReferenceAndStockMovements) {
    App a = fresh_app();
    Part part;
    part.id = views_id(20);
    part.reference = "FLT-01";
    part.name = "Filtre à huile";
    part.unit = "L";
    part.stock = 12;
    a.parts = {part};
    // "flt" occurs in the reference FLT-01 but not in the name "Filtre à huile", so this hit
    // proves the search by reference. "huile" further down does the same for the name.
    a.list_search = " flt ";
    ViewTester t(v::parts_stock_tab_view(a, kPalette), {1400, 900});
    // The stock shows one decimal even when whole. This text also serves to tell whether the
    // part's row is listed.
    EXPECT_TRUE(t.find_text("12.0 L"));
    EXPECT_FALSE(t.find_text("MOUVEMENTS DE STOCK RAPIDES"));
    a.list_search = "huile";
    a.part_form.editing_id = views_id(20);
    // Text that is not a number, to show that the view passes the field on as typed. The inventory
    // button reads this same field, as the dialog title below shows.
    a.part_form.receipt_qty = "abc";
    ViewTester opened(v::parts_stock_tab_view(a, kPalette), {1400, 900});
    EXPECT_TRUE(opened.find_text("12.0 L"));
    EXPECT_TRUE(opened.find_text("Fiche pièce détachée"));
    const auto receipt = ViewTester::of<Message>(opened.press_button("+ Réception livraison"));
    ASSERT_EQ(receipt.size(), 1u);
    // A receipt is sent at once, while fixing the inventory asks first.
    EXPECT_TRUE(receipt[0].get_if<ReceivePartStock>());
    const auto count = ViewTester::of<Message>(opened.press_button("Fixer inventaire"));
    ASSERT_TRUE(confirmed<CountPartStock>(count));
    EXPECT_EQ(count[0].get_if<AskConfirm>()->request.title, "Fixer le stock inventaire à abc ?");
    // The count confirmed is the one the dialog names.
    const Message* asked = &*count[0].get_if<AskConfirm>()->request.on_confirm;
    ASSERT_TRUE(asked && asked->get_if<CountPartStock>());
    EXPECT_EQ(asked->get_if<CountPartStock>()->quantity, std::optional<std::string>("abc"));
    // The word matches neither reference nor name, so the row goes away although the part is still
    // open in the form.
    a.list_search = "pneu";
    ViewTester none(v::parts_stock_tab_view(a, kPalette), {1400, 900});
    EXPECT_FALSE(none.find_text("12.0 L"));
}

TEST(VehicleCheckTexts, DetailAndDefectLines) {
    VehicleCheckDto c;
    c.unit = "L";
    // An unset date leaves an empty slot after "Le", an unset odometer a dash, and an unset energy
    // reads 0.
    EXPECT_EQ(v::check_detail_line(c), "Le  · Compteur : — km · Énergie : 0 L");
    c.date = Date{2026, 3, 4};
    c.odometer = 125000;
    // 62.25 lies exactly halfway between two one-decimal values; the expected text takes the even
    // digit, 62.2 and not 62.3.
    c.energy = 62.25;
    EXPECT_EQ(v::check_detail_line(c), "Le 04/03/2026 · Compteur : 125000 km · Énergie : 62.2 L");
    EXPECT_EQ(v::check_defects_line(c), "RAS — Aucun défaut relevé");
    c.defects = {CheckDefectDto{"Feux", std::nullopt}, CheckDefectDto{"Portes", std::string("AR")}};
    // The defect's second value, "AR" for the doors, is left out of this line.
    EXPECT_EQ(v::check_defects_line(c), "Défauts signalés : Feux, Portes");
}

TEST(VehicleChecksTab, EditorAboveTheListOrTheEmptyState) {
    App a = fresh_app();
    a.check_list = app::Loaded(CheckListDto{{"Feux", "Portes"}});
    ViewTester t(v::vehicle_checks_tab_view(a, kPalette), {1300, 800});
    EXPECT_TRUE(t.find_text("CHECK-LIST PRISE DE SERVICE CONDUCTEUR"));
    EXPECT_TRUE(t.find_text("Aucun contrôle véhicule sur les 30 derniers jours"));
    EXPECT_TRUE(t.find_text("Portes"));
    EXPECT_FALSE(t.find_text("Check-list non chargée : actualisez (F5) pour la modifier."));
    {
        App failed = fresh_app();  // the list did not load: said, and nothing to save
        ViewTester f(v::vehicle_checks_tab_view(failed, kPalette), {1300, 800});
        EXPECT_TRUE(f.find_text("Check-list non chargée : actualisez (F5) pour la modifier."));
        const auto save = f.find("button", "Enregistrer la check-list");
        ASSERT_TRUE(save);
        EXPECT_FALSE(save->enabled);
    }
    // This tester still shows the app whose check-list is loaded; the failed app above was a
    // separate one.
    const auto added = ViewTester::of<Message>(t.press_button("+ Ajouter"));
    ASSERT_EQ(added.size(), 1u);
    EXPECT_TRUE(added[0].get_if<AddCheckItem>());

    VehicleCheckDto c;
    c.vehicle = "12 · AB-123-CD";
    c.kind = "Return";
    VehicleCheckDto d = c;
    // An empty kind reads as "Avant départ", and "Return" as "Fin de service". The first record
    // has no driver, so its row shows the generic "Conducteur".
    d.kind = "";
    d.driver = "Paul Martin";
    a.vehicle_checks = {c, d};
    ViewTester listed(v::vehicle_checks_tab_view(a, kPalette), {1300, 800});
    EXPECT_TRUE(listed.find_text("Fin de service"));
    EXPECT_TRUE(listed.find_text("Avant départ"));
    EXPECT_TRUE(listed.find_text("Conducteur"));
    EXPECT_TRUE(listed.find_text("Paul Martin"));
    EXPECT_FALSE(listed.find_text("Aucun contrôle véhicule sur les 30 derniers jours"));
}

// The "×" of a point takes off that point, though the list was reloaded in another order
// between the view and the press.
TEST(VehicleChecksTab, TheCrossOfAPointTakesOffThatPointAfterAReorder) {
    App a = fresh_app();
    a.check_list = app::Loaded(CheckListDto{{"Feux", "Portes"}});
    ViewTester t(v::vehicle_checks_tab_view(a, kPalette), {1300, 800});
    const auto portes = t.find_text("Portes");
    ASSERT_TRUE(portes);
    // The cross just after the point's text.
    std::optional<ui::testing::Found> cross;
    // The crosses share the same text, so the right one is found by position: the leftmost cross
    // that starts to the right of "Portes". Only x is compared, which relies on the points lying
    // side by side on one line.
    for (const auto& b : t.find_all("button"))
        if (b.text == "×" && b.bounds.x > portes->bounds.x && (!cross || b.bounds.x < cross->bounds.x)) cross = b;
    ASSERT_TRUE(cross);
    // The click goes to the cross's own place, since pressing by text could not tell one cross
    // from another.
    const auto sent = ViewTester::of<Message>(t.click(cross->visible.center()));
    ASSERT_EQ(sent.size(), 1u);
    // The reload swaps the two points after the message was made. A message holding position 1
    // would now remove "Feux" and leave "Portes"; the expected result is the reverse.
    a.check_list = app::Loaded(CheckListDto{{"Portes", "Feux"}});
    (void)a.update(sent[0]);
    EXPECT_EQ(shown_check_points(a), (std::vector<std::string>{"Feux"}));
}

// The number is split over the last two bytes, high byte first, so ids differ for n from 0 to
// 65535. For example 2999 is 0x0BB7 and gives the bytes 0x0B and 0xB7.
Uuid many_id(int n) {
    Uuid u{};
    u.bytes[6] = 0x71;
    u.bytes[14] = static_cast<std::uint8_t>(n >> 8);
    u.bytes[15] = static_cast<std::uint8_t>(n);
    return u;
}

// A long list builds the rows near the view only, and reaches its last record when scrolled.
TEST(WorkshopLists, ALongListBuildsOnlyTheRowsInView) {
    constexpr int kMany = 3000;
    App a = fresh_app();
    for (int i = 0; i < kMany; ++i) {
        // The four lists share these names, so one prefix, "Car ", is enough to count the rows of
        // whichever tab is shown.
        const std::string name = "Car " + std::to_string(i);
        MaintenanceDueDto due;
        due.planId = views_id(30);
        due.vehicleId = many_id(i);
        due.vehicle = name;
        due.plan = "Vidange";
        due.state = "Ok";
        a.workshop_lists.maintenance_due.push_back(due);
        VehicleCheckDto check;
        check.id = many_id(i);
        check.vehicle = name;
        a.vehicle_checks.push_back(check);
        PrepareVehicleDto prepare;
        prepare.vehicleId = many_id(i);
        prepare.vehicle = name;
        a.workshop_lists.vehicles_to_prepare.push_back(prepare);
        ConsumptionDto used;
        used.vehicleId = many_id(i);
        used.vehicle = name;
        a.workshop_lists.consumption.push_back(used);
    }
    struct Case {
        const char* tab;
        std::function<ui::Element(const App&)> view;
        std::function<std::string(int)> title;
    };
    const auto plain = [](int i) { return "Car " + std::to_string(i); };
    // The due dates rows add the plan to the vehicle, as in "Car 0 — Vidange", so that tab needs
    // its own title function.
    const Case cases[] = {
        {"due dates", [](const App& x) { return v::due_dates_tab_view(x, kPalette); },
         [](int i) { return "Car " + std::to_string(i) + " — Vidange"; }},
        {"checks", [](const App& x) { return v::vehicle_checks_tab_view(x, kPalette); }, plain},
        {"to prepare", [](const App& x) { return v::to_prepare_tab_view(x, kPalette); }, plain},
        {"consumption", [](const App& x) { return v::consumption_tab_view(x, kPalette); }, plain},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tab);
        ViewTester t(c.view(a), {1200, 700});
        // Counts the texts starting with "Car "; a match adds 1. It asks the tester again at each
        // call, so the count after the scroll reflects the rows present then.
        const auto rows = [&] {
            std::size_t n = 0;
            for (const auto& x : t.find_all("text")) n += x.text.starts_with("Car ");
            return n;
        };
        EXPECT_LT(rows(), 100u);
        const auto first = t.find_text(c.title(0));
        ASSERT_TRUE(first);
        // The pointer is placed over the first row so that the scroll reaches the list. The
        // distance is meant to go well past the end, so the list has to stop at its last record.
        t.scroll(first->visible.center(), 0, -1e6f);
        EXPECT_TRUE(t.find_text(c.title(kMany - 1))) << "the last record is out of reach";
        // Checked again at the end of the list: rows left behind must be dropped, not piled up on
        // the way down.
        EXPECT_LT(rows(), 100u);
    }
}

TEST(PrepareAndConsumption, Texts) {
    // Seconds become hours and minutes: 27900 is 7 × 3600 + 45 × 60. Past midnight the hours go
    // on, 91800 giving 25:30, and a negative start keeps its sign. Leftover seconds are cut off,
    // so 59 gives 00:00.
    const std::pair<std::optional<std::int32_t>, const char*> starts[] = {
        {27900, "07:45"}, {91800, "25:30"}, {-900, "-00:15"}, {59, "00:00"}, {std::nullopt, "—"}};
    for (const auto& [s, text] : starts) EXPECT_EQ(v::first_start_text(s), text);
    PrepareVehicleDto p;
    p.services = 3;
    p.firstStart = 27900;
    EXPECT_EQ(v::prepare_detail_line(p), "3 service(s) · 1er départ 07:45 · Défauts : aucun");
    p.lastDefects = {"Feux", "Essuie-glace"};
    EXPECT_EQ(v::prepare_detail_line(p), "3 service(s) · 1er départ 07:45 · Défauts : Feux, Essuie-glace");

    ConsumptionDto c;
    // An unknown energy is labelled "Autre", while the lower-case "diesel" further down is
    // recognised and reads "Gazole".
    c.energy = "Plasma";
    c.readings = 4;
    c.kilometers = 1250;
    c.unit = "L";
    EXPECT_EQ(v::consumption_detail_line(c), "Autre · 4 relevés · 1250 km");
    // No average is set yet, and the badge does not work one out from the kilometres. Once set,
    // 31.84 is shown with one decimal.
    EXPECT_EQ(v::consumption_badge_text(c), "—");
    c.perHundred = 31.84;
    c.energy = "diesel";
    EXPECT_EQ(v::consumption_badge_text(c), "31.8 L/100 km");
    EXPECT_EQ(v::consumption_detail_line(c), "Gazole · 4 relevés · 1250 km");

    App a = fresh_app();
    ViewTester none(v::to_prepare_tab_view(a, kPalette), {1200, 700});
    EXPECT_TRUE(none.find_text("Aucun véhicule prévu ce jour"));
    p.vehicle = "12 · AB-123-CD";
    // Open orders replace the "Prêt" mark by their number.
    p.openOrders = {"Vidange", "Pneus"};
    a.workshop_lists.vehicles_to_prepare = {p};
    ViewTester listed(v::to_prepare_tab_view(a, kPalette), {1200, 700});
    EXPECT_TRUE(listed.find_text("2 OT ouvert(s)"));
    EXPECT_FALSE(listed.find_text("Prêt"));
    // Filling the vehicles to prepare leaves the consumption list empty, so that tab still shows
    // its empty state.
    ViewTester empty(v::consumption_tab_view(a, kPalette), {1200, 700});
    EXPECT_TRUE(empty.find_text("Aucun relevé de consommation"));
}

}  // namespace
}  // namespace melvora::app
