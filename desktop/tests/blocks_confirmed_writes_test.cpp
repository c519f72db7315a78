// The block sheet, the duty sheet, the work rules and the gestures of both boards through an
// accepted write whose reload is held: the next body is built from what was accepted, a read of
// the board started before the acceptance does not put the old values back, and the writes of
// one record wait for each other.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/message/blocks.hpp"
#include "app/message/duties.hpp"
#include "app/message/navigation.hpp"
#include "app/message/session.hpp"
#include "app_test_support.hpp"
#include "json/codec.hpp"
#include "test_ids.hpp"
#include "theme/palette.hpp"
#include "ui/testing/view_tester.hpp"
#include "views/blocks/blocks_screen.hpp"
#include "views/blocks/boards.hpp"

namespace melvora::app {
// Named, not anonymous: the unity build puts this file beside others with helpers of the same names.
namespace blocks_confirmed_writes {

using testing::Reply;

Uuid cw_id(int n) { return test::numbered_uuid(n, 0x73, 0x80); }

const Uuid kNetwork = cw_id(1);
const Uuid kRegime = cw_id(3);
const Uuid kBlock = cw_id(10);
const Uuid kDuty = cw_id(12);
const Uuid kDepot1 = cw_id(20), kDepot2 = cw_id(21);
const Uuid kCategory1 = cw_id(30), kCategory2 = cw_id(31);
const Uuid kTrip1 = cw_id(40), kTrip2 = cw_id(41), kLoose = cw_id(42);

const std::string kBlockPath = "/api/vehicle-blocks/" + kBlock.to_string();
const std::string kDutyPath = "/api/driver-duties/" + kDuty.to_string();

BlockTripDto cw_trip(const Uuid& id, std::int32_t start) {
    BlockTripDto t;
    t.id = id;
    t.code = "T" + std::to_string(id.bytes[15]);
    t.servicePatternId = kRegime;
    t.line = "11";
    t.start = start;
    t.end = start + 1800;
    t.fromStop = "Gare";
    t.toStop = "Lycée";
    return t;
}

ServicePatternDto cw_regime() {
    ServicePatternDto p;
    p.id = kRegime;
    p.code = "R3";
    p.activeOnDate = true;
    return p;
}

/// One block V01 of two trips (no forced return), one trip left to place.
BlockBoardDto block_board() {
    BlockBoardDto board;
    board.patterns = {cw_regime()};
    board.depots = {DepotDto{kDepot1, "Dépôt Nord"}, DepotDto{kDepot2, "Dépôt Sud"}};
    VehicleBlockDto& b = board.blocks.emplace_back();
    b.id = kBlock;
    b.code = "V01";
    b.servicePatternId = kRegime;
    b.depotStopId = kDepot1;
    b.depotName = "Dépôt Nord";
    b.notes = "ancien";
    b.categoryId = kCategory1;
    b.units = 2;
    b.trips = {cw_trip(kTrip1, 25200), cw_trip(kTrip2, 30000)};
    b.links = {BlockLinkDto{3000, 300, 2700, std::nullopt, false}};
    board.unassigned = {cw_trip(kLoose, 36000)};
    return board;
}

constexpr const char* kRules =
    R"({"maxAmplitude":46800,"maxWork":36000,"maxContinuousDriving":16200,"minBreak":1800,"breakRequiredAfter":600,"signOn":600,"signOff":600,"minSplit":5400,"minDailyRest":39600,"maxConsecutiveDays":6,"maxWeekWork":172800,"fortnightBase":302400})";

/// One duty S01 over the first trip, one trip not covered, the rules above.
DutyBoardDto duty_board() {
    DutyBoardDto board;
    board.patterns = {cw_regime()};
    DutyDto& d = board.duties.emplace_back();
    d.id = kDuty;
    d.code = "S01";
    d.servicePatternId = kRegime;
    d.notes = "note";
    d.trips = {cw_trip(kTrip1, 25200)};
    board.uncovered = {cw_trip(kLoose, 36000)};
    board.rules = *json::decode_text<WorkRulesDto>(kRules);
    return board;
}

const VehicleBlockDto* board_block(const App& a) {
    if (!a.block_board) return nullptr;
    for (const auto& b : a.block_board->blocks)
        if (b.id == kBlock) return &b;
    return nullptr;
}
const DutyDto* board_duty(const App& a) {
    if (!a.duty_board) return nullptr;
    for (const auto& d : a.duty_board->duties)
        if (d.id == kDuty) return &d;
    return nullptr;
}

/// Logged in on network 1, on the blocks or duties screen with its board served and loaded, the
/// block and the duty selected; the writes answer as accepted. Replies are handed over by hand.
struct Rig : test::LoggedInHarness {
    explicit Rig(Screen screen) {
        app.enter(Scope::Network, kNetwork);
        const std::string net = "/api/networks/" + kNetwork.to_string();
        server.on("GET", net + "/vehicle-blocks", Reply::json(200, json::encode(block_board())));
        server.on("GET", net + "/driver-duties", Reply::json(200, json::encode(duty_board())));
        server.on("GET", net + "/lines", Reply::json(200, "[]"));
        server.on("GET", "/api/vehicles", Reply::json(200, "[]"));
        server.on("GET", "/api/vehicle-categories", Reply::json(200, "[]"));
        for (const auto& [method, path] : std::vector<std::pair<std::string, std::string>>{
                 {"PUT", kBlockPath},
                 {"DELETE", kBlockPath},
                 {"POST", kBlockPath + "/force-depot"},
                 {"POST", "/api/vehicle-blocks/assign"},
                 {"PUT", kDutyPath},
                 {"DELETE", kDutyPath},
                 {"POST", "/api/driver-duties/assign"},
                 {"PUT", "/api/driver-duties/reliefs/" + kTrip1.to_string()}})
            server.on(method, path, Reply::empty(204));
        server.on("PUT", "/api/work-rules", Reply::json(200, kRules));
        server.on("POST", net + "/vehicle-blocks/auto", Reply::json(200, R"({"message":"4 voitures"})"));
        server.on("POST", net + "/driver-duties/auto", Reply::json(200, R"({"message":"9 services"})"));
        app.enter_screen(screen);
        send(ReloadScreen{});
        send(SelectVehicleBlock{kBlock});
        send(SelectDriverDuty{kDuty});
        app.toasts.clear();
    }
};

/// A first write and a second one on the same record, the second built from the screen after the
/// first was accepted.
struct Case {
    const char* name;
    Screen screen;
    /// The edit before the first write (none for a gesture).
    std::function<void(Rig&)> edit_a;
    Message first;
    /// The edit B and the second write, taken from the application (a gesture: pressed in the view);
    /// none when the screen offers none.
    std::function<std::optional<Message>(Rig&)> second;
    std::string method, path;
    /// What the second body carries: A and B.
    std::vector<std::string> second_body;
    /// The screen shows A (the sheet and the board).
    std::function<bool(const App&)> shows_a;
};

std::string quoted(const Uuid& id) { return "\"" + id.to_string() + "\""; }

/// The message the button `label` of the blocks screen sends, none when it is not there.
std::optional<Message> pressed_on_blocks(const App& a, std::string_view label) {
    ui::testing::ViewTester t(views::vehicle_blocks_screen_view(a, theme::dark_palette()), {1500, 900});
    if (!t.find("button", label)) return std::nullopt;
    auto sent = ui::testing::ViewTester::of<Message>(t.press_button(label));
    if (sent.empty()) return std::nullopt;
    return sent.front();
}

template <class M>
std::function<void(Rig&)> typing(M m) {
    return [m](Rig& h) { h.send(Message(m)); };
}
template <class M, class Save>
std::function<std::optional<Message>(Rig&)> then_save(M m, Save save) {
    return [m, save](Rig& h) -> std::optional<Message> {
        h.send(Message(m));
        return Message(save);
    };
}

std::vector<Case> cases() {
    return {
        {"block: code, then notes", Screen::VehicleBlocks, typing(VehicleBlockFieldChanged{"code", "V99"}), SaveVehicleBlock{},
         then_save(VehicleBlockFieldChanged{"notes", "Recharge midi"}, SaveVehicleBlock{}), "PUT", kBlockPath,
         {R"("code":"V99")", R"("notes":"Recharge midi")"},
         [](const App& a) { return a.block_form_code == "V99" && board_block(a) && board_block(a)->code == "V99"; }},
        {"block: notes, then depot", Screen::VehicleBlocks, typing(VehicleBlockFieldChanged{"notes", "PMR"}), SaveVehicleBlock{},
         then_save(SelectBlockDepot{kDepot2}, SaveVehicleBlock{}), "PUT", kBlockPath,
         {R"("notes":"PMR")", R"("depotStopId":)" + quoted(kDepot2)},
         [](const App& a) { return a.block_form_notes == "PMR" && board_block(a) && board_block(a)->notes == "PMR"; }},
        {"block: depot, then category", Screen::VehicleBlocks, typing(SelectBlockDepot{kDepot2}), SaveVehicleBlock{},
         then_save(SelectBlockCategory{kCategory2}, SaveVehicleBlock{}), "PUT", kBlockPath,
         {R"("depotStopId":)" + quoted(kDepot2), R"("categoryId":)" + quoted(kCategory2)},
         [](const App& a) {
             return a.block_form_depot == kDepot2 && board_block(a) && board_block(a)->depotStopId == kDepot2 &&
                    board_block(a)->depotName == "Dépôt Sud";
         }},
        {"block: category, then code", Screen::VehicleBlocks, typing(SelectBlockCategory{kCategory2}), SaveVehicleBlock{},
         then_save(VehicleBlockFieldChanged{"code", "V42"}, SaveVehicleBlock{}), "PUT", kBlockPath,
         {R"("categoryId":)" + quoted(kCategory2), R"("code":"V42")"},
         [](const App& a) {
             return a.block_form_category == kCategory2 && board_block(a) && board_block(a)->categoryId == kCategory2;
         }},
        {"block: forced depot return set, then cleared from the sheet", Screen::VehicleBlocks, [](Rig&) {},
         ToggleForcedDepotReturn{true, kBlock, kTrip1},
         [](Rig& h) { return pressed_on_blocks(h.app, "⚑ Dépôt actif"); }, "POST", kBlockPath + "/force-depot",
         {R"("afterTripId":)" + quoted(kTrip1), R"("forced":false)"},
         [](const App& a) { return board_block(a) && views::forced_return_after(*board_block(a), 0); }},
        {"duty: code, then notes", Screen::DriverDuties, typing(DutyFieldChanged{"code", "S99"}), SaveDriverDuty{},
         then_save(DutyFieldChanged{"notes", "Clé au dépôt"}, SaveDriverDuty{}), "PUT", kDutyPath,
         {R"("code":"S99")", R"("notes":"Clé au dépôt")"},
         [](const App& a) { return a.duty_form_code == "S99" && board_duty(a) && board_duty(a)->code == "S99"; }},
        {"duty: notes, then code", Screen::DriverDuties, typing(DutyFieldChanged{"notes", "Clé au dépôt"}), SaveDriverDuty{},
         then_save(DutyFieldChanged{"code", "S99"}, SaveDriverDuty{}), "PUT", kDutyPath,
         {R"("notes":"Clé au dépôt")", R"("code":"S99")"},
         [](const App& a) {
             return a.duty_form_notes == "Clé au dépôt" && board_duty(a) && board_duty(a)->notes == "Clé au dépôt";
         }},
        {"work rules: Amplitude max, then Pause min", Screen::DriverDuties,
         typing(WorkRuleFieldChanged{"max_amplitude_h", "12"}), SaveWorkRules{},
         then_save(WorkRuleFieldChanged{"min_break_m", "45"}, SaveWorkRules{}), "PUT", "/api/work-rules",
         {R"("maxAmplitude":43200)", R"("minBreak":2700)"},
         [](const App& a) {
             return a.read(a.work_rules_form).max_amplitude_h == "12" && a.duty_board && a.duty_board->rules.maxAmplitude == 43200;
         }},
    };
}

/// Runs `f` over the cases, each under its name: a failed ASSERT ends only its own case.
template <class C, class F>
void each(const std::vector<C>& cases, F f) {
    for (const C& c : cases) {
        SCOPED_TRACE(c.name);
        f(c);
    }
}

// Edit A, write, accept, the reload held; edit B, write: the second body carries A and B.
TEST(BlockAndDutyConfirmedWrites, AnAcceptedWriteIsTheBaseOfTheNextWhileTheReloadIsHeld) {
    each(cases(), [](const Case& c) {
        Rig h(c.screen);
        c.edit_a(h);
        auto first = h.held(h.app.update(Message(c.first)));
        ASSERT_EQ(first.size(), 1u);
        const Task held_reload = h.deliver(std::move(first[0]));
        (void)held_reload;
        ASSERT_EQ(h.app.toasts.size(), 1u);
        EXPECT_EQ(h.app.toasts[0].kind, ToastKind::Success) << h.app.toasts[0].text;
        EXPECT_TRUE(c.shows_a(h.app)) << "accepted, before the reload";

        const std::optional<Message> second = c.second(h);
        ASSERT_TRUE(second) << "the screen offers the second write";
        const std::size_t from = h.mark();
        for (Message& m : h.held(h.app.update(Message(*second)))) (void)h.deliver(std::move(m));
        const auto sent = h.writes(from);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].method + " " + sent[0].path, c.method + " " + c.path);
        for (const std::string& part : c.second_body)
            EXPECT_NE(sent[0].body.find(part), std::string::npos) << part << " in " << sent[0].body;
    });
}

// A read of the board started before the acceptance and answered after it with the old values
// leaves A shown: on the sheet, on the board, and on the sheet filled again from the board.
TEST(BlockAndDutyConfirmedWrites, AReadStartedBeforeTheAcceptanceLeavesTheAcceptedValues) {
    each(cases(), [](const Case& c) {
        Rig h(c.screen);
        c.edit_a(h);
        auto first = h.held(h.app.update(Message(c.first)));
        auto old_read = h.held(h.app.reload_screen());
        ASSERT_EQ(first.size(), 1u);
        ASSERT_FALSE(old_read.empty());
        (void)h.deliver(std::move(first[0]));
        for (Message& m : old_read) (void)h.deliver(std::move(m));
        EXPECT_TRUE(c.shows_a(h.app));
        h.send(SelectVehicleBlock{std::nullopt});
        h.send(SelectDriverDuty{std::nullopt});
        h.send(SelectVehicleBlock{kBlock});
        h.send(SelectDriverDuty{kDuty});
        EXPECT_TRUE(c.shows_a(h.app)) << "filled again from the board";
    });
}

// A read of the board started before a sheet's save and answered after it, carrying another
// record the server changed meanwhile (a block or a duty added): it applies at once, the record
// saved keeping what was saved.
TEST(BlockAndDutyConfirmedWrites, AnOlderBoardReadAppliesWithTheSavedRecordLaidOverIt) {
    const Uuid added = cw_id(11);
    for (const bool blocks : {true, false}) {
        SCOPED_TRACE(blocks ? "the block sheet" : "the duty sheet");
        Rig h(blocks ? Screen::VehicleBlocks : Screen::DriverDuties);
        const std::string net = "/api/networks/" + kNetwork.to_string();
        BlockBoardDto more_blocks = block_board();
        more_blocks.blocks.push_back(more_blocks.blocks[0]);
        more_blocks.blocks.back().id = added;
        more_blocks.blocks.back().code = "V02";
        DutyBoardDto more_duties = duty_board();
        more_duties.duties.push_back(more_duties.duties[0]);
        more_duties.duties.back().id = added;
        more_duties.duties.back().code = "S02";
        h.server.on("GET", net + "/vehicle-blocks", Reply::json(200, json::encode(more_blocks)));
        h.server.on("GET", net + "/driver-duties", Reply::json(200, json::encode(more_duties)));
        auto old_read = h.held(h.app.reload_screen());
        ASSERT_FALSE(old_read.empty());
        if (blocks) h.send(VehicleBlockFieldChanged{"code", "V99"});
        else h.send(DutyFieldChanged{"code", "S99"});
        auto save = h.held(h.app.update(blocks ? Message(SaveVehicleBlock{}) : Message(SaveDriverDuty{})));
        ASSERT_EQ(save.size(), 1u);
        (void)h.deliver(std::move(save[0]));
        for (Message& m : old_read) (void)h.deliver(std::move(m));
        if (blocks) {
            ASSERT_TRUE(h.app.block_board);
            EXPECT_EQ(h.app.block_board->blocks.size(), 2u) << "the block added shows at once";
            ASSERT_TRUE(board_block(h.app));
            EXPECT_EQ(board_block(h.app)->code, "V99");
        } else {
            ASSERT_TRUE(h.app.duty_board);
            EXPECT_EQ(h.app.duty_board->duties.size(), 2u) << "the duty added shows at once";
            ASSERT_TRUE(board_duty(h.app));
            EXPECT_EQ(board_duty(h.app)->code, "S99");
        }
    }
}

// An assignment or a build whose result only the server knows: accepted, the next write of its
// record waits for a read of the board started after the acceptance (an older one does not
// free it), then goes.
TEST(BlockAndDutyConfirmedWrites, AfterAWriteOnlyTheServerCanSettleTheNextWaitsForTheBoardRead) {
    struct Await {
        const char* name;
        Screen screen;
        Message first, second;
        std::string method, path, body;
    };
    const std::string net = "/api/networks/" + kNetwork.to_string();
    const std::vector<Await> awaits = {
        {"trip put in the block, then taken out", Screen::VehicleBlocks, AssignTripToBlock{kLoose, kBlock},
         AssignTripToBlock{kLoose, std::nullopt}, "POST", "/api/vehicle-blocks/assign",
         R"({"tripIds":[)" + quoted(kLoose) + R"(],"blockId":null})"},
        {"trip put in the duty, then taken out", Screen::DriverDuties, AssignTripToDuty{kLoose, kDuty},
         AssignTripToDuty{kLoose, std::nullopt}, "POST", "/api/driver-duties/assign",
         R"({"tripIds":[)" + quoted(kLoose) + R"(],"dutyId":null})"},
        {"blocks built, then built again", Screen::VehicleBlocks, GenerateVehicleBlocks{"Balanced", kRegime},
         GenerateVehicleBlocks{"Economic", kRegime}, "POST", net + "/vehicle-blocks/auto", R"("strategy":"Economic")"},
        {"duties built, then built again", Screen::DriverDuties, GenerateDriverDuties{"Balanced", kRegime},
         GenerateDriverDuties{"NoSplit", kRegime}, "POST", net + "/driver-duties/auto", R"("strategy":"NoSplit")"},
    };
    each(awaits, [](const Await& c) {
        Rig h(c.screen);
        auto first = h.held(h.app.update(Message(c.first)));
        auto old_read = h.held(h.app.reload_screen());
        ASSERT_EQ(first.size(), 1u);
        Task reload = h.deliver(std::move(first[0]));
        const std::size_t from = h.mark();
        EXPECT_TRUE(h.held(h.app.update(Message(c.second))).empty());
        for (Message& m : old_read) h.drive(h.deliver(std::move(m)));
        EXPECT_TRUE(h.writes(from).empty()) << "sent before the board was read again";
        h.drive(std::move(reload));
        const auto sent = h.writes(from);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].method + " " + sent[0].path, c.method + " " + c.path);
        EXPECT_NE(sent[0].body.find(c.body), std::string::npos) << sent[0].body;
    });
}

/// The boards as the server holds them after a build or an assignment on network 1: the loose
/// trip placed in V01 and covered by S01, and each sheet's notes changed there since.
BlockBoardDto placed_board() {
    BlockBoardDto board = block_board();
    VehicleBlockDto& b = board.blocks[0];
    b.notes = "Relue";
    b.trips.push_back(board.unassigned[0]);
    b.links.push_back(BlockLinkDto{6000, 300, 5700, std::nullopt, false});
    board.unassigned.clear();
    return board;
}
DutyBoardDto covered_board() {
    DutyBoardDto board = duty_board();
    board.duties[0].notes = "Relue";
    board.duties[0].trips.push_back(board.uncovered[0]);
    board.uncovered.clear();
    return board;
}

/// Whether `m` is a read of the board of network 1 on 05/03.
bool own_board_read(const Message& m) {
    const auto own = [](const LoadKey& k) { return k.network == kNetwork && k.day == Date{2026, 3, 5}; };
    if (const auto* b = m.get_if<VehicleBlocksLoaded>()) return own(b->key);
    if (const auto* d = m.get_if<DriverDutiesLoaded>()) return own(d->key);
    return false;
}

const Uuid kOtherNetwork = cw_id(2);

/// What is shown instead of the first write's network and day before its reads land, and back.
struct Away {
    const char* name;
    Message go, back;
};
std::vector<Away> aways() {
    return {{"network 2 shown", SelectNetwork{kOtherNetwork}, SelectNetwork{kNetwork}}, {"the next day shown", NextDay{}, PreviousDay{}}};
}

/// A build or an assignment on network 1, and a sheet's save it holds.
struct OwnRead {
    const char* name;
    Screen screen;
    Message first;
    Message edit, save;
    /// Network 1's board read, and the save's path and what its body carries (the edit, and the
    /// board as read after the first).
    std::string board, path;
    std::vector<std::string> body;
};

const std::string kNet = "/api/networks/" + kNetwork.to_string();

std::vector<OwnRead> own_read_cases() {
    const std::string blocks = kNet + "/vehicle-blocks", duties = kNet + "/driver-duties";
    return {
        {"blocks built", Screen::VehicleBlocks, GenerateVehicleBlocks{"Balanced", kRegime}, VehicleBlockFieldChanged{"code", "V77"},
         SaveVehicleBlock{}, blocks, kBlockPath, {R"("code":"V77")", R"("notes":"Relue")"}},
        {"blocks taken from the import", Screen::VehicleBlocks, BlocksFromImport{}, VehicleBlockFieldChanged{"code", "V77"},
         SaveVehicleBlock{}, blocks, kBlockPath, {R"("code":"V77")", R"("notes":"Relue")"}},
        {"duties built", Screen::DriverDuties, GenerateDriverDuties{"Balanced", kRegime}, DutyFieldChanged{"code", "S77"},
         SaveDriverDuty{}, duties, kDutyPath, {R"("code":"S77")", R"("notes":"Relue")"}},
        {"trip put in the block", Screen::VehicleBlocks, AssignTripToBlock{kLoose, kBlock}, VehicleBlockFieldChanged{"code", "V77"},
         SaveVehicleBlock{}, blocks, kBlockPath, {R"("code":"V77")", R"("notes":"Relue")"}},
        {"trip put in the duty", Screen::DriverDuties, AssignTripToDuty{kLoose, kDuty}, DutyFieldChanged{"code", "S77"},
         SaveDriverDuty{}, duties, kDutyPath, {R"("code":"S77")", R"("notes":"Relue")"}},
    };
}

/// The rig of `c` with network 2 served (empty boards) and the first write sent, its reply held;
/// the save pressed behind it. Network 1's boards are then served as the server holds them after.
struct OwnReadRig : Rig {
    explicit OwnReadRig(const OwnRead& c) : Rig(c.screen) {
        const std::string other_net = "/api/networks/" + kOtherNetwork.to_string();
        server.on("GET", other_net + "/vehicle-blocks", Reply::json(200, json::encode(BlockBoardDto{})));
        server.on("GET", other_net + "/driver-duties", Reply::json(200, json::encode(DutyBoardDto{})));
        server.on("GET", other_net + "/lines", Reply::json(200, "[]"));
        server.on("POST", kNet + "/vehicle-blocks/from-import", Reply::json(200, R"({"message":"4 voitures"})"));
        first = held(app.update(Message(c.first)));
        send(Message(c.edit));
        from = mark();
        save_went = !held(app.update(Message(c.save))).empty();
        server.on("GET", kNet + "/vehicle-blocks", Reply::json(200, json::encode(placed_board())));
        server.on("GET", kNet + "/driver-duties", Reply::json(200, json::encode(covered_board())));
    }
    /// `away` shown before the first's reply is handed over, or after; what its outcome started, held.
    std::vector<Message> answered_away(const Away& away, bool before_reply) {
        std::vector<Message> pending;
        if (before_reply) {
            send(Message(away.go));
            pending = held(deliver(std::move(first[0])));
        } else {
            pending = held(deliver(std::move(first[0])));
            send(Message(away.go));
        }
        return pending;
    }
    std::size_t reads_of(const std::string& board) const {
        std::size_t n = 0;
        for (const std::string& t : targets(from)) n += t.starts_with("GET " + board + "?date=2026-03-05") ? 1 : 0;
        return n;
    }
    std::vector<Message> first;
    std::size_t from = 0;
    bool save_went = false;
};

// A build or an assignment on network 1, a sheet's save waiting behind it, network 2 (or the next
// day) shown before its reply lands, or after, before the reads its outcome started: the board of
// network 1 on its day is read for it, whatever is shown; no read of network 2 or of the next day
// frees the save; that read does, and the save goes over the block or duty as it holds it.
// Network 1 and its day shown again show what the server made.
TEST(BlockAndDutyConfirmedWrites, AWriteOnlyTheServerCanSettleIsReadOnItsOwnNetworkAndDay) {
    for (const OwnRead& c : own_read_cases())
        for (const Away& away : aways())
            for (const bool before_reply : {true, false}) [&] {
                SCOPED_TRACE(std::string(c.name) + ", " + away.name + (before_reply ? " before its reply" : " after it"));
                OwnReadRig h(c);
                ASSERT_EQ(h.first.size(), 1u);
                EXPECT_FALSE(h.save_went) << "the save went before the first was answered";
                ASSERT_FALSE(h.app.replies.waiting.empty());
                const std::size_t from = h.from;
                std::vector<Message> pending = h.answered_away(away, before_reply);
                EXPECT_GE(h.reads_of(c.board), 1u) << "the board of network 1 on 05/03 is read";
                // Every other read lands, and one more of what is shown started now: the save still waits.
                std::vector<Message> own;
                for (Message& m : pending) {
                    if (own_board_read(m)) own.push_back(std::move(m));
                    else h.drive(h.deliver(std::move(m)));
                }
                h.drive(h.app.reload_screen());
                EXPECT_TRUE(h.writes(from).empty()) << "sent on another read: " << h.writes(from)[0].body;
                EXPECT_FALSE(h.app.replies.waiting.empty()) << "freed by another read";
                ASSERT_FALSE(own.empty());
                for (Message& m : own) h.drive(h.deliver(std::move(m)));
                const auto sent = h.writes(from);
                ASSERT_EQ(sent.size(), 1u);
                EXPECT_EQ(sent[0].method + " " + sent[0].path, "PUT " + c.path);
                for (const std::string& part : c.body) EXPECT_NE(sent[0].body.find(part), std::string::npos) << part << " in " << sent[0].body;
                EXPECT_TRUE(h.app.replies.waiting.empty());
                EXPECT_TRUE(h.app.replies.records_awaiting.empty());
                // Shown again: the board shows what the server made.
                h.send(Message(away.back));
                if (c.screen == Screen::VehicleBlocks) {
                    ASSERT_TRUE(board_block(h.app));
                    EXPECT_EQ(board_block(h.app)->trips.size(), 3u);
                    EXPECT_TRUE(h.app.block_board->unassigned.empty());
                } else {
                    ASSERT_TRUE(board_duty(h.app));
                    EXPECT_EQ(board_duty(h.app)->trips.size(), 2u);
                    EXPECT_TRUE(h.app.duty_board->uncovered.empty());
                }
            }();
}

/// How many warnings said that a write waits for data read again.
std::size_t told_it_waits(const Rig& h) {
    std::size_t n = 0;
    for (const Toast& t : h.toasts_of({ToastKind::Warning})) n += t.text.starts_with("Modification en attente") ? 1 : 0;
    return n;
}

// The same with network 2 shown, network 1's board failing when read for the first, and when read
// again: the save does not go and one warning says it waits; network 1 shown again reads its
// board, and the save goes over it.
TEST(BlockAndDutyConfirmedWrites, AFailedReadOfItsOwnNetworkIsReadAgainThenTheWaitingSaveSaysItWaits) {
    for (const OwnRead& c : own_read_cases())
        for (const bool before_reply : {true, false}) [&] {
            SCOPED_TRACE(std::string(c.name) + (before_reply ? ", network 2 shown before its reply" : ", network 2 shown after it"));
            OwnReadRig h(c);
            ASSERT_EQ(h.first.size(), 1u);
            ASSERT_FALSE(h.app.replies.waiting.empty());
            h.server.on("GET", c.board, Reply::json(500, R"({"message":"Indisponible"})"));
            for (Message& m : h.answered_away(aways()[0], before_reply)) h.drive(h.deliver(std::move(m)));
            EXPECT_EQ(h.reads_of(c.board), 2u) << "read, then read again once";
            EXPECT_TRUE(h.writes(h.from).empty());
            EXPECT_EQ(told_it_waits(h), 1u);
            h.server.on("GET", kNet + "/vehicle-blocks", Reply::json(200, json::encode(placed_board())));
            h.server.on("GET", kNet + "/driver-duties", Reply::json(200, json::encode(covered_board())));
            h.send(SelectNetwork{kNetwork});
            const auto sent = h.writes(h.from);
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0].method + " " + sent[0].path, "PUT " + c.path);
            for (const std::string& part : c.body) EXPECT_NE(sent[0].body.find(part), std::string::npos) << part << " in " << sent[0].body;
            EXPECT_TRUE(h.app.replies.waiting.empty());
        }();
}

// The same with network 2 or the next day shown and network 1's board failing twice: the warning
// says to refresh, and refreshing there (F5, or the screen's refresh) reads network 1's board on
// its day again, with the screen shown: the save goes over it, network 2 or the next day still shown.
TEST(BlockAndDutyConfirmedWrites, ARefreshWhereAnotherContextIsShownReadsTheFailedOwnReadAgain) {
    const std::vector<std::pair<const char*, Message>> refreshes = {{"F5", KeyPressed{ui::Key::F5, {}, {}}},
                                                                    {"the screen's refresh", ReloadScreen{}}};
    for (const OwnRead& c : own_read_cases())
        for (const Away& away : aways())
            for (const auto& [refresh_name, refresh] : refreshes) [&] {
                SCOPED_TRACE(std::string(c.name) + ", " + away.name + ", " + refresh_name);
                OwnReadRig h(c);
                ASSERT_EQ(h.first.size(), 1u);
                h.server.on("GET", c.board, Reply::json(500, R"({"message":"Indisponible"})"));
                for (Message& m : h.answered_away(away, true)) h.drive(h.deliver(std::move(m)));
                ASSERT_EQ(told_it_waits(h), 1u);
                ASSERT_TRUE(h.writes(h.from).empty());
                const LoadKey shown = h.app.current_key();
                h.server.on("GET", kNet + "/vehicle-blocks", Reply::json(200, json::encode(placed_board())));
                h.server.on("GET", kNet + "/driver-duties", Reply::json(200, json::encode(covered_board())));
                h.send(Message(refresh));
                EXPECT_EQ(h.reads_of(c.board), 3u) << "read, read again once, then read on the refresh";
                const auto sent = h.writes(h.from);
                ASSERT_EQ(sent.size(), 1u) << "the save still waits after the refresh";
                EXPECT_EQ(sent[0].method + " " + sent[0].path, "PUT " + c.path);
                for (const std::string& part : c.body) EXPECT_NE(sent[0].body.find(part), std::string::npos) << part << " in " << sent[0].body;
                EXPECT_TRUE(h.app.replies.waiting.empty());
                EXPECT_TRUE(h.app.replies.records_awaiting.empty());
                EXPECT_TRUE(h.app.current_key() == shown) << "the refresh left what is shown";
            }();
}

// A build or an assignment whose answer lands once the session ended and the same user logged in
// again, the board read for the new session before the server was done: the board is read again
// for it, and shows what the server made.
TEST(BlockAndDutyConfirmedWrites, AWriteOnlyTheServerCanSettleAnsweredAfterALoginReadsItsBoardAgain) {
    for (const OwnRead& c : own_read_cases()) [&] {
        SCOPED_TRACE(c.name);
        OwnReadRig h(c);
        ASSERT_EQ(h.first.size(), 1u);
        // The board as before the write, for the new session's first read.
        h.server.on("GET", kNet + "/vehicle-blocks", Reply::json(200, json::encode(block_board())));
        h.server.on("GET", kNet + "/driver-duties", Reply::json(200, json::encode(duty_board())));
        h.server.on("POST", "/api/auth/logout", Reply::empty(204));
        h.send(Logout{});
        ASSERT_FALSE(h.app.user);
        h.login();
        ASSERT_TRUE(h.app.user);
        h.app.enter(Scope::Network, kNetwork);
        h.send(ReloadScreen{});
        h.server.on("GET", kNet + "/vehicle-blocks", Reply::json(200, json::encode(placed_board())));
        h.server.on("GET", kNet + "/driver-duties", Reply::json(200, json::encode(covered_board())));
        const std::size_t from = h.mark();
        h.drive(h.deliver(std::move(h.first[0])));
        std::size_t reads = 0;
        for (const std::string& t : h.targets(from)) reads += t.starts_with("GET " + c.board + "?date=2026-03-05") ? 1 : 0;
        EXPECT_EQ(reads, 1u) << "the board is read again for the answer";
        if (c.screen == Screen::VehicleBlocks) {
            ASSERT_TRUE(board_block(h.app));
            EXPECT_EQ(board_block(h.app)->trips.size(), 3u);
        } else {
            ASSERT_TRUE(board_duty(h.app));
            EXPECT_EQ(board_duty(h.app)->trips.size(), 2u);
        }
        EXPECT_TRUE(h.app.replies.records_awaiting.empty());
        EXPECT_TRUE(h.writes(from).empty()) << "the save pressed in the ended session is not sent";
    }();
}

// The same, the board read after the acceptance failed: the next write does not go from the board
// read before; one warning says it waits, and the next good read sends it.
TEST(BlockAndDutyConfirmedWrites, AFailedBoardReadAfterAWriteOnlyTheServerCanSettleKeepsTheNextWaiting) {
    struct Await {
        const char* name;
        Screen screen;
        std::string board;
        Message first, second;
        std::string path;
    };
    const std::string net = "/api/networks/" + kNetwork.to_string();
    const std::vector<Await> awaits = {
        {"trip put in the block, then taken out", Screen::VehicleBlocks, net + "/vehicle-blocks",
         AssignTripToBlock{kLoose, kBlock}, AssignTripToBlock{kLoose, std::nullopt}, "/api/vehicle-blocks/assign"},
        {"trip put in the duty, then taken out", Screen::DriverDuties, net + "/driver-duties", AssignTripToDuty{kLoose, kDuty},
         AssignTripToDuty{kLoose, std::nullopt}, "/api/driver-duties/assign"},
    };
    const auto told = [](const Rig& h) {
        std::size_t n = 0;
        for (const Toast& t : h.toasts_of({ToastKind::Warning})) n += t.text.starts_with("Modification en attente") ? 1 : 0;
        return n;
    };
    each(awaits, [&](const Await& c) {
        Rig h(c.screen);
        auto first = h.held(h.app.update(Message(c.first)));
        ASSERT_EQ(first.size(), 1u);
        Task reload = h.deliver(std::move(first[0]));
        h.server.on("GET", c.board, Reply::json(500, R"({"message":"Indisponible"})"));
        const std::size_t from = h.mark();
        EXPECT_TRUE(h.held(h.app.update(Message(c.second))).empty());
        h.drive(std::move(reload));
        EXPECT_TRUE(h.writes(from).empty()) << "sent from the board read before the first";
        EXPECT_EQ(told(h), 1u);
        h.drive(h.app.reload_screen());
        EXPECT_TRUE(h.writes(from).empty());
        EXPECT_EQ(told(h), 1u) << "told once";
        h.server.on("GET", net + "/vehicle-blocks", Reply::json(200, json::encode(block_board())));
        h.server.on("GET", net + "/driver-duties", Reply::json(200, json::encode(duty_board())));
        h.drive(h.app.reload_screen());
        const auto sent = h.writes(from);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].method + " " + sent[0].path, "POST " + c.path);
        EXPECT_TRUE(h.app.replies.waiting.empty());
    });
}

// A write of a block or a duty asked while another write of it is out waits for it, then goes.
TEST(BlockAndDutyConfirmedWrites, AWriteOfABlockOrADutyWaitsForTheOtherWritesOfIt) {
    struct Pair {
        const char* name;
        Screen screen;
        Message first, second;
        std::string method, path;
        std::function<bool(const App&)> after;
    };
    const std::vector<Pair> pairs = {
        {"block sheet saved, forced return set", Screen::VehicleBlocks, SaveVehicleBlock{},
         ToggleForcedDepotReturn{true, kBlock, kTrip1}, "POST", kBlockPath + "/force-depot",
         [](const App& a) { return board_block(a) && views::forced_return_after(*board_block(a), 0); }},
        {"block sheet saved, block deleted", Screen::VehicleBlocks, SaveVehicleBlock{}, DeleteVehicleBlock{kBlock}, "DELETE",
         kBlockPath,
         [](const App& a) {
             // The block left the board; its trips wait to be placed.
             return !board_block(a) && a.block_board->unassigned.size() == 3;
         }},
        {"duty sheet saved, duty deleted", Screen::DriverDuties, SaveDriverDuty{}, DeleteDriverDuty{kDuty}, "DELETE", kDutyPath,
         [](const App& a) { return !board_duty(a) && a.duty_board->uncovered.size() == 2; }},
    };
    each(pairs, [](const Pair& c) {
        Rig h(c.screen);
        auto first = h.held(h.app.update(Message(c.first)));
        ASSERT_EQ(first.size(), 1u);
        const std::size_t from = h.mark();
        EXPECT_TRUE(h.held(h.app.update(Message(c.second))).empty());
        EXPECT_TRUE(h.writes(from).empty()) << "sent while the first was out";
        // The first lands; the second is asked again and goes; both reloads held.
        for (Message& m : h.held(h.deliver(std::move(first[0])))) (void)h.deliver(std::move(m));
        const auto sent = h.writes(from);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].method + " " + sent[0].path, c.method + " " + c.path);
        EXPECT_TRUE(c.after(h.app)) << "accepted, before the reload";
    });
}

// A trip taken out of its block or duty: the sheet's save of that block or duty, pressed while the
// assignment is out, waits for it and for the board read after it, then goes.
TEST(BlockAndDutyConfirmedWrites, ATripTakenOutHoldsTheBlockOrDutyItLeaves) {
    struct Out {
        const char* name;
        Screen screen;
        Message first, save;
        std::string path;
    };
    const std::vector<Out> outs = {
        {"trip taken out of its block", Screen::VehicleBlocks, AssignTripToBlock{kTrip1, std::nullopt}, SaveVehicleBlock{}, kBlockPath},
        {"trip taken out of its duty", Screen::DriverDuties, AssignTripToDuty{kTrip1, std::nullopt}, SaveDriverDuty{}, kDutyPath},
    };
    each(outs, [](const Out& c) {
        Rig h(c.screen);
        auto first = h.held(h.app.update(Message(c.first)));
        ASSERT_EQ(first.size(), 1u);
        const std::size_t from = h.mark();
        EXPECT_TRUE(h.held(h.app.update(Message(c.save))).empty()) << "sent while the assignment was out";
        Task reload = h.deliver(std::move(first[0]));
        EXPECT_TRUE(h.writes(from).empty()) << "sent before the board was read again";
        h.drive(std::move(reload));
        const auto sent = h.writes(from);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].method + " " + sent[0].path, "PUT " + c.path);
        EXPECT_TRUE(h.app.replies.waiting.empty());
    });
}

// The loose trip put in V01 (or S01), then, before the board is read again, put in V02 (S02): the
// second waits for that read, then takes the trip out of V01. V01's sheet saved while it is out
// waits for it and for the board read after it, then goes.
TEST(BlockAndDutyConfirmedWrites, ATripPlacedAgainBeforeItsBoardIsReadHoldsTheBlockOrDutyItLeavesWhenItGoes) {
    const Uuid second_id = cw_id(11);
    struct Again {
        const char* name;
        Screen screen;
        Message into_first, into_second, select, edit, save;
        std::string path;
    };
    const std::vector<Again> agains = {
        {"blocks", Screen::VehicleBlocks, AssignTripToBlock{kLoose, kBlock}, AssignTripToBlock{kLoose, second_id},
         SelectVehicleBlock{kBlock}, VehicleBlockFieldChanged{"notes", "Lavage"}, SaveVehicleBlock{}, kBlockPath},
        {"duties", Screen::DriverDuties, AssignTripToDuty{kLoose, kDuty}, AssignTripToDuty{kLoose, second_id},
         SelectDriverDuty{kDuty}, DutyFieldChanged{"notes", "Clé"}, SaveDriverDuty{}, kDutyPath},
    };
    // The boards with a second block and duty, before and after the first write.
    const auto with_second = [&](BlockBoardDto blocks, DutyBoardDto duties) {
        blocks.blocks.push_back(blocks.blocks[0]);
        blocks.blocks.back().id = second_id;
        blocks.blocks.back().code = "V02";
        blocks.blocks.back().trips.clear();
        blocks.blocks.back().links.clear();
        duties.duties.push_back(duties.duties[0]);
        duties.duties.back().id = second_id;
        duties.duties.back().code = "S02";
        duties.duties.back().trips.clear();
        return std::pair(json::encode(blocks), json::encode(duties));
    };
    each(agains, [&](const Again& c) {
        Rig h(c.screen);
        const auto [blocks_before, duties_before] = with_second(block_board(), duty_board());
        const auto [blocks_after, duties_after] = with_second(placed_board(), covered_board());
        h.server.on("GET", kNet + "/vehicle-blocks", Reply::json(200, blocks_before));
        h.server.on("GET", kNet + "/driver-duties", Reply::json(200, duties_before));
        h.send(ReloadScreen{});
        auto first = h.held(h.app.update(Message(c.into_first)));
        ASSERT_EQ(first.size(), 1u);
        std::vector<Message> read = h.held(h.deliver(std::move(first[0])));
        EXPECT_TRUE(h.held(h.app.update(Message(c.into_second))).empty()) << "the second went before the board was read";
        h.server.on("GET", kNet + "/vehicle-blocks", Reply::json(200, blocks_after));
        h.server.on("GET", kNet + "/driver-duties", Reply::json(200, duties_after));
        std::vector<Message> second;
        for (Message& m : read)
            for (Message& out : h.held(h.deliver(std::move(m)))) second.push_back(std::move(out));
        ASSERT_FALSE(second.empty()) << "the second went once the board was read";
        const std::size_t from = h.mark();
        h.send(Message(c.select));
        h.send(Message(c.edit));
        EXPECT_TRUE(h.held(h.app.update(Message(c.save))).empty()) << "sent while the trip's move out of it was out";
        for (Message& m : second) h.drive(h.deliver(std::move(m)));
        const auto sent = h.writes(from);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].method + " " + sent[0].path, "PUT " + c.path);
        EXPECT_TRUE(h.app.replies.waiting.empty());
    });
}

// The block's sheet saved while its forced return is out, then the block left (another selected,
// or another network shown: the board no longer holds it): the sheet goes, once the forced return
// answered, for its block with the text typed for it, over the block as the forced return left it.
TEST(BlockAndDutyConfirmedWrites, ASheetWaitingForItsBlockGoesForItWhenAnotherIsSelected) {
    const Uuid other = cw_id(2);
    for (const bool other_network : {false, true}) {
        SCOPED_TRACE(other_network ? "another network shown" : "another block selected");
        Rig h(Screen::VehicleBlocks);
        const std::string net = "/api/networks/" + other.to_string();
        h.server.on("GET", net + "/vehicle-blocks", Reply::json(200, json::encode(BlockBoardDto{})));
        h.server.on("GET", net + "/lines", Reply::json(200, "[]"));
        auto first = h.held(h.app.update(Message{ToggleForcedDepotReturn{true, kBlock, kTrip1}}));
        ASSERT_EQ(first.size(), 1u);
        const std::size_t from = h.mark();
        h.send(VehicleBlockFieldChanged{"notes", "Lavage au retour"});
        EXPECT_TRUE(h.held(h.app.update(Message{SaveVehicleBlock{}})).empty());
        if (other_network) {
            h.send(SelectNetwork{other});
            ASSERT_FALSE(board_block(h.app)) << "the other network's board holds the block";
        } else {
            h.send(SelectVehicleBlock{std::nullopt});
            h.send(VehicleBlockFieldChanged{"notes", "Autre texte"});
        }
        for (Message& m : h.held(h.deliver(std::move(first[0])))) (void)h.deliver(std::move(m));
        const auto sent = h.writes(from);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].method + " " + sent[0].path, "PUT " + kBlockPath);
        EXPECT_NE(sent[0].body.find("Lavage au retour"), std::string::npos) << sent[0].body;
        EXPECT_TRUE(h.app.replies.waiting.empty());
    }
}

// "Relève" pressed again while the trip's relief save is out: its panel opens once the save has
// landed, accepted (with the stop saved) or refused (with the server's), and the press says it waits.
TEST(BlockAndDutyConfirmedWrites, ReliefPressedDuringItsTripsSaveOpensOnceTheSaveLands) {
    for (const bool accepted : {true, false}) {
        SCOPED_TRACE(accepted ? "save accepted" : "save refused");
        Rig h(Screen::DriverDuties);
        const std::string reliefs = "/api/driver-duties/reliefs/" + kTrip1.to_string();
        h.server.on("GET", reliefs,
                    Reply::json(200, R"({"trip":"Course T40","current":3,"stops":[)"
                                     R"({"name":"Mairie","stop":3,"time":90600,"isReliefPoint":true},)"
                                     R"({"name":"Gare","stop":5,"time":90900,"isReliefPoint":true}]})"));
        h.server.on("PUT", reliefs, accepted ? Reply::empty(204) : Reply::json(409, R"({"detail":"Course verrouillée"})"));
        h.send(LoadTripReliefs{kTrip1});
        auto save = h.held(h.app.update(SaveTripRelief{kTrip1, 5}));
        ASSERT_EQ(save.size(), 1u);
        // The server answers the reads with the stop saved once the save was accepted.
        if (accepted)
            h.server.on("GET", reliefs,
                        Reply::json(200, R"({"trip":"Course T40","current":5,"stops":[)"
                                         R"({"name":"Gare","stop":5,"time":90900,"isReliefPoint":true}]})"));
        // Whatever the press reads lands after the save.
        auto read = h.held(h.app.update(LoadTripReliefs{kTrip1}));
        EXPECT_EQ(h.app.toasts.empty() ? std::string() : h.app.toasts.back().text,
                  "Relève de la course en cours d'enregistrement : ses lieux de relève s'afficheront à sa réponse.");
        h.drive(h.deliver(std::move(save[0])));
        for (Message& m : read) h.drive(h.deliver(std::move(m)));
        const auto& shown = h.app.read(h.app.relief_choice);
        ASSERT_TRUE(shown) << "the panel opens once the save landed";
        EXPECT_EQ(shown->first, kTrip1);
        EXPECT_EQ(shown->second.current, accepted ? std::optional<std::int32_t>(5) : std::optional<std::int32_t>(3));
    }
}

// A relief choice saved while a read of the trip's reliefs was out: that read, answered after the
// acceptance with the old stop, does not show it; a read started since shows the server's.
TEST(BlockAndDutyConfirmedWrites, AReliefReadStartedBeforeTheSaveLandsDoesNotShowTheOldStop) {
    Rig h(Screen::DriverDuties);
    const std::string reliefs = "/api/driver-duties/reliefs/" + kTrip1.to_string();
    h.server.on("GET", reliefs,
                Reply::json(200, R"({"trip":"Course T40","current":3,"stops":[)"
                                 R"({"name":"Mairie","stop":3,"time":90600,"isReliefPoint":true},)"
                                 R"({"name":"Gare","stop":5,"time":90900,"isReliefPoint":true}]})"));
    h.send(LoadTripReliefs{kTrip1});
    auto old_read = h.held(h.app.update(LoadTripReliefs{kTrip1}));
    auto save = h.held(h.app.update(SaveTripRelief{kTrip1, 5}));
    ASSERT_EQ(old_read.size(), 1u);
    ASSERT_EQ(save.size(), 1u);
    (void)h.deliver(std::move(save[0]));
    (void)h.deliver(std::move(old_read[0]));
    const auto& shown = h.app.read(h.app.relief_choice);
    EXPECT_FALSE(shown && shown->second.current == 3) << "the old stop is shown again";
    h.server.on("GET", reliefs, Reply::json(200, R"({"trip":"Course T40","current":5,"stops":[]})"));
    h.send(LoadTripReliefs{kTrip1});
    ASSERT_TRUE(h.app.read(h.app.relief_choice));
    EXPECT_EQ(h.app.read(h.app.relief_choice)->second.current, 5);
}

}  // namespace blocks_confirmed_writes
}  // namespace melvora::app
