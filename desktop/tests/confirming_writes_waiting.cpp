// A confirming write out and a second write of its record waiting for it, with what changes the
// screen drawn between the press and the reply: another record clicked, Ctrl+click, day, line,
// network or month changed, the screen left and opened again, a read held, failed or answered
// out of order. Each run starts from the same data on the demo server; the same two writes with
// nothing between are the reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "app/message/graph.hpp"
#include "app/message/map.hpp"
#include "app/message/navigation.hpp"
#include "app/message/results.hpp"
#include "app/message/session.hpp"
#include "confirming_writes.hpp"

namespace melvora::app {
namespace confirming_writes {
namespace {

// describe looks a name up by the act's numeric value, so this list must follow the order of Act's
// enumerators. An act added in the middle of the enum without its name here shifts the names after
// it.
constexpr const char* kActNames[] = {"click", "ctrl-click", "trip",   "day",  "month",   "network", "line",
                                     "away",  "reload",     "newest", "fail", "relogin", "dialog"};

// One seed gives one list of five steps on every platform, since the standard fixes what mt19937
// yields, so a failing seed can be run again. The number n runs from 0 to 999 and is tied to no
// list: act reduces it to whatever the client holds when the step comes.
std::vector<Step> draw(std::uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<Step> steps;
    // A braced list is evaluated from left to right, so the act takes the first random number and
    // n the second. Drawn as arguments of a plain function call, their order would be left to the
    // compiler and a seed would lose its meaning.
    for (int i = 0; i < 5; ++i) steps.push_back({static_cast<Act>(rng() % kDrawnActs), static_cast<unsigned>(rng() % 1000)});
    return steps;
}

// Gives the raw act and number, such as "day(7) ", which is enough to rebuild the steps by hand.
// What a number picks depends on the client's state at that moment, and say puts that in words.
std::string describe(const std::vector<Step>& steps) {
    std::string out;
    for (const Step& s : steps) out += std::string(kActNames[static_cast<int>(s.act)]) + "(" + std::to_string(s.n) + ") ";
    return out;
}

/// `a` is `b` or a record inside it, or the other way round ("day:…/item:…" and "day:…").
bool related(const std::string& a, const std::string& b) {
    // The character after the shared prefix must be a slash: "day:2026-03-05/item:x" is inside
    // "day:2026-03-05", while "line:12" is not inside "line:1". The size is compared first, so the
    // index into k stays in range.
    const auto inside = [](const std::string& k, const std::string& r) {
        return k == r || (k.size() > r.size() && k.starts_with(r) && k[r.size()] == '/');
    };
    return inside(a, b) || inside(b, a);
}

/// The pending read `n` among those that end no write, from the oldest.
std::optional<std::size_t> a_read(const Client& c, unsigned n) {
    // Holds positions in c.pending, not copies of the messages, so the position returned must be
    // used before a delivery shifts the list. With three reads waiting, n = 7 gives 7 % 3 = 1, the
    // second oldest.
    std::vector<std::size_t> reads;
    for (std::size_t i = 0; i < c.pending.size(); ++i)
        if (const ReplyContext* ctx = c.pending[i].context(); ctx && !ctx->write && c.pending[i].read_channel()) reads.push_back(i);
    if (reads.empty()) return std::nullopt;
    return reads[n % reads.size()];
}

/// Hands over every reply waiting that ends no write.
void answer_reads(Client& c, std::size_t from) {
    // The index stays put after a delivery, because the reply handed over leaves the list and the
    // next one takes its place. The size is read again on each turn, so reads started by a
    // delivery are answered too. Replies before `from` stay held, and a reply without a context
    // counts as a read.
    for (std::size_t i = from; i < c.pending.size();) {
        const ReplyContext* ctx = c.pending[i].context();
        if (ctx && ctx->write) ++i;
        else c.deliver(i);
    }
}

}  // namespace

// Records are matched through related, not by equality: a write of a whole day and a write of one
// item of that day share a record. An empty list shares nothing.
bool share_a_record(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    return std::any_of(a.begin(), a.end(), [&](const std::string& x) {
        return std::any_of(b.begin(), b.end(), [&](const std::string& y) { return related(x, y); });
    });
}

// Plays one step and returns false when the client has nothing to play it on, such as a trip with
// no graph loaded. Each pick is n modulo the size of the current list, after a check that the list
// is not empty. say repeats the same picks for its text, so a change to a choice here is needed
// there as well.
bool act(Client& c, Screen screen, const Step& s, const Harvest& found) {
    App& app = c.app;
    const auto trip = [&](unsigned n) -> std::optional<Uuid> {
        if (!app.line_graph || app.line_graph->trips.empty()) return std::nullopt;
        return app.line_graph->trips[n % app.line_graph->trips.size()].id;
    };
    switch (s.act) {
        case Act::Click:
            if (found.clicks.empty()) return false;
            c.ask(found.clicks[s.n % found.clicks.size()]);
            return true;
        case Act::CtrlClick:
            if (const auto id = trip(s.n)) {
                c.ask(ToggleTripInSelection{*id});
                return true;
            }
            return false;
        case Act::Trip:
            if (const auto id = trip(s.n)) {
                c.ask(SelectGraphTrip{*id});
                return true;
            }
            return false;
        case Act::Day:
            if (s.n % 2) c.ask(NextDay{});
            else c.ask(PreviousDay{});
            return true;
        case Act::Month:
            if (s.n % 2) c.ask(NextMonth{});
            else c.ask(PreviousMonth{});
            return true;
        // Goes once round the list from position n and takes the first network that is not the
        // selected one. With three networks and n = 7 it starts at index 1, and moves to index 2
        // if 1 is selected. When the selected one is the sole network, the step does nothing.
        case Act::Network: {
            for (std::size_t i = 0; i < app.networks.size(); ++i) {
                const NetworkSummaryDto& n = app.networks[(s.n + i) % app.networks.size()];
                if (n.id != *app.selected_network) {
                    c.ask(SelectNetwork{n.id});
                    return true;
                }
            }
            return false;
        }
        // The map may pick the line already selected, whereas the graph's search passes over the
        // line it shows.
        case Act::Line: {
            // The map's line, else the graph's.
            if (screen == Screen::NetworkMap && app.network_map && !app.network_map->lines.empty()) {
                const auto& lines = app.network_map->lines;
                c.ask(SelectLine{lines[s.n % lines.size()].id});
                return true;
            }
            for (std::size_t i = 0; i < app.lines.size(); ++i) {
                const LineDto& l = app.lines[(s.n + i) % app.lines.size()];
                if (l.id != *app.graph_line) {
                    c.ask(SelectGraphLine{l.id});
                    return true;
                }
            }
            return false;
        }
        // One number makes two choices: n modulo the screen count gives the other screen, and n /
        // 32 % 3 the fate of the reads on return. So n = 10 leaves them held, n = 40 fails them
        // and n = 70 answers them.
        case Act::Away: {
            // Another screen, its reads answered, then this one again: its reads held, failed or answered.
            const auto& screens = all_screens();
            Screen other = screens[s.n % screens.size()];
            if (other == screen) other = screens[(s.n + 1) % screens.size()];
            // The positions taken before each navigation separate its replies from older ones. The
            // reads and the write that were out before the step stay held through the whole
            // detour.
            const std::size_t away = c.pending.size();
            c.ask(Navigate{other});
            answer_reads(c, away);
            const std::size_t back = c.pending.size();
            c.ask(Navigate{screen});
            switch (s.n / 32 % 3) {
                case 0: return true;
                case 1:
                    // The replies are turned into failures before any is handed over, since
                    // delivery takes them off the list. A message with no result to fail keeps its
                    // content and is delivered as it is. Reads that these deliveries start in turn
                    // are answered normally.
                    for (std::size_t i = back; i < c.pending.size(); ++i)
                        if (!c.pending[i].context() || !c.pending[i].context()->write) (void)fail_read(c.pending[i]);
                    answer_reads(c, back);
                    return true;
                default: answer_reads(c, back); return true;
            }
        }
        case Act::Reload: c.hold(app.reload_screen()); return true;
        case Act::Newest: {
            // The last match wins, so the latest read overtakes the older ones, which arrive after
            // it when the run settles.
            std::optional<std::size_t> newest;
            for (std::size_t i = 0; i < c.pending.size(); ++i)
                if (const ReplyContext* ctx = c.pending[i].context(); ctx && !ctx->write) newest = i;
            if (!newest) return false;
            c.deliver(*newest);
            return true;
        }
        case Act::Fail:
            // fail_read returns false for a message type without a failing result. The message
            // then stays in the list undelivered, and the step counts as not played.
            if (const auto i = a_read(c, s.n); i && fail_read(c.pending[*i])) {
                c.deliver(*i);
                return true;
            }
            return false;
        case Act::Relogin: {
            // The session ends on the client alone (the copies share the server's), then the
            // planner logs in again and opens the screen; its reads wait.
            (void)app.update(Message(Logout{}));
            app.login_username = "demo";
            app.login_password = "demo";
            // Replies from the closed session lie before this position and stay held, so they land
            // later, in the new session.
            const std::size_t login = c.pending.size();
            c.ask(Login{});
            answer_reads(c, login);
            if (!app.user) return true;
            if (*app.screen != screen) c.ask(Navigate{screen});
            return true;
        }
        case Act::Dialog:
            if (found.asks.empty()) return false;
            c.ask(found.asks[s.n % found.asks.size()].first);
            c.ask(ConfirmCancelled{});
            return true;
    }
    return false;
}

// Words the step as act would play it on the client as it stands, so it must be called before act.
// Once the chosen network has become the selected one, for instance, the same search would pass
// over it and name another.
std::string say(const Client& c, Screen screen, const Step& s, const Harvest& found) {
    const App& app = c.app;
    const auto trip = [&](unsigned n) -> std::string {
        if (!app.line_graph || app.line_graph->trips.empty()) return "?";
        return app.line_graph->trips[n % app.line_graph->trips.size()].code;
    };
    switch (s.act) {
        case Act::Click:
            return found.click_labels.empty() ? "clic" : "clic sur " + found.click_labels[s.n % found.click_labels.size()];
        case Act::CtrlClick: return "Ctrl+clic sur la course " + trip(s.n);
        case Act::Trip: return "clic sur la course " + trip(s.n);
        case Act::Day: return s.n % 2 ? "jour suivant (›)" : "jour précédent (‹)";
        case Act::Month: return s.n % 2 ? "mois suivant (›)" : "mois précédent (‹)";
        case Act::Network:
            for (std::size_t i = 0; i < app.networks.size(); ++i) {
                const NetworkSummaryDto& n = app.networks[(s.n + i) % app.networks.size()];
                if (n.id != *app.selected_network) return "réseau « " + n.name + " » choisi";
            }
            return "réseau";
        case Act::Line:
            if (screen == Screen::NetworkMap && app.network_map && !app.network_map->lines.empty())
                return "ligne « " + app.network_map->lines[s.n % app.network_map->lines.size()].code + " » choisie sur la carte";
            for (std::size_t i = 0; i < app.lines.size(); ++i) {
                const LineDto& l = app.lines[(s.n + i) % app.lines.size()];
                if (l.id != *app.graph_line) return "puce de la ligne « " + l.code + " »";
            }
            return "ligne";
        case Act::Away: {
            const auto& screens = all_screens();
            Screen other = screens[s.n % screens.size()];
            if (other == screen) other = screens[(s.n + 1) % screens.size()];
            // The order is that of the cases in act's Away step: held, failed, answered.
            static const char* how[] = {"ses lectures en attente", "ses lectures échouées", "ses lectures reçues"};
            return "« " + std::string(screen_title(other)) + " » ouvert puis « " + std::string(screen_title(screen)) + " » rouvert, " +
                   how[s.n / 32 % 3];
        }
        case Act::Reload: return "F5 (lectures en attente)";
        case Act::Newest: return "la lecture la plus récente arrive";
        case Act::Fail: return "une lecture échoue";
        case Act::Relogin: return "session fermée puis reconnexion";
        case Act::Dialog:
            return found.asks.empty() ? "dialogue annulé" : found.asks[s.n % found.asks.size()].second + " puis « Annuler »";
    }
    return "?";
}

namespace {

/// What a run leaves: the server's records and changes, what waits, the toasts.
struct Ending {
    std::map<std::string, std::string> records;
    std::vector<std::string> changes;
    std::vector<std::string> toasts;
    // What left_waiting found once the run had settled, empty when nothing was left.
    std::string fault;
};

}  // namespace

// Hands over all that is held, then reloads the screen at most twice while records still await a
// read. A reload is made if at least one of them is marked told or failed; otherwise the loop
// stops and left_waiting reports the record. The limit keeps a record that no read frees from
// looping for ever.
void settle(Client& c) {
    c.deliver_all();
    for (int f5 = 0; f5 < 2 && !c.app.replies.records_awaiting.empty(); ++f5) {
        const bool told = std::any_of(c.app.replies.records_awaiting.begin(), c.app.replies.records_awaiting.end(),
                                      [](const auto& r) { return r.second.told || r.second.failed; });
        if (!told) break;
        c.hold(c.app.reload_screen());
        c.deliver_all();
    }
}

// Returns the first leftover it meets, or an empty text when all is done. A record may stay in
// records_writing with a count of zero, which is no fault.
std::string left_waiting(const App& app) {
    for (const WaitingWrite& w : app.replies.waiting) return "a write still waits for « " + w.name + " » (" + w.key + ")";
    for (const auto& [record, read] : app.replies.records_awaiting)
        return "record " + record + " waits for a read" + (read.failed ? " that failed" : " that nothing started");
    for (const auto& [record, n] : app.replies.records_writing)
        if (n > 0) return "record " + record + " still counts a write in flight";
    if (!app.replies.writes.empty()) return "write " + app.replies.writes.begin()->first + " is still out";
    return {};
}

namespace {

/// A record's text without the time the server stamps it with from its clock (a day note's).
std::string without_clock(const std::string& text) {
    // Both sides of a comparison get the same placeholder, so two runs that made the same writes
    // at different moments compare equal. The expression is static because building a regex is
    // costly and this is called for many records.
    static const std::regex stamp(R"("updatedAt":"[^"]*")");
    return std::regex_replace(text, stamp, R"("updatedAt":"…")");
}

}  // namespace

// `want` is the reference and `held` the run under test; an empty result means they agree. Two
// passes are needed: the first finds records gone or changed, the second those that exist in the
// run alone.
std::string differences(const std::map<std::string, std::string>& want, const std::map<std::string, std::string>& held) {
    std::string out;
    int shown = 0;
    // Every difference is counted but four are printed, each cut to 600 bytes. With six
    // differences, four lines appear and the closing line gives the total of 6.
    const auto add = [&](const std::string& line) {
        if (shown++ < 4) out += "\n      " + line.substr(0, 600);
    };
    for (const auto& [k, v] : want) {
        const auto it = held.find(k);
        if (it == held.end()) add(k + " is gone");
        else if (it->second != v && without_clock(it->second) != without_clock(v)) add(k + " holds " + it->second + "\n        where " + v);
    }
    for (const auto& [k, v] : held)
        if (!want.count(k)) add(k + " is new: " + v);
    if (shown > 4) out += "\n      … (" + std::to_string(shown) + " records)";
    return out;
}


// Finds the first case in `every` whose request is held back by the write already out in `first`.
// The result points into the caller's cases and is null when none waits; waits_for is set along
// with a result and is otherwise left alone.
const Case* waiting_second(const Client& first, Screen screen, const Case& c, const std::vector<const Case*>& every,
                           std::string& waits_for) {
    // The first write must still be unanswered here, since its records are read from the context
    // of its pending reply. run_waiting makes sure of it by giving up when the first request sends
    // nothing.
    const std::vector<std::string> records = first.pending[*first.write_reply()].context()->records;
    // One copy of the client asks each in turn (a write another sent is of another record, or
    // waits behind the first too), copied again when one left the screen or the session.
    std::optional<Client> probe;
    for (const Case* one : every) {
        const Case& other = *one;
        if (other.what.type == c.what.type && other.what.key == c.what.key) continue;
        if (!probe) probe.emplace(first);
        // Earlier candidates may have left writes waiting in the same probe, so the test is that
        // the queue grew by one and that its newest entry shares a record with the first write.
        const std::size_t waiting = probe->app.replies.waiting.size();
        const std::size_t sent = probe->ask(other.request);
        const std::vector<WaitingWrite>& now = probe->app.replies.waiting;
        const auto waits_on_the_record = [&](const std::vector<WaitingWrite>& w, std::size_t before) {
            return w.size() == before + 1 && share_a_record(w.back().within.records, records);
        };
        if (sent == 0 && waits_on_the_record(now, waiting)) {
            // It waits for the first alone too.
            Client alone(first);
            // In the probe, the candidate could be waiting for a write that an earlier candidate
            // sent. This copy has the first write alone out and an empty queue, hence the count of
            // 0.
            if (alone.ask(other.request) == 0 && waits_on_the_record(alone.app.replies.waiting, 0)) {
                waits_for = alone.app.replies.waiting.back().name;
                return &other;
            }
        }
        if (!probe->app.user || *probe->app.screen != screen) probe.reset();
    }
    return nullptr;
}

// Returns false when there is no pair to test: the first request sent nothing, or no second write
// waits for it. True means the pair was run, not that it passed, as failures are reported through
// the test framework. The demo server is shared, so each way out puts the saved state back.
bool run_waiting(Screen screen, const Case& c, const Harvest& found, const std::vector<const Case*>& every,
                 std::uint32_t fixed_seeds) {
    demo::DemoServer& server = test::sequence_server();
    const auto saved = server.save();
    const std::string where = describe(screen, c);
    Client fresh = Client::reloaded(*c.client);

    // The first write out, and a second of its record that waits for it: of every request found,
    // the screen's first.
    Client first(fresh);
    if (first.ask(c.request) == 0) {
        server.restore(*saved);
        return false;
    }
    std::string waits_for;
    const Case* second = waiting_second(first, screen, c, every, waits_for);
    // Looking for the second write sent requests to the shared server, so its state is put back
    // before the runs that are compared.
    server.restore(*saved);
    if (!second) return false;
    const std::string both = where + " then " + second->what.type + " (" + second->what.key + ")";

    // Both writes are asked before any reply is handed over, so the second starts out waiting. The
    // steps then play, and settle delivers what is left. Server and client both start from the
    // same copies each time, so the steps are what sets two runs apart.
    const auto run = [&](const std::vector<Step>& steps) {
        server.restore(*saved);
        // Marks where this run's changes begin, so that those accepted earlier are cut off when
        // the list is read at the end.
        const std::size_t changes_before = server.accepted_changes().size();
        Client r(fresh);
        Ending e;
        r.ask(c.request);
        r.ask(second->request);
        for (const Step& s : steps) act(r, screen, s, found);
        settle(r);
        const std::vector<std::string> all = server.accepted_changes();
        e.changes.assign(all.begin() + static_cast<std::ptrdiff_t>(changes_before), all.end());
        e.records = server.records();
        for (const Toast& t : r.app.toasts) e.toasts.push_back(t.text);
        e.fault = left_waiting(r.app);
        return e;
    };

    // The first write alone: what it changed the second keeps (it is built over it).
    server.restore(*saved);
    // Three states are compared below: before any write, after the first alone, and after both. If
    // a record goes from A to B with the first write and is A again after both, the second undid
    // it. If it ends as C, the second changed it too, which is allowed.
    const std::map<std::string, std::string> before = server.records();
    std::map<std::string, std::string> first_alone;
    {
        Client r(fresh);
        r.ask(c.request);
        settle(r);
        first_alone = server.records();
    }
    const Ending reference = run({});
    bool fine = true;
    if (!reference.fault.empty()) {
        ADD_FAILURE() << both << ", nothing between: " << reference.fault;
        fine = false;
    }
    for (const auto& [k, v] : first_alone)
        if (const auto was = before.find(k), now = reference.records.find(k);
            was != before.end() && was->second != v && now != reference.records.end() && now->second == was->second) {
            ADD_FAILURE() << both << ", nothing between: the second write undid the first's change of " << k << "\n  " << v;
            fine = false;
        }
    // The second write's toast names its record.
    const bool named = std::any_of(reference.toasts.begin(), reference.toasts.end(),
                                   [&](const std::string& t) { return t.starts_with(waits_for + " : "); });
    // Returns the first mismatch as text, or an empty text for a good run. What is left waiting
    // comes first, then the changes in their order, then the records, as an unfinished run would
    // also differ in the other two.
    const auto check = [&](const std::vector<Step>& steps) -> std::string {
        const Ending e = run(steps);
        if (!e.fault.empty()) return e.fault;
        if (e.changes != reference.changes) {
            std::string out = "the server took";
            for (const std::string& ch : e.changes) out += "\n      " + ch;
            out += "\n    where nothing between takes";
            for (const std::string& ch : reference.changes) out += "\n      " + ch;
            return out;
        }
        if (const std::string d = differences(reference.records, e.records); !d.empty())
            return "the server holds, against nothing between:" + d;
        // The toast is required when the reference run showed one, so a write that gives no such
        // toast with nothing between is not held to it.
        if (named && std::none_of(e.toasts.begin(), e.toasts.end(), [&](const std::string& t) { return t.starts_with(waits_for + " : "); }))
            return "no toast names « " + waits_for + " »";
        return {};
    };
    // Skipped when the reference itself failed, since every drawn run would be measured against a
    // wrong result.
    if (fine) test::run_seeds(fixed_seeds, draw, check, [&](const std::vector<Step>& steps) { return both + ": " + describe(steps); });
    server.restore(*saved);
    return true;
}

}  // namespace confirming_writes
}  // namespace melvora::app
