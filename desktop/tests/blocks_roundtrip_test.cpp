// The block sheet, the duty form and the work rules against the fake server: an unchanged save
// sends what was loaded, a blank field takes its meaning for blank, and text that does not read
// warns and sends nothing.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/message/blocks.hpp"
#include "app/message/duties.hpp"
#include "app/tasks/block_tasks.hpp"
#include "app/update/duties/work_rules.hpp"
#include "app_test_support.hpp"
#include "json/codec.hpp"
#include "test_ids.hpp"

namespace melvora::app {
namespace {

using testing::Reply;

Uuid id(int n) { return test::numbered_uuid(n, 0x70, 0x80); }
std::string ids(int n) { return id(n).to_string(); }

constexpr int kNetwork = 1, kRegime = 3, kBlock = 10, kDepot = 20, kCategory = 30, kDuty = 40;

/// Rules in awkward seconds: 7h45, 10h00m29s, 4h30m01s, a break of 30 min 30 s.
const WorkRulesDto kRules{27900, 36029, 16201, 1830, 777, 601, 659, 999, 39601, 6, 170001, 300007};
// Written out by hand, in the order of the values in kRules, rather than encoded from them, so an
// encoder that drops, renames or reorders a field is caught. The two must be changed together.
const std::string kRulesBody =
    R"({"maxAmplitude":27900,"maxWork":36029,"maxContinuousDriving":16201,"minBreak":1830,"breakRequiredAfter":777,)"
    R"("signOn":601,"signOff":659,"minSplit":999,"minDailyRest":39601,"maxConsecutiveDays":6,"maxWeekWork":170001,)"
    R"("fortnightBase":300007})";

// One network with one block, one duty and one set of rules. The replies are fixed: a PUT is
// answered, yet the next GET of a board still returns the record set up here. That lets a test
// tell a form refilled from the server from one that kept its typed text.
struct BoardRig : test::LoggedInHarness {
    std::string net = "/api/networks/" + ids(kNetwork);
    BoardRig() {
        app.enter(Scope::Network, id(kNetwork));
        for (const char* p : {"/api/vehicles", "/api/vehicle-categories"}) server.on("GET", p, Reply::json(200, "[]"));
        server.on("GET", net + "/lines", Reply::json(200, "[]"));
        BlockBoardDto blocks;
        VehicleBlockDto b;
        b.id = id(kBlock);
        // The leading space, the newline that ends the notes and the spaces in the duty's fields
        // below matter: trimming anywhere between load and save would change the sent body.
        b.code = " V01";
        b.servicePatternId = id(kRegime);
        b.depotStopId = id(kDepot);
        b.notes = "Car 55 pl.\n";
        b.categoryId = id(kCategory);
        b.units = 2;
        blocks.blocks = {b};
        server.on("GET", net + "/vehicle-blocks", Reply::json(200, json::encode(blocks)));
        DutyBoardDto duties;
        DutyDto d;
        d.id = id(kDuty);
        d.code = "S01 ";
        d.servicePatternId = id(kRegime);
        d.notes = " relève Gare";
        duties.duties = {d};
        duties.rules = kRules;
        server.on("GET", net + "/driver-duties", Reply::json(200, json::encode(duties)));
        server.on("PUT", "/api/vehicle-blocks/" + ids(kBlock), Reply::empty(204));
        server.on("PUT", "/api/driver-duties/" + ids(kDuty), Reply::empty(204));
        server.on("PUT", "/api/work-rules", Reply::json(200, "{}"));
    }
    // Runs the reload to its end, so the board is in place before a test selects a record. Toasts
    // are cleared last, which lets the tests read toasts.back() as the outcome of their own
    // messages.
    void show(Screen s) {
        app.enter_screen(s);
        drive(app.reload_screen());
        app.toasts.clear();
    }
    /// The bodies of the writes `m` starts.
    std::vector<std::string> bodies(Message m) {
        // The mark is taken before the send, so writes made earlier by the same test, such as a
        // first refused save, are left out. An empty result means nothing was sent.
        const std::size_t from = mark();
        send(std::move(m));
        std::vector<std::string> out;
        for (const auto& r : writes(from)) out.push_back(r.method + " " + r.path + " " + r.body);
        return out;
    }
};

// Method, path and body in one string, as bodies() joins them, so a single comparison also pins
// where the save goes.
const std::string kBlockBody = "PUT /api/vehicle-blocks/" + ids(kBlock) + R"( {"servicePatternId":")" + ids(kRegime) +
                               R"(","code":" V01","depotStopId":")" + ids(kDepot) + R"(","notes":"Car 55 pl.\n","categoryId":")" +
                               ids(kCategory) + R"(","units":2})";
const std::string kDutyBody = "PUT /api/driver-duties/" + ids(kDuty) + R"( {"servicePatternId":")" + ids(kRegime) +
                              R"(","code":"S01 ","notes":" relève Gare"})";

// Selecting fills the form and the save follows with no edit between. For the rules, untouched
// fields must come from the loaded seconds, not from displayed text: 16201 s is 4.50028 h, and
// text cut to three decimals, the way 36029 s shows as 10.008, would give back 16200.
TEST(BlockAndDutyRoundTrip, AnUnchangedSaveSendsWhatWasLoaded) {
    struct Case {
        const char* name;
        Screen screen;
        Message select;
        Message save;
        std::string sent;
    };
    const std::vector<Case> cases = {
        {"block sheet", Screen::VehicleBlocks, SelectVehicleBlock{id(kBlock)}, SaveVehicleBlock{}, kBlockBody},
        {"duty form", Screen::DriverDuties, SelectDriverDuty{id(kDuty)}, SaveDriverDuty{}, kDutyBody},
        {"work rules", Screen::DriverDuties, ToggleWorkRulesPanel{}, SaveWorkRules{}, "PUT /api/work-rules " + kRulesBody},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BoardRig h;
        h.show(c.screen);
        h.send(Message(c.select));
        EXPECT_EQ(h.bodies(Message(c.save)), std::vector<std::string>{c.sent});
    }
}

// Blank differs by field: null for a block's code and for notes, the loaded value for a work rule.
// A no-break space counts as blank like a plain one. Fields left alone, such as category and
// units, still go out as loaded.
TEST(BlockAndDutyForms, BlankFieldsTakeTheirMeaningForBlank) {
    struct Case {
        const char* name;
        Screen screen;
        std::vector<Message> edits;
        Message save;
        std::string sent;
    };
    const std::vector<Case> cases = {
        {"block code and notes blank: none, the server numbers the block",
         Screen::VehicleBlocks,
         {SelectVehicleBlock{id(kBlock)}, VehicleBlockFieldChanged{"code", "\u00a0"}, VehicleBlockFieldChanged{"notes", " "},
          SelectBlockDepot{std::nullopt}},
         SaveVehicleBlock{},
         "PUT /api/vehicle-blocks/" + ids(kBlock) + R"( {"servicePatternId":")" + ids(kRegime) +
             R"(","code":null,"depotStopId":null,"notes":null,"categoryId":")" + ids(kCategory) + R"(","units":2})"},
        {"duty notes blank: none",
         Screen::DriverDuties,
         {SelectDriverDuty{id(kDuty)}, DutyFieldChanged{"notes", "\u00a0 "}},
         SaveDriverDuty{},
         "PUT /api/driver-duties/" + ids(kDuty) + R"( {"servicePatternId":")" + ids(kRegime) + R"(","code":"S01 ","notes":null})"},
        {"blank rules keep the loaded rule",
         Screen::DriverDuties,
         {WorkRuleFieldChanged{"max_work_h", ""}, WorkRuleFieldChanged{"min_break_m", " "},
          WorkRuleFieldChanged{"max_consecutive_days", "\u00a0"}},
         SaveWorkRules{},
         "PUT /api/work-rules " + kRulesBody},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BoardRig h;
        h.show(c.screen);
        for (const auto& m : c.edits) h.send(Message(m));
        EXPECT_EQ(h.bodies(Message(c.save)), std::vector<std::string>{c.sent});
    }
}

// Unreadable text is not treated like blank text: falling back to the loaded rule would hide that
// the typed value was ignored. One bad field holds back the whole save, and the warning gives its
// label and the kind of number expected. Hours take a decimal comma, so "12,5,0" fails on its
// second one.
TEST(BlockAndDutyForms, UnreadableTextWarnsSendsNothingAndIsKept) {
    struct Case {
        const char* key;
        const char* text;
        const char* named;
    };
    const std::vector<Case> cases = {
        {"max_work_h", "7h45", "« Travail max (h) » (nombre d'heures attendu)"},
        {"max_amplitude_h", "12,5,0", "« Amplitude max (h) » (nombre d'heures attendu)"},
        {"min_break_m", "30 min", "« Pause min (min) » (nombre entier attendu)"},
        {"max_consecutive_days", "six", "« Jours consécutifs max » (nombre entier attendu)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        BoardRig h;
        h.show(Screen::DriverDuties);
        h.send(WorkRuleFieldChanged{c.key, c.text});
        EXPECT_TRUE(h.bodies(SaveWorkRules{}).empty());
        ASSERT_FALSE(h.app.toasts.empty());
        EXPECT_EQ(h.app.toasts.back().kind, ToastKind::Warning);
        EXPECT_EQ(h.app.toasts.back().text, std::string("Valeur illisible, règles non enregistrées : ") + c.named);
        // work_rule_text finds the form's text by the key the edit message used. The result is
        // dereferenced unchecked, so a key in the table must be one the form knows.
        EXPECT_EQ(*work_rule_text(h.app.edit(h.app.work_rules_form), c.key), c.text);
        // The typed text survives the next reload.
        h.drive(h.app.reload_screen());
        EXPECT_EQ(*work_rule_text(h.app.edit(h.app.work_rules_form), c.key), c.text);
    }
    // A duty code of spaces: the warning of its own, nothing sent, the text kept.
    BoardRig h;
    // A duty needs a code, while a block may go without one and send null. The same blank input
    // that the block sheet accepts therefore stops this save.
    h.show(Screen::DriverDuties);
    h.send(SelectDriverDuty{id(kDuty)});
    h.send(DutyFieldChanged{"code", "  "});
    EXPECT_TRUE(h.bodies(SaveDriverDuty{}).empty());
    EXPECT_EQ(h.app.toasts.back().text, "Le code du service ne peut pas être vide.");
    EXPECT_EQ(h.app.duty_form_code, "  ");
}

// Each case saves one edit twice, first refused and then accepted. After the refusal the text must
// outlast a reload, or the user would lose it; after the acceptance it must give way to the
// server's record. The second save needs no retyping: it sends the text still in the form.
TEST(BlockAndDutyForms, ARefusedSaveKeepsTheTypedFieldThroughAReloadAndAnAcceptedOneRefillsTheForm) {
    struct Case {
        const char* name;
        Screen screen;
        std::vector<Message> edits;
        Message save;
        std::string put;
        std::function<std::string(App&)> field;
        std::string typed;
        std::string loaded;
    };
    const std::vector<Case> cases = {
        {"block sheet", Screen::VehicleBlocks, {SelectVehicleBlock{id(kBlock)}, VehicleBlockFieldChanged{"code", "V99"}},
         SaveVehicleBlock{}, "/api/vehicle-blocks/" + ids(kBlock), [](App& a) { return a.block_form_code; }, "V99", " V01"},
        {"duty form", Screen::DriverDuties, {SelectDriverDuty{id(kDuty)}, DutyFieldChanged{"notes", "relève Mairie"}},
         SaveDriverDuty{}, "/api/driver-duties/" + ids(kDuty), [](App& a) { return a.duty_form_notes; }, "relève Mairie",
         " relève Gare"},
        {"work rules", Screen::DriverDuties, {WorkRuleFieldChanged{"max_work_h", "9,5"}}, SaveWorkRules{}, "/api/work-rules",
         [](App& a) { return *work_rule_text(a.edit(a.work_rules_form), "max_work_h"); }, "9,5", "10.008"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BoardRig h;
        h.show(c.screen);
        for (const auto& m : c.edits) h.send(Message(m));
        h.server.on("PUT", c.put, Reply::json(409, R"({"message":"Modifié entre-temps"})"));
        EXPECT_EQ(h.bodies(Message(c.save)).size(), 1u);
        ASSERT_FALSE(h.app.toasts.empty());
        EXPECT_EQ(h.app.toasts.back().kind, ToastKind::Error);
        h.drive(h.app.reload_screen());
        EXPECT_EQ(c.field(h.app), c.typed);

        // Taken: the reload that follows refills the form from the server's record.
        h.server.on("PUT", c.put, Reply::json(200, "{}"));
        EXPECT_EQ(h.bodies(Message(c.save)).size(), 1u);
        EXPECT_EQ(h.app.toasts.back().kind, ToastKind::Success) << h.app.toasts.back().text;
        // The GET reply still holds the old record, so " V01" is expected even after "V99" was
        // accepted. For the rules, 36029 / 3600 = 10.00806, shown as 10.008. The test calls no
        // reload here: the accepted save starts it.
        EXPECT_EQ(c.field(h.app), c.loaded);
    }
}

}  // namespace
}  // namespace melvora::app
