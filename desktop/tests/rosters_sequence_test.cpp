// Seeded sequences of what a user does with the roster grid (painting cells, member changes,
// saves, the assisted proposal, reloads, another roster or network, a logout), with replies
// handed over late and out of order, against the demo server, which applies every write. Once
// every reply has landed: the server holds each roster as the user had it when it was last sent
// and every member change the user made (a logout takes back those still waiting for a save of
// that session), every roster shows what the user did to it, every proposal that landed showed
// its summary, no write went to a roster the user did not act on, and no save button waits.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "api/endpoints/scheduling.hpp"
#include "app/message/results.hpp"
#include "app/message/rosters.hpp"
#include "app/state/rosters_state.hpp"
#include "app/update/rosters/roster_rules.hpp"
#include "sequence_rig.hpp"

namespace melvora::app {
// Named, not anonymous: the unity build puts this file beside others with helpers of the same names.
namespace rosters_sequence {

enum class Act { Paint, Add, Cycle, Remove, Save, Propose, Reload, ReloadNow, Deliver, DeliverNewest, Select, Network, Relogin };

struct Step {
    Act act = Act::Paint;
    unsigned n = 0;  ///< the step's draw: which cell and brush, driver, roster or reply (counted from the oldest)
};

std::string describe(const std::vector<Step>& steps) {
    static const char* names[] = {"paint",  "add",    "cycle",  "remove", "save",    "propose", "reload",
                                  "reload-now", "deliver", "newest", "select", "network", "relogin"};
    std::string out;
    for (const Step& s : steps) out += std::string(names[static_cast<int>(s.act)]) + "(" + std::to_string(s.n) + ") ";
    return out;
}

std::vector<Step> draw(std::uint32_t seed, std::size_t length) {
    std::mt19937 rng(seed);
    // Painting, saves and handing replies over come most often.
    const Act weighted[] = {Act::Paint,   Act::Paint,   Act::Paint,   Act::Add,     Act::Cycle,  Act::Remove,
                            Act::Save,    Act::Save,    Act::Propose, Act::Reload,  Act::ReloadNow,
                            Act::Deliver, Act::Deliver, Act::Deliver, Act::Deliver, Act::DeliverNewest,
                            Act::Select,  Act::Network, Act::Relogin};
    std::vector<Step> steps;
    for (std::size_t i = 0; i < length; ++i)
        steps.push_back({weighted[rng() % std::size(weighted)], static_cast<unsigned>(rng() % 1000)});
    return steps;
}

/// What the user made of one roster: its cells (the grid as loaded or proposed, then each paint
/// since, in order) and its members.
struct Intent {
    std::int32_t weeks = 1;
    std::vector<RosterCellDto> base;
    /// Painted cells, oldest first: the step that painted it, the cell, the duty (none: rest).
    std::vector<std::tuple<std::size_t, std::uint64_t, std::optional<Uuid>>> paints;
    std::map<Uuid, std::int32_t> members;

    std::vector<RosterCellDto> cells() const {
        RosterDto r;
        r.weekCount = weeks;
        r.cells = base;
        for (const auto& [at, index, duty] : paints) paint_roster_cell(r, index, duty);
        return r.cells;
    }
};

/// A roster as compared: its cells and its members' start weeks by driver.
struct Shape {
    std::vector<RosterCellDto> cells;
    std::map<Uuid, std::int32_t> members;
    friend bool operator==(const Shape&, const Shape&) = default;
};

Shape shape_of(const RosterDto& r) {
    Shape s{r.cells, {}};
    for (const RosterMemberDto& m : r.members) s.members[m.driverId] = m.startWeek;
    return s;
}

Shape shape_of(const Intent& i) { return Shape{i.cells(), i.members}; }

std::string show(const Shape& s) {
    std::string out = "cells";
    for (std::size_t i = 0; i < s.cells.size(); ++i)
        out += std::string(" ") + (s.cells[i].dutyId ? s.cells[i].dutyId->to_string().substr(0, 4) : s.cells[i].rest ? "R" : "-");
    out += "; members";
    for (const auto& [driver, week] : s.members) out += " " + driver.to_string().substr(0, 8) + "@" + std::to_string(week);
    return out;
}

/// One run of a sequence on a fresh client; `settle` says which invariant broke.
struct Run : test::SequenceRig {
    Uuid home, other;
    std::vector<Uuid> rosters;
    std::vector<Uuid> duties;
    std::vector<Uuid> drivers;
    std::map<Uuid, Intent> intent;
    /// Each roster as the user had it when a write of it last went out.
    std::map<Uuid, Shape> sent;
    std::set<Uuid> acted;
    /// The step each proposal on its way was asked at, by the start of its task.
    std::map<std::uint64_t, std::size_t> proposals;
    /// By roster: the start of the last proposal applied.
    std::map<Uuid, std::uint64_t> last_proposal;
    /// What broke while the steps ran, when something did.
    std::string fault;
    std::size_t at = 0;

    explicit Run(demo::DemoServer& s) : SequenceRig(s, Screen::Rosters) {}

    const RosterDto* current() const { return current_roster(h.app); }
    static std::string put_of(const Uuid& id) { return "PUT /api/rosters/" + id.to_string(); }

    /// Hands over reply `i`; a proposal that lands takes the place of the grid as it was asked,
    /// under what was painted since (saved since or not), and shows its summary.
    void hand_over(std::size_t i) {
        const ReplyContext* c = pending[i].context();
        const bool current_session = c && c->session == h.app.replies.session;
        std::optional<std::string> summary;
        if (const auto* p = pending[i].get_if<RosterProposalLoaded>(); p && p->result && current_session) {
            // Only a proposal of its roster applied since it was asked makes it late.
            const bool applied = c->started > last_proposal[p->roster];
            if (applied) {
                last_proposal[p->roster] = c->started;
                summary = p->result->summary;
            }
            if (applied && current() && current()->id == p->roster) {
                Intent& in = intent[p->roster];
                const std::size_t asked = proposals[c->started];
                in.base = p->result->cells;
                std::erase_if(in.paints, [&](const auto& paint) { return std::get<0>(paint) < asked; });
            }
        }
        const std::uint64_t first_new = h.app.next_toast_id;
        deliver(i);
        if (summary && fault.empty() && std::none_of(h.app.toasts.begin(), h.app.toasts.end(), [&](const Toast& t) {
                return t.id >= first_new && t.kind == ToastKind::Info && t.text == *summary;
            }))
            fault = "a proposal landed without its summary \"" + *summary + "\"";
    }

    /// Runs `f`; a write that went out meanwhile carries the roster as the user has it now.
    template <class F>
    void tracking(F f) {
        const std::size_t before = changes().size();
        f();
        const std::vector<std::string> after = changes();
        for (std::size_t i = before; i < after.size(); ++i)
            for (const auto& [id, in] : intent)
                if (after[i] == put_of(id)) sent[id] = shape_of(in);
    }

    void step(const Step& s) {
        ++at;
        tracking([&] { act(s); });
    }

    void act(const Step& s) {
        App& app = h.app;
        switch (s.act) {
            case Act::Paint: {
                const RosterDto* r = current();
                if (!r) return;
                const Intent& in = intent[r->id];
                const std::optional<Uuid> brush =
                    s.n % 3 == 0 || duties.empty() ? std::nullopt : std::optional<Uuid>(duties[(s.n / 3) % duties.size()]);
                const std::uint64_t index = (s.n / 7) % (static_cast<std::uint64_t>(std::max(in.weeks, 1)) * 7);
                const Uuid id = r->id;
                h.send(SelectRosterBrush{brush});
                h.send(PaintRosterCell{index});
                intent[id].paints.emplace_back(at, index, brush);
                acted.insert(id);
                break;
            }
            case Act::Add: {
                const RosterDto* r = current();
                if (!r || drivers.empty()) return;
                const Uuid id = r->id, driver = drivers[s.n % drivers.size()];
                Intent& in = intent[id];
                if (in.members.contains(driver)) return;
                const auto week = euclid_mod(static_cast<std::int64_t>(in.members.size()), std::max(in.weeks, 1));
                hold(app.update(AddRosterMember{driver}));
                in.members[driver] = week;
                acted.insert(id);
                break;
            }
            case Act::Cycle:
            case Act::Remove: {
                const RosterDto* r = current();
                if (!r) return;
                const Uuid id = r->id;
                Intent& in = intent[id];
                if (in.members.empty()) return;
                auto it = std::next(in.members.begin(), static_cast<std::ptrdiff_t>(s.n % in.members.size()));
                const Uuid driver = it->first;
                if (s.act == Act::Cycle) {
                    hold(app.update(CycleRosterMemberWeek{driver}));
                    it->second = euclid_mod(static_cast<std::int64_t>(it->second) + 1, std::max(in.weeks, 1));
                } else {
                    // The "×" asks first.
                    h.send(AskConfirm{confirm_delete("Retirer ?", "", Message{RemoveRosterMember{driver}})});
                    hold(app.update(ConfirmAccepted{}));
                    in.members.erase(it);
                }
                acted.insert(id);
                break;
            }
            case Act::Save: {
                const RosterDto* r = current();
                if (!r) return;
                acted.insert(r->id);
                hold(app.update(SaveRoster{r->id}));
                break;
            }
            case Act::Propose: {
                const RosterDto* r = current();
                if (!r) return;
                acted.insert(r->id);
                // "Proposer une grille assistée", then "Générer la proposition".
                h.send(AskConfirm{confirm_action("Générer ?", "", "Générer la proposition", Message{ProposeRoster{}})});
                const std::size_t older = pending.size();
                hold(app.update(ConfirmAccepted{}));
                for (std::size_t i = older; i < pending.size(); ++i)
                    if (pending[i].get_if<RosterProposalLoaded>() && pending[i].context())
                        proposals[pending[i].context()->started] = at;
                break;
            }
            case Act::Reload: hold(app.reload_screen()); break;
            case Act::ReloadNow: answer_now(app.reload_screen()); break;
            case Act::Deliver:
                if (!pending.empty()) hand_over(s.n % pending.size());
                break;
            case Act::DeliverNewest:
                if (!pending.empty()) hand_over(pending.size() - 1);
                break;
            case Act::Select: hold(app.update(SelectRoster{rosters[s.n % rosters.size()]})); break;
            case Act::Network:
                hold(app.update(SelectNetwork{app.selected_network == home ? other : home}));
                break;
            case Act::Relogin: {
                // A member change whose roster's save is still on its way is sent by no answer of
                // the session: the roster's drivers are the server's again, what its last save sent.
                for (auto& [id, in] : intent)
                    if (app.writing(SaveRoster{id}.op()))
                        if (const auto it = sent.find(id); it != sent.end()) in.members = it->second.members;
                relogin();
                last_proposal.clear();
                break;
            }
        }
    }

    /// What the screen shows of each roster of the home network against what the user did.
    std::string shown(const char* when) const {
        if (h.app.rosters.empty()) return std::string("no roster listed ") + when;
        for (const RosterDto& r : h.app.rosters) {
            const auto it = intent.find(r.id);
            if (it == intent.end()) continue;
            const Shape seen = shape_of(merged_roster(r, h.app.rosters_screen->edits)), want = shape_of(it->second);
            if (seen != want) return "\"" + r.name + "\" " + when + " shows " + show(seen) + "\n  the user made " + show(want);
        }
        return {};
    }

    /// Every reply handed over in the order they came, back on the home network, then a reload answered.
    std::string settle() {
        while (!pending.empty()) tracking([&] { hand_over(0); });
        if (!fault.empty()) return fault;
        for (const Uuid& id : rosters)
            if (h.app.writing(SaveRoster{id}.op())) return "the save of a roster still waits";
        if (h.app.selected_network != home) h.send(SelectNetwork{home});
        h.send(ReloadScreen{});
        if (std::string f = shown("once every reply landed"); !f.empty()) return f;
        for (const auto& [id, want] : sent) {
            const auto it = std::find_if(h.app.rosters.begin(), h.app.rosters.end(), [&](const RosterDto& r) { return r.id == id; });
            if (it == h.app.rosters.end()) return "roster " + id.to_string() + " is gone";
            if (shape_of(*it) != want)
                return "the server holds \"" + it->name + "\" as " + show(shape_of(*it)) + "\n  last sent as " + show(want);
        }
        // A member change is saved at once: the server holds every one the user made.
        for (const RosterDto& r : h.app.rosters)
            if (const auto it = intent.find(r.id); it != intent.end() && shape_of(r).members != it->second.members)
                return "the server holds \"" + r.name + "\" as " + show(shape_of(r)) + "\n  the user made " + show(shape_of(it->second));
        for (const std::string& c : changes())
            if (std::none_of(acted.begin(), acted.end(), [&](const Uuid& id) { return c == put_of(id); }))
                return "a write the user did not make: " + c;
        return {};
    }
};

/// Runs `steps` on a fresh client, the demo's rosters as they were before the first run;
/// empty when every invariant holds.
std::string run(const std::vector<Step>& steps) {
    Run r(test::sequence_server());
    App& app = r.h.app;
    static const std::vector<RosterDto> first(app.rosters.begin(), app.rosters.end());
    if (!std::equal(first.begin(), first.end(), app.rosters.begin(), app.rosters.end())) {
        for (const RosterDto& roster : first)
            if (!api::api_save_roster(*app.api, roster_save_input(roster, app.selected_date), roster.id))
                return "the demo rosters could not be put back";
        r.changes_before = r.server.accepted_changes().size();
        r.h.send(ReloadScreen{});
    }
    if (app.rosters.size() < 2 || app.duty_summaries.empty() || app.drivers.size() < 2 || !app.selected_network)
        return "the demo rosters did not load";
    r.home = *app.selected_network;
    for (const NetworkSummaryDto& n : app.networks)
        if (n.id != r.home) r.other = n.id;
    if (r.other.is_nil()) return "the demo has one network";
    for (const RosterDto& roster : app.rosters) {
        r.rosters.push_back(roster.id);
        Intent& in = r.intent[roster.id];
        in.weeks = effective_weeks(roster);
        in.base = roster.cells;
        for (const RosterMemberDto& m : roster.members) in.members[m.driverId] = m.startWeek;
    }
    for (const DutySummaryDto& d : app.duty_summaries) r.duties.push_back(d.id);
    for (const Driver& d : app.drivers) r.drivers.push_back(d.id);
    for (const Step& s : steps) r.step(s);
    return r.settle();
}

TEST(RosterGridSequences, SeededSequencesKeepWhatTheUserDid) {
    // MELVORA_SEQUENCE_SEEDS runs more seeds by hand; CI runs a fixed few.
    test::run_seeds(12, [](std::uint32_t seed) { return draw(seed, 30); }, run, describe);
}

// Sequences that once failed, kept by name.
TEST(RosterGridSequences, NamedCases) {
    const struct {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"a proposal asked, then a cell painted before it answers", {{Act::Propose, 847}, {Act::Paint, 142}}},
        {"a proposal asked, then a cell painted and saved before it answers",
         {{Act::Propose, 538}, {Act::Paint, 363}, {Act::Save, 936}}},
        {"two proposals asked, then a cell painted before they answer",
         {{Act::Propose, 476}, {Act::Propose, 446}, {Act::Paint, 464}}},
        {"a proposal asked, then a cell painted and sent with a member added, the proposal answered after that save",
         {{Act::Select, 807}, {Act::Save, 142}, {Act::Propose, 424}, {Act::Reload, 552}, {Act::Paint, 543}, {Act::Deliver, 819},
          {Act::Deliver, 85}, {Act::DeliverNewest, 370}, {Act::Add, 804}, {Act::Deliver, 404}}},
        {"a proposal asked, then a cell painted and saved with a member removed, loaded, before it answers",
         {{Act::Save, 142}, {Act::Propose, 424}, {Act::Deliver, 752}, {Act::Paint, 99}, {Act::Remove, 658}, {Act::Deliver, 819},
          {Act::ReloadNow, 932}}},
        {"a proposal asked, a cell painted and a member added, that save accepted and loaded, then the proposal answered",
         {{Act::Propose, 0}, {Act::Paint, 100}, {Act::Add, 20}, {Act::DeliverNewest, 0}, {Act::DeliverNewest, 0},
          {Act::DeliverNewest, 0}, {Act::DeliverNewest, 0}, {Act::DeliverNewest, 0}, {Act::DeliverNewest, 0},
          {Act::Deliver, 0}}},
        {"a cell painted and saved, a proposal asked, the save answered and loaded, then the proposal",
         {{Act::Paint, 100}, {Act::Save, 0}, {Act::Propose, 0}, {Act::Deliver, 0}, {Act::DeliverNewest, 0},
          {Act::DeliverNewest, 0}, {Act::DeliverNewest, 0}, {Act::DeliverNewest, 0}, {Act::Deliver, 0}}},
        {"two members added while the first one's save is out, another network, then that save answered",
         {{Act::Add, 20}, {Act::Add, 21}, {Act::Network, 0}, {Act::Deliver, 0}}},
        {"two members added while the first one's save is out, then a logout",
         {{Act::Add, 20}, {Act::Add, 21}, {Act::Relogin, 0}}},
        {"two members removed, the reload after the first answered after the second",
         {{Act::Remove, 513}, {Act::DeliverNewest, 7}, {Act::Remove, 403}, {Act::Deliver, 131}, {Act::Deliver, 428},
          {Act::Save, 275}}},
    };
    for (const auto& c : cases) EXPECT_EQ(run(c.steps), "") << c.name << ": " << describe(c.steps);
}

}  // namespace rosters_sequence
}  // namespace melvora::app
