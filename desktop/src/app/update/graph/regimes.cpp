// Timetable graph: regimes.
#include "app/update/graph/regimes.hpp"

#include "app/tasks/graph_tasks.hpp"
#include "app/tasks/screen_tasks.hpp"
#include "app/update/load_helpers.hpp"
#include "app/update/selection.hpp"
#include "text/date_list.hpp"
#include "text/format.hpp"
#include "text/service_calendar.hpp"

namespace melvora::app::graph_update {

namespace {

/// The regime a write builds on: its newest copy, as loaded or as its last accepted write left it
/// (another line or network shown since, or a graph read older than that write).
const ServicePatternDto* regime_base(const App& app, const Uuid& id) {
    return app.record_base(regime_record(id), loaded_regime(app, id));
}

void put_regime_body(ServicePatternDto& p, const ServicePatternInput& body) {
    p.name = body.name;
    p.weekdays = body.weekdays;
    p.startDate = body.startDate;
    p.endDate = body.endDate;
    p.addedDates = body.addedDates;
    p.removedDates = body.removedDates;
    p.weekParity = body.weekParity;
    p.kind = body.kind;
}

/// The regime `id` as a write sends it: from its base when it goes, `change` made.
Confirm sending_regime(Confirm confirm, const Uuid& id, std::function<void(ServicePatternDto&)> change,
                       std::function<void(ServicePatternDto&, const Message&)> answered = {}) {
    return std::move(confirm).sending<ServicePatternDto>(
        [id, change = std::move(change)](const App& a) {
            std::vector<std::pair<std::string, ServicePatternDto>> sent;
            if (const ServicePatternDto* base = regime_base(a, id)) {
                sent.emplace_back(regime_record(id), *base);
                if (change) change(sent.back().second);
            }
            return sent;
        },
        std::move(answered));
}

/// A regime saved with `body`: the loaded regime becomes it, a new one joins the list.
Confirm regime_confirm(std::optional<Uuid> editing, ServicePatternInput body) {
    Confirm confirm = Confirm::patch(graph_channels(), [editing, body](App& a, const Message& m) {
        if (!a.line_graph) return false;
        const RegimeSaved* saved = m.get_if<RegimeSaved>();
        const std::optional<Uuid> id = editing ? editing : saved ? saved->id : std::nullopt;
        if (!id) return false;
        auto& patterns = a.line_graph->patterns;
        if (!patterns) patterns.emplace();
        auto it = std::find_if(patterns->begin(), patterns->end(), [&](const ServicePatternDto& p) { return p.id == *id; });
        if (it == patterns->end()) {
            // An update of a regime no longer listed: nothing to confirm.
            if (editing) return false;
            ServicePatternDto created;
            created.id = *id;
            it = patterns->insert(patterns->end(), std::move(created));
        }
        put_regime_body(*it, body);
        ++a.graph_screen->graph_revision;
        return true;
    });
    // A new regime's id is known only from its answer: a graph read started before it takes it.
    if (!editing) {
        confirm.made = [body](const Message& m) {
            RecordCopies out;
            const RegimeSaved* saved = m.get_if<RegimeSaved>();
            if (!saved || !saved->result || !saved->id || saved->id->is_nil()) return out;
            ServicePatternDto made;
            made.id = *saved->id;
            put_regime_body(made, body);
            out.emplace_back(regime_record(made.id), RecordMade{std::move(made), {}});
            return out;
        };
        return confirm;
    }
    return sending_regime(std::move(confirm), *editing, [body = std::move(body)](ServicePatternDto& p) { put_regime_body(p, body); });
}

/// Back to a new regime: Monday to Friday, or the days of the regime just saved.
void reset_regime_form(App& app, bool keep_days) {
    RegimeForm fresh;
    if (keep_days) {
        fresh.weekdays = regime(app).weekdays;
        fresh.days = regime(app).days;
    }
    app.put(app.regime_form, std::move(fresh));
    // A save of the regime left is not this form's any more.
    app.open_form(kRegimeForm);
}

char zone_letter(const std::string& text) { return text.empty() ? 'C' : text.front(); }

}  // namespace

const std::vector<ServicePatternDto>* RegimeCreate::list(App& app, const SentCreate& c) {
    if (!app.line_graph || !app.line_graph->patterns || app.selected_network.get() != c.parent) return nullptr;
    return &*app.line_graph->patterns;
}

bool RegimeCreate::moved_on(App& app, const SentCreate&) { return app.read(app.regime_form).editing.has_value(); }

void RegimeCreate::adopt(App& app, const ServicePatternDto& made, const SentCreate& c) {
    regime(app).editing = made.id;
    regime(app).edited.settle(c.edits);
}

Task RegimeCreate::load(App& app, const SentCreate&) {
    if (!app.api || !app.selected_network || !app.graph_line) return Task::none();
    return app.within(task_load_line_graph(app.api, *app.selected_network, *app.graph_line, app.selected_date),
                      Within{}.in(Scope::Network | Scope::Day | Scope::GraphLine));
}

Task regime_weekdays_changed(App& app, RegimeWeekdaysChanged& x) {
    regime(app).weekdays = std::move(x.text);
    regime(app).days = text::parse_day_set(regime(app).weekdays);
    regime(app).edited.mark("days");
    return Task::none();
}

Task toggle_regime_weekday(App& app, ToggleRegimeWeekday& x) {
    if (x.day >= 7) return Task::none();
    regime(app).days[x.day] = !regime(app).days[x.day];
    regime(app).weekdays = text::format_day_set(regime(app).days);
    regime(app).edited.mark("days");
    return Task::none();
}

Task regime_field_changed(App& app, RegimeFieldChanged& x) {
    if (x.key == "start") regime(app).start = std::move(x.text);
    else if (x.key == "end") regime(app).end = std::move(x.text);
    else if (x.key == "added") regime(app).added = std::move(x.text);
    else if (x.key == "removed") regime(app).removed = std::move(x.text);
    else return Task::none();
    regime(app).edited.mark(x.key);
    return Task::none();
}

Task exclude_school_holidays(App& app, ExcludeSchoolHolidays& x) {
    const char zone = zone_letter(x.text);
    const std::int32_t s = text::school_year_of(app.selected_date);
    regime(app).removed =
        append_date_ranges(regime(app).removed, text::format_date_ranges(text::french_school_holidays(zone, s)));
    regime(app).edited.mark("removed");
    if (trim_unicode_whitespace(regime(app).start).empty()) {
        regime(app).start = "01/09/" + std::to_string(s);
        regime(app).end = "31/08/" + std::to_string(s + 1);
        regime(app).edited.mark("start");
        regime(app).edited.mark("end");
    }
    std::string told = "Vacances Zone ";
    told.push_back(zone);
    told += " (" + std::to_string(s) + "-" + std::to_string(s + 1) + ") ajoutées aux dates exclues.";
    app.push_toast(ToastKind::Info, std::move(told));
    return Task::none();
}

Task prefill_school_holiday_regime(App& app, PrefillSchoolHolidayRegime& x) {
    const char zone = zone_letter(x.text);
    const std::int32_t s = text::school_year_of(app.selected_date);
    text::WeekdayFlags mask = regime(app).days;
    if (std::none_of(mask.begin(), mask.end(), [](bool b) { return b; }))
        mask = text::parse_day_set("MondayToFriday");
    const std::vector<Date> days = text::school_holiday_days(zone, s, mask);
    regime(app).days.fill(false);
    regime(app).weekdays = "None";
    regime(app).added = text::format_date_list(days);
    regime(app).removed.clear();
    regime(app).start = "01/09/" + std::to_string(s);
    regime(app).end = "31/08/" + std::to_string(s + 1);
    const std::string years = std::to_string(s) + "-" + std::to_string(s + 1);
    if (trim_unicode_whitespace(regime(app).name).empty()) {
        regime(app).name = std::string("VS · Zone ") + zone + " (" + years + ")";
        regime(app).edited.mark("name");
    }
    for (const char* key : {"days", "added", "removed", "start", "end"}) regime(app).edited.mark(key);
    app.push_toast(ToastKind::Info, std::string("Régime VS Zone ") + zone + " pré-rempli (" +
                                        std::to_string(days.size()) + " jours de vacances scolaires).");
    return Task::none();
}

Task edit_regime(App& app, EditRegime& x) {
    const ServicePatternDto* p = loaded_regime(app, x.id);
    // The regime being edited stays as typed.
    if (!p || !select_record(app, kRegimeForm, app.read(app.regime_form).editing, std::optional<Uuid>(x.id)))
        return Task::none();
    regime(app).edited = EditedFields{};
    fill_regime_form(regime(app), *p);
    return Task::none();
}

Task cancel_regime_edit(App& app) {
    app.open_form(kRegimeForm);
    reset_regime_form(app, false);
    return Task::none();
}

Task save_regime(App& app, SaveRegime& x) {
    // The key is the regime's of the form shown (a press on another form's button is that form's).
    x.id = regime(app).editing;
    if (!app.api || !app.selected_network || app.writing(x.op())) return Task::none();
    if (!trimmed_opt_string(regime(app).name)) {
        app.push_toast(ToastKind::Warning, "Donnez un nom au régime.");
        return Task::none();
    }
    const bool editing = regime(app).editing.has_value();
    const Date day = app.selected_date;
    FormReader r;
    ServicePatternInput body = regime_body(regime(app), day, editing ? regime(app).week_parity : "All",
                                           editing ? regime(app).kind : "Regular", r);
    if (r.refuse(app, "Valeur illisible, régime non enregistré")) return Task::none();
    const std::optional<Uuid> id = regime(app).editing;
    Within w = Within{}.form(kRegimeForm, app.regime_form).sending(regime(app).edited.sent());
    const Uuid network = *app.selected_network;
    // An update as pressed, built when it goes over the regime's newest copy (an extension accepted
    // while it waited, or while another line or network was shown, keeps its dates): only the
    // fields typed come from the form.
    auto pressed = std::make_shared<const RegimeForm>(regime(app));
    const auto update_of = [pressed, day, network](App& a, const Uuid& target) -> std::optional<BuiltWrite> {
        RegimeForm f = *pressed;
        if (const ServicePatternDto* base = regime_base(a, target)) fill_regime_form(f, *base);
        FormReader in;
        ServicePatternInput b = regime_body(f, day, f.week_parity, f.kind, in);
        if (in.refuse(a, "Valeur illisible, régime non enregistré")) return std::nullopt;
        Confirm c = regime_confirm(target, b);
        return BuiltWrite{task_save_service_pattern(a.api, target, network, day, std::move(b)), std::move(c)};
    };
    if (id) return app.start_write([update_of, id = *id](App& a) { return update_of(a, id); }, x.op(), w.on_record(regime_record(*id)));
    SentCreate create{.body = json_value_of(body), .parent = network, .edits = regime(app).edited.sent(),
                      .what = "Régime « " + body.name + " »"};
    // A create as pressed; the regime an earlier session's create made, updated as pressed.
    CreateBuild build = [update_of, body, create, network, day, op = OpKey(x.op()),
                         instance = create_form_instance<RegimeCreate>(app)](App& a, const std::optional<Uuid>& made) mutable
        -> std::optional<BuiltWrite> {
        if (made) return update_of(a, *made);
        if (a.line_graph && a.line_graph->patterns) create.listed = listed_ids(*a.line_graph->patterns);
        Confirm confirm = regime_confirm(std::nullopt, body);
        return kept_as_create<RegimeCreate>(
            BuiltWrite{task_save_service_pattern(a.api, std::nullopt, network, day, body), std::move(confirm)}, op,
            std::move(create), instance);
    };
    return start_create<RegimeCreate>(app, x.op(), std::move(build), std::move(w));
}

Task regime_saved(App& app, RegimeSaved& x, const Message& m) {
    if (!x.result) return Task::none();
    settle_sent(regime(app).edited, m);
    // What was typed since the save went stays, on the regime saved.
    if (regime(app).edited.any()) {
        if (!regime(app).editing) regime(app).editing = x.id;
        return Task::none();
    }
    reset_regime_form(app, true);
    return Task::none();
}

Task duplicate_regime(App& app, DuplicateRegime& x) {
    if (!app.api || !app.selected_network) return Task::none();
    return app.start_write(task_duplicate_service_pattern(app.api, *app.selected_network, x.id, app.selected_date),
                           x.op(), Within{}.on_record(regime_record(x.id)));
}

Task extend_regime(App& app, ExtendRegime& x) {
    if (!app.api) return Task::none();
    // The server extends the calendar (its holidays too) and answers with the regime: the base at once.
    Confirm confirm = Confirm::patch(graph_channels(), [id = x.id](App& a, const Message& m) {
        const RegimeExtended* done = m.get_if<RegimeExtended>();
        if (!done || !done->result || done->result->id != id || !a.line_graph || !a.line_graph->patterns)
            return false;
        for (ServicePatternDto& p : *a.line_graph->patterns)
            if (p.id == id) {
                p = *done->result;
                ++a.graph_screen->graph_revision;
                if (a.read(a.regime_form).editing == id) fill_regime_form(regime(a), p);
                return true;
            }
        return false;
    });
    // Kept as the server answered it, wherever the user is when it lands.
    confirm = sending_regime(std::move(confirm), x.id, {}, [](ServicePatternDto& p, const Message& m) {
        if (const RegimeExtended* done = m.get_if<RegimeExtended>(); done && done->result && done->result->id == p.id)
            p = *done->result;
    });
    return app.start_write(task_extend_service_pattern(app.api, x.id, app.selected_date), x.op(), std::move(confirm),
                           Within{}.on_record(regime_record(x.id)));
}

Task delete_regime(App& app, DeleteRegime& x) {
    if (!app.api) return Task::none();
    // Accepted, the regime leaves the graph's list at once, and the trips deleted with it the graph
    // drawn; its form goes back to a new regime.
    Confirm gone = Confirm::patch(graph_channels(), [id = x.id](App& a, const Message&) {
        if (a.read(a.regime_form).editing == id) reset_regime_form(a, false);
        if (!a.line_graph) return false;
        bool any = a.line_graph->patterns &&
                   std::erase_if(*a.line_graph->patterns, [&](const ServicePatternDto& p) { return p.id == id; }) > 0;
        if (std::erase_if(a.line_graph->trips, [&](const GraphTripDto& t) { return t.servicePatternId == id; }) > 0) any = true;
        if (any) graph_changed(a);
        return any;
    });
    // A graph read started before it leaves the regime and its trips out.
    gone.made = [id = x.id](const Message&) { return RecordCopies{{regime_record(id), RecordGone{}}}; };
    return app.start_write(task_delete_service_pattern(app.api, x.id), x.op(),
                           Within{}.on_record(regime_record(x.id)).confirming(std::move(gone)));
}

}  // namespace melvora::app::graph_update
