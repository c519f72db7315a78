// Every interleaving of a confirming write with what a planner does before its reply lands: for
// each confirming write harvested from the screens, each second write of its record (it waits) and
// each write of another record of the same read (it goes), each change of context, and every order
// of the first reply, the second's and the reads pending (answered in order, newest first, failed,
// or held to the end). Every write the demo server receives is checked against what it holds then
// (the same presses with nothing between tell which fields a press edited); once every reply has
// landed the server holds what the same presses with nothing between leave, and nothing waits.
// The sequences that fail today are listed in `known_faults`, skipped with their steps printed.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "confirming_writes.hpp"
#include "write_oracle.hpp"

namespace melvora::app {
namespace confirming_writes {
namespace interleavings {

/// The sequences that fail today, each as the test prints it. A change that makes one pass
/// takes it out of this list; every sequence not in it must pass.
const std::set<std::string>& known_faults() {
    static const std::set<std::string> faults = {};
    return faults;
}

/// How many test programs' parts share the cases (ctest runs them side by side).
constexpr int kShards = 8;
/// Seconds tried after each first write: of its record, and of another record of its read.
constexpr std::size_t kSameRecord = 2;
constexpr std::size_t kOtherRecord = 1;
/// Clicks and questions of a screen tried as a change of context.
constexpr std::size_t kClicks = 1;
/// How many times in a sequence the reads pending are answered or failed before the end.
constexpr int kReadsTokens = 1;

enum class Kind { Second, Context, FirstReply, SecondReply, Reads };
enum class ReadsAs { InOrder, NewestFirst, Failed };

struct Token {
    Kind kind = Kind::FirstReply;
    std::size_t which = 0;  ///< the second write (Second) or the change (Context)
    ReadsAs reads = ReadsAs::InOrder;
};

/// A second write tried after the first: of its record, or of another record of its read.
struct Second {
    const Case* request;
    bool same_record;
};

/// What one first write is tried with.
struct Plan {
    Screen screen;
    const Case* first;
    const Harvest* found;
    std::vector<Second> seconds;
    std::vector<Step> contexts;
};

/// A point of a sequence: the client, the server's data, what the server received.
struct State {
    Client client;
    std::shared_ptr<const demo::DemoServer::Saved> data;
    std::vector<test::SeenWrite> seen;
    std::vector<std::string> changes;
};

/// What the same presses leave with nothing between them.
struct Reference {
    std::vector<test::SeenWrite> seen;
    std::vector<std::string> changes;
    std::map<std::string, std::string> records;
    std::string fault;
};

using WriteId = std::optional<std::pair<std::string, std::uint64_t>>;

WriteId write_of(const Message& m) { return m.context() ? m.context()->write : std::nullopt; }

/// The reads pending now taken out, in the order they came.
std::vector<Message> take_reads(Client& c) {
    std::vector<Message> out, kept;
    for (Message& m : c.pending) (write_of(m) ? kept : out).push_back(std::move(m));
    c.pending = std::move(kept);
    return out;
}

struct Runner {
    demo::DemoServer& server;
    test::WriteOracle& oracle;
    const Plan& plan;
    Client fresh;
    std::shared_ptr<const demo::DemoServer::Saved> base;
    WriteId first_write;
    /// By the second write tried (none first).
    std::vector<Reference> references;
    std::size_t sequences = 0;
    /// The shortest failing sequences, printed, with what they failed on.
    std::map<std::string, std::string> failures;

    Runner(demo::DemoServer& s, test::WriteOracle& o, const Plan& p, const Client& f) : server(s), oracle(o), plan(p), fresh(f) {}

    /// The data the server holds now, when known.
    const demo::DemoServer::Saved* current = nullptr;

    void restore_to(const std::shared_ptr<const demo::DemoServer::Saved>& data) {
        if (current != data.get()) server.restore(*data);
        current = data.get();
        oracle.take();
    }

    /// Does `t` on the client; false when it has nothing to do (no such reply pending).
    bool apply(Client& c, const Token& t) const {
        switch (t.kind) {
            case Kind::Second: c.ask(plan.seconds[t.which].request->request); return true;
            case Kind::Context: return act(c, plan.screen, plan.contexts[t.which], *plan.found);
            case Kind::FirstReply:
            case Kind::SecondReply:
                for (std::size_t i = 0; i < c.pending.size(); ++i) {
                    const WriteId w = write_of(c.pending[i]);
                    if (w && (t.kind == Kind::FirstReply) == (w == first_write)) {
                        c.deliver(i);
                        return true;
                    }
                }
                return false;
            case Kind::Reads: {
                std::vector<Message> reads = take_reads(c);
                if (reads.empty() || (t.reads == ReadsAs::NewestFirst && reads.size() < 2)) {
                    for (Message& m : reads) c.pending.push_back(std::move(m));
                    return false;
                }
                if (t.reads == ReadsAs::NewestFirst) std::reverse(reads.begin(), reads.end());
                bool failed = false;
                if (t.reads == ReadsAs::Failed)
                    for (Message& m : reads) failed = fail_read(m) || failed;
                if (t.reads == ReadsAs::Failed && !failed) {
                    for (Message& m : reads) c.pending.push_back(std::move(m));
                    return false;
                }
                for (Message& m : reads) c.hold(c.app.update(std::move(m)));
                return true;
            }
        }
        return false;
    }

    /// Whether `apply` would do `t` on `c` (it does nothing where it answers false), told without
    /// a copy of the client for the replies and the reads.
    bool could_apply(const Client& c, const Token& t) const {
        switch (t.kind) {
            case Kind::Second:
            case Kind::Context: return true;
            case Kind::FirstReply:
            case Kind::SecondReply:
                for (const Message& m : c.pending)
                    if (const WriteId w = write_of(m); w && (t.kind == Kind::FirstReply) == (w == first_write)) return true;
                return false;
            case Kind::Reads: {
                std::size_t reads = 0;
                bool failable = false;
                for (const Message& m : c.pending)
                    if (!write_of(m)) {
                        ++reads;
                        if (t.reads == ReadsAs::Failed && !failable) {
                            Message probe(m);
                            failable = fail_read(probe);
                        }
                    }
                if (reads == 0 || (t.reads == ReadsAs::NewestFirst && reads < 2)) return false;
                return t.reads != ReadsAs::Failed || failable;
            }
        }
        return true;
    }

    std::string say(const Client& at, const Token& t) const {
        switch (t.kind) {
            case Kind::Second: {
                const Second& s = plan.seconds[t.which];
                return s.request->button + (s.same_record ? " (même enregistrement)" : " (autre enregistrement)");
            }
            case Kind::Context: return confirming_writes::say(at, plan.screen, plan.contexts[t.which], *plan.found);
            case Kind::FirstReply: return "la réponse de " + plan.first->button + " arrive";
            case Kind::SecondReply: return "la réponse de la seconde écriture arrive";
            case Kind::Reads:
                return t.reads == ReadsAs::InOrder       ? "les lectures en cours arrivent"
                       : t.reads == ReadsAs::NewestFirst ? "les lectures en cours arrivent, la plus récente d'abord"
                                                          : "les lectures en cours échouent";
        }
        return "?";
    }

    /// The planner's steps: the first press, then each token.
    std::string describe_steps(const std::vector<Token>& tokens) const {
        std::string out = std::string(screen_title(plan.screen)) + " : " + plan.first->button + " (" + plan.first->what.type + ")";
        Client at(fresh);
        for (const Token& t : tokens) out += " ; " + say(at, t);
        return out;
    }

    /// The second write a sequence asked, if any.
    std::size_t reference_of(const std::vector<Token>& tokens) const {
        for (const Token& t : tokens)
            if (t.kind == Kind::Second) return t.which + 1;
        return 0;
    }

    /// What a sequence left that nothing between does not, or nothing.
    std::string check(Client c, std::vector<test::SeenWrite> seen, std::vector<std::string> changes,
                      const Reference& ref) {
        const std::size_t from = server.accepted_count();
        settle(c);
        std::vector<test::SeenWrite> settled = oracle.take();
        if (!settled.empty()) current = nullptr;
        for (test::SeenWrite& w : settled) seen.push_back(std::move(w));
        for (std::string& ch : server.accepted_changes(from)) changes.push_back(std::move(ch));
        if (const std::string stale = test::stale_fields(seen, ref.seen); !stale.empty())
            return "a write carried what the server no longer held:" + stale;
        if (std::string fault = left_waiting(c.app); !fault.empty()) return fault;
        if (changes != ref.changes) {
            std::string out = "the server took";
            for (const std::string& ch : changes) out += "\n      " + ch;
            out += "\n    where nothing between takes";
            for (const std::string& ch : ref.changes) out += "\n      " + ch;
            return out;
        }
        // The same bodies in the same order leave the server as nothing between does.
        const bool same_bodies = seen.size() == ref.seen.size() &&
                                 std::equal(seen.begin(), seen.end(), ref.seen.begin(), [](const auto& a, const auto& b) {
                                     return a.request == b.request && a.body == b.body;
                                 });
        if (same_bodies) return {};
        if (const std::string d = differences(ref.records, server.records()); !d.empty())
            return "the server holds, against nothing between:" + d;
        return {};
    }

    /// A sequence run from the start.
    std::string replay(const std::vector<Token>& tokens) {
        restore_to(base);
        current = nullptr;
        const std::size_t from = server.accepted_count();
        Client c(fresh);
        c.ask(plan.first->request);
        for (const Token& t : tokens) (void)apply(c, t);
        std::vector<test::SeenWrite> seen = oracle.take();
        return check(std::move(c), std::move(seen), server.accepted_changes(from), references[reference_of(tokens)]);
    }

    /// The shortest sequences failing, by the steps they take in any order: the same steps in
    /// another order are printed once.
    std::set<std::vector<std::tuple<int, std::size_t, int>>> failed_steps;

    void failed(const std::vector<Token>& tokens) {
        const auto shortest = test::shrink_sequence(tokens, [&](const std::vector<Token>& t) { return replay(t); });
        std::vector<std::tuple<int, std::size_t, int>> steps_taken;
        for (const Token& t : shortest)
            steps_taken.emplace_back(static_cast<int>(t.kind), t.which, static_cast<int>(t.reads));
        std::sort(steps_taken.begin(), steps_taken.end());
        if (!failed_steps.insert(steps_taken).second) return;
        failures[describe_steps(shortest)] = replay(shortest);
    }

    /// Every order of the tokens left (the reads at most twice, in any of their ways, or held).
    /// `at` is this point's own: its last step takes it over instead of a copy.
    void explore(State at, std::vector<Token>& path, std::vector<Token> left, int reads_left) {
        std::vector<Token> options = left;
        if (reads_left > 0)
            for (ReadsAs r : {ReadsAs::InOrder, ReadsAs::NewestFirst, ReadsAs::Failed}) options.push_back({Kind::Reads, 0, r});
        // The steps tried from here: the reads answered twice in a row are answered once.
        std::vector<bool> tried(options.size(), false);
        std::size_t last = options.size();
        for (std::size_t i = 0; i < options.size(); ++i) {
            const Token& t = options[i];
            tried[i] = !(t.kind == Kind::Reads && !path.empty() && path.back().kind == Kind::Reads) && could_apply(at.client, t);
            if (tried[i]) last = i;
        }
        if (left.empty()) {
            ++sequences;
            restore_to(at.data);
            const std::string failure =
                last == options.size() ? check(std::move(at.client), std::move(at.seen), std::move(at.changes), references[reference_of(path)])
                                       : check(at.client, at.seen, at.changes, references[reference_of(path)]);
            if (!failure.empty()) {
                failed(path);
                return;
            }
        }
        for (std::size_t i = 0; i < options.size(); ++i) {
            if (!tried[i]) continue;
            const Token t = options[i];
            restore_to(at.data);
            const std::size_t from = server.accepted_count();
            State next = i == last ? State{std::move(at.client), at.data, std::move(at.seen), std::move(at.changes)}
                                   : State{at.client, at.data, at.seen, at.changes};
            const bool did = apply(next.client, t);
            std::vector<test::SeenWrite> sent = oracle.take();
            if (!sent.empty()) {
                // The server took a write: this point has data of its own.
                for (test::SeenWrite& w : sent) next.seen.push_back(std::move(w));
                for (std::string& ch : server.accepted_changes(from)) next.changes.push_back(std::move(ch));
                next.data = server.save();
                current = next.data.get();
            }
            if (!did) continue;
            std::vector<Token> rest = left;
            if (t.kind != Kind::Reads) rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(i));
            path.push_back(t);
            explore(std::move(next), path, std::move(rest), reads_left - (t.kind == Kind::Reads ? 1 : 0));
            path.pop_back();
        }
    }

    Reference reference(const std::optional<std::size_t>& second) {
        restore_to(base);
        current = nullptr;
        const std::size_t from = server.accepted_count();
        Client c(fresh);
        c.ask(plan.first->request);
        if (second) c.ask(plan.seconds[*second].request->request);
        settle(c);
        Reference r{oracle.take(), server.accepted_changes(from), server.records(), left_waiting(c.app)};
        return r;
    }

    /// Every sequence of the plan; false when the first write starts none.
    bool run() {
        base = server.save();
        current = base.get();
        {
            Client first(fresh);
            if (first.ask(plan.first->request) == 0) return false;
            first_write = write_of(first.pending[*first.write_reply()]);
            current = nullptr;
        }
        references.push_back(reference(std::nullopt));
        for (std::size_t s = 0; s < plan.seconds.size(); ++s) references.push_back(reference(s));
        for (std::size_t r = 0; r < references.size(); ++r)
            if (!references[r].fault.empty()) {
                std::vector<Token> none;
                if (r > 0) none.push_back({Kind::Second, r - 1});
                failures[describe_steps(none)] = "nothing between: " + references[r].fault;
            }
        restore_to(base);
        current = nullptr;
        const std::size_t from = server.accepted_count();
        State start{fresh, nullptr, {}, {}};
        start.client.ask(plan.first->request);
        start.seen = oracle.take();
        start.changes = server.accepted_changes(from);
        start.data = server.save();
        current = start.data.get();
        // Each second (or none), asked while the first is out, with each change of context (or
        // none), in every order of the replies and the reads.
        for (std::size_t s = 0; s <= plan.seconds.size(); ++s) {
            State after_second = start;
            std::vector<Token> path;
            if (s > 0) {
                restore_to(start.data);
                const std::size_t sent_from = server.accepted_count();
                const Token t{Kind::Second, s - 1};
                apply(after_second.client, t);
                for (test::SeenWrite& w : oracle.take()) after_second.seen.push_back(std::move(w));
                for (std::string& ch : server.accepted_changes(sent_from)) after_second.changes.push_back(std::move(ch));
                after_second.data = server.save();
                current = after_second.data.get();
                path.push_back(t);
            }
            for (std::size_t x = 0; x <= plan.contexts.size(); ++x) {
                std::vector<Token> left{{Kind::FirstReply}};
                if (s > 0) left.push_back({Kind::SecondReply});
                if (x > 0) left.push_back({Kind::Context, x - 1});
                explore(x == plan.contexts.size() ? std::move(after_second) : after_second, path, std::move(left), kReadsTokens);
            }
        }
        restore_to(base);
        return true;
    }
};

/// A record key list of the write a request starts on `first`'s copy, and its confirm channels.
struct Started {
    std::vector<std::string> records;
    std::vector<std::string> channels;
};

std::optional<Started> started(Client& c, std::size_t before) {
    for (std::size_t i = before; i < c.pending.size(); ++i)
        if (const ReplyContext* ctx = c.pending[i].context(); ctx && ctx->write) {
            Started s{ctx->records, {}};
            if (ctx->confirm) s.channels = ctx->confirm->channels;
            return s;
        }
    return std::nullopt;
}

/// The seconds tried after `c`: the writes of its record that wait for it, and the writes of
/// another record whose acceptance confirms a read its acceptance confirms too.
std::vector<Second> seconds_of(const Client& fresh, const Case& c, const std::vector<const Case*>& every,
                               std::size_t same_records = kSameRecord, std::size_t other_records = kOtherRecord) {
    demo::DemoServer& server = test::sequence_server();
    const auto saved = server.save();
    Client first(fresh);
    std::vector<Second> out;
    if (first.ask(c.request) == 0) return out;
    const ReplyContext& ctx = *first.pending[*first.write_reply()].context();
    const std::vector<std::string> records = ctx.records;
    const std::vector<std::string> channels = ctx.confirm ? ctx.confirm->channels : std::vector<std::string>{};
    const auto after_first = server.save();
    std::size_t same = 0, other = 0;
    for (const Case* one : every) {
        if (same >= same_records && other >= other_records) break;
        if (one->what.type == c.what.type && one->what.key == c.what.key) continue;
        Client alone(first);
        const std::size_t before = alone.pending.size();
        const std::size_t sent = alone.ask(one->request);
        if (sent == 0 && alone.app.replies.waiting.size() == first.app.replies.waiting.size() + 1 &&
            share_a_record(alone.app.replies.waiting.back().within.records, records)) {
            if (same++ < same_records) out.push_back({one, true});
        } else if (sent > 0 && alone.app.user) {
            const auto s = started(alone, before);
            const bool same_read = s && std::any_of(s->channels.begin(), s->channels.end(), [&](const std::string& ch) {
                return std::find(channels.begin(), channels.end(), ch) != channels.end();
            });
            if (s && !share_a_record(s->records, records) && same_read && other++ < other_records)
                out.push_back({one, false});
        }
        if (sent > 0) server.restore(*after_first);
    }
    server.restore(*saved);
    return out;
}

/// The changes of context tried on a screen: those that start a read there, and the clicks,
/// trips and questions of the screen.
std::vector<Step> contexts_of(const Client& fresh, Screen screen, const Case& c, const Harvest& found) {
    demo::DemoServer& server = test::sequence_server();
    const auto saved = server.save();
    const auto& screens = all_screens();
    // An "away" step's draw: the next screen, its reads held, failed or answered.
    const auto away = [&](unsigned how) {
        for (unsigned n = 0;; ++n)
            if (n / 32 % 3 == how && screens[n % screens.size()] != screen) return n;
    };
    // The screen opened again with its reads held: the replies' orders answer or fail them.
    std::vector<Step> candidates = {{Act::CtrlClick, 1}, {Act::Trip, 1},    {Act::Day, 1},    {Act::Month, 1},
                                    {Act::Network, 0},   {Act::Line, 0},    {Act::Away, away(0)}, {Act::Reload, 0},
                                    {Act::Relogin, 0}};
    for (unsigned k = 0; k < std::min(kClicks, found.clicks.size()); ++k) candidates.push_back({Act::Click, k});
    for (unsigned k = 0; k < std::min(kClicks, found.asks.size()); ++k) candidates.push_back({Act::Dialog, k});
    Client first(fresh);
    first.ask(c.request);
    const auto after_first = server.save();
    std::vector<Step> out;
    for (const Step& s : candidates) {
        Client probe(first);
        const std::size_t before = probe.pending.size();
        if (!act(probe, screen, s, found)) continue;
        // A change that reads nothing changes nothing a reply depends on, but a selection.
        const bool selects = s.act == Act::Click || s.act == Act::CtrlClick || s.act == Act::Trip || s.act == Act::Dialog;
        if (selects || probe.pending.size() > before) out.push_back(s);
        server.restore(*after_first);
    }
    server.restore(*saved);
    return out;
}

/// The demo server's reads answered from what it read of the same data before, while it lives.
struct CachedReads {
    demo::DemoServer& server;
    explicit CachedReads(demo::DemoServer& s) : server(s) { server.cache_reads(true); }
    ~CachedReads() { server.cache_reads(false); }
};

/// Whether the case's key names the record it writes ("regimes.save:<id>").
bool on_a_record(const Case& c) {
    const auto colon = c.what.key.rfind(':');
    return colon != std::string::npos && static_cast<bool>(Uuid::parse(std::string_view(c.what.key).substr(colon + 1)));
}

/// The cases of every screen, in one order for every part.
struct AllCases {
    Screens screens;
    std::vector<std::pair<Screen, Harvest>> found;
    std::vector<std::pair<std::size_t, const Case*>> cases;  // (screen's index in found, case)
    std::vector<std::vector<const Case*>> every;
    /// The writes behind a selection, by the screen's index in `found`: each a first write, whose
    /// seconds are tried among the others of its selection first.
    std::vector<std::vector<Case>> selected;
    std::map<const Case*, std::vector<const Case*>> every_of_selected;

    /// The requests a first write's seconds are drawn from.
    const std::vector<const Case*>& seconds_from(std::size_t at, const Case* c) const {
        const auto it = every_of_selected.find(c);
        return it == every_of_selected.end() ? every[at] : it->second;
    }

    AllCases() {
        std::set<std::string> from_views;
        for (Screen s : all_screens()) {
            found.emplace_back(s, harvest(s, screens.clients.at(s)));
            for (const Case& c : found.back().second.cases) from_views.insert(c.what.type);
            selected.push_back(follow_ups(s, screens.clients.at(s)));
            // A write a selection reaches with its edits is not tried again without them.
            for (const Case& c : selected.back()) from_views.insert(c.what.type);
        }
        for (auto& [s, c] : payload_free(screens.clients, from_views))
            for (auto& [on, on_screen] : found)
                if (on == s) on_screen.cases.push_back(std::move(c));
        for (std::size_t i = 0; i < found.size(); ++i) {
            const auto& [s, on_screen] = found[i];
            std::vector<const Case*> all;
            for (const Case& c : on_screen.cases) all.push_back(&c);
            for (const Case& c : selected[i]) all.push_back(&c);
            for (const Case& c : on_screen.requests) all.push_back(&c);
            for (const auto& [other, there] : found)
                if (other != s) {
                    for (const Case& c : there.cases) all.push_back(&c);
                    for (const Case& c : there.requests) all.push_back(&c);
                }
            every.push_back(std::move(all));
            // One first write of each kind a screen: the same on another record goes the same way.
            // A kind's case on a record goes before its case on none (a new regime's empty form).
            std::vector<const Case*> kinds;
            for (const Case& c : on_screen.cases) {
                const auto it = std::find_if(kinds.begin(), kinds.end(), [&](const Case* k) { return k->what.type == c.what.type; });
                if (it == kinds.end()) kinds.push_back(&c);
                else if (!on_a_record(**it) && on_a_record(c)) *it = &c;
            }
            for (const Case* c : kinds) cases.emplace_back(i, c);
            for (const Case& c : selected[i]) {
                cases.emplace_back(i, &c);
                std::vector<const Case*> first_theirs;
                for (const Case& k : selected[i]) first_theirs.push_back(&k);
                first_theirs.insert(first_theirs.end(), every.back().begin(), every.back().end());
                every_of_selected.emplace(&c, std::move(first_theirs));
            }
        }
    }
};

/// The cases as `AllCases` finds them on the server's data, found once for every part while the
/// data stay those it left: each part leaves the data as it found them, and the requests without
/// a payload that finding the cases sends on copies of the clients leave the same records when
/// sent again (but for the clock's stamps).
const AllCases& cases_now() {
    demo::DemoServer& server = test::sequence_server();
    // After the server: let go before it at exit.
    static std::unique_ptr<const AllCases> kept;
    static std::uint64_t left_at = 0;
    if (!kept || server.data_version() != left_at) {
        kept.reset();
        kept = std::make_unique<const AllCases>();
        left_at = server.data_version();
    }
    return *kept;
}

class ConfirmingWriteInterleavings : public ::testing::TestWithParam<int> {};

// The part `GetParam()` of the cases: every interleaving of each.
TEST_P(ConfirmingWriteInterleavings, EveryWriteCarriesWhatTheServerHolds) {
    // A request that opens a file dialog fails at once instead of waiting for a user.
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    const auto began = std::chrono::steady_clock::now();
    const AllCases& all = cases_now();
    demo::DemoServer& server = test::sequence_server();
    test::WriteOracle oracle(server);
    const CachedReads cached(server);
    std::size_t sequences = 0, plans = 0;
    std::vector<std::pair<std::string, std::string>> known, fresh_faults;
    for (std::size_t i = static_cast<std::size_t>(GetParam()); i < all.cases.size(); i += kShards) {
        const auto& [at, c] = all.cases[i];
        const Screen screen = all.found[at].first;
        // MELVORA_INTERLEAVINGS runs by hand only the first writes whose screen or type it names.
        if (const char* only = std::getenv("MELVORA_INTERLEAVINGS");
            only && describe(screen, *c).find(only) == std::string::npos)
            continue;
        Client fresh = Client::reloaded(*c->client);
        Plan plan{screen, c, &all.found[at].second, seconds_of(fresh, *c, all.seconds_from(at, c)),
                  contexts_of(fresh, screen, *c, all.found[at].second)};
        Runner runner(server, oracle, plan, fresh);
        const auto plan_began = std::chrono::steady_clock::now();
        if (!runner.run()) continue;
        ++plans;
        std::cout << screen_title(screen) << " / " << c->what.type << " " << c->button << ": " << plan.seconds.size()
                  << " seconds, " << plan.contexts.size() << " contexts, " << runner.sequences << " sequences, "
                  << runner.failures.size() << " failing, "
                  << std::chrono::duration<double>(std::chrono::steady_clock::now() - plan_began).count() << " s" << std::endl;
        sequences += runner.sequences;
        for (auto& [steps, failure] : runner.failures)
            (known_faults().count(steps) ? known : fresh_faults).emplace_back(steps, failure);
        // A known fault of this first write that passes now leaves the list.
        const std::string first = runner.describe_steps({});
        for (const std::string& k : known_faults())
            if (k.starts_with(first) && (k.size() == first.size() || k.compare(first.size(), 3, " ; ") == 0) &&
                !runner.failures.count(k))
                std::cout << "passes now, to take out of known_faults: " << k << "\n";
    }
    for (const auto& [steps, failure] : fresh_faults) ADD_FAILURE() << steps << "\n    " << failure;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    std::cout << "part " << GetParam() << ": " << plans << " first writes, " << sequences << " sequences, "
              << known.size() << " known faults, " << fresh_faults.size() << " new, " << seconds << " s\n";
    if (!known.empty() && fresh_faults.empty()) {
        std::string list;
        for (const auto& [steps, failure] : known) list += "\n  known fault: " + steps + "\n    " + failure;
        GTEST_SKIP() << known.size() << " known faults of " << sequences << " sequences (the others pass):" << list;
    }
}

// The oracle bites: a client that builds the second write of a record over its loaded copy from
// before the first write's acceptance (as one that took the loaded copy over the kept one, or was
// freed by a dropped read) sends a field the server no longer holds. Wherever such a stale write
// leaves the server otherwise than the same writes with nothing between, the oracle failed one of
// its requests.
TEST(ConfirmingWriteInterleavings, TheOracleFailsAWriteBuiltOverAnOlderCopy) {
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    const AllCases& all = cases_now();
    demo::DemoServer& server = test::sequence_server();
    test::WriteOracle oracle(server);
    const CachedReads cached(server);
    std::size_t stale_pairs = 0, bitten = 0;
    for (const auto& [at, c] : all.cases) {
        const Screen screen = all.found[at].first;
        // The screens whose writes build on records of a whole read (a graph, a day's plan).
        if (screen != Screen::Graph && screen != Screen::DayPlanning) continue;
        const Client fresh = Client::reloaded(*c->client);
        for (const Second& second : seconds_of(fresh, *c, all.every[at], 4, 0)) {
            if (!second.same_record) continue;
            const auto base = server.save();
            const auto run = [&](bool stale) {
                server.restore(*base);
                oracle.take();
                Client first(fresh), other(fresh);
                first.ask(c->request);
                settle(first);
                Client& late = stale ? other : first;
                late.ask(second.request->request);
                settle(late);
                return std::pair(oracle.take(), server.records());
            };
            const auto [reference, kept] = run(false);
            const auto [seen, held] = run(true);
            server.restore(*base);
            if (differences(kept, held).empty()) continue;
            ++stale_pairs;
            const std::string found = test::stale_fields(seen, reference, true);
            if (!found.empty()) ++bitten;
            std::cout << screen_title(screen) << " : " << c->button << " puis " << second.request->button << found << "\n";
            EXPECT_FALSE(found.empty()) << screen_title(screen) << " : " << c->button << " puis " << second.request->button
                                        << ", built over the copy from before the first: the server holds"
                                        << differences(kept, held) << "\n  and the oracle found no stale field";
        }
    }
    std::cout << bitten << " of " << stale_pairs << " stale second writes failed by the oracle\n";
    EXPECT_GT(stale_pairs, 0u) << "no second write built over an older copy changes what the server holds";
}

INSTANTIATE_TEST_SUITE_P(Parts, ConfirmingWriteInterleavings, ::testing::Range(0, kShards));

}  // namespace interleavings
}  // namespace confirming_writes
}  // namespace melvora::app
