// The side panel of the graph: batch tools of a multi-selection, the trip form, or the design
// panel (routes and regimes, generator, renumbering of the day, regime editor, offer audit and
// track conflicts).
#include "app/message/confirmation.hpp"
#include "app/message/appearance.hpp"
#include "app/message/graph.hpp"
#include "app/message/results.hpp"
#include "app/update/graph_edits.hpp"
#include "text/format.hpp"
#include "theme/styles.hpp"
#include "views/chrome/master_list.hpp"
#include "views/common/blocks.hpp"
#include "views/common/write_button.hpp"
#include "views/graph/graph_canvas.hpp"
#include "views/graph/graph_design.hpp"
#include "views/graph/graph_screen.hpp"
#include "views/labels/enum_labels.hpp"

#include <algorithm>
#include <unordered_map>

namespace melvora::views {

using namespace melvora::ui;
using app::Message;
using app::PanelId;

namespace {

Element graph_panel_caption(std::string t, const theme::UiPalette& p) { return block_text(std::move(t), 10, p.text_faint); }

// An empty `m` gives a button that cannot be pressed. Callers pass on what `write_press` or
// `confirm_press` returned, so the decision to allow the write is taken there and shown here.
Element graph_panel_text_button(std::string label, float size, std::optional<Message> m, ui::Button::StyleFn style,
                                const theme::UiPalette& p, ui::Color fg) {
    (void)p;
    // A button whose write is out or waits reads as waiting.
    const bool pressable = m.has_value();
    return button(press_label(std::move(label), size, fg, pressable))
        .padding(Padding(5, 8))
        .style(std::move(style))
        .on_press_maybe(std::move(m));
}

Element graph_panel_secondary(std::string label, float size, std::optional<Message> m, const theme::UiPalette& p) {
    return graph_panel_text_button(std::move(label), size, std::move(m), theme::secondary_button_style(p), p, p.text);
}

// The field displays `value` as handed over and keeps no text of its own here: typing only sends
// the message that `on_input` makes, and `value` must come back changed for the new text to show.
Element labelled_field(std::string_view label, std::string_view placeholder, const std::string& value,
                       std::function<Message(std::string)> on_input, const theme::UiPalette& p) {
    return column(field_label(label, p),
                  text_field(placeholder, value).size(12).style(theme::text_input_style(p)).on_input(std::move(on_input)))
        .spacing(4)
        .width(Fill);
}

// The frame shared by the three panels: the card fills its place and the content scrolls inside
// it, so that a long form does not push the card beyond the window.
Element wrap(Column content, const theme::UiPalette& p) {
    return container(scrollable_column(std::move(content).spacing(8).width(Fill), p).height(Fill))
        .padding(14)
        .width(Fill)
        .height(Fill)
        .style(theme::raised_card_style(p));
}

// For 90, " (HC)" and 4 trips this gives "Appliquer ×90% (HC) aux 4 courses ?". The tag brings its
// own leading space, so an empty one leaves no gap.
std::string profile_title(std::int32_t pct, const char* tag, std::size_t n) {
    return "Appliquer ×" + std::to_string(pct) + "%" + tag + " aux " + std::to_string(n) + " courses ?";
}

// Puts the ratio as a change from 100: 90 reads as reduced by 10 %, 115 as increased by 15 %.
std::string profile_body(std::int32_t pct) {
    const std::int32_t delta = std::abs(pct - 100);
    return std::string("Les temps de parcours inter-arrêts de toutes les courses sélectionnées seront ") +
           (pct < 100 ? "réduits" : "augmentés") + " de " + std::to_string(delta) + " % (annulable avec Ctrl+Z).";
}

// The same four ratios serve both forms. With `confirm`, a press opens a dialog that then sends
// the write; without it, the write is sent at once. `n` appears only in the dialog's title, so it
// has no effect in the second case.
Element preset_row(const app::App& app, bool confirm, std::size_t n, const theme::UiPalette& p) {
    struct Preset {
        const char* label;
        std::int32_t pct;
        const char* tag;
    };
    static const Preset kPresets[] = {{"×90% HC", 90, " (HC)"}, {"×110%", 110, ""}, {"×115% HP", 115, " (HP)"},
                                      {"×120% HP", 120, " (HP)"}};
    Row r = row().spacing(4);
    for (const Preset& pr : kPresets) {
        // The same value goes to the check of the press and into the dialog's message, so that
        // what is checked is what will be sent. The other confirmed buttons of this panel follow
        // the same pattern, and both places must be changed together.
        const app::ScaleSelectedRunningTimes apply{pr.pct};
        std::optional<Message> m =
            confirm ? confirm_press(app, apply,
                                    Message{app::confirm_action(profile_title(pr.pct, pr.tag, n), profile_body(pr.pct),
                                                                "Appliquer ×" + std::to_string(pr.pct) + "%", Message{apply})})
                    : write_press(app, apply);
        r.push(graph_panel_secondary(pr.label, 10, std::move(m), p));
    }
    return r;
}

/// The shift field and its two buttons, each sending `Shift{seconds}`.
template <class Shift>
Element shift_row(const app::App& app, const theme::UiPalette& p) {
    // The labels and the messages both use this interpreted number, while the field keeps the raw
    // text. A text being typed is thus not rewritten, and the buttons still tell exactly what they
    // will send.
    const std::int32_t m = app::shift_step_minutes(app.shift_minutes);
    // With 5 minutes the step is 300, and the two buttons send -300 and 300 seconds.
    const auto step = static_cast<std::int32_t>(std::int64_t{60} * m);  // a day at most either way
    return row(text_field("5", app.shift_minutes)
                   .size(12)
                   .width(Fixed(54))
                   .style(theme::text_input_style(p))
                   .on_input([](std::string t) { return Message{app::TripShiftMinutesChanged{std::move(t)}}; }),
               graph_panel_secondary("\u2212" + std::to_string(m) + "m", 11, write_press(app, Shift{-step}), p),
               graph_panel_secondary("+" + std::to_string(m) + "m", 11, write_press(app, Shift{step}), p))
        .spacing(6)
        .align_y(Alignment::Center);
}

/// `start`: the first number a blank "Début" gives (10 for a selection, 101 for the whole day).
Element renumber_fields(const app::App& app, std::string_view start, const theme::UiPalette& p) {
    // One message type serves all three fields, told apart by `key`. The key is captured by value
    // because the handler runs long after this call has returned.
    auto field = [&](std::string_view label, std::string_view ph, const std::string& v, std::string key) {
        return labelled_field(label, ph, v,
                              [key](std::string t) { return Message{app::RenumberFieldChanged{key, std::move(t)}}; }, p);
    };
    // "A", `start` and "2" are only hints shown in empty fields; they are not written into the
    // state. `start` has to be kept in step with the number that the renumbering really uses for a
    // blank field.
    return row(field("Préfixe", "A", app.renumber_prefix, "prefix"), field("Début", start, app.renumber_start, "start"),
               field("Pas", "2", app.renumber_step, "step"))
        .spacing(5)
        .width(Fill);
}

// The tools for several trips at once. `n` and the texts built from it are taken once at the top,
// so that the title, the buttons and the dialogs all give the same number of trips.
Element batch_tools(const app::App& app, const theme::UiPalette& p) {
    const std::size_t n = app.selected_trips.size();
    const std::string ns = std::to_string(n);
    Column c = column();
    c.push(row(column(block_text("Sélection multiple (" + ns + " courses)", 15, p.text),
                      block_text("Ctrl+Clic sur le graphique pour ajouter ou retirer", 10, p.text_faint))
                   .spacing(2)
                   .width(Fill),
               stepper(PanelId::GraphRight, Message{app::SelectDirectionTrips{std::nullopt}}, p))
               .width(Fill));
    // The summary lists only the selected trips found in the current graph, whereas the title
    // counts the whole selection, so the two can differ.
    c.push(container(block_text(selection_summary(app.selected_trips, *app.line_graph), 11, p.text_muted))
               .padding(8)
               .width(Fill)
               .style(theme::inset_panel_style(p)));
    c.push(graph_panel_caption("DÉCALER EN LOT", p));
    c.push(shift_row<app::ShiftSelectedTrips>(app, p));
    c.push(graph_panel_caption("PROFIL TEMPS DE PARCOURS HP / HC (%)", p));
    c.push(preset_row(app, true, n, p));
    // The reader records whether the text could be read, while `custom_percent` returns a number
    // in either case. `failed()` therefore has to be asked after that call, as is done below.
    app::FormReader percent_reader;
    const std::int32_t pc = app::custom_percent(percent_reader, app.running_time_percent);
    const std::string pcs = std::to_string(pc);
    // A ratio that does not read warns at once instead of asking to apply another one.
    const app::ScaleSelectedRunningTimes apply_custom{pc, true};
    // Both branches carry the same message. When the text does not read, it is sent directly,
    // without a dialog, because the question would name a percentage that the user did not type.
    std::optional<Message> custom =
        percent_reader.failed()
            ? write_press(app, apply_custom)
            : confirm_press(app, apply_custom,
                            Message{app::confirm_action(
                                "Appliquer " + pcs + "% aux " + ns + " courses ?",
                                "Les temps de parcours inter-arrêts de " + ns + " course(s) seront recalculés au ratio " +
                                    pcs + "% (annulable avec Ctrl+Z).",
                                "Appliquer " + pcs + "%", Message{apply_custom})});
    // The field shows the text as typed and the button beside it the percentage read from it, so
    // the user sees before pressing how the entry was understood.
    c.push(row(text_field("115", app.running_time_percent)
                   .size(12)
                   .width(Fixed(60))
                   .style(theme::text_input_style(p))
                   .on_input([](std::string t) { return Message{app::RunningTimePercentChanged{std::move(t)}}; }),
               graph_panel_secondary("Appliquer " + pcs + "% aux " + ns + " c.", 11, std::move(custom), p))
               .spacing(6)
               .align_y(Alignment::Center));
    c.push(graph_panel_caption("RENUMÉROTER LA SÉLECTION", p));
    c.push(renumber_fields(app, "10", p));
    // This message carries no trips and no numbers: the prefix, start and step typed above are in
    // the application's state, not in the dialog.
    c.push(graph_panel_text_button("Renuméroter ces " + ns + " courses", 11,
                       confirm_press(app, app::RenumberSelectedTrips{},
                                     Message{app::confirm_action("Renuméroter " + ns + " courses ?",
                                                                 "Les codes de ces courses seront réécrits dans l'ordre "
                                                                 "chronologique selon le préfixe, le départ et le pas "
                                                                 "choisis.",
                                                                 "Renuméroter", Message{app::RenumberSelectedTrips{}})}),
                       theme::primary_button_style(p), p, p.on_accent));
    c.push(space(Shrink, Fixed(4)));
    // Unlike the renumbering, the deletion names its trips in the message itself. The check and
    // the dialog are given the same list, the one that the count in the button refers to.
    c.push(graph_panel_text_button("Supprimer les " + ns + " courses sélectionnées", 11,
                       confirm_press(app, app::DeleteSelectedTrips{app.selected_trips},
                                     Message{app::confirm_delete("Supprimer " + ns + " courses ?",
                                                                 "Les courses sélectionnées seront retirées du graphique "
                                                                 "(annulable avec Ctrl+Z).",
                                                                 Message{app::DeleteSelectedTrips{app.selected_trips}})}),
                       theme::danger_button_style(p), p, p.text));
    return wrap(std::move(c), p);
}

// Mixes two sources. The title, the vehicle pill and the stop labels come from the trip `t`, while
// the input fields show the `trip_form_*` texts of the application, which hold edits not yet
// saved. Typing changes only the form; the write is asked for by the save button, and the buttons
// further down send writes of their own.
Element trip_form(const app::App& app, const GraphTripDto& t, const theme::UiPalette& p) {
    const TimeDistanceGraphDto& g = *app.line_graph;
    // May be null. The subtitle then shows a dash and the list of passages stays empty, while the
    // rest of the form still works.
    const GraphRouteDto* route = trip_route(g, t);
    Column c = column();
    c.push(row(column(block_text("Course " + t.code, 15, p.text),
                      block_text(route ? route->name : std::string("—"), 11, p.text_muted))
                   .spacing(2)
                   .width(Fill),
               stepper(PanelId::GraphRight, Message{app::SelectGraphTrip{std::nullopt}}, p))
               .width(Fill));
    c.push(t.vehicleBlockCode ? pill("Journée véhicule " + *t.vehicleBlockCode, p.info_soft, p.info)
                              : pill("Sans journée véhicule", p.warning_soft, p.warning));
    // As in `renumber_fields`, a key tells the fields apart; it must match the one that the
    // handler of `TripFormFieldChanged` expects.
    auto form_field = [&](std::string_view label, std::string_view ph, const std::string& v, std::string key) {
        return labelled_field(label, ph, v,
                              [key](std::string s) { return Message{app::TripFormFieldChanged{key, std::move(s)}}; }, p);
    };
    c.push(row(form_field("Numéro", "A101", app.trip_form_code, "code"),
               form_field("Cap. min", "facultatif", app.trip_form_min_capacity, "min_cap"))
               .spacing(6)
               .width(Fill));
    // The list is optional in the graph: absent or empty, the whole section is left out, caption
    // included.
    if (g.patterns && !g.patterns->empty()) {
        Column regimes = column(graph_panel_caption("RÉGIME DE CIRCULATION DE LA COURSE", p)).spacing(4).width(Fill);
        // The regime picked in the form wins over the one the trip has, so a choice shows at once,
        // before it is saved.
        const Uuid chosen = app.trip_form_regime_id.value_or(t.servicePatternId);
        for (const ServicePatternDto& sp : *g.patterns) {
            // A regime without a code is shown by its name, and one without either by its days
            // alone.
            const std::string name = sp.code.empty() ? sp.name.value_or("") : sp.code;
            regimes.push(button(block_text(name + " (" + day_type_label(sp.weekdays) + ")", 10, p.text))
                             .width(Fill)
                             .padding(Padding(4, 8))
                             .style(theme::list_row_style(p, sp.id == chosen))
                             .on_press(Message{app::SelectTripFormRegime{sp.id}}));
        }
        c.push(std::move(regimes));
    }
    c.push(form_field("Girouette / Destination", "Gare SNCF par Campus", app.trip_form_headsign, "headsign"));
    c.push(form_field("Consigne exploitation", "Attend correspondance TER…", app.trip_form_notes, "notes"));
    // Sets the form's value like the text fields do, but with a message of its own since it
    // carries a boolean.
    c.push(checkbox("Course de doublage / renfort", app.trip_form_duplicate)
               .text_size(11)
               .on_toggle([](bool v) { return Message{app::SetTripDuplicate{v}}; }));
    c.push(graph_panel_text_button("Enregistrer la fiche course", 12, write_press(app, app::SaveTripForm{}),
                                   theme::primary_button_style(p), p, p.on_accent));
    c.push(graph_panel_caption("DÉCALER OU TRONQUER (TERMINUS PARTIEL)", p));
    c.push(shift_row<app::ShiftSelectedTrip>(app, p));
    // The two limits are form fields, and `ApplyPartialTerminus` carries neither of them. It is
    // confirmed because it takes stops away from the trip; the dialog names the trip but not the
    // range.
    c.push(row(form_field("1er arrêt #", "1", app.trip_form_term_first, "term_first"),
               form_field("Dernier #", "n° d'arrêt", app.trip_form_term_last, "term_last"),
               graph_panel_secondary("Limiter", 11,
                         confirm_press(app, app::ApplyPartialTerminus{},
                                       Message{app::confirm_action("Tronquer la course " + t.code + " ?",
                                                                   "Les arrêts situés en dehors de la plage "
                                                                   "sélectionnée ne seront plus desservis par cette "
                                                                   "course.",
                                                                   "Appliquer le terminus partiel",
                                                                   Message{app::ApplyPartialTerminus{}})}),
                         p))
               .spacing(5)
               .width(Fill)
               .align_y(Alignment::End));
    // Duplicating adds a trip and goes without a question, while deleting asks first and names the
    // trip by its id in the message.
    c.push(row(graph_panel_secondary("Dupliquer (+15 min)", 11, write_press(app, app::DuplicateSelectedTrip{}), p),
               graph_panel_text_button("Supprimer", 11,
                           confirm_press(app, app::DeleteSelectedTrip{{t.id}},
                                         Message{app::confirm_delete("Supprimer la course " + t.code + " ?",
                                                                     "Cette course sera retirée du graphique "
                                                                     "(annulable ensuite avec Ctrl+Z).",
                                                                     Message{app::DeleteSelectedTrip{{t.id}}})}),
                           theme::danger_button_style(p), p, p.text))
               .spacing(6));
    c.push(graph_panel_caption("TEMPS DE PARCOURS HP / HC (%)", p));
    // No dialog for a single trip, so the count of 1 is not displayed.
    c.push(preset_row(app, false, 1, p));
    c.push(graph_panel_caption("PASSAGES AUX ARRÊTS", p));
    Column passages = column().spacing(4).width(Fill);
    if (route) {
        // `k` is the position along the route and `s` the stop's place on the axis. With
        // `axisIndexes` {4, 7}, the second line has k = 1 and reads "2." followed by the name of
        // `g.stops[7]`. Times and platforms are looked up by `k`, names by `s`; mixing the two
        // would show another stop's data.
        for (std::size_t k = 0; k < route->axisIndexes.size(); ++k) {
            const std::uint64_t s = route->axisIndexes[k];
            // An axis place beyond the graph's stops shows "?" instead of reading out of range.
            std::string label = std::to_string(k + 1) + ". " + (s < g.stops.size() ? g.stops[s].name : "?");
            // The platforms may be absent, shorter than the route, or blank for some stops; the
            // mark is added only where there is something to show.
            if (t.platforms && k < t.platforms->size() && !(*t.platforms)[k].empty())
                label += " [V." + (*t.platforms)[k] + "]";
            // The form's text comes first, so a time being typed stays as it is. Without one the
            // trip's departure is shown, and without that, 0 formatted as a time, so that each
            // stop still has a field to fill.
            const std::string value = k < app.trip_form_stop_times.size()
                                          ? app.trip_form_stop_times[k]
                                          : text::format_hhmm(k < t.departures.size() ? t.departures[k] : 0);
            passages.push(row(container(block_text(std::move(label), 11, p.text)).width(Fill),
                              text_field("HH:MM", value)
                                  .size(11)
                                  .width(Fixed(64))
                                  .style(theme::text_input_style(p))
                                  .on_input([k](std::string v) {
                                      // The position goes with the text, since it is the only
                                      // thing that says which passage was edited.
                                      return Message{app::TripStopTimeChanged{std::move(v), k}};
                                  }))
                              .spacing(6)
                              .width(Fill)
                              .align_y(Alignment::Center));
        }
    }
    c.push(std::move(passages));
    return wrap(std::move(c).spacing(7), p);
}

// The panel shown when no trip form or batch applies. It must also work before a graph is loaded:
// the lists and the generator are then left out, while the renumbering, the regime editor and the
// reports remain.
Element design_panel(const app::App& app, const theme::UiPalette& p) {
    Column c = column();
    c.push(row(block_text("Conception & Cadencement", 14, p.text).width(Fill),
               stepper(PanelId::GraphRight, Message{app::TogglePanel{PanelId::GraphRight}}, p))
               .width(Fill)
               .align_y(Alignment::Center));
    // Guards the two blocks built on the graph; the count below makes its own test for the same
    // reason.
    if (app.line_graph) {
        c.push(graph_route_regime_lists(app, p));
        c.push(graph_generator(app, p));
    }
    c.push(graph_panel_caption("RENUMÉROTER LES COURSES AFFICHÉES", p));
    c.push(renumber_fields(app, "101", p));
    // Used only in the text of the dialog; 0 without a graph.
    const std::size_t n = app.line_graph ? app.line_graph->trips.size() : 0;
    c.push(graph_panel_secondary("Renuméroter dans l'ordre chronologique", 11,
                     confirm_press(app, app::RenumberTrips{},
                                   Message{app::confirm_action("Renuméroter toutes les courses affichées ?",
                                                               "Les " + std::to_string(n) +
                                                                   " course(s) affichée(s) sur cette journée seront "
                                                                   "renumérotées dans l'ordre chronologique.",
                                                               "Renuméroter", Message{app::RenumberTrips{}})}),
                     p));
    c.push(graph_regime_editor(app, p));
    // `read` gives something that tests false when there is no report to show, so the test has to
    // come before the dereference. The track report below is handled in the same way.
    if (app.read(app.offer_audit)) {
        const OfferAuditReportDto& a = *app.read(app.offer_audit);
        // The title and its colour both follow `isClean`, while the figures below come straight
        // from the report and are shown in either case.
        c.push(container(column(block_text(a.isClean ? "Audit 365 j : 0 incohérence" : "Audit 365 j : points d'attention",
                                           12, a.isClean ? p.accent : p.warning),
                                block_text(std::to_string(a.coveredDays) + "/" + std::to_string(a.totalDays) +
                                               " j couverts · " + std::to_string(a.gapDays) + " trou(s) · " +
                                               std::to_string(a.ungroupedTrips) + " non-voiturées · " +
                                               std::to_string(a.undutiedTrips) + " non-habillées",
                                           10, p.text_muted))
                             .spacing(3))
                   .padding(8)
                   .width(Fill)
                   .style(theme::inset_panel_style(p)));
        // At most six issues are listed, to keep the panel short; the totals above still cover the
        // whole report.
        for (std::size_t i = 0; i < a.issues.size() && i < 6; ++i)
            c.push(block_text("• " + a.issues[i].kind + " : " + a.issues[i].title, 10, p.warning));
    }
    if (app.read(app.track_report)) {
        const TrackReportDto& r = *app.read(app.track_report);
        // The assignment button belongs to this block and so appears only with a report, even one
        // with 0 conflicts. The colour turns to danger as soon as the total is not 0.
        c.push(container(column(block_text("Sillons & Voies : " + std::to_string(r.total) + " conflit(s) (" +
                                               std::to_string(r.sections) + " sect., " + std::to_string(r.stations) +
                                               " gares)",
                                           11, r.total != 0 ? p.danger : p.accent),
                                graph_panel_secondary("Attribuer automatiquement les voies à quai", 10,
                                          confirm_press(app, app::AssignTrackPlatforms{},
                                                        Message{app::confirm_action(
                                                            "Attribuer automatiquement les voies à quai ?",
                                                            "Les numéros de voie/quai des passages en gare seront "
                                                            "recalculés pour lever les conflits.",
                                                            "Attribuer les voies", Message{app::AssignTrackPlatforms{}})}),
                                          p))
                             .spacing(4))
                   .padding(8)
                   .width(Fill)
                   .style(theme::inset_panel_style(p)));
        // Cut at six like the audit issues; the title gives the full number of conflicts.
        for (std::size_t i = 0; i < r.conflicts.size() && i < 6; ++i)
            c.push(block_text("• " + r.conflicts[i].message, 10, p.danger));
    }
    return wrap(std::move(c), p);
}

}  // namespace

// Lists the codes in the order of the selection, at most 12 of them, then the number left out: 15
// trips found give 12 codes and " … (+3)". Selected ids that are not in `g` are skipped and not
// counted, so 15 ids of which 2 are unknown end in "(+1)". An empty selection gives an empty text.
std::string selection_summary(const std::vector<Uuid>& selection, const TimeDistanceGraphDto& g) {
    // The trips looked up by id once, not the whole graph for each selected trip.
    std::unordered_map<Uuid, const GraphTripDto*> trips;
    // Reserving once avoids rehashing while the map fills, which counts on graphs with many trips.
    trips.reserve(g.trips.size());
    for (const GraphTripDto& t : g.trips) trips.emplace(t.id, &t);
    std::string out;
    std::size_t found = 0;
    for (const Uuid& id : selection) {
        const auto it = trips.find(id);
        if (it == trips.end()) continue;
        // `found` is still 0 for the first code, which therefore gets no separator; it goes on
        // counting past 12 for the remainder below.
        if (found < 12) out += (found ? ", " : "") + it->second->code;
        ++found;
    }
    if (found > 12) out += " … (+" + std::to_string(found - 12) + ")";
    return out;
}

// Chooses the panel by priority: a selection of two or more trips comes before the single selected
// trip, and the design panel is what remains. A multi-selection holding just one trip does not
// open the batch tools.
Element graph_side_panel(const app::App& app, const theme::UiPalette& p) {
    if (app.selected_trips.size() > 1) return batch_tools(app, p);
    if (app.selected_trip && app.line_graph) {
        // The selected id is searched anew in the current graph each time. If the trip is no
        // longer there, the loop finds nothing and the design panel is shown instead of an
        // outdated form.
        for (const GraphTripDto& t : app.line_graph->trips)
            if (t.id == *app.selected_trip) return trip_form(app, t, p);
    }
    return design_panel(app, p);
}

}  // namespace melvora::views
