// Rosters and agent services.
#include <algorithm>
#include <string>
#include <utility>

#include "api/endpoints/labels.hpp"
#include "api/endpoints/paths.hpp"
#include "app/message/rosters.hpp"
#include "app/state/app.hpp"
#include "app/state/rosters_state.hpp"
#include "app/tasks/record_tasks.hpp"
#include "app/tasks/roster_tasks.hpp"
#include "app/tasks/screen_tasks.hpp"
#include "app/update/form_text.hpp"
#include "app/update/load_helpers.hpp"
#include "app/message/overloaded.hpp"
#include "app/update/record_writes.hpp"
#include "app/update/rosters/roster_rules.hpp"
#include "app/update/unanswered_create.hpp"
#include "util/dates.hpp"

namespace melvora::app {

namespace {

const RosterDto* loaded_roster(const App& app, const Uuid& id) {
    for (const auto& r : app.rosters)
        if (r.id == id) return &r;
    return nullptr;
}

/// The side-panel texts taken from the roster as shown, and its day asked for. Kept for the
/// roster already shown: a week text typed that does not read, which no edit holds, stays.
Task show_roster(App& app, const Uuid& id, FillMode mode) {
    if (const RosterDto* loaded = loaded_roster(app, id)) {
        const RosterDto r = merged_roster(*loaded, app.rosters_screen->edits);
        app.roster_form_name = r.name;
        if (mode == FillMode::Whole || read_week_count(app.roster_form_weeks))
            app.roster_form_weeks = std::to_string(effective_weeks(r));
    }
    // The day shown belongs to this roster and day: another roster's or day's never lands here.
    if (!app.api) return Task::none();
    return app.within(task_roster_day(app.api, id, app.selected_date), Within{}.in(Scope::Roster | Scope::Day));
}

/// A new roster: the rosters of its network, the name field, emptied as the create's own reply would.
/// Sent without cells nor members, it is listed with the server's.
struct RosterCreate {
    using Listed = RosterDto;
    static constexpr std::string_view key = "rosters.new";
    static constexpr bool adoption_answers = true;
    static constexpr std::string_view filled_by_server[] = {"cells", "members"};
    [[nodiscard]] static const std::vector<RosterDto>* list(App& app, const SentCreate& c) {
        return app.selected_network.get() == c.parent ? app.rosters.get() : nullptr;
    }
    [[nodiscard]] static bool moved_on(App& app, const SentCreate& c) {
        return named("Roulement", trim_unicode_whitespace(app.new_roster_name)) != c.what;
    }
    static void adopt(App& app, const RosterDto&, const SentCreate&) {
        app.new_roster_name.clear();
        app.open_form(key);
    }
    [[nodiscard]] static std::vector<std::string> channels() { return {Message::channel_of<RostersLoaded>()}; }
    [[nodiscard]] static Task load(App& app, const SentCreate& c) {
        if (!app.api || !c.parent) return Task::none();
        return app.within(task_load_rosters(app.api, *c.parent), Within{}.in(Scope::Network));
    }
};

Task rosters_loaded(App& app, RostersLoaded& x) {
    if (!x.result) {
        app.handle_api_error(std::move(x.result).error());
        return Task::none();
    }
    app.rosters = Loaded(std::move(x.result->first));
    // The edits of the saves accepted meanwhile are in the list now; the others stay on top.
    app.rosters_screen->edits.loaded(app.replies.applying);
    app.duty_summaries = std::move(x.result->second);
    const bool kept = app.selected_roster_id &&
                      std::any_of(app.rosters.begin(), app.rosters.end(),
                                  [&](const RosterDto& r) { return r.id == *app.selected_roster_id; });
    tell_unanswered_create<RosterCreate>(app);
    if (!kept) {
        app.enter(Scope::Roster, app.rosters.empty() ? std::nullopt : std::optional<Uuid>(app.rosters.front().id));
    }
    if (!app.selected_roster_id) return Task::none();
    return show_roster(app, *app.selected_roster_id, kept ? FillMode::KeepEdits : FillMode::Whole);
}

/// Accepted, the roster the server answered is the loaded one: a list load started before no
/// longer replaces it, so its settled edits never show the old cells or members again.
Confirm confirming_roster(const Uuid& id) {
    Confirm c;
    c.channels = {Message::channel_of<RostersLoaded>()};
    c.apply = [id](App& app, const Message& m) {
        const auto* saved = m.get_if<RosterSaved>();
        if (!saved || !saved->result || !loaded_roster(app, id)) return false;
        std::vector<RosterDto> list(app.rosters.begin(), app.rosters.end());
        for (RosterDto& r : list)
            if (r.id == id) r = *saved->result;
        app.rosters = Loaded(std::move(list));
        return true;
    };
    return c;
}

/// Sends roster `id` as shown now, from `base` when it is no longer listed (another network is
/// shown). While its own save is in flight nothing goes: that save's answer sends what changed
/// meanwhile.
Task save_roster(App& app, const Uuid& id, const RosterDto* base = nullptr) {
    const Confirms op = SaveRoster{id}.op();
    const RosterDto* loaded = loaded_roster(app, id);
    if (!loaded) loaded = base;
    if (!app.api || !loaded || app.writing(op)) return Task::none();
    const auto& edits = app.rosters_screen->edits;
    const RosterDto r = merged_roster(*loaded, edits);
    return app.start_write(task_save_roster(app.api, id, roster_save_input(r, app.selected_date)), op, confirming_roster(id),
                           Within{}.sending(edits.sent(id)).on_record("rosters:" + id.to_string()));
}

Task roster_saved(App& app, RosterSaved& x, const Message& m) {
    auto& edits = app.rosters_screen->edits;
    // The toast, and a creation's reload, came with the outcome.
    if (x.creation) {
        // Emptied only now, and only when nothing else was typed meanwhile.
        if (x.result && trim_unicode_whitespace(app.new_roster_name) == x.name) app.new_roster_name.clear();
        return Task::none();
    }
    const SentEdits* sent = sent_edits(m);
    if (!sent) return Task::none();
    // Refused: a member changed while it was on its way is still asked for, sent now.
    if (!x.result)
        return edits.members.any_unsent(*sent, [&](const auto& k) { return k.first == x.roster; }) ? save_roster(app, x.roster)
                                                                                                   : Task::none();
    // What it sent goes from the overlay once the list is loaded again; cells painted over a
    // proposal that came after it went out stay painted over that proposal.
    const bool proposed_since = edits.grids.any_unsent(*sent, [&](const Uuid& k) { return k == x.roster; });
    edits.accepted(*sent, app.replies.arrived, !proposed_since);
    // A member of this roster changed while it was on its way: sent now, for this roster (from the
    // roster it answered when another network is shown), before a reload shows the server's
    // members without the change.
    if (edits.members.any_unsent(*sent, [&](const auto& k) { return k.first == x.roster; }))
        if (Task again = save_roster(app, x.roster, &*x.result); !again.is_none()) return again;
    return app.reload_screen();
}

Task create_roster(App& app, const CreateRoster& x) {
    if (!app.api || !app.selected_network || app.writing(x.op())) return Task::none();
    const std::string name(trim_unicode_whitespace(app.new_roster_name));
    if (name.empty()) {
        app.push_toast(ToastKind::Warning, "Donnez un nom au roulement.");
        return Task::none();
    }
    std::int32_t weeks = 4;
    FormReader r;
    r.whole("weeks", "Semaines", app.new_roster_weeks, weeks, 4);
    if (r.refuse(app, "Valeur illisible, roulement non créé")) return Task::none();
    RosterInput in{*app.selected_network, name, app.selected_date, std::clamp(weeks, 1, 26), std::nullopt,
                   std::nullopt};
    SentCreate create{.body = json_value_of(in), .parent = app.selected_network.get(), .what = named("Roulement", name)};
    // The roster as pressed; one an earlier session's create made answers it.
    CreateBuild build = [in, create, op = OpKey(x.op()), instance = create_form_instance<RosterCreate>(app)](
                            App& a, const std::optional<Uuid>& made) mutable -> std::optional<BuiltWrite> {
        if (made) return std::nullopt;
        create.listed = listed_ids(a.rosters);
        return kept_as_create<RosterCreate>(BuiltWrite{task_create_roster(a.api, in), std::nullopt}, op, std::move(create), instance);
    };
    return start_create<RosterCreate>(app, x.op(), std::move(build), Within{}.form(std::string(RosterCreate::key)));
}

Task add_member(App& app, const Uuid& driver) {
    if (driver.is_nil()) return Task::none();
    const std::optional<RosterDto> r = shown_roster(app);
    if (!r) return Task::none();
    if (std::any_of(r->members.begin(), r->members.end(), [&](const RosterMemberDto& m) { return m.driverId == driver; }))
        return Task::none();
    RosterMemberDto m;
    m.driverId = driver;
    if (const Driver* d = app.drivers.find(driver)) m.driverName = full_name(*d);
    m.startWeek = euclid_mod(static_cast<std::int64_t>(r->members.size()), effective_weeks(*r));
    app.rosters_screen->edits.members.mark({r->id, driver}, std::move(m));
    return save_roster(app, r->id);
}

Task cycle_member(App& app, const Uuid& driver) {
    const std::optional<RosterDto> r = shown_roster(app);
    if (!r) return Task::none();
    for (RosterMemberDto m : r->members)
        if (m.driverId == driver) {
            m.startWeek = euclid_mod(static_cast<std::int64_t>(m.startWeek) + 1, effective_weeks(*r));
            app.rosters_screen->edits.members.mark({r->id, driver}, std::move(m));
            break;
        }
    return save_roster(app, r->id);
}

Task remove_member(App& app, const Uuid& driver) {
    const std::optional<RosterDto> r = shown_roster(app);
    if (!r) return Task::none();
    app.rosters_screen->edits.members.mark({r->id, driver}, std::nullopt);
    return save_roster(app, r->id);
}

Task proposal_loaded(App& app, RosterProposalLoaded& x, const Message& m) {
    if (!x.result) {
        app.handle_api_error(std::move(x.result).error());
        return Task::none();
    }
    // Asked for another roster than the one now shown: its grid never lands on this one, yet its
    // summary is still worth reading.
    if (const RosterDto* r = current_roster(app); r && r->id == x.roster) {
        // The proposal is the whole grid, each cell as proposed: what was painted before it was
        // asked goes, what was painted since stays on top, saved since or not.
        auto& edits = app.rosters_screen->edits;
        const ReplyContext* c = m.context();
        const std::uint64_t asked_at = c ? c->started : 0;
        RosterDto proposed = merged_roster(*r, edits);
        proposed.cells = std::move(x.result->cells);
        for (auto it = edits.painted.begin(); it != edits.painted.end();) {
            const auto& [key, paint] = *it;
            if (key.first != r->id) {
                ++it;
            } else if (paint.after > asked_at) {
                paint_roster_cell(proposed, key.second, paint.duty);
                ++it;
            } else {
                // Painted before this proposal: any proposal asked earlier is late now.
                it = edits.painted.erase(it);
            }
        }
        if (const SentEdits* asked = sent_edits(m)) edits.cells.settle(*asked);
        edits.grids.mark(r->id, std::move(proposed.cells));
    }
    app.push_toast(ToastKind::Info, std::move(x.result->summary));
    return Task::none();
}

Task crew_loaded(App& app, CrewPatternsLoaded& x) {
    if (x.key.pattern != app.rosters_screen->crew_pattern_of(app.selected_network)) return Task::none();
    if (!x.result) {
        app.handle_api_error(std::move(x.result).error());
        return Task::none();
    }
    app.put(app.crew_board, std::move(*x.result));
    // A reload keeps the codes typed and not saved yet.
    app.edit(app.crew_edits).loaded(app.replies.applying);
    return Task::none();
}

/// The crew board of the network shown: its services' save and its workbook import wait for each other.
std::string crew_record(const App& app) {
    return "crews:" + (app.selected_network ? app.selected_network->to_string() : std::string());
}

Task save_crew_services(App& app) {
    if (!app.api || !app.selected_network) return Task::none();
    std::vector<CrewServiceInput> rows;
    rows.reserve(app.read(app.crew_edits).size());
    app.read(app.crew_edits).each([&](const Uuid& trip, const std::string& text) {
        const std::string code(trim_unicode_whitespace(text));
        rows.push_back({trip, code.empty() ? std::nullopt : std::optional<std::string>(code)});
    });
    // Accepted, the codes it sent are the board's at once. A board asked before (another pattern
    // chosen meanwhile) still lands: the codes stay on top of it until the board is read again.
    Confirm confirm = Confirm::patch({}, [rows](App& a, const Message&) {
        if (!a.read(a.crew_board)) return false;
        CrewBoardDto board = *a.read(a.crew_board);
        for (const CrewServiceInput& in : rows)
            for (CrewTripDto& trip : board.rows)
                if (trip.id == in.tripId) trip.service = in.service;
        a.put(a.crew_board, std::move(board));
        return true;
    });
    // The codes typed on this network go to this network only.
    return app.start_write(task_assign_crew_services(app.api, *app.selected_network, std::move(rows)),
                           SaveCrewServices{}.op(), std::move(confirm),
                           Within{}.in(Scope::Network).sending(app.read(app.crew_edits).sent()).on_record(crew_record(app)));
}

Task crew_assigned(App& app, const AgentServicesAssigned& x, const Message& m) {
    // The codes it sent go from the overlay once the board is loaded again (the outcome's reload).
    if (x.result)
        if (const SentEdits* sent = sent_edits(m)) app.edit(app.crew_edits).accepted(*sent, app.replies.arrived);
    return Task::none();
}

}  // namespace

Task update_rosters(App& app, Message m) {
    return m.visit<RostersMessage>(
        Arms{
            [&](RostersLoaded& x) { return rosters_loaded(app, x); },
            [&](SelectRoster& x) {
                // The roster already shown keeps what was typed in its panel.
                const FillMode mode = current_roster(app) && current_roster(app)->id == x.id ? FillMode::KeepEdits : FillMode::Whole;
                app.enter(Scope::Roster, x.id);
                return show_roster(app, x.id, mode);
            },
            [&](SelectRosterBrush& x) {
                app.put(app.roster_brush, x.id);
                return Task::none();
            },
            [&](PaintRosterCell& x) {
                // Past the grid's weeks × 7 cells, a paint changes nothing.
                const std::optional<RosterDto> r = shown_roster(app);
                if (r && x.index < std::max<std::size_t>(r->cells.size(), static_cast<std::size_t>(effective_weeks(*r)) * 7)) {
                    auto& edits = app.rosters_screen->edits;
                    edits.cells.mark({r->id, x.index}, app.read(app.roster_brush));
                    edits.painted[{r->id, x.index}] = CellPaint{app.read(app.roster_brush), app.replies.next_token};
                }
                return Task::none();
            },
            [&](ProposeRoster&) {
                const RosterDto* r = current_roster(app);
                if (!app.api || !r) return Task::none();
                // The cells painted by now are the ones its grid replaces.
                const Uuid id = r->id;
                return app.within(task_propose_roster(app.api, id,
                                                      RosterProposalInput{proposal_pattern_ids(app.duty_summaries), "Balanced"}),
                                  Within{}.sending(app.rosters_screen->edits.cells.sent(
                                      [&](const auto& k) { return k.first == id; })));
            },
            [&](RosterProposalLoaded& x) { return proposal_loaded(app, x, m); },
            [&](SaveRoster& x) {
                // Its button waits while the roster's save is in flight: a second press sends nothing.
                const RosterDto* r = x.roster ? loaded_roster(app, *x.roster) : current_roster(app);
                return r ? save_roster(app, r->id) : Task::none();
            },
            [&](RosterSaved& x) { return roster_saved(app, x, m); },
            [&](CrewPatternsLoaded& x) { return crew_loaded(app, x); },
            [&](SelectCrewPattern& x) {
                if (!app.api || !app.selected_network) return Task::none();
                auto& box = *app.rosters_screen;
                box.crew_network = app.selected_network;
                box.crew_pattern = x.id;
                return app.within(task_load_network_crew_board(app.api, *app.selected_network, x.id),
                                  Within{}.in(Scope::Network));
            },
            [&](CrewServiceChanged& x) {
                app.edit(app.crew_edits).mark(x.trip_id, std::move(x.text));
                return Task::none();
            },
            [&](SaveCrewServices&) { return save_crew_services(app); },
            [&](AgentServicesAssigned& x) { return crew_assigned(app, x, m); },
            [&](ListSearchChanged& x) {
                app.list_search = std::move(x.text);
                return Task::none();
            },
            [&](NewRosterNameChanged& x) {
                app.new_roster_name = std::move(x.text);
                return Task::none();
            },
            [&](NewRosterWeeksChanged& x) {
                app.new_roster_weeks = std::move(x.text);
                return Task::none();
            },
            [&](CreateRoster& x) { return create_roster(app, x); },
            [&](DeleteRoster& x) {
                if (!app.api || delete_already_out(app, x.op())) return Task::none();
                app.enter(Scope::Roster, std::nullopt);
                return delete_record(app, x.op(), "rosters", x.id, "Roulement supprimé");
            },
            [&](AddRosterMember& x) { return add_member(app, x.id); },
            [&](RemoveRosterMember& x) { return remove_member(app, x.id); },
            [&](CycleRosterMemberWeek& x) { return cycle_member(app, x.id); },
            [&](RosterNameChanged& x) {
                app.roster_form_name = x.text;
                if (const RosterDto* r = current_roster(app)) app.rosters_screen->edits.names.mark(r->id, std::move(x.text));
                return Task::none();
            },
            [&](RosterWeeksChanged& x) {
                app.roster_form_weeks = x.text;
                const auto weeks = read_week_count(x.text);
                if (const RosterDto* r = current_roster(app); r && weeks) app.rosters_screen->edits.weeks.mark(r->id, *weeks);
                return Task::none();
            },
            [&](RosterDayLoaded& x) {
                const RosterDto* r = current_roster(app);
                if (!x.result || !r || r->id != x.roster || x.day != app.selected_date) return Task::none();
                app.put(app.roster_day, std::move(*x.result));
                return Task::none();
            },
            [&](DownloadCrewTemplate&) {
                if (!app.api || !app.selected_network) return Task::none();
                return task_download(app.api, api::crew_template_path(*app.selected_network),
                                     "modele-services-agents.xlsx");
            },
            [&](ImportCrewWorkbook& x) {
                if (!app.api || !app.selected_network) return Task::none();
                // What the workbook assigned only a read of the board tells.
                return app.start_write(task_import_crew(app.api, *app.selected_network, choose_crew_workbook), x.op(),
                                       Confirm::after_read({Message::channel_of<CrewPatternsLoaded>()}),
                                       Within{}.on_record(crew_record(app)));
            },
        });
}

}  // namespace melvora::app
