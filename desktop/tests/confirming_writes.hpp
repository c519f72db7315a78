#pragma once
// What the tests of the confirming writes share: the confirming requests each screen sends, found
// on copies of clients logged in on the demo server, and the checks each of them goes through.

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/message/message.hpp"
#include "app/runtime/reply_context.hpp"
#include "app/runtime/runtime.hpp"
#include "app/state/app.hpp"
#include "sequence_rig.hpp"

namespace melvora::app {
// Named, not anonymous: the unity build puts these files beside others with helpers of the same names.
namespace confirming_writes {

/// A request whose write confirms a record: its type and its operation key.
struct Confirming {
    std::string type;
    std::string key;
};

/// The message's struct, by name.
std::string name_of(const Message& m);
/// What `m` confirms when it is a request whose write confirms a record.
std::optional<Confirming> confirming(const Message& m);
/// The type and operation key of any request (a delete, a create…).
std::optional<Confirming> requesting(const Message& m);
/// Every request that can be built without a payload, built so.
std::vector<Message> payload_free_requests();
/// Turns a held read into its failure ("unreachable"); false for a reply that carries no result.
bool fail_read(Message& m);

/// A copy of a client: its tasks run at once, their replies wait in `pending`.
struct Client {
    App app;
    InlineRuntime runtime;
    std::vector<Message> pending;

    explicit Client(const App& a) : app(a) {}
    Client(const Client& o) : app(o.app), pending(o.pending) {}
    /// Taken over as a copy is made, without copying the application.
    Client(Client&& o) noexcept : app(std::move(o.app)), pending(std::move(o.pending)) {}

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
    /// A copy of `a` that read its screen again and was answered, its toasts cleared: the client
    /// as the server holds things now (earlier cases changed other records).
    static Client reloaded(const App& a) {
        Client c(a);
        c.hold(c.app.reload_screen());
        c.deliver_all();
        c.app.toasts.clear();
        return c;
    }
    /// The waiting reply that ends a write.
    std::optional<std::size_t> write_reply() const {
        for (std::size_t i = 0; i < pending.size(); ++i)
            if (pending[i].context() && pending[i].context()->write) return i;
        return std::nullopt;
    }
};

/// A confirming request found on a screen, with the client it was found on and how.
struct Case {
    Message request;
    Confirming what;
    std::string button;
    std::shared_ptr<const App> client;
};

std::string describe(Screen s, const Case& c);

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

/// What a screen's view sends: its confirming requests, and the other things it sends (a row
/// selected, a tab opened), which change what the screen shows.
struct Harvest {
    std::vector<Case> cases;
    std::vector<Message> clicks;
    /// What each click is on the screen ("« Lignes »").
    std::vector<std::string> click_labels;
    /// The questions its presses ask before they write (a delete's "Supprimer ?"), with their buttons.
    std::vector<std::pair<Message, std::string>> asks;
    /// The other requests it sends (deletes, creates…), one per type and key.
    std::vector<Case> requests;
};

/// The confirming requests of a screen: what its view sends, and again once each other thing it
/// sends has been applied; one case per message type and key.
Harvest harvest(Screen screen, const std::shared_ptr<const App>& base);

/// The confirming writes behind a selection the harvest's presses do not make (a quote chosen on
/// "Devis", an item chosen on the day's board), each a case on the client with that selection.
std::vector<Case> follow_ups(Screen screen, const std::shared_ptr<const App>& base);

/// The confirming requests built without a payload that no view sent, each a case on the screen
/// whose reload reads what its acceptance confirms.
std::vector<std::pair<Screen, Case>> payload_free(const std::map<Screen, std::shared_ptr<const App>>& clients,
                                                  const std::set<std::string>& from_views);

/// What became of a case that did not reach its checks.
struct Notes {
    std::vector<std::string> no_write, refused;
};

/// The checks of one case: the write names its record, a second ask sends nothing while it is out
/// and at most once after, and its acceptance is the base at once (or the record's next write
/// waits for a read started after it).
void run_case(Screen screen, const Case& c, Notes& notes, std::set<Screen>& writing);

/// The checks of a write that waits: `c` out, a second write of its record asked (of `every`
/// request found, the screen's first) waits; drawn steps that change what is shown (`clicks` among them) run before
/// the first reply; once every reply has landed, the server holds every record as the same two
/// writes leave it with nothing done between, and nothing waits. False when no other write of the
/// screen waits for its record.
bool run_waiting(Screen screen, const Case& c, const Harvest& found, const std::vector<const Case*>& every,
                 std::uint32_t seeds);

/// What changes the screen between a press and its reply (the seeded runs draw the first eleven).
enum class Act { Click, CtrlClick, Trip, Day, Month, Network, Line, Away, Reload, Newest, Fail, Relogin, Dialog };
inline constexpr std::size_t kDrawnActs = 11;

struct Step {
    Act act;
    unsigned n;
};

/// Does `s` on the client; false when the screen has nothing for it (no graph to click a trip on).
bool act(Client& c, Screen screen, const Step& s, const Harvest& found);
/// The step as the planner does it, in the screen's words.
std::string say(const Client& c, Screen screen, const Step& s, const Harvest& found);
/// Every reply handed over; a write that waits for a read the user was told failed goes with F5.
void settle(Client& c);
/// What still waits once every reply has landed, or nothing.
std::string left_waiting(const App& app);
/// Where two snapshots of the server differ, or nothing.
std::string differences(const std::map<std::string, std::string>& want, const std::map<std::string, std::string>& held);
/// Whether two lists of record keys share a record ("day:…/item:…" lies inside "day:…").
bool share_a_record(const std::vector<std::string>& a, const std::vector<std::string>& b);

/// Of `every` request found, the first that writes a record of `first`'s write out and waits for
/// it (also alone behind it), with the name its waiting line shows; null when none does.
const Case* waiting_second(const Client& first, Screen screen, const Case& c, const std::vector<const Case*>& every,
                           std::string& waits_for);

}  // namespace confirming_writes
}  // namespace melvora::app
