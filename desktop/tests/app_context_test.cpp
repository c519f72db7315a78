// The working context: set only by `App::enter…`, and the state it owns empty once it is left.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <type_traits>
#include <vector>

#include "app/message/session.hpp"
#include "app/state/app.hpp"
#include "app/state/graph_state.hpp"
#include "app_test_support.hpp"
#include "test_ids.hpp"

namespace melvora::app {
namespace {

// A context value reads like its value and is assigned by `App` alone; a `Scoped` state is
// reached only through the application.
static_assert(!std::is_assignable_v<decltype((std::declval<App&>().period_year)), std::int32_t>);
static_assert(!std::is_assignable_v<decltype((std::declval<App&>().selected_network)), std::optional<Uuid>>);
static_assert(!std::is_assignable_v<decltype((std::declval<App&>().selected_network)),
                                    const ContextValue<std::optional<Uuid>>&>);
static_assert(!std::is_assignable_v<decltype((std::declval<App&>().screen)), Screen>);
template <class S>
constexpr bool readable_directly = requires(const S& s) { s.value_; };
static_assert(!readable_directly<Scoped<int, Scope::Year>>);
static_assert(!std::is_convertible_v<const Scoped<int, Scope::Year>&, const int&>);
template <class S>
constexpr bool dereferenceable = requires(S& s) { *s; };
static_assert(!dereferenceable<Scoped<std::optional<int>, Scope::Year>>);
static_assert(!std::is_assignable_v<Scoped<int, Scope::Year>&, int>);

/// Every `Scoped` state of the application.
#define MELVORA_SCOPED_SLOTS(X)                                                                              \
    X(connection_test) X(travel_time_rules) X(payroll) X(payroll_year) X(leave_balances) X(route_draft_source) \
    X(travel_time_form) X(trip_preview) X(regime_form) X(undo_history) X(offer_audit) X(relief_choice)         \
    X(leave_balance_edits) X(graph_screen->costing_blocks) X(graph_screen->costing_duties) X(control_replacements)  \
    X(graph_screen->undo_after)                                                                                 \
    X(roster_day) X(actual_edits) X(day_note_text) X(stop_usage) X(stop_merge_proposals) X(retouch_points)        \
    X(retouch_preview) X(route_risks) X(route_analyses) X(routing_issues) X(network_health) X(offer_diff) X(offer_compare)          \
    X(adoption_preview) X(network_history) X(track_report) X(block_scenarios) X(energy_board) X(duty_scenarios)  \
    X(crew_board) X(crew_edits) X(adapted_plans) X(roster_brush) X(subcontracting_statement) X(new_block_code)   \
    X(new_duty_code) X(work_rules_form)

/// The names of the slots of the list, as declared (`graph_screen->costing_blocks`: `costing_blocks`).
std::vector<std::string> listed_slots() {
    std::vector<std::string> out;
    auto member = [](std::string path) { return path.substr(path.rfind('>') == std::string::npos ? 0 : path.rfind('>') + 1); };
#define MELVORA_NAME(slot) out.push_back(member(#slot));
    MELVORA_SCOPED_SLOTS(MELVORA_NAME)
#undef MELVORA_NAME
    std::sort(out.begin(), out.end());
    return out;
}

Uuid context_id(int n) { return test::numbered_uuid(n, 0x46); }

/// Each slot put in the current contexts, by name.
void put_every_slot(App& app) {
#define MELVORA_PUT(slot) app.put(app.slot, {});
    MELVORA_SCOPED_SLOTS(MELVORA_PUT)
#undef MELVORA_PUT
}

/// The slots that read as empty, by name.
std::vector<std::string> empty_slots(const App& app) {
    std::vector<std::string> out;
#define MELVORA_EMPTY(slot) \
    if (!app.get(app.slot)) out.push_back(#slot);
    MELVORA_SCOPED_SLOTS(MELVORA_EMPTY)
#undef MELVORA_EMPTY
    return out;
}

/// The slots whose contexts meet `left`, by name.
std::vector<std::string> slots_of(const App& app, Scope left) {
    std::vector<std::string> out;
#define MELVORA_OWNED(slot) \
    if ((static_cast<std::uint32_t>(std::remove_cvref_t<decltype(app.slot)>::scopes) & static_cast<std::uint32_t>(left)) != 0) \
        out.push_back(#slot);
    MELVORA_SCOPED_SLOTS(MELVORA_OWNED)
#undef MELVORA_OWNED
    return out;
}

/// A working context with a value in every scope.
App in_context() {
    App app;
    app.enter_server("https://a.example");
    app.enter(Scope::Network, context_id(1));
    app.enter(Scope::GraphLine, context_id(2));
    app.enter(Scope::MapLine, context_id(3));
    app.enter(Scope::MapRoute, context_id(4));
    app.enter(Scope::Roster, context_id(5));
    app.enter(Scope::BlockLine, context_id(6));
    app.enter(Scope::DutyPattern, context_id(7));
    app.enter_day(Date{2026, 3, 5});
    app.enter_month(2026, 3);
    app.enter_screen(Screen::Graph);
    return app;
}

TEST(ContextState, EveryChangeOfContextEmptiesTheStateItOwnsAndOnlyThat) {
    constexpr Scope kInsideNetwork = Scope::Network | Scope::GraphLine | Scope::MapLine | Scope::MapRoute |
                                     Scope::Roster | Scope::BlockLine | Scope::DutyPattern;
    struct Case {
        const char* change;
        std::function<void(App&)> enter;
        Scope left;  ///< the contexts left, the ones inside included
    };
    const std::vector<Case> cases = {
        {"network", [](App& a) { a.enter(Scope::Network, context_id(11)); }, kInsideNetwork},
        {"no network", [](App& a) { a.enter(Scope::Network, std::nullopt); }, kInsideNetwork},
        {"graph line", [](App& a) { a.enter(Scope::GraphLine, context_id(12)); }, Scope::GraphLine},
        {"map line", [](App& a) { a.enter(Scope::MapLine, context_id(13)); }, Scope::MapLine | Scope::MapRoute},
        {"map route", [](App& a) { a.enter(Scope::MapRoute, context_id(14)); }, Scope::MapRoute},
        {"roster", [](App& a) { a.enter(Scope::Roster, context_id(15)); }, Scope::Roster},
        {"block line", [](App& a) { a.enter(Scope::BlockLine, std::nullopt); }, Scope::BlockLine},
        {"duty pattern", [](App& a) { a.enter(Scope::DutyPattern, context_id(16)); }, Scope::DutyPattern},
        {"day", [](App& a) { a.enter_day(Date{2026, 3, 6}); }, Scope::Day},
        {"month", [](App& a) { a.enter_month(2026, 4); }, Scope::Month},
        {"year", [](App& a) { a.enter_month(2027, 3); }, Scope::Year | Scope::Month},
        {"screen", [](App& a) { a.enter_screen(Screen::Payroll); }, Scope::Screen},
        {"server address", [](App& a) { a.enter_server("https://b.example"); }, Scope::Server},
        {"same values", [](App& a) {
             a.enter(Scope::Network, context_id(1));
             a.enter_day(Date{2026, 3, 5});
             a.enter_month(2026, 3);
             a.enter_screen(Screen::Graph);
         }, Scope::None},
    };
    // Every context is changed by one case at least.
    Scope changed = Scope::None;
    for (const Case& c : cases) changed = changed | c.left;
    for (Scope one : kScopes) EXPECT_TRUE(has_scope(changed, one)) << scope_name(one);
    for (const Case& c : cases) {
        App app = in_context();
        put_every_slot(app);
        ASSERT_TRUE(empty_slots(app).empty()) << c.change;
        c.enter(app);
        EXPECT_EQ(empty_slots(app), slots_of(app, c.left)) << c.change;
    }

    // A context entered again with its old value does not bring the old state back.
    App back = in_context();
    put_every_slot(back);
    back.enter(Scope::Network, context_id(11));
    back.enter(Scope::Network, context_id(1));
    EXPECT_EQ(empty_slots(back), slots_of(back, kInsideNetwork));

    // Nothing is read after a login as another user or on another server.
    App other = in_context();
    put_every_slot(other);
    other.reset_screens();
    EXPECT_EQ(empty_slots(other), slots_of(other, static_cast<Scope>(~0u)));
}

// A slot declared in the application's state and missing from the list above would escape the
// walk over every context change.
TEST(ContextState, TheListHoldsEveryScopedStateOfTheApplication) {
    std::vector<std::string> declared;
    const std::regex declaration(R"(^\s*Scoped<.*>\s+(\w+)\s*(\{[^}]*\})?;)");
    for (const auto& entry : std::filesystem::directory_iterator(MELVORA_APP_STATE_DIR)) {
        if (entry.path().extension() != ".hpp") continue;
        std::ifstream in(entry.path());
        for (std::string line; std::getline(in, line);) {
            std::smatch m;
            if (std::regex_search(line, m, declaration)) declared.push_back(m[1]);
        }
    }
    std::sort(declared.begin(), declared.end());
    EXPECT_EQ(declared, listed_slots());
}

TEST(ContextState, EditKeepsTheCurrentStateAndStartsAfreshInANewContext) {
    App app = in_context();
    app.edit(app.leave_balance_edits)[context_id(20)].entitled = "27";
    app.edit(app.leave_balance_edits)[context_id(21)].entitled = "3";
    EXPECT_EQ(app.read(app.leave_balance_edits).size(), 2u);
    app.enter_month(2027, 1);
    EXPECT_TRUE(app.read(app.leave_balance_edits).empty());
    app.edit(app.leave_balance_edits)[context_id(22)].entitled = "1";
    EXPECT_EQ(app.read(app.leave_balance_edits).size(), 1u);
    app.drop(app.leave_balance_edits);
    EXPECT_FALSE(app.get(app.leave_balance_edits));
}

TEST(ContextState, AHealthCheckOfTheAddressTypedBeforeIsNotShownForTheNewOne) {
    test::Harness h;
    Task check = h.app.update(TestConnection{});
    h.send(ServerUrlChanged{"http://127.0.0.1:9"});
    h.drive(std::move(check));
    EXPECT_EQ(h.app.read(h.app.connection_test).state, ConnectionTest::State::Untested);
    h.send(ServerUrlChanged{h.server.url()});
    h.send(TestConnection{});
    EXPECT_EQ(h.app.read(h.app.connection_test).state, ConnectionTest::State::Online);
}

}  // namespace
}  // namespace melvora::app
