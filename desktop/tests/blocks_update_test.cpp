/*
 * Checks how the app's block, duty and roster messages turn into HTTP requests, toasts and screen
 * state, using a scripted server in place of a real one. Most tests build a `Rig`, script a reply,
 * send a message and then compare the recorded body, the toast and the state. Where timing
 * matters, `app.update` returns a task that is held while other messages arrive, and `drive` then
 * runs it to its answer. A reply must be scripted before the message that needs it, and one given
 * later for the same route replaces the earlier one. The first two tests need no app at all: they
 * call the form and strategy helpers directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "app_test_support.hpp"
#include "app/message/blocks.hpp"
#include "app/message/duties.hpp"
#include "app/message/navigation.hpp"
#include "app/message/results.hpp"
#include "app/message/rosters.hpp"
#include "app/state/blocks_state.hpp"
#include "app/state/rosters_state.hpp"
#include "app/tasks/block_tasks.hpp"
#include "app/tasks/screen_tasks.hpp"
#include "app/update/duties/work_rules.hpp"
#include "json/codec.hpp"
#include "test_ids.hpp"

namespace melvora::app {
namespace {

using test::Harness;
using testing::Reply;

// The same number gives the same id, so a test can name a record by its number in the board, the
// path and the expected body without keeping a variable.
Uuid update_id(int n) { return test::numbered_uuid(n, 0x70, 0x80); }

// Without a name the regime keeps only its code, so number 4 is labelled "R4"; with a name, the
// label is the name. `active` is what decides which regime of a board is chosen by default.
ServicePatternDto update_regime(int n, bool active, std::optional<std::string> name = std::nullopt) {
    ServicePatternDto p;
    p.id = update_id(n);
    p.code = "R" + std::to_string(n);
    p.name = std::move(name);
    p.activeOnDate = active;
    return p;
}

// A harness that is already logged in and inside network 1. The network must be entered before a
// board is set, because entering another network drops the board that was there.
struct Rig : Harness {
    std::string net;
    Rig() {
        login();
        app.enter(Scope::Network, update_id(1));
        // Prefix of the routes that belong to the network. Routes of a single block, duty or
        // roster, and the work rules, do not start with it.
        net = "/api/networks/" + update_id(1).to_string();
        // Reloads after each action stay quiet.
        app.enter_screen(Screen::Customers);
        // A reload of the customers screen asks for this list. The empty array gives it a reply
        // that reads, so it adds no error toast to those the tests look at.
        server.on("GET", "/api/customers", Reply::json(200, "[]"));
        // A generation's result is read back from its board, whatever screen is shown.
        server.on("GET", net + "/vehicle-blocks", Reply::json(200, json::encode(BlockBoardDto{})));
        // Both boards are empty here. A test that still needs its regimes after a generation must
        // script this route again with its own board, or the reload replaces what it had set.
        server.on("GET", net + "/driver-duties", Reply::json(200, json::encode(DutyBoardDto{})));
    }
    /// The last request's body, for a method and path.
    std::string body_of(const std::string& method, const std::string& path) const {
        std::string out = "<none>";
        for (const auto& r : server.requests())
            if (r.method == method && r.path == path) out = r.body;
        return out;
    }
    // The target is the method, a space and the path with its query, as in "POST
    // …/road-matrix?refresh=false". Use this when the query matters, since `body_of` compares the
    // path alone.
    bool sent(const std::string& target) const {
        const auto all = targets();
        return std::find(all.begin(), all.end(), target) != all.end();
    }
    // Gives an empty text when there is no toast, so a missing toast fails the comparison instead
    // of reading the back of an empty list.
    std::string last_toast() const { return app.toasts.empty() ? std::string() : app.toasts.back().text; }
};

// Rules are held in seconds and shown as hours or minutes, so texts can lose precision. The form
// remembers which fields were edited, and only those are read back; the others return the loaded
// value. A field that does not read sets the reader's failure and also keeps the loaded value.
TEST(WorkRules, TextsFromRulesAndCheckedReading) {
    // The values are chosen so that a loss would show: 1830 s is 30.5 minutes and is displayed as
    // "30", and 777, 999, 170000 and 300000 are not whole minutes or hours, or have no text
    // checked here.
    WorkRulesDto r{46800, 36000, 16200, 1830, 777, 600, 600, 999, 39600, 6, 170000, 300000};
    WorkRulesForm f = work_rules_texts(r);
    EXPECT_EQ(f.max_amplitude_h, "13.0");
    EXPECT_EQ(f.max_work_h, "10.0");
    EXPECT_EQ(f.max_driving_h, "4.5");
    EXPECT_EQ(f.min_break_m, "30");
    EXPECT_EQ(f.sign_on_m, "10");
    EXPECT_EQ(f.min_daily_rest_h, "11.0");
    EXPECT_EQ(f.max_consecutive_days, "6");
    // Unchanged, every rule goes back as loaded, the break's 30 s included.
    FormReader reader;
    // No field is marked as edited yet, so the "30" shown for the break is not read. If it were,
    // the break would come back as 30 × 60 = 1800 instead of 1830.
    WorkRulesDto out = work_rules_from_form(r, f, reader);
    EXPECT_FALSE(reader.failed());
    EXPECT_EQ(out.minBreak, 1830);
    EXPECT_EQ(out.breakRequiredAfter, 777);
    EXPECT_EQ(out.minSplit, 999);
    EXPECT_EQ(out.maxWeekWork, 170000);
    EXPECT_EQ(out.fortnightBase, 300000);
    // Hours read back to the loaded seconds: 7h45 is not shown as 7.8 (7h48).
    WorkRulesDto odd = r;
    // 27900 / 3600 is exactly 7.75. 27999 / 3600 is 7.7775, which rounded to two decimals would be
    // 7.78 and read back as 28008.
    odd.maxWork = 27900;
    odd.maxAmplitude = 27999;
    EXPECT_EQ(work_rules_texts(odd).max_work_h, "7.75");
    WorkRulesForm shown = work_rules_texts(odd);
    // Marking the fields without changing their text forces them through the parser, which the
    // unmarked path would skip. The loaded seconds must then survive the trip through the text.
    shown.edited.mark("max_work_h");
    shown.edited.mark("max_amplitude_h");
    EXPECT_EQ(work_rules_from_form(odd, shown, reader).maxWork, 27900);
    EXPECT_EQ(work_rules_from_form(odd, shown, reader).maxAmplitude, 27999);

    struct Case {
        // Pointers to members let one loop write any text field and check any rule. `key` is the
        // name under which the edit is marked, and it has to name the same field as `field`, or
        // the new text would not be read.
        std::string WorkRulesForm::*field;
        const char* key;
        std::string text;
        std::int32_t WorkRulesDto::*rule;
        std::int32_t expected;
        bool warns;
    };
    // Hours accept a comma or a point, so "10,5" gives 10.5 × 3600 = 37800. Minutes and days must
    // be whole numbers, but spaces around them and a leading plus are allowed. An empty text keeps
    // the loaded value without a warning. A negative sign-on is accepted: "-1" gives -60. Where a
    // warning is expected, the expected number is simply the loaded one.
    const std::vector<Case> cases = {
        {&WorkRulesForm::max_driving_h, "max_driving_h", "4,5", &WorkRulesDto::maxContinuousDriving, 16200, false},
        {&WorkRulesForm::max_driving_h, "max_driving_h", "4.25", &WorkRulesDto::maxContinuousDriving, 15300, false},
        {&WorkRulesForm::max_amplitude_h, "max_amplitude_h", "10,5", &WorkRulesDto::maxAmplitude, 37800, false},
        {&WorkRulesForm::max_amplitude_h, "max_amplitude_h", " 13", &WorkRulesDto::maxAmplitude, 46800, true},  // not trimmed
        {&WorkRulesForm::max_amplitude_h, "max_amplitude_h", "nan", &WorkRulesDto::maxAmplitude, 46800, true},
        {&WorkRulesForm::max_amplitude_h, "max_amplitude_h", "inf", &WorkRulesDto::maxAmplitude, 46800, true},
        {&WorkRulesForm::max_amplitude_h, "max_amplitude_h", "1e9", &WorkRulesDto::maxAmplitude, 46800, true},  // out of range
        {&WorkRulesForm::max_work_h, "max_work_h", "", &WorkRulesDto::maxWork, 36000, false},
        {&WorkRulesForm::min_break_m, "min_break_m", " 30 ", &WorkRulesDto::minBreak, 1800, false},
        {&WorkRulesForm::min_break_m, "min_break_m", "+5", &WorkRulesDto::minBreak, 300, false},
        {&WorkRulesForm::min_break_m, "min_break_m", "4.5", &WorkRulesDto::minBreak, 1830, true},
        {&WorkRulesForm::min_break_m, "min_break_m", "+-5", &WorkRulesDto::minBreak, 1830, true},
        {&WorkRulesForm::min_break_m, "min_break_m", "99999999", &WorkRulesDto::minBreak, 1830, true},  // × 60 overflows
        {&WorkRulesForm::sign_on_m, "sign_on_m", "-1", &WorkRulesDto::signOn, -60, false},
        {&WorkRulesForm::max_consecutive_days, "max_consecutive_days", "six", &WorkRulesDto::maxConsecutiveDays, 6, true},
        {&WorkRulesForm::max_consecutive_days, "max_consecutive_days", " 5", &WorkRulesDto::maxConsecutiveDays, 5, false},
    };
    for (const auto& c : cases) {
        // Each case starts from fresh texts and a fresh reader, since a failure left in a shared
        // reader would make the later cases look refused.
        WorkRulesForm g = work_rules_texts(r);
        g.*c.field = c.text;
        g.edited.mark(c.key);
        FormReader cr;
        EXPECT_EQ(work_rules_from_form(r, g, cr).*c.rule, c.expected) << "«" << c.text << "»";
        EXPECT_EQ(cr.failed(), c.warns) << "«" << c.text << "»";
    }
}

// Names are matched by exact case, and each kind of scenario has its own list: "MinDeadhead" is
// valid for blocks but not for duties, "NoSplit" the other way round. Whatever is not in the list
// becomes "Balanced".
TEST(ScenarioStrategies, ExactNamesElseBalanced) {
    EXPECT_EQ(block_scenario_strategy("MinDeadhead"), "MinDeadhead");
    EXPECT_EQ(block_scenario_strategy("economic"), "Balanced");
    EXPECT_EQ(block_scenario_strategy(""), "Balanced");
    EXPECT_EQ(block_scenario_strategy("NoSplit"), "Balanced");
    EXPECT_EQ(duty_scenario_strategy("NoSplit"), "NoSplit");
    EXPECT_EQ(duty_scenario_strategy("MinDeadhead"), "Balanced");
    EXPECT_EQ(duty_scenario_strategy("balanced"), "Balanced");
    std::vector<ServicePatternDto> patterns{update_regime(2, false), update_regime(3, true, "Semaine")};
    // The first active regime wins over an earlier inactive one, so number 3 is chosen before 2.
    // Once none is active, the first in the list is taken, and an empty list gives null.
    EXPECT_EQ(board_regime(patterns)->id, update_id(3));
    patterns[1].activeOnDate = false;
    EXPECT_EQ(board_regime(patterns)->id, update_id(2));
    EXPECT_EQ(board_regime({}), nullptr);
    EXPECT_EQ(regime_label(update_regime(4, true)), "R4");
    EXPECT_EQ(regime_label(update_regime(4, true, "Samedi")), "Samedi");
}

TEST(BlockActions, BodiesAndTextsOfEveryBlockTask) {
    Rig h;
    BlockBoardDto board;
    board.patterns = {update_regime(2, false), update_regime(3, true)};
    VehicleBlockDto b;
    b.id = update_id(10);
    b.code = "V01";
    // The block belongs to regime 2, which is inactive, while regime 3 is the board's default. A
    // save that took the default instead of the block's own regime would show in the body.
    b.servicePatternId = update_id(2);
    b.units = 2;
    b.notes = "ancien";
    b.depotStopId = update_id(20);
    board.blocks = {b};
    h.app.block_board = board;
    const std::string block = "/api/vehicle-blocks/" + update_id(10).to_string();

    // Selection fills the sheet; the save keeps the regime and the units, trims, and sends no list.
    h.send(SelectVehicleBlock{update_id(10)});
    EXPECT_EQ(h.app.block_form_notes, "ancien");
    EXPECT_EQ(h.app.block_form_depot, update_id(20));
    h.server.on("PUT", block, Reply::empty(204));
    h.send(VehicleBlockFieldChanged{"code", "  V07 "});
    h.send(VehicleBlockFieldChanged{"notes", "   "});
    // The category is set by its own message, unlike the code and notes, which share one keyed by
    // field name. The depot is never touched here, so the body shows the one filled in by the
    // selection.
    h.send(SelectBlockCategory{update_id(30)});
    h.send(SaveVehicleBlock{});
    // The body is compared as text, so the order of the keys counts too. Notes made only of spaces
    // go out as null, which erases "ancien", and "  V07 " goes out as "V07".
    EXPECT_EQ(h.body_of("PUT", block),
              R"({"servicePatternId":")" + update_id(2).to_string() + R"(","code":"V07","depotStopId":")" + update_id(20).to_string() +
                  R"(","notes":null,"categoryId":")" + update_id(30).to_string() + R"(","units":2})");
    EXPECT_EQ(h.last_toast(), "Journée véhicule mise à jour");
    // A selection that is not on the board sends nothing and leaves the sheet.
    h.send(SelectVehicleBlock{update_id(99)});
    // The sheet still holds the text with its spaces: trimming is done for the body and does not
    // write back into the field.
    EXPECT_EQ(h.app.block_form_code, "  V07 ");
    const auto before = h.server.requests().size();
    h.send(SaveVehicleBlock{});
    EXPECT_EQ(h.server.requests().size(), before);

    // Creation: first active regime, first depot (none here), code trimmed, field emptied.
    h.server.on("POST", h.net + "/vehicle-blocks", Reply::json(200, R"({"id":")" + update_id(11).to_string() + R"(","extra":1})"));
    h.send(NewBlockCodeChanged{"   "});
    // The new block goes to regime 3, the first active one, although regime 2 comes first in the
    // list. A code of spaces becomes null rather than an error, whereas a duty cannot be saved
    // with a blank code.
    h.send(CreateVehicleBlock{});
    EXPECT_EQ(h.body_of("POST", h.net + "/vehicle-blocks"),
              R"({"servicePatternId":")" + update_id(3).to_string() +
                  R"(","code":null,"depotStopId":null,"notes":null,"categoryId":null,"units":null})");
    EXPECT_EQ(h.last_toast(), "Journée véhicule créée");
    h.server.on("POST", h.net + "/vehicle-blocks", Reply::json(200, "{}"));
    // A status of 200 is not enough for a creation: the reply must hold the id, and "{}" ends in
    // an error toast. In the reply before it, the extra key did no harm.
    h.send(CreateVehicleBlock{});
    EXPECT_EQ(h.app.toasts.back().kind, ToastKind::Error);

    // Forced returns, assignment, deletion.
    h.server.on("POST", block + "/force-depot", Reply::empty(204));
    // The message carries the wanted state and does not flip the present one. Both directions use
    // the same route, and the flag also picks the toast.
    h.send(ToggleForcedDepotReturn{true, update_id(10), update_id(40)});
    EXPECT_EQ(h.body_of("POST", block + "/force-depot"), R"({"afterTripId":")" + update_id(40).to_string() + R"(","forced":true})");
    EXPECT_EQ(h.last_toast(), "Drapeau rouge activé : retour dépôt forcé");
    h.send(ToggleForcedDepotReturn{false, update_id(10), update_id(40)});
    EXPECT_EQ(h.last_toast(), "Retour dépôt forcé retiré");
    h.server.on("POST", "/api/vehicle-blocks/assign", Reply::empty(204));
    // No block means taking the trip off its block, sent as an explicit null. The route takes a
    // list of trips, so the single trip is wrapped in an array.
    h.send(AssignTripToBlock{update_id(40), std::nullopt});
    EXPECT_EQ(h.body_of("POST", "/api/vehicle-blocks/assign"), R"({"tripIds":[")" + update_id(40).to_string() + R"("],"blockId":null})");
    h.app.selected_block = update_id(10);
    // The refusal is scripted so that the cleared selection cannot be the effect of a successful
    // delete.
    h.server.on("DELETE", block, Reply::json(500, R"({"message":"Refus"})"));
    h.send(DeleteVehicleBlock{update_id(10)});
    EXPECT_FALSE(h.app.selected_block);  // cleared before the answer, also on failure
    EXPECT_EQ(h.app.toasts.back().kind, ToastKind::Error);
}

TEST(BlockActions, ScenariosApplyTheComparedRegimeAndBatteryCheck) {
    Rig h;
    BlockBoardDto board;
    // Both regimes are active, so the default would be 2. Asking for 3 shows that the regime in
    // the message is the one sent.
    board.patterns = {update_regime(2, true), update_regime(3, true)};
    h.app.block_board = board;
    h.server.on("POST", h.net + "/vehicle-blocks/compare",
                Reply::json(200, R"({"trips":12,"scenarios":[{"strategy":"MinDeadhead","label":"HLP min","blocks":4}]})"));
    h.send(CompareBlockScenarios{update_id(3)});
    EXPECT_EQ(h.body_of("POST", h.net + "/vehicle-blocks/compare"),
              R"({"servicePatternId":")" + update_id(3).to_string() +
                  R"(","minLayoverSeconds":300,"depotStopId":null,"lineIds":null,"batteryVehicleId":null,"strategy":null})");
    ASSERT_TRUE(h.app.read(h.app.block_scenarios));
    // The compared regime is stored beside the scenarios, because applying one of them later must
    // build for that regime and not for the default.
    EXPECT_EQ(h.app.blocks_screen->block_scenarios_regime, update_id(3));
    // A comparison that answers after the network changed is dropped.
    h.server.on("POST", h.net + "/vehicle-blocks/compare", Reply::json(200, R"({"trips":99,"scenarios":[]})"));
    // `update` only returns the task, so its request has not run yet. The network changes in
    // between, and `drive` then delivers an answer that belongs to the network just left. The 99
    // trips would show if it were kept.
    Task late = h.app.update(CompareBlockScenarios{update_id(2)});
    const auto network = h.app.selected_network;
    h.app.enter(Scope::Network, update_id(7));
    h.drive(std::move(late));
    h.app.enter(Scope::Network, network);
    EXPECT_FALSE(h.app.read(h.app.block_scenarios)) << "neither the late answer nor the comparison left behind";
    EXPECT_FALSE(h.app.block_board) << "the board went with the network";
    h.app.block_board = board;  // loaded again
    // The generation below reads the board back from this route. With the empty board of the
    // `Rig`, the regimes would be gone by the time `patterns[0]` is changed for the battery check.
    h.server.on("GET", h.net + "/vehicle-blocks", Reply::json(200, json::encode(board)));
    h.server.on("POST", h.net + "/vehicle-blocks/compare", Reply::json(200, R"({"trips":12,"scenarios":[]})"));
    h.send(CompareBlockScenarios{update_id(2)});
    ASSERT_TRUE(h.app.read(h.app.block_scenarios));
    // A failed comparison keeps the old one.
    h.server.on("POST", h.net + "/vehicle-blocks/compare", Reply::json(200, R"({"trips":1,"trips":2})"));
    // The reply has the key `trips` twice, which the decoder refuses. The 12 trips of the previous
    // comparison must stay, and the toast names the duplicated key.
    h.send(CompareBlockScenarios{update_id(2)});
    EXPECT_EQ(h.app.read(h.app.block_scenarios)->trips, 12);
    EXPECT_NE(h.last_toast().find("duplicate field `trips`"), std::string::npos);

    h.server.on("POST", h.net + "/vehicle-blocks/auto", Reply::json(200, R"({"message":"4 voitures"})"));
    // Regime 3 is passed although 2 is the first active one, as when a compared scenario is
    // applied. Once the run succeeds, the scenarios and their regime are cleared together, since
    // they described the board before it.
    h.send(GenerateVehicleBlocks{"MinDeadhead", update_id(3)});
    EXPECT_EQ(h.body_of("POST", h.net + "/vehicle-blocks/auto"),
              R"({"servicePatternId":")" + update_id(3).to_string() +
                  R"(","minLayoverSeconds":300,"depotStopId":null,"lineIds":null,"batteryVehicleId":null,"strategy":"MinDeadhead"})");
    EXPECT_EQ(h.last_toast(), "4 voitures");
    EXPECT_FALSE(h.app.read(h.app.block_scenarios));
    EXPECT_FALSE(h.app.blocks_screen->block_scenarios_regime);

    h.server.on("POST", h.net + "/vehicle-blocks/from-import", Reply::json(200, R"({"message":"repris"})"));
    h.send(BlocksFromImport{});
    EXPECT_EQ(h.last_toast(), "repris");
    EXPECT_EQ(h.body_of("POST", h.net + "/vehicle-blocks/from-import"), "");

    h.server.on("POST", h.net + "/road-matrix", Reply::json(200, R"({"message":"Matrice : 42 paires","failed":-1})"));
    // The flag travels in the query, not in the body. Two toasts are expected: one announcing the
    // computation and one with the reply's message, so the announcement is the last but one. The
    // size is asserted first because `size() - 2` would wrap around on a shorter list.
    h.send(ComputeRoadMatrix{false});
    EXPECT_TRUE(h.sent("POST " + h.net + "/road-matrix?refresh=false"));
    ASSERT_GE(h.app.toasts.size(), 2u);
    EXPECT_EQ(h.app.toasts[h.app.toasts.size() - 2].text, "Calcul de la matrice routière haut-le-pied…");
    EXPECT_EQ(h.last_toast(), "Matrice : 42 paires");

    // Battery: the second regime alone is active; without a board only the vehicle is kept.
    h.app.block_board->patterns[0].activeOnDate = false;
    // The check has no regime in its message and takes the board's default. With regime 2 made
    // inactive just above, that is 3, as the `patternId` in the query shows.
    const std::string energy = h.net + "/vehicle-blocks/energy";
    h.server.on("GET", energy, Reply::json(200, R"({"rangeKm":250,"blocks":[]})"));
    h.send(CheckBlockEnergy{update_id(60)});
    EXPECT_TRUE(h.sent("GET " + energy + "?patternId=" + update_id(3).to_string() + "&vehicleId=" + update_id(60).to_string()));
    ASSERT_TRUE(h.app.read(h.app.energy_board));
    EXPECT_EQ(h.app.read(h.app.energy_board)->rangeKm, 250.0);
    // Without a board there is no regime to ask for. The chosen vehicle is still remembered, but
    // no request is sent.
    h.app.block_board.reset();
    const auto before = h.server.requests().size();
    h.send(CheckBlockEnergy{update_id(61)});
    EXPECT_EQ(h.app.energy_vehicle_id, update_id(61));
    EXPECT_EQ(h.server.requests().size(), before);
}

// The block and duty sheets: pressing the selected row again keeps what was typed; a save's
// answer settles what it sent, not what was typed while it was in flight.
TEST(BlockAndDutySheets, ReselectingKeepsTheTextsAndASaveSettlesWhatItSent) {
    // One script of messages run on both sheets, with functions to load a board and to read the
    // state. `edit_a` is typed before the save, `edit_b` while it is in flight, and `edit_c` on
    // the other record after moving on.
    struct Case {
        const char* name;
        std::function<void(App&)> load;
        Message select, edit_a, edit_b, save, select_other, edit_c;
        std::string put;
        // The lambdas given for this spell out their reference return type. Without it they would
        // return a copy, and the reference handed to the caller would outlive it.
        std::function<const EditedFields&(const App&)> edited;
        std::function<std::string(const App&)> code;
    };
    const std::vector<Case> cases = {
        {"block",
         [](App& a) {
             BlockBoardDto board;
             board.blocks.emplace_back().id = update_id(10);
             board.blocks[0].code = "V01";
             board.blocks.emplace_back().id = update_id(11);
             board.blocks[1].code = "V02";
             a.block_board = board;
         },
         SelectVehicleBlock{update_id(10)}, VehicleBlockFieldChanged{"code", "V07"},
         VehicleBlockFieldChanged{"notes", "typed"}, SaveVehicleBlock{}, SelectVehicleBlock{update_id(11)},
         VehicleBlockFieldChanged{"code", "V08"}, "/api/vehicle-blocks/" + update_id(10).to_string(),
         [](const App& a) -> const EditedFields& { return a.block_form_edited; }, [](const App& a) { return a.block_form_code; }},
        {"duty",
         [](App& a) {
             DutyBoardDto board;
             board.duties.emplace_back().id = update_id(10);
             board.duties[0].code = "S01";
             board.duties.emplace_back().id = update_id(11);
             board.duties[1].code = "S03";
             a.duty_board = board;
         },
         SelectDriverDuty{update_id(10)}, DutyFieldChanged{"code", "S02"}, DutyFieldChanged{"notes", "typed"},
         SaveDriverDuty{}, SelectDriverDuty{update_id(11)}, DutyFieldChanged{"code", "S04"},
         "/api/driver-duties/" + update_id(10).to_string(),
         [](const App& a) -> const EditedFields& { return a.duty_form_edited; }, [](const App& a) { return a.duty_form_code; }},
    };
    // Each sheet runs through the four combinations of accepted or refused and stayed or moved on,
    // each on a fresh `Rig`. Messages are copied at each send because the cases are reused.
    for (const Case& c : cases)
        for (const bool accepted : {true, false})
            for (const bool moved_on : {false, true}) {
                SCOPED_TRACE(std::string(c.name) + (accepted ? ", accepted" : ", refused") + (moved_on ? ", moved on" : ""));
                const bool block = c.name == std::string("block");
                Rig h;
                c.load(h.app);
                h.send(Message(c.select));
                h.send(Message(c.edit_a));
                // The second selection of the same row must not refill the sheet from the board,
                // which would bring back "V01" or "S01" and drop the edit mark.
                h.send(Message(c.select));
                EXPECT_EQ(c.code(h.app), block ? "V07" : "S02");
                EXPECT_TRUE(c.edited(h.app).edited("code"));
                h.server.on("PUT", c.put, accepted ? Reply::empty(204) : Reply::json(409, R"({"message":"Refus"})"));
                const std::size_t toasts = h.app.toasts.size();
                // The body is settled here, with the code typed so far. The notes typed on the
                // next line are not part of what this save answers for.
                Task held = h.app.update(Message(c.save));
                h.send(Message(c.edit_b));
                if (moved_on) {
                    h.send(Message(c.select_other));
                    h.send(Message(c.edit_c));
                }
                h.drive(std::move(held));
                // Whatever happened to the sheet meanwhile, the answer gives exactly one toast,
                // and its kind follows the status.
                ASSERT_EQ(h.app.toasts.size(), toasts + 1);
                EXPECT_EQ(h.app.toasts.back().kind, accepted ? ToastKind::Success : ToastKind::Error);
                if (moved_on) {
                    // The sheet shows the other record, with its code as typed.
                    EXPECT_TRUE(c.edited(h.app).edited("code"));
                    // The notes were typed on the first record, so their mark must not follow to
                    // the second. Its code mark comes from `edit_c`, and an accepted save of the
                    // first record must not clear it.
                    EXPECT_FALSE(c.edited(h.app).edited("notes"));
                    EXPECT_EQ(c.code(h.app), block ? "V08" : "S04");
                    continue;
                }
                // An accepted save clears the mark of the code it sent; a refused one leaves it,
                // so the text still counts as unsaved. The notes stay marked in both cases, as
                // they were typed after the save was built.
                EXPECT_EQ(c.edited(h.app).edited("code"), !accepted);
                EXPECT_TRUE(c.edited(h.app).edited("notes"));
            }
}

TEST(DutyActions, BodiesTextsReliefsAndWorkRulesSave) {
    Rig h;
    DutyBoardDto board;
    // Neither regime is active. A creation then falls back to the first, 2, while the duty being
    // saved keeps its own, 3, so the two bodies tell the rules apart.
    board.patterns = {update_regime(2, false), update_regime(3, false)};
    DutyDto d;
    d.id = update_id(10);
    d.code = "S01";
    d.notes = "note";
    d.servicePatternId = update_id(3);
    board.duties = {d};
    board.rules = WorkRulesDto{46800, 36000, 16200, 1800, 600, 600, 600, 5400, 39600, 6, 172800, 302400};
    h.app.duty_board = board;

    h.send(SelectDriverDuty{update_id(10)});
    EXPECT_EQ(h.app.duty_form_code, "S01");
    EXPECT_EQ(h.app.duty_form_notes, "note");
    // A duty's code is required: spaces alone are refused with a toast, and the field keeps what
    // was typed so that it can be corrected.
    h.send(DutyFieldChanged{"code", "   "});
    h.send(SaveDriverDuty{});
    EXPECT_EQ(h.last_toast(), "Le code du service ne peut pas être vide.");
    EXPECT_EQ(h.app.duty_form_code, "   ");
    const std::string duty = "/api/driver-duties/" + update_id(10).to_string();
    // The reply is deliberately not JSON. A save of a duty looks only at the status, so it still
    // succeeds, unlike a creation, which needs an id from the body.
    h.server.on("PUT", duty, Reply::text(200, "pas du JSON"));
    h.send(DutyFieldChanged{"code", " S02 "});
    h.send(DutyFieldChanged{"notes", " "});
    h.send(SaveDriverDuty{});
    EXPECT_EQ(h.body_of("PUT", duty), R"({"servicePatternId":")" + update_id(3).to_string() + R"(","code":"S02","notes":null})");
    EXPECT_EQ(h.last_toast(), "Service conducteur mis à jour");
    h.send(SelectDriverDuty{std::nullopt});
    EXPECT_EQ(h.app.duty_form_code, "");

    // Creation in the first regime when none is active; a reply that does not read keeps the code.
    h.server.on("POST", h.net + "/driver-duties", Reply::json(200, ""));
    h.send(NewDutyCodeChanged{" S09 "});
    h.send(CreateDriverDuty{});
    EXPECT_EQ(h.body_of("POST", h.net + "/driver-duties"), R"({"servicePatternId":")" + update_id(2).to_string() + R"(","code":"S09","notes":null})");
    EXPECT_EQ(h.app.read(h.app.new_duty_code), " S09 ");
    EXPECT_EQ(h.app.toasts.back().kind, ToastKind::Error);  // empty reply: no id

    h.server.on("POST", "/api/driver-duties/assign", Reply::empty(204));
    h.send(AssignTripToDuty{update_id(40), update_id(10)});
    EXPECT_EQ(h.body_of("POST", "/api/driver-duties/assign"),
              R"({"tripIds":[")" + update_id(40).to_string() + R"("],"dutyId":")" + update_id(10).to_string() + R"("})");
    EXPECT_EQ(h.last_toast(), "Habillage mis à jour");

    // Reliefs: the trip travels with the answer; a choice closes the block before the answer.
    const std::string relief = "/api/driver-duties/reliefs/" + update_id(40).to_string();
    h.server.on("GET", relief, Reply::json(200, R"({"trip":"Course 12","current":3,"stops":[{"name":"Mairie","stop":3,"time":90600,"isReliefPoint":true}]})"));
    h.send(LoadTripReliefs{update_id(40)});
    ASSERT_TRUE(h.app.read(h.app.relief_choice));
    // The reply describes the trip only by a text, so the id from the message is stored with it as
    // a pair. Without it a choice could not be tied to its trip.
    EXPECT_EQ(h.app.read(h.app.relief_choice)->first, update_id(40));
    EXPECT_EQ(h.app.read(h.app.relief_choice)->second.current, 3);
    h.server.on("PUT", relief, Reply::empty(204));
    // No stop is sent as an explicit null, which removes the relief. A negative stop such as -3 is
    // a valid value and goes out unchanged.
    h.send(SaveTripRelief{update_id(40), std::nullopt});
    EXPECT_FALSE(h.app.read(h.app.relief_choice));
    EXPECT_EQ(h.body_of("PUT", relief), R"({"stop":null})");
    h.send(SaveTripRelief{update_id(40), -3});
    EXPECT_EQ(h.body_of("PUT", relief), R"({"stop":-3})");
    EXPECT_EQ(h.last_toast(), "Relève en cours de course enregistrée");
    // 2.5 does not read as the whole number expected for `current`, so the reply is refused as a
    // whole: an error toast and no choice shown.
    h.server.on("GET", relief, Reply::json(200, R"({"current":2.5})"));
    h.send(LoadTripReliefs{update_id(40)});
    EXPECT_FALSE(h.app.read(h.app.relief_choice));
    EXPECT_EQ(h.app.toasts.back().kind, ToastKind::Error);

    // The reliefs of one day are neither answered into nor shown on another.
    h.server.on("GET", relief, Reply::json(200, R"({"trip":"Course 12","current":3,"stops":[]})"));
    h.send(LoadTripReliefs{update_id(40)});
    ASSERT_TRUE(h.app.read(h.app.relief_choice));
    h.app.enter_day(*add_days(h.app.selected_date, 1));
    EXPECT_FALSE(h.app.read(h.app.relief_choice));
    // The task is made on one day and answered on the next. Changing day has already closed the
    // panel, and the late answer must not open it again.
    Task late = h.app.update(LoadTripReliefs{update_id(40)});
    h.app.enter_day(*add_days(h.app.selected_date, 1));
    h.drive(std::move(late));
    EXPECT_FALSE(h.app.read(h.app.relief_choice));

    // Automatic building and scenarios, applied to the compared regime.
    h.server.on("POST", h.net + "/driver-duties/compare",
                Reply::json(200, R"({"scenarios":[{"strategy":"NoSplit","label":"Sans coupure","duties":9}]})"));
    h.send(CompareDutyScenarios{update_id(3)});
    EXPECT_EQ(h.body_of("POST", h.net + "/driver-duties/compare"),
              R"({"servicePatternId":")" + update_id(3).to_string() + R"(","allowSplit":true,"strategy":null})");
    EXPECT_EQ(h.app.blocks_screen->duty_scenarios_regime, update_id(3));
    h.server.on("POST", h.net + "/driver-duties/auto", Reply::json(200, R"({"message":"9 services"})"));
    // Choosing "NoSplit" also turns `allowSplit` off, while the comparison above sends it on with
    // no strategy, so that scenarios of both kinds can come back.
    h.send(GenerateDriverDuties{"NoSplit", update_id(3)});
    EXPECT_EQ(h.body_of("POST", h.net + "/driver-duties/auto"),
              R"({"servicePatternId":")" + update_id(3).to_string() + R"(","allowSplit":false,"strategy":"NoSplit"})");
    EXPECT_FALSE(h.app.read(h.app.duty_scenarios));
    EXPECT_EQ(h.last_toast(), "9 services");

    // Work rules: a reload keeps what is typed; a save sends the twelve keys with the typed changes.
    h.app.enter_screen(Screen::DriverDuties);
    // The duty screen is now the one shown, so a reload asks for this board. The rules are the
    // same as those set at the start, which leaves the typed text as the only difference.
    h.server.on("GET", h.net + "/driver-duties",
                Reply::json(200, R"({"duties":[],"rules":{"maxAmplitude":46800,"maxWork":36000,"maxContinuousDriving":16200,"minBreak":1800,"breakRequiredAfter":600,"signOn":600,"signOff":600,"minSplit":5400,"minDailyRest":39600,"maxConsecutiveDays":6,"maxWeekWork":172800,"fortnightBase":302400}})"));
    h.send(WorkRuleFieldChanged{"max_work_h", "9"});
    // A key that names no field is ignored: it neither fails nor adds anything to the body saved
    // below.
    h.send(WorkRuleFieldChanged{"unknown", "9"});
    h.send(ReloadScreen{});
    // The reload fills the fields again but leaves the edited one alone: "9" stays, while the
    // driving limit shows 16200 / 3600 = 4.5 from the loaded rules.
    EXPECT_EQ(h.app.read(h.app.work_rules_form).max_work_h, "9");
    EXPECT_EQ(h.app.read(h.app.work_rules_form).max_driving_h, "4.5");
    h.send(WorkRuleFieldChanged{"sign_on_m", "-1"});
    h.send(WorkRuleFieldChanged{"max_amplitude_h", "12,5"});
    h.server.on("PUT", "/api/work-rules", Reply::json(200, "{}"));
    // The typed texts give 9 × 3600 = 32400, -1 × 60 = -60 and 12.5 × 3600 = 45000. The other nine
    // values return as they were loaded.
    h.send(SaveWorkRules{});
    EXPECT_EQ(h.body_of("PUT", "/api/work-rules"),
              R"({"maxAmplitude":45000,"maxWork":32400,"maxContinuousDriving":16200,"minBreak":1800,"breakRequiredAfter":600,"signOn":-60,"signOff":600,"minSplit":5400,"minDailyRest":39600,"maxConsecutiveDays":6,"maxWeekWork":172800,"fortnightBase":302400})");
}

// Uses the plain harness, without the login and network of `Rig`. The board holds an active
// regime, so a missing regime cannot be what stops the creation. The actions stay silent: no
// request to a network route and no toast.
TEST(DutyActions, NothingWithoutSessionOrNetwork) {
    Harness h;
    h.app.duty_board = DutyBoardDto{};
    h.app.duty_board->patterns = {update_regime(2, true)};
    h.send(CreateDriverDuty{});
    h.send(CompareDutyScenarios{update_id(2)});
    h.send(SaveWorkRules{});
    h.send(CheckBlockEnergy{update_id(5)});
    EXPECT_EQ(h.app.energy_vehicle_id, update_id(5));
    for (const auto& r : h.server.requests()) EXPECT_EQ(r.path.find("/api/networks/"), std::string::npos) << r.target;
    EXPECT_TRUE(h.app.toasts.empty());
}

// Every write of the block, duty and roster screens has its key: a second press while the first
// write is held sends nothing, and the reply ends the write. A form save refused after another
// record was selected says so once.
TEST(KeyedWrites, ASecondPressWhileTheWriteIsHeldSendsNothing) {
    const Uuid regime = update_id(3), block = update_id(10), duty = update_id(12), trip = update_id(40);
    const Uuid roster = update_id(50);
    const std::string net = "/api/networks/" + update_id(1).to_string();
    const std::string block_path = "/api/vehicle-blocks/" + block.to_string();
    const std::string duty_path = "/api/driver-duties/" + duty.to_string();
    const std::string roster_path = "/api/rosters/" + roster.to_string();
    // The boards, the selected block and duty, and one roster shown.
    auto prepare = [&](Rig& h) {
        RosterDto r;
        r.id = roster;
        r.networkId = update_id(1);
        r.name = "Urbain";
        r.weekCount = 1;
        r.cells.resize(7);
        h.app.rosters = Loaded(std::vector<RosterDto>{r});
        h.app.enter(Scope::Roster, roster);
        h.app.new_roster_name = "Nouveau";
        BlockBoardDto blocks;
        blocks.patterns = {update_regime(3, true)};
        blocks.blocks.emplace_back().id = block;
        blocks.blocks[0].code = "V01";
        blocks.blocks[0].servicePatternId = regime;
        h.app.block_board = blocks;
        DutyBoardDto duties;
        duties.patterns = {update_regime(3, true)};
        duties.duties.emplace_back().id = duty;
        duties.duties[0].code = "S01";
        duties.duties[0].servicePatternId = regime;
        h.app.duty_board = duties;
        h.send(SelectVehicleBlock{block});
        h.send(SelectDriverDuty{duty});
        h.app.toasts.clear();
    };
    struct Case {
        Message press;
        OpKey op;
        std::string method, path;
        Reply reply;
    };
    // Takes the message in its own type, because `op()` is called on it before only the general
    // `Message` is kept. The key under test is therefore the message's own and not one written by
    // hand.
    auto keyed = [](auto m, std::string method, std::string path, Reply reply) {
        return Case{Message(m), m.op(), std::move(method), std::move(path), std::move(reply)};
    };
    const Reply done = Reply::json(200, R"({"message":"fait"})");
    const std::vector<Case> cases = {
        keyed(GenerateVehicleBlocks{"Balanced", regime}, "POST", net + "/vehicle-blocks/auto", done),
        keyed(SaveVehicleBlock{block}, "PUT", block_path, Reply::empty(204)),
        keyed(ToggleForcedDepotReturn{true, block, trip}, "POST", block_path + "/force-depot", Reply::empty(204)),
        keyed(CreateVehicleBlock{}, "POST", net + "/vehicle-blocks", Reply::json(200, R"({"id":")" + block.to_string() + R"("})")),
        keyed(DeleteVehicleBlock{block}, "DELETE", block_path, Reply::empty(204)),
        keyed(AssignTripToBlock{trip, block}, "POST", "/api/vehicle-blocks/assign", Reply::empty(204)),
        keyed(ComputeRoadMatrix{true}, "POST", net + "/road-matrix", done),
        keyed(BlocksFromImport{}, "POST", net + "/vehicle-blocks/from-import", done),
        keyed(GenerateDriverDuties{"Balanced", regime}, "POST", net + "/driver-duties/auto", done),
        keyed(SaveWorkRules{}, "PUT", "/api/work-rules", Reply::json(200, "{}")),
        keyed(CreateDriverDuty{}, "POST", net + "/driver-duties", Reply::json(200, R"({"id":")" + duty.to_string() + R"("})")),
        keyed(DeleteDriverDuty{duty}, "DELETE", duty_path, Reply::empty(204)),
        keyed(AssignTripToDuty{trip, duty}, "POST", "/api/driver-duties/assign", Reply::empty(204)),
        keyed(SaveTripRelief{trip, 2}, "PUT", "/api/driver-duties/reliefs/" + trip.to_string(), Reply::empty(204)),
        keyed(SaveDriverDuty{duty}, "PUT", duty_path, Reply::empty(204)),
        keyed(SaveRoster{roster}, "PUT", roster_path, Reply::json(400, R"({"message":"Refus"})")),
        keyed(CreateRoster{}, "POST", "/api/rosters", Reply::json(400, R"({"message":"Refus"})")),
        keyed(DeleteRoster{roster}, "DELETE", roster_path, Reply::empty(204)),
        keyed(SaveCrewServices{}, "PUT", net + "/crew", Reply::json(200, "{}")),
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.op.text());
        Rig h;
        prepare(h);
        h.server.on(c.method, c.path, c.reply);
        // Marks the place in the request log after the preparation, so that only writes caused by
        // the presses are counted.
        const std::size_t from = h.mark();
        // The key is taken as soon as `update` returns, before anything is sent. That is why the
        // second press can be dropped even though the log is still empty.
        Task held = h.app.update(Message(c.press));
        EXPECT_TRUE(h.app.writing(c.op));
        h.send(Message(c.press));
        EXPECT_TRUE(h.writes(from).empty()) << "the second press sent";
        h.drive(std::move(held));
        const auto sent = h.writes(from);
        // Both presses together must give one write. This is an assertion that stops the case,
        // since the next line reads the first element.
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].method + " " + sent[0].path, c.method + " " + c.path);
        // The key is released whatever the answer was; the saves and creations of rosters are
        // refused with 400 here and must be free to be tried again.
        EXPECT_FALSE(h.app.writing(c.op));
    }

    struct Sheet {
        Message save, other;
        std::string path;
    };
    // The save messages carry no id, so they act on the record selected when they are sent. The
    // selection then moves to ids that the prepared boards do not hold.
    const Sheet sheets[] = {
        {SaveVehicleBlock{}, SelectVehicleBlock{update_id(11)}, block_path},
        {SaveDriverDuty{}, SelectDriverDuty{update_id(13)}, duty_path},
    };
    for (const Sheet& s : sheets) {
        SCOPED_TRACE(s.path);
        Rig h;
        prepare(h);
        h.server.on("PUT", s.path, Reply::json(409, R"({"detail":"Code déjà pris"})"));
        Task held = h.app.update(Message(s.save));
        h.send(Message(s.other));
        h.drive(std::move(held));
        // The refusal is still reported although its sheet is no longer the one selected, and only
        // once. The text comes from the `detail` key, where other refusals in these tests use
        // `message`.
        ASSERT_EQ(h.app.toasts.size(), 1u);
        EXPECT_EQ(h.app.toasts[0].kind, ToastKind::Error);
        EXPECT_NE(h.app.toasts[0].text.find("Code déjà pris"), std::string::npos) << h.app.toasts[0].text;
    }
}

}  // namespace
}  // namespace melvora::app
