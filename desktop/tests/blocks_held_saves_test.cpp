// The duties' work rules through a save whose answer comes late, and beside the duty board that
// reloads: the answer settles what the save sent; the body is the rules as loaded now plus the
// fields typed.
#include <gtest/gtest.h>

#include <string>

#include "app/message/duties.hpp"
#include "app/message/navigation.hpp"
#include "app_test_support.hpp"
#include "test_ids.hpp"

namespace melvora::app {
// Named, not anonymous: the unity build puts this file beside others with helpers of the same names.
namespace blocks_held_saves {

using test::Harness;
using testing::Reply;

Uuid rules_id(int n) { return test::numbered_uuid(n, 0x70, 0x80); }

std::string board_with(const std::string& rules) { return R"({"duties":[],"rules":)" + rules + "}"; }

constexpr const char* kRules =
    R"({"maxAmplitude":46800,"maxWork":36000,"maxContinuousDriving":16200,"minBreak":1800,"breakRequiredAfter":600,"signOn":600,"signOff":600,"minSplit":5400,"minDailyRest":39600,"maxConsecutiveDays":6,"maxWeekWork":172800,"fortnightBase":302400})";

/// Logged in on the duties screen of network 1, its board served with `kRules`.
struct RulesRig : Harness {
    std::string board_path;
    RulesRig() {
        login();
        app.enter(Scope::Network, rules_id(1));
        board_path = "/api/networks/" + rules_id(1).to_string() + "/driver-duties";
        serve(kRules);
        app.enter_screen(Screen::DriverDuties);
        send(ReloadScreen{});
        app.toasts.clear();
    }
    void serve(const std::string& rules) { server.on("GET", board_path, Reply::json(200, board_with(rules))); }
    std::string body_of(const std::string& method, const std::string& path, std::size_t from) const {
        auto all = server.requests();
        for (std::size_t i = from; i < all.size(); ++i)
            if (all[i].method == method && all[i].path == path) return all[i].body;
        return "<none>";
    }
};

TEST(WorkRulesSaves, TheAnswerSettlesWhatTheSaveSentAndKeepsWhatWasTypedSince) {
    for (const bool accepted : {true, false}) {
        SCOPED_TRACE(accepted ? "accepted" : "refused");
        RulesRig h;
        ASSERT_TRUE(h.app.duty_board);
        h.server.on("PUT", "/api/work-rules", accepted ? Reply::json(200, kRules) : Reply::json(409, R"({"detail":"Refusé"})"));
        h.send(WorkRuleFieldChanged{"max_work_h", "9"});
        const std::size_t from = h.mark();
        Task held = h.app.update(SaveWorkRules{});
        h.send(WorkRuleFieldChanged{"min_break_m", "45"});
        h.drive(std::move(held));
        EXPECT_NE(h.body_of("PUT", "/api/work-rules", from), "<none>");
        ASSERT_EQ(h.app.toasts.size(), 1u);
        EXPECT_EQ(h.app.toasts[0].kind, accepted ? ToastKind::Success : ToastKind::Error) << h.app.toasts[0].text;
        const WorkRulesForm& f = h.app.read(h.app.work_rules_form);
        EXPECT_EQ(f.edited.edited("max_work_h"), !accepted);
        if (!accepted) {
            EXPECT_EQ(f.max_work_h, "9");
        }
        EXPECT_TRUE(f.edited.edited("min_break_m"));
        EXPECT_EQ(f.min_break_m, "45");
    }
}

TEST(WorkRulesSaves, ASaveCarriesAnotherUsersChangeToTheRulesAsLoadedNow) {
    RulesRig h;
    h.send(WorkRuleFieldChanged{"max_work_h", "9"});
    // Another user raised the daily rest to 12 h.
    std::string changed = kRules;
    changed.replace(changed.find("39600"), 5, "43200");
    h.serve(changed);
    h.send(ReloadScreen{});
    EXPECT_EQ(h.app.read(h.app.work_rules_form).min_daily_rest_h, "12.0");
    EXPECT_EQ(h.app.read(h.app.work_rules_form).max_work_h, "9");
    h.server.on("PUT", "/api/work-rules", Reply::json(200, changed));
    const std::size_t from = h.mark();
    h.send(SaveWorkRules{});
    std::string expected = changed;
    expected.replace(expected.find("36000"), 5, "32400");
    EXPECT_EQ(h.body_of("PUT", "/api/work-rules", from), expected);
}

// The form belongs to its network: a rule typed on network 1 is not in network 2's form nor in
// its save, and a save of network 1 accepted once network 2 is shown leaves network 2's rules.
TEST(WorkRulesSaves, TheFormAndItsSaveBelongToTheirNetwork) {
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "network 1's save held" : "typed only");
        RulesRig h;
        std::string other = kRules;
        other.replace(other.find("36000"), 5, "28800");
        h.server.on("PUT", "/api/work-rules", Reply::echo(200));
        h.send(WorkRuleFieldChanged{"max_work_h", "9"});
        Task save = held ? h.app.update(SaveWorkRules{}) : Task::none();
        h.app.enter(Scope::Network, rules_id(2));
        h.server.on("GET", "/api/networks/" + rules_id(2).to_string() + "/driver-duties", Reply::json(200, board_with(other)));
        h.send(ReloadScreen{});
        EXPECT_EQ(h.app.read(h.app.work_rules_form).max_work_h, "8.0");
        // Its answer lands, the reload it starts held.
        for (Message& m : h.held(std::move(save))) (void)h.deliver(std::move(m));
        ASSERT_TRUE(h.app.duty_board);
        EXPECT_EQ(h.app.duty_board->rules.maxWork, 28800) << "network 1's save patched network 2's rules";
        EXPECT_EQ(h.app.read(h.app.work_rules_form).max_work_h, "8.0");
        EXPECT_FALSE(h.app.read(h.app.work_rules_form).edited.any());
        const std::size_t from = h.mark();
        h.send(SaveWorkRules{});
        EXPECT_EQ(h.body_of("PUT", "/api/work-rules", from), other);
    }
}

}  // namespace blocks_held_saves
}  // namespace melvora::app
