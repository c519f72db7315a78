/*
 * Builds the board screens from hand-filled app state, with no server, and checks their texts,
 * buttons and layout. Each test fills an App, passes it with a palette to a view function and
 * gives the resulting element to a ViewTester with a room size; the tester then finds texts and
 * controls, or returns the messages a pressed button sends. Those messages are inspected, not run,
 * so a press leaves the App as it was. A tester shows the state its view was built from: after a
 * change to the App, a new one is needed.
 */
#include <gtest/gtest.h>

#include "app/message/blocks.hpp"
#include "app/message/duties.hpp"
#include "app/message/results.hpp"
#include "app/state/blocks_state.hpp"
#include "test_ids.hpp"
#include "theme/palette.hpp"
#include "ui/testing/view_tester.hpp"
#include "views/blocks/blocks_screen.hpp"
#include "views/rosters/rosters_screen.hpp"

namespace melvora::views {
namespace {

using ui::testing::ViewTester;

Uuid screen_id(int n) { return app::test::numbered_uuid(n, 0x70); }

ServicePatternDto regime(int n, bool active) {
    ServicePatternDto p;
    p.id = screen_id(n);
    p.code = "R" + std::to_string(n);
    p.activeOnDate = active;
    return p;
}

// Times are seconds from midnight, so 25200 reads 07:00, and each trip lasts 30 minutes. Trip n
// has id 40 + n, which is why the checks below look for screen_id(41) when they mean T1.
BlockTripDto screen_trip(int n, std::int32_t start) {
    BlockTripDto t;
    t.id = screen_id(40 + n);
    t.code = "T" + std::to_string(n);
    t.line = "11";
    t.start = start;
    t.end = start + 1800;
    t.fromStop = "Gare";
    t.toStop = "Lycée";
    return t;
}

/// The `AskConfirm` a button of `t` sends.
std::optional<app::AskConfirm> asked_by(ViewTester& t, std::string_view label) {
    for (const auto& m : ViewTester::of<app::Message>(t.press_button(label)))
        if (const auto* a = m.get_if<app::AskConfirm>()) return *a;
    return std::nullopt;
}

// Takes one App through three states: no board, a board whose regimes are all inactive, then a
// full board with a selected block.
TEST(BlocksScreen, EmptyInactiveRegimesScenariosAndPanel) {
    const auto p = theme::dark_palette();
    app::App a;
    {
        ViewTester t(vehicle_blocks_screen_view(a, p), {1500, 900});
        EXPECT_TRUE(t.find_text("Journées véhicules (voiturage)"));
    }
    BlockBoardDto board;
    board.patterns = {regime(2, false), regime(3, false)};
    a.block_board = board;
    // 12.34 shows as 12.3 km, with 20 and 9 as the minutes beside it. The regime the comparison
    // was made for is not set yet, so there is nothing for "Appliquer" to act on.
    a.put(a.block_scenarios, BlockCompareResultDto{1, 2, {{"economic", "Éco", "", 4, 12.34, 20, 9, 0, 4, "2 voitures en moins"}}});
    {
        ViewTester t(vehicle_blocks_screen_view(a, p), {1500, 900});
        EXPECT_TRUE(t.find_text("Aucun régime actif à cette date."));
        EXPECT_TRUE(t.find_text("Toutes les courses sont enchaînées"));
        EXPECT_TRUE(t.find_text("0 km"));
        EXPECT_TRUE(t.find_text("HLP 12.3 km (20 min) · Battement moy. 9 min"));
        EXPECT_FALSE(t.find("button", "Appliquer"));  // no compared regime on the board
        // With no electric vehicle loaded there must be no battery button, least of all one with
        // an empty name.
        EXPECT_FALSE(t.find("button", "Batterie ()"));
    }
    // A comparison of the second regime applies to that regime, its strategy normalised.
    a.block_board->patterns[1].activeOnDate = true;
    a.blocks_screen->block_scenarios_regime = screen_id(3);
    Vehicle e;
    e.id = screen_id(60);
    e.fleetNumber = "E12";
    e.energy = "Electric";
    a.vehicles = {e};
    VehicleBlockDto b;
    b.id = screen_id(10);
    b.code = "V01";
    b.trips = {screen_trip(1, 25200), screen_trip(2, 30000)};
    b.start = 25200;
    b.end = 31800;
    // 300 and 600 seconds show as 5 and 10 min, and the ShortLayover code becomes the label "Batt.
    // court".
    b.links = {BlockLinkDto{0, 300, 600, std::string("ShortLayover"), false}};
    a.block_board->blocks = {b};
    a.block_board->unassigned = {screen_trip(3, 40000)};
    a.selected_block = screen_id(10);
    // 310.4 shows as 310 km and 31.6 as 32 %. 42.5 is an exact half and comes out as the even 42;
    // rounding halves up would give 43 and break the pill's text.
    a.put(a.energy_board, EnergyBoardDto{"E12", 310.4, 15, {BlockEnergyDto{screen_id(10), 120, 31.6, 0, "Mairie", 42.5, 0, true, 0}}});
    ViewTester t(vehicle_blocks_screen_view(a, p), {1500, 1400});
    const auto ask = asked_by(t, "Appliquer");
    ASSERT_TRUE(ask);
    EXPECT_EQ(ask->request.title, "Appliquer le scénario « Éco » ?");
    const auto* gen = ask->request.on_confirm->get_if<app::GenerateVehicleBlocks>();
    ASSERT_TRUE(gen);
    // The scenario was stored under "economic"; the message must carry Balanced in its place.
    EXPECT_EQ(gen->strategy, "Balanced");
    EXPECT_EQ(gen->regime_id, screen_id(3));
    EXPECT_TRUE(t.find("button", "Batterie (E12)"));
    EXPECT_TRUE(t.find_text("Batterie E12 (autonomie 310 km)"));
    EXPECT_TRUE(t.find_text("Aucune rupture de charge"));
    // The panel: header, battery pill, link row with its issue, the unassigned trip.
    EXPECT_TRUE(t.find_text("Voiture V01"));
    EXPECT_TRUE(t.find_text("07:00 – 08:50  ·  2 courses"));
    EXPECT_TRUE(t.find_text("Fin 42 % · Min 32 % (Mairie)"));
    EXPECT_TRUE(t.find_text("0.0 km comm. · 0.0 km HLP · Dépôt : —"));
    EXPECT_TRUE(t.find_text("↳ HLP 5 min · Batt. 10 min"));
    EXPECT_TRUE(t.find_text("Batt. court"));
    EXPECT_TRUE(t.find_text("COURSES À RANGER (1)"));
    const auto adds = ViewTester::of<app::Message>(t.press_button("+ V01"));
    ASSERT_EQ(adds.size(), 1u);
    EXPECT_EQ(adds[0].get_if<app::AssignTripToBlock>()->block_id, screen_id(10));
    const auto flags = ViewTester::of<app::Message>(t.press_button("⚑ Retour dépôt"));
    ASSERT_EQ(flags.size(), 1u);
    // The message states the wanted result, forced, and names T1 (id 41), the trip before the
    // link, not T2 after it.
    EXPECT_TRUE(flags[0].get_if<app::ToggleForcedDepotReturn>()->forced);
    EXPECT_EQ(flags[0].get_if<app::ToggleForcedDepotReturn>()->trip_id, screen_id(41));
    const auto del = asked_by(t, "Suppr.");
    ASSERT_TRUE(del);
    EXPECT_EQ(del->request.title, "Supprimer la journée véhicule V01 ?");
    EXPECT_TRUE(del->request.danger);
}

// The tools row at the room of the smallest window and of the opening size: every control is whole
// inside the room or folded into the "…" menu; the zoom and the new block's button always show.
// A board screen without its board says what the planner can do: choose a network, wait for the
// read on its way, or read again once it failed (not "choose a network" with one chosen).
TEST(BoardScreens, WithoutABoardSayWhetherToChooseANetworkWaitOrReadAgain) {
    const auto p = theme::dark_palette();
    using View = ui::Element (*)(const app::App&, const theme::UiPalette&);
    const struct {
        const char* name;
        View view;
        app::Screen screen;
        const char* choose;
    } screens[] = {
        {"blocks", vehicle_blocks_screen_view, app::Screen::VehicleBlocks,
         "Sélectionnez un réseau dans la barre du haut pour afficher les journées véhicules."},
        {"duties", driver_duties_screen_view, app::Screen::DriverDuties,
         "Sélectionnez un réseau pour construire et vérifier les journées conducteurs."},
        {"crew", agent_services_screen_view, app::Screen::AgentServices,
         "Sélectionnez un réseau pour saisir ou importer les services agents par course."},
    };
    for (const auto& s : screens) {
        SCOPED_TRACE(s.name);
        app::App a;
        a.enter_screen(s.screen);
        EXPECT_TRUE(ViewTester(s.view(a, p), {1500, 900}).find_text(s.choose));
        a.enter(app::Scope::Network, screen_id(1));
        a.screen_reads.started(1, s.screen, 1);
        EXPECT_TRUE(ViewTester(s.view(a, p), {1500, 900}).find_text("Chargement en cours…"));
        // The read is now answered but no board was stored: the view takes that pair as a failed
        // load.
        a.screen_reads.answered(1);
        ViewTester failed(s.view(a, p), {1500, 900});
        EXPECT_TRUE(failed.find_text("Le chargement a échoué : appuyez sur F5 pour réessayer."));
        EXPECT_FALSE(failed.find_text(s.choose));
    }
}

TEST(BlocksScreen, ToolsWholeOrFoldedAtTheWindowSizes) {
    const auto p = theme::dark_palette();
    app::App a;
    BlockBoardDto board;
    board.patterns = {regime(2, true)};
    a.block_board = board;
    Vehicle e;
    e.id = screen_id(60);
    e.fleetNumber = "E12";
    e.energy = "Electric";
    a.vehicles = {e};
    struct Case {
        ui::Size room;
        bool folds;
    };
    for (const Case c : {Case{{672, 560}, true}, Case{{1132, 820}, false}}) {
        ViewTester t(vehicle_blocks_screen_view(a, p), c.room);
        const auto add = t.find("button", "+ Voiture");
        ASSERT_TRUE(add);
        // The "+ Voiture" button marks the tools row. Controls that stick out of its band, widened
        // by 4 on both sides, are taken as other parts of the screen and skipped.
        const float top = add->bounds.y - 4, bottom = add->bounds.bottom() + 4;
        int folded = 0;
        for (const char* kind : {"button", "pick_list", "text_input"}) {
            for (const auto& f : t.find_all(kind)) {
                // A folded control stays in the tree with zero width. It is counted before the
                // band test, which its position might fail.
                if (f.bounds.width == 0) {
                    ++folded;
                    continue;
                }
                if (f.bounds.y < top || f.bounds.bottom() > bottom) continue;
                EXPECT_TRUE(f.bounds.x >= 0 && f.bounds.right() <= c.room.width && f.visible.width == f.bounds.width)
                    << c.room.width << ": " << kind << " \"" << f.text << "\" is cut";
            }
        }
        EXPECT_EQ(folded > 0, c.folds) << c.room.width;
        // The menu's sign is in the tree at both sizes, so finding it proves nothing; its visible
        // width must be zero when nothing is folded.
        const auto fold = t.find_text("…");
        ASSERT_TRUE(fold);
        EXPECT_EQ(fold->visible.width > 0, c.folds) << c.room.width;
        EXPECT_GT(t.find("button", "Tout")->visible.width, 0) << c.room.width;
    }
}

TEST(DutiesScreen, KeyFiguresWorkRulesAndPanel) {
    const auto p = theme::light_palette();
    app::App a;
    DutyBoardDto board;
    board.patterns = {regime(2, true)};
    // In seconds: 46800 is the 13h and 36000 the 10h of the summary line checked below.
    board.rules.maxAmplitude = 46800;
    board.rules.maxWork = 36000;
    DutyDto d;
    d.id = screen_id(10);
    d.code = "S01";
    // Two pieces make this the one duty that the "en coupure" figure counts.
    d.pieces = 2;
    d.signOn = 19800;
    d.signOff = 49500;
    d.issues = {{"Error", "Conduite trop longue"}, {"error", "x"}, {"Warning", "Amplitude"}};
    // The step without a time takes five spaces on screen, the length of a time such as 07:05.
    d.steps = {{std::nullopt, "Coupure", "Break"}, {25500, "Départ", "Trip"}};
    d.trips = {screen_trip(1, 25500)};
    board.duties = {d};
    board.uncovered = {screen_trip(2, 60000)};
    a.duty_board = board;
    a.work_rules_open = true;
    a.selected_duty = screen_id(10);
    // Keyed by T1's id, 41. 90600 seconds is 25 h 10 min, shown as 25:10 because times after
    // midnight run on past 24. No relief is chosen yet, the nullopt, so "Retirer relève" must be
    // absent.
    a.edit(a.relief_choice).emplace(screen_id(41), TripReliefDto{"Course T1", std::nullopt, {{3, "Mairie", 90600, true}}});
    ViewTester t(driver_duties_screen_view(a, p), {1500, 1400});
    EXPECT_TRUE(t.find_text("1 journée(s) en coupure"));
    EXPECT_TRUE(t.find_text("Ampl. max 13h · Travail max 10h"));
    EXPECT_TRUE(t.find_text("Règles de travail (accord d'entreprise)"));
    EXPECT_TRUE(t.find_text("COURSES NON COUVERTES (1)"));
    EXPECT_TRUE(t.find_text("11 · T1 (07:05)"));
    EXPECT_TRUE(t.find_text("     "));  // a step without time
    EXPECT_TRUE(t.find_text("Relève en route (Course T1)"));
    EXPECT_FALSE(t.find("button", "Retirer relève"));
    const auto pick = ViewTester::of<app::Message>(t.press_button("25:10 · Mairie ★"));
    ASSERT_EQ(pick.size(), 1u);
    EXPECT_EQ(pick[0].get_if<app::SaveTripRelief>()->trip_id, screen_id(41));
    EXPECT_EQ(pick[0].get_if<app::SaveTripRelief>()->stop, 3);
    const auto dress = ViewTester::of<app::Message>(t.press_button("+ Habiller"));
    ASSERT_EQ(dress.size(), 1u);
    EXPECT_EQ(dress[0].get_if<app::AssignTripToDuty>()->duty_id, screen_id(10));
    // The press alone does not save: the button asks first, and SaveWorkRules travels inside the
    // confirmation.
    const auto save = asked_by(t, "Enregistrer les règles");
    ASSERT_TRUE(save);
    EXPECT_EQ(save->request.title, "Modifier les règles de travail globales ?");
    EXPECT_TRUE(save->request.on_confirm->get_if<app::SaveWorkRules>());
    // Three issues go in, two of them errors apart from the case of the word, and 1 comes out: the
    // result is not a count of issues.
    EXPECT_EQ(duty_error_count(board), 1u);
}

}  // namespace
}  // namespace melvora::views
