// Every reply that ends a write, of every message group, through the real update step: its
// outcome lands once whatever the screen became, and its arm adds no toast of its own.
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <new>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "app/message/appearance.hpp"
#include "app/message/blocks.hpp"
#include "app/message/day_planning.hpp"
#include "app/message/duties.hpp"
#include "app/message/graph.hpp"
#include "app/message/map.hpp"
#include "app/message/navigation.hpp"
#include "app/message/payroll.hpp"
#include "app/message/records.hpp"
#include "app/message/results.hpp"
#include "app/message/rosters.hpp"
#include "app/message/session.hpp"
#include "app/message/settings.hpp"
#include "app/message/workshop.hpp"
#include "app/runtime/write_job.hpp"
#include "app_test_support.hpp"

namespace melvora::app {
// Named, not anonymous: the unity build puts this file beside others with helpers of the same names.
namespace app_write_outcomes {

using test::Harness;

template <class U>
struct is_api_result : std::false_type {};
template <class X>
struct is_api_result<Result<X, api::ApiError>> : std::true_type {
    using type = X;
};

/// Converts to any member of a reply: the result accepted with a blank value or refused, every
/// other member blank.
struct Blank {
    bool refused;
    template <class U>
    operator U() const {  // NOLINT: converts to each member in turn
        if constexpr (is_api_result<U>::value) {
            if (refused) return U(failure(api::ApiError::of(api::ApiError::Server, "Refusé par le serveur")));
            if constexpr (std::is_void_v<typename is_api_result<U>::type>) return U();
            else return U(typename is_api_result<U>::type{});
        } else {
            return U{};
        }
    }
};

/// The number of members of the aggregate T, found as the most `Blank`s it takes.
template <class T, std::size_t... I>
constexpr bool takes(std::index_sequence<I...>) {
    return requires { T{(static_cast<void>(I), Blank{false})...}; };
}
template <class T, std::size_t N = 12>
constexpr std::size_t members() {
    if constexpr (N == 0 || takes<T>(std::make_index_sequence<N>{})) return N;
    else return members<T, N - 1>();
}
template <class T, std::size_t... I>
T blank(bool refused, std::index_sequence<I...>) {
    return T{(static_cast<void>(I), Blank{refused})...};
}

template <class T>
concept RepliedWithResult = WriteReply<T> && requires(T t) { t.result; } && is_api_result<decltype(T::result)>::value;

struct Reply {
    std::string name;
    std::function<Message(bool refused)> make;
    /// Its arm's toast tells of an effect that runs only while the reply is current: the preview
    /// drawn, the sheets written and opened. A stale one has nothing to tell.
    bool effect_toast = false;
};

template <class T>
constexpr bool kEffectToast = std::is_same_v<T, TripPreviewLoaded> || std::is_same_v<T, WelcomeSheetsDownloaded> ||
                               std::is_same_v<T, InvoiceReminded>;

template <class... Ts>
void add_replies(std::vector<Reply>& out, const std::variant<Ts...>*) {
    auto one = [&]<class T>(std::type_identity<T>) {
        static_assert(!WriteReply<T> || RepliedWithResult<T>, "a write's reply carries its result as `result`");
        if constexpr (RepliedWithResult<T>) {
            static_assert(members<T>() > 0, "a reply whose members do not all take a blank value");
            out.push_back({typeid(T).name(), [](bool refused) {
                               return Message{blank<T>(refused, std::make_index_sequence<members<T>()>{})};
                           },
                           kEffectToast<T>});
        }
    };
    (one(std::type_identity<Ts>{}), ...);
}

template <class G>
void add_group(std::vector<Reply>& out) {
    add_replies(out, static_cast<const G*>(nullptr));
}

std::vector<Reply> every_write_reply() {
    std::vector<Reply> out;
    add_group<AppearanceMessage>(out);
    add_group<NavigationMessage>(out);
    add_group<SessionMessage>(out);
    add_group<DayPlanningMessage>(out);
    add_group<MapMessage>(out);
    add_group<GraphMessage>(out);
    add_group<BlocksMessage>(out);
    add_group<DutiesMessage>(out);
    add_group<RostersMessage>(out);
    add_group<RecordsMessage>(out);
    add_group<WorkshopMessage>(out);
    add_group<PayrollMessage>(out);
    add_group<SettingsMessage>(out);
    add_group<ResultsMessage>(out);
    return out;
}

/// The toasts of the write itself: a screen's reload asks the fake server routes it does not
/// have, and those say so in toasts of their own.
std::vector<Toast> own_toasts(const App& app) {
    std::vector<Toast> own;
    for (const Toast& t : app.toasts)
        if (t.text.rfind("fake server", 0) != 0) own.push_back(t);
    return own;
}

TEST(WriteOutcomes, EveryWriteReplyReportsOnceWhateverItsContextBecame) {
    const std::vector<Reply> replies = every_write_reply();
    ASSERT_GE(replies.size(), 29u) << "the reply types that end a write were not found";

    struct Change {
        const char* what;
        std::function<void(Harness&)> run;
        bool stale, silent;
    };
    const Uuid other = *Uuid::parse("0190a1b2-c3d4-7e5f-8a9b-0000000000c2");
    const std::vector<Change> changes = {
        {"nothing", [](Harness&) {}, false, false},
        {"form reopened", [](Harness& h) { h.app.open_form("fiche"); }, true, false},
        {"day changed", [](Harness& h) { h.app.enter_day(Date{2026, 3, 9}); }, true, false},
        {"network changed", [&](Harness& h) { h.app.enter(Scope::Network, other); }, true, false},
        {"session ended", [](Harness& h) { h.send(Logout{}); h.login(); h.app.toasts.clear(); }, true, true},
    };
    const TouchesNone op = TouchesNone::of("fiche.save");
    for (const Reply& r : replies)
        for (const Change& c : changes)
            for (const bool refused : {false, true}) {
                SCOPED_TRACE(r.name + ", " + c.what + (refused ? ", refused" : ", accepted"));
                Harness h;
                h.login();
                h.app.toasts.clear();
                h.app.open_form("fiche");
                const Message reply = r.make(refused);
                const std::optional<WriteOutcome> outcome = reply.write_outcome();
                ASSERT_TRUE(outcome.has_value());
                ASSERT_EQ(outcome->error.has_value(), refused);
                Task held = h.app.start_write(WriteJob::of(Task::done(reply)), op,
                                              Within{}.in(Scope::Network | Scope::Day).form("fiche").naming("Fiche F-12"));
                ASSERT_TRUE(h.app.writing(op));
                c.run(h);
                const std::size_t before = h.mark();
                h.drive(std::move(held));
                EXPECT_FALSE(h.app.writing(op)) << "the write is released";
                const std::vector<Toast> own = own_toasts(h.app);
                if (c.silent) {
                    EXPECT_TRUE(own.empty()) << own.front().text;
                    EXPECT_EQ(h.mark(), before) << "a reply of an ended session asks nothing";
                    continue;
                }
                if (refused) {
                    EXPECT_EQ(own.size(), 1u) << (own.empty() ? std::string("no toast") : own.back().text);
                    if (own.empty()) continue;
                    EXPECT_EQ(own[0].kind, ToastKind::Error);
                    EXPECT_EQ(own[0].text.find("Fiche F-12") != std::string::npos, c.stale) << own[0].text;
                    EXPECT_EQ(h.mark(), before) << "a refusal reloads nothing";
                    continue;
                }
                const bool toasts = !outcome->toast.empty() || (r.effect_toast && !c.stale);
                EXPECT_EQ(own.size(), toasts ? 1u : 0u)
                    << (own.empty() ? std::string("no toast") : own.back().text);
                // A warning that lands once the user moved on names what it was for.
                if (own.size() == 1 && !outcome->toast.empty()) {
                    const bool warned_elsewhere = c.stale && outcome->kind == WriteOutcome::Toast::Warning;
                    EXPECT_EQ(own[0].text, warned_elsewhere ? "Fiche F-12 : " + outcome->toast : outcome->toast);
                }
                // A stale success runs no arm: what it asks of the server is the outcome's reload.
                if (c.stale) {
                    EXPECT_EQ(h.mark() > before, outcome->reload);
                }
            }
}

// A write whose job throws (an allocation that failed) still ends: its reply is the error, shown
// in French, and the next press sends it again.
TEST(WriteOutcomes, AWriteWhoseJobThrowsEndsWithItsErrorShown) {
    test::LoggedInHarness h;
    const TouchesNone op = TouchesNone::of("test.throwing");
    int sent = 0;
    const auto start = [&] {
        return h.app.start_write(write_job("task_throwing", [&sent]() -> Message {
                                     ++sent;
                                     throw std::bad_alloc();
                                 }),
                                 op);
    };
    h.drive(start());
    EXPECT_FALSE(h.app.writing(op));
    EXPECT_TRUE(h.toasted(ToastKind::Error, "Opération interrompue : la mémoire manque."));
    h.drive(start());
    EXPECT_EQ(sent, 2);
}

}  // namespace app_write_outcomes
}  // namespace melvora::app
