// Reads apply in the order they were started: a reply is dropped once a read of its channel
// started later was applied.
#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <variant>

#include "app/message/groups.hpp"
#include "app/state/day_state.hpp"
#include "app_test_support.hpp"

namespace melvora::app {
namespace read_order_test {

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

using test::Harness;
using testing::Reply;

/// The message a job returned, with the context its task was started in.
template <class F>
Message started_reply(Harness& h, F make) {
    h.runtime.run(h.app.within(Task::perform([make]() { return Message{make()}; }), Within{}));
    auto done = h.runtime.take_finished();
    EXPECT_EQ(done.size(), 1u);
    return done.front().take<Message>();
}

/// Converts to any member a reply can leave at its default (its key, its record id).
struct Blank {
    template <class T>
        requires std::is_default_constructible_v<T>
    operator T() const {
        return T{};
    }
};

template <class M>
using result_of = std::remove_cvref_t<decltype(M::result)>;

/// M around a refused result (its members before the result blank), or M itself when it has none.
template <class M>
std::optional<M> refused() {
    if constexpr (requires { M::result; }) {
        using R = result_of<M>;
        if constexpr (requires { R(failure(api::ApiError{})); }) {
            auto r = [] {
                api::ApiError e;
                e.message = "refusé";
                return R(failure(std::move(e)));
            };
            if constexpr (requires { M{r()}; }) return M{r()};
            else if constexpr (requires { M{Blank{}, r()}; }) return M{Blank{}, r()};
            else if constexpr (requires { M{Blank{}, Blank{}, r()}; }) return M{Blank{}, Blank{}, r()};
            else return std::nullopt;
        }
    }
    return std::nullopt;
}

struct TypeResult {
    std::string type;
    bool built = false;
    bool ordered = false;
    bool newer_late = false;
    bool older_late = false;  ///< the older read reads as late once the newer one was applied
    bool older_ran = false;   ///< the older read's arm ran (its refusal was told again)
};

/// Two reads of M started in turn, the newer answered first.
template <class M>
TypeResult order_of() {
    TypeResult r;
    r.type = typeid(M).name();
    if (!refused<M>()) return r;
    r.built = true;
    Harness h;
    Message older = started_reply(h, [] { return *refused<M>(); });
    Message newer = started_reply(h, [] { return *refused<M>(); });
    r.ordered = App::read_channel(*older.context(), older).has_value();
    if (!r.ordered) return r;
    r.newer_late = h.app.order_reason(*newer.context(), newer).has_value();
    (void)h.app.update(std::move(newer));
    r.older_late = h.app.order_reason(*older.context(), older).has_value();
    const std::size_t toasts = h.app.toasts.size();
    (void)h.app.update(std::move(older));
    // A write's outcome is told whatever becomes of its reply; a read's refusal only by its arm.
    r.older_ran = !WriteReply<M> && h.app.toasts.size() != toasts;
    return r;
}

template <class... Ts>
void collect(const std::variant<Ts...>*, std::vector<TypeResult>& out) {
    (out.push_back(order_of<Ts>()), ...);
}

TEST(ReadOrder, EveryReplyTypeIsOrderedByItsTypeUnlessItSaysOtherwise) {
    std::vector<TypeResult> results;
    collect(static_cast<const AppearanceMessage*>(nullptr), results);
    collect(static_cast<const NavigationMessage*>(nullptr), results);
    collect(static_cast<const SessionMessage*>(nullptr), results);
    collect(static_cast<const DayPlanningMessage*>(nullptr), results);
    collect(static_cast<const MapMessage*>(nullptr), results);
    collect(static_cast<const GraphMessage*>(nullptr), results);
    collect(static_cast<const BlocksMessage*>(nullptr), results);
    collect(static_cast<const DutiesMessage*>(nullptr), results);
    collect(static_cast<const RostersMessage*>(nullptr), results);
    collect(static_cast<const RecordsMessage*>(nullptr), results);
    collect(static_cast<const WorkshopMessage*>(nullptr), results);
    collect(static_cast<const PayrollMessage*>(nullptr), results);
    collect(static_cast<const SettingsMessage*>(nullptr), results);
    collect(static_cast<const ResultsMessage*>(nullptr), results);
    std::size_t built = 0, ordered = 0;
    for (const TypeResult& r : results) {
        built += r.built;
        if (!r.ordered) continue;
        ++ordered;
        EXPECT_FALSE(r.newer_late) << r.type;
        EXPECT_TRUE(r.older_late) << r.type;
        EXPECT_FALSE(r.older_ran) << r.type;
    }
    // Every reply with a result is built here; only the few that hold no loaded state opt out.
    EXPECT_GT(built, 90u);
    EXPECT_GT(ordered, built - 10);
}

TEST(ReadOrder, RepliesThatCarryNoStateOrOneRecordEachAreNotOrderedAgainstEachOther) {
    Harness h;
    const Uuid a = *Uuid::parse("0190a1b2-c3d4-7e5f-8a9b-000000000001");
    const Uuid b = *Uuid::parse("0190a1b2-c3d4-7e5f-8a9b-000000000002");
    // Two exports: both tell the user.
    Message first = started_reply(h, [] { return FileExported{std::string("/tmp/a.csv")}; });
    Message second = started_reply(h, [] { return FileExported{std::string("/tmp/b.csv")}; });
    h.drive(h.app.update(std::move(second)));
    EXPECT_FALSE(h.app.order_reason(*first.context(), first));
    // The replacements of two services are kept side by side.
    Message of_a = started_reply(h, [&] { return ReplacementsLoaded{a, std::vector<ReplacementDto>{}}; });
    Message of_b = started_reply(h, [&] { return ReplacementsLoaded{b, std::vector<ReplacementDto>{}}; });
    h.drive(h.app.update(std::move(of_b)));
    EXPECT_FALSE(h.app.order_reason(*of_a.context(), of_a));
    Message again_b = started_reply(h, [&] { return ReplacementsLoaded{b, std::vector<ReplacementDto>{}}; });
    Message later_b = started_reply(h, [&] { return ReplacementsLoaded{b, std::vector<ReplacementDto>{}}; });
    h.drive(h.app.update(std::move(later_b)));
    EXPECT_TRUE(h.app.order_reason(*again_b.context(), again_b));
}

std::string audit_entries(const std::string& subject) {
    return R"([{"at":"2026-03-05T08:00:00Z","user":"marie","action":"update","entityType":"WorkOrder","entityId":null,"subject":")" +
           subject + R"(","changes":null}])";
}

TEST(ReadOrder, TheAuditLogEndsOnTheLastSearchStartedWhateverAnswersFirst) {
    Harness h;
    h.login();
    (void)h.app.update(AuditFilterChanged{"vidange"});
    Task slow = h.app.update(LoadAuditLog{});
    (void)h.app.update(AuditFilterChanged{""});
    Task fast = h.app.update(LoadAuditLog{});
    h.server.on("GET", "/api/audit", Reply::json(200, audit_entries("tout")));
    h.drive(std::move(fast));
    h.server.on("GET", "/api/audit", Reply::json(200, audit_entries("vidange")));
    h.drive(std::move(slow));
    ASSERT_EQ(h.app.audit_entries.size(), 1u);
    EXPECT_EQ(h.app.audit_entries[0].subject, "tout");
}

TEST(ReadOrder, AReadStartedAfterSessionsEndIsNotHeldBackByTheLastSession) {
    Harness h;
    h.login();
    (void)h.app.update(AuditFilterChanged{""});
    Task before = h.app.update(LoadAuditLog{});
    h.server.on("GET", "/api/audit", Reply::json(200, audit_entries("avant")));
    Task newer = h.app.update(LoadAuditLog{});
    h.drive(std::move(newer));
    h.app.close_session_replies();
    h.login();
    h.server.on("GET", "/api/audit", Reply::json(200, audit_entries("après")));
    h.send(LoadAuditLog{});
    ASSERT_EQ(h.app.audit_entries.size(), 1u);
    EXPECT_EQ(h.app.audit_entries[0].subject, "après");
    // The last session's read lands nowhere.
    h.drive(std::move(before));
    EXPECT_EQ(h.app.audit_entries[0].subject, "après");
}

}  // namespace read_order_test
}  // namespace melvora::app
