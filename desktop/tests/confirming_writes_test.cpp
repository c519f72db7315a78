// Every write that confirms a record, taken from the code: the requests each screen's view sends
// (its buttons and clickable rows, also once a row is selected) and the requests that need no
// payload, kept when their `op()` says `Confirms`. Each is sent on a copy of a client logged in on
// the demo server (which applies the writes): the write names its record, the same request asked
// while it is out sends nothing and goes once after it has landed, and once accepted with the reload held the
// screen shows what a reload would (a patch), or the record's next write waits for a read started
// after the acceptance.
#include <gtest/gtest.h>

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <typeinfo>
#include <utility>
#include <variant>
#include <vector>

#include "app/message/groups.hpp"
#include "sequence_rig.hpp"
#include "theme/palette.hpp"
#include "ui/testing/view_tester.hpp"
#include "views/screens/screen_content.hpp"

namespace melvora::app {
// Named, not anonymous: the unity build puts this file beside others with helpers of the same names.
namespace confirming_writes {

using ui::testing::Found;
using ui::testing::ViewTester;

template <class T>
std::string type_name() {
    int status = 0;
    char* plain = abi::__cxa_demangle(typeid(T).name(), nullptr, nullptr, &status);
    std::string out = plain ? plain : typeid(T).name();
    std::free(plain);
    if (out.rfind("melvora::app::", 0) == 0) out.erase(0, 14);
    return out;
}

/// A request whose write confirms a record: its type and its operation key.
struct Confirming {
    std::string type;
    std::string key;
};

/// `f.template operator()<T>()` for every message struct of every group.
template <class F>
void each_message_type(F&& f) {
    [&]<class... Gs>(const std::tuple<Gs...>*) {
        ([&]<class... Ts>(const std::variant<Ts...>*) { (f.template operator()<Ts>(), ...); }(static_cast<const Gs*>(nullptr)),
         ...);
    }(static_cast<const AllMessageGroups*>(nullptr));
}

std::string name_of(const Message& m) {
    std::string out;
    each_message_type([&]<class T>() {
        if (m.is<T>()) out = type_name<T>();
    });
    return out;
}

std::optional<Confirming> confirming(const Message& m) {
    std::optional<Confirming> out;
    each_message_type([&]<class T>() {
        if constexpr (KeyedRequest<T>) {
            if constexpr (confirms_of<T>)
                if (const T* r = m.get_if<T>()) out = Confirming{type_name<T>(), r->op().text()};
        }
    });
    return out;
}

/// A copy of a client: its tasks run at once, their replies wait in `pending`.
struct Client {
    App app;
    InlineRuntime runtime;
    std::vector<Message> pending;

    explicit Client(const App& a) : app(a) {}
    Client(const Client& o) : app(o.app), pending(o.pending) {}

    /// Runs `t`; its replies wait. How many of them end a write: the writes sent.
    std::size_t hold(Task t) {
        runtime.run(std::move(t));
        std::size_t writes = 0;
        for (auto& any : runtime.take_finished()) {
            Message m = any.take<Message>();
            if (m.context() && m.context()->write) ++writes;
            pending.push_back(std::move(m));
        }
        return writes;
    }
    std::size_t ask(const Message& m) { return hold(app.update(Message(m))); }
    std::size_t deliver(std::size_t i) {
        Message m = std::move(pending[i]);
        pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(i));
        return hold(app.update(std::move(m)));
    }
    std::size_t deliver_all() {
        std::size_t writes = 0;
        for (int guard = 0; guard < 500 && !pending.empty(); ++guard) writes += deliver(0);
        return writes;
    }
    /// The waiting reply that ends a write.
    std::optional<std::size_t> write_reply() const {
        for (std::size_t i = 0; i < pending.size(); ++i)
            if (pending[i].context() && pending[i].context()->write) return i;
        return std::nullopt;
    }
};

constexpr ui::Size kWindow{1360, 820};

ui::Element screen_view(const App& app) { return views::screen_content(app, theme::ui_palette(app.light_theme)); }

/// Every button and clickable area of the screen's view, clicked at what the window shows of it.
template <class F>
void press_all(const App& app, F&& f) {
    ViewTester t(screen_view(app), kWindow);
    for (const char* kind : {"button", "mouse_area"})
        for (const Found& b : t.find_all(kind)) {
            if (!b.enabled || b.visible.width <= 0 || b.visible.height <= 0) continue;
            const ui::Point centre{b.visible.x + b.visible.width / 2, b.visible.y + b.visible.height / 2};
            f(b, ViewTester::of<Message>(t.click(centre)));
        }
}

/// What the screen's view shows, widget by widget.
std::vector<std::string> shown(const App& app) {
    ViewTester t(screen_view(app), kWindow);
    std::vector<std::string> out;
    for (const char* kind : {"text", "text_input", "pick_list", "checkbox"})
        for (const Found& f : t.find_all(kind)) out.push_back(std::string(kind) + ": " + f.text);
    return out;
}

/// A confirming request found on a screen, with the client it was found on and how.
struct Case {
    Message request;
    Confirming what;
    std::string button;
    std::shared_ptr<const App> client;
};

std::string describe(Screen s, const Case& c) {
    return std::string(screen_title(s)) + " / " + c.what.type + " (" + c.what.key + ") / " + c.button;
}

/// The screens' clients, logged in on the demo server with their loads answered.
struct Screens {
    test::SequenceRig rig{test::sequence_server(), Screen::ControlStation};
    std::map<Screen, std::shared_ptr<const App>> clients;

    Screens() {
        for (Screen s : all_screens()) {
            rig.h.send(Navigate{s});
            clients[s] = std::make_shared<const App>(rig.h.app);
        }
    }
};

/// The confirming requests of a screen: what its view sends, and again once each other thing it
/// sends (a row selected, a tab opened) has been applied; one case per message type and key. The
/// session's messages stay out: the copies share one session on the server.
std::vector<Case> harvest(Screen screen, const std::shared_ptr<const App>& base) {
    std::vector<Case> out;
    std::set<std::pair<std::string, std::string>> seen;
    std::set<std::pair<int, std::size_t>> tried;
    std::vector<std::pair<Message, std::string>> others;
    auto collect = [&](const std::shared_ptr<const App>& on, const std::string& where, bool keep_others) {
        press_all(*on, [&](const Found& b, const std::vector<Message>& sent) {
            for (const Message& m : sent) {
                if (auto c = confirming(m)) {
                    if (seen.emplace(c->type, c->key).second)
                        out.push_back(Case{m, *c, where + "« " + b.text + " »", on});
                } else if (keep_others && !m.is_request() && m.group() != MessageGroup::Navigation &&
                           m.group() != MessageGroup::Session &&
                           tried.emplace(static_cast<int>(m.group()), m.index()).second) {
                    others.emplace_back(m, "« " + b.text + " » puis ");
                }
            }
        });
    };
    collect(base, "", true);
    for (const auto& [m, label] : others) {
        Client c(*base);
        c.ask(m);
        c.deliver_all();
        if (!c.app.user || c.app.screen != screen) continue;
        collect(std::make_shared<const App>(c.app), label + "(" + name_of(m) + ") ", false);
    }
    return out;
}

/// The read channels a screen's reload reads.
std::set<std::string> reload_channels(const App& base) {
    Client c(base);
    c.hold(c.app.reload_screen());
    std::set<std::string> out;
    for (const Message& m : c.pending)
        if (auto channel = m.read_channel()) out.insert(*channel);
    return out;
}

/// The confirming requests built without a payload that no view sent, each a case on the screen
/// whose reload reads what its acceptance confirms (else the first where it starts a write). One
/// whose key names a blank id needs its payload.
std::vector<std::pair<Screen, Case>> payload_free(const std::map<Screen, std::shared_ptr<const App>>& clients,
                                                  const std::set<std::string>& from_views) {
    std::map<Screen, std::set<std::string>> reads;
    for (const auto& [s, base] : clients) reads[s] = reload_channels(*base);
    std::vector<std::pair<Screen, Case>> out;
    each_request_message([&](auto request) {
        const Message m{std::move(request)};
        const auto c = confirming(m);
        if (!c || from_views.count(c->type) || c->key.find(Uuid{}.to_string()) != std::string::npos) return;
        std::optional<Screen> chosen;
        for (Screen s : all_screens()) {
            Client probe(*clients.at(s));
            if (probe.ask(m) == 0) continue;
            const ReplyContext* context = probe.pending[*probe.write_reply()].context();
            const bool reads_it = context->confirm &&
                                  std::any_of(context->confirm->channels.begin(), context->confirm->channels.end(),
                                              [&](const std::string& ch) { return reads[s].count(ch) > 0; });
            if (!chosen || reads_it) chosen = s;
            if (reads_it) break;
        }
        if (chosen) out.emplace_back(*chosen, Case{m, *c, "(sans contenu)", clients.at(*chosen)});
    });
    return out;
}

/// Where two views differ (what lies between their common start and end), or nothing.
std::optional<std::string> difference(const std::vector<std::string>& held, const std::vector<std::string>& reloaded) {
    std::size_t from = 0, back = 0;
    while (from < held.size() && from < reloaded.size() && held[from] == reloaded[from]) ++from;
    if (from == held.size() && from == reloaded.size()) return std::nullopt;
    while (back < held.size() - from && back < reloaded.size() - from &&
           held[held.size() - 1 - back] == reloaded[reloaded.size() - 1 - back])
        ++back;
    auto lines = [&](const std::vector<std::string>& v) {
        std::string out;
        const std::size_t end = v.size() - back;
        for (std::size_t i = from; i < end && i < from + 6; ++i) out += "\n      « " + v[i] + " »";
        if (end > from + 6) out += "\n      …";
        return out.empty() ? std::string("\n      (rien)") : out;
    };
    return "shows" + lines(held) + "\n    where the reloaded client shows" + lines(reloaded);
}

/// What became of a case that did not reach its checks.
struct Notes {
    std::vector<std::string> no_write, refused;
};

void run_case(Screen screen, const Case& c, Notes& notes, std::set<Screen>& writing) {
    const std::string where = describe(screen, c);
    // The client as the server holds things now (earlier cases changed other records).
    Client fresh(*c.client);
    fresh.hold(fresh.app.reload_screen());
    fresh.deliver_all();
    fresh.app.toasts.clear();

    Client first(fresh);
    if (first.ask(c.request) == 0) {
        notes.no_write.push_back(where);
        return;
    }
    writing.insert(screen);
    const std::optional<std::size_t> reply = first.write_reply();
    ASSERT_TRUE(reply);
    const ReplyContext context = *first.pending[*reply].context();
    EXPECT_FALSE(context.records.empty()) << where << ": the write names no record, so no other write of it waits";
    ASSERT_TRUE(context.confirm) << where << ": the write says nothing of what its acceptance confirms";

    {
        // Asked again while the first is out, nothing goes (its button waits); once the first has
        // landed it goes once: by itself if it waited, else when asked again.
        Client twice(first);
        EXPECT_EQ(twice.ask(c.request), 0u) << where << ": asked again while the first is out, it was sent";
        std::size_t later = twice.deliver(*twice.write_reply());
        later += twice.deliver_all();
        EXPECT_LE(later, 1u) << where << ": asked again while the first was out, it went " << later << " times after";
        if (later == 0) {
            // Not kept: asked again, it goes once, or not at all when what it saved is closed
            // (a new line's form closes with its save).
            later = twice.ask(c.request);
            twice.deliver_all();
            EXPECT_LE(later, 1u) << where << ": asked again, it went " << later << " times once the first landed";
        }
    }

    Client accepted(first);
    const Message answer = accepted.pending[*reply];
    accepted.deliver(*reply);
    if (const auto outcome = answer.write_outcome(); outcome && outcome->error) {
        notes.refused.push_back(where + ": " + outcome->error->message);
        return;
    }
    if (context.confirm->awaits_read) {
        EXPECT_EQ(accepted.ask(c.request), 0u) << where << ": the next write went before a read after the acceptance";
        const std::size_t later = accepted.deliver_all();
        EXPECT_EQ(later, 1u) << where << ": the next write went " << later << " time(s) once the read landed";
    } else {
        // What the acceptance confirmed stays unread; the other reads it started (figures the
        // server derives from it: a statement, due dates, a total) land.
        const auto& confirmed = context.confirm->channels;
        for (bool more = true; more;) {
            more = false;
            for (std::size_t i = 0; i < accepted.pending.size(); ++i) {
                const Message& m = accepted.pending[i];
                const std::optional<std::string> channel = m.context() ? App::read_channel(*m.context(), m) : std::nullopt;
                if (channel && std::find(confirmed.begin(), confirmed.end(), *channel) == confirmed.end()) {
                    accepted.deliver(i);
                    more = true;
                    break;
                }
            }
        }
        Client reloaded(accepted);
        reloaded.deliver_all();
        if (const auto diff = difference(shown(accepted.app), shown(reloaded.app)))
            ADD_FAILURE() << where << ": accepted with the reload held, the screen " << *diff;
    }
}

// Every confirming write found on every screen: it names its record, a second ask sends nothing
// while it is out and at most once after, and its acceptance is the base at once (or its record's next write waits for
// a read started after it).
TEST(ConfirmingWrites, EveryConfirmingWriteIsTheBaseOfTheNextOnItsRecord) {
    // A request that opens a file dialog fails at once instead of waiting for a user.
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    Screens screens;
    Notes notes;
    std::set<Screen> writing;
    std::size_t cases = 0;
    std::vector<std::pair<Screen, std::vector<Case>>> found;
    std::set<std::string> from_views;
    for (Screen s : all_screens()) {
        found.emplace_back(s, harvest(s, screens.clients.at(s)));
        for (const Case& c : found.back().second) from_views.insert(c.what.type);
    }
    for (auto& [s, c] : payload_free(screens.clients, from_views))
        for (auto& [on, on_screen] : found)
            if (on == s) on_screen.push_back(std::move(c));
    for (const auto& [s, on_screen] : found)
        for (const Case& c : on_screen) {
            ++cases;
            run_case(s, c, notes, writing);
        }
    for (const std::string& n : notes.no_write) std::cout << "no write started: " << n << "\n";
    for (const std::string& n : notes.refused) std::cout << "refused: " << n << "\n";
    std::cout << cases << " confirming requests, writes started on " << writing.size() << " screens\n";
    // Not a count to reach: the harvest finds the screens' writes at all.
    EXPECT_GE(writing.size(), 3u) << "the views' confirming requests start writes on few screens";
}

}  // namespace confirming_writes
}  // namespace melvora::app
