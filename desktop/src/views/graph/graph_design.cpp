/*
 * Builds the design panel from the app state and turns clicks and typed text into messages; it
 * changes no state itself. The route and regime lists mark what the generator works on, the
 * generator collects departure times and numbering, and the regime editor fills one form used for
 * both creation and modification. Inputs send their text unparsed. Buttons that write take an
 * optional message from write_press or confirm_press, and small() passes it on, so an operation
 * that cannot be started yields a button without an action.
 */
#include "views/graph/graph_design.hpp"

#include <algorithm>

#include "app/message/confirmation.hpp"
#include "app/message/graph.hpp"
#include "app/message/results.hpp"
#include "app/state/graph_state.hpp"
#include "theme/styles.hpp"
#include "views/common/blocks.hpp"
#include "views/common/write_button.hpp"
#include "views/labels/enum_labels.hpp"

namespace melvora::views {

using namespace melvora::ui;
using app::Message;

namespace {

Element caption(std::string t, float size, const theme::UiPalette& p) {
    return block_text(std::move(t), size, p.text_faint);
}

// The message is optional so that the result of write_press or confirm_press can be given as it
// is: with none, the button is drawn but has nothing to send.
Element small(std::string label, float size, std::optional<Message> m, ui::Button::StyleFn style, Color fg,
              Padding padding = Padding(4, 8)) {
    return button(block_text(std::move(label), size, fg)).padding(padding).style(std::move(style)).on_press_maybe(std::move(m));
}

Element secondary(std::string label, float size, std::optional<Message> m, const theme::UiPalette& p) {
    return small(std::move(label), size, std::move(m), theme::secondary_button_style(p), p.text);
}

// The field shows the value held by the app and reports the new text through on_input. No format
// is checked here, so an incomplete time or date reaches the state as typed.
Element graph_design_input(std::string_view label, std::string_view placeholder, const std::string& value,
              std::function<Message(std::string)> on_input, const theme::UiPalette& p) {
    return column(field_label(label, p),
                  text_field(placeholder, value).size(12).style(theme::text_input_style(p)).on_input(std::move(on_input)))
        .spacing(4)
        .width(Fill);
}

// Makes the input callback for a message whose content is just the typed text. With
// GeneratorIntervalChanged as M, typing "15" sends GeneratorIntervalChanged{"15"}.
template <class M>
std::function<Message(std::string)> sets() {
    return [](std::string t) { return Message{M{std::move(t)}}; };
}

// The period and date-list fields of a regime share one message, told apart by the key: "start",
// "end", "added" or "removed". The key is copied into each message, not moved, because the
// callback runs once per edit.
std::function<Message(std::string)> regime_field(std::string key) {
    return [key = std::move(key)](std::string t) { return Message{app::RegimeFieldChanged{key, std::move(t)}}; };
}

// Falls back to the code only when the name is absent; a name that is present but empty is shown
// empty.
std::string regime_label(const ServicePatternDto& s) { return s.name.value_or(s.code); }

// The sizes are compared first because this form of std::equal reads b for the whole length of a.
// Only A to Z are folded, without any locale, so accented letters must match byte for byte.
bool same_ascii_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto low = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
               return low(x) == low(y);
           });
}

Element regime_actions(const app::App& app, const ServicePatternDto& s, const theme::UiPalette& p) {
    // The form's id is optional, and an empty one equals no regime, so no row is marked as edited
    // while the form is creating a new regime.
    const bool editing = app.read(app.regime_form).editing == s.id;
    const std::string label = regime_label(s);
    // Editing only loads the form, so its message is sent directly, whereas duplicating goes
    // through write_press. Extending and deleting name their operation twice, once for the button
    // and once inside the confirmation; both must carry the same regime id. The deletion text
    // gives the number of trips that go with the regime.
    return row(small(editing ? "Édition…" : "Éditer", 10, Message{app::EditRegime{s.id}},
                     theme::toggle_button_style(p, editing), editing ? p.accent : p.text),
               secondary("Dupliquer", 10, write_press(app, app::DuplicateRegime{s.id}), p),
               secondary("+1 an", 10,
                         confirm_press(app, app::ExtendRegime{s.id},
                                       Message{app::confirm_action(
                                           "Prolonger « " + label + " » d'un an ?",
                                           "La date de fin du régime de circulation sera repoussée de 365 jours.",
                                           "Prolonger (+1 an)", Message{app::ExtendRegime{s.id}})}),
                         p),
               horizontal_space(),
               small("Suppr.", 10,
                     confirm_press(app, app::DeleteRegime{s.id},
                                   Message{app::confirm_delete("Supprimer le régime « " + label + " » ?",
                                                               "Le régime « " + label + " » et ses " +
                                                                   std::to_string(s.tripCount) +
                                                                   " course(s) associée(s) seront supprimés.",
                                                               Message{app::DeleteRegime{s.id}})}),
                     theme::danger_button_style(p), p.text))
        .spacing(4)
        .width(Fill)
        .align_y(Alignment::Center);
}

}  // namespace

// Only direction 1 reads as a return; every other value is shown as outbound. Direction 0, name
// "Centre" and 12 axis indexes give "Aller · Centre (12 arrêts)".
std::string route_row_label(const GraphRouteDto& r) {
    return std::string(r.direction == 1 ? "Retour" : "Aller") + " · " + r.name + " (" +
           std::to_string(r.axisIndexes.size()) + " arrêts)";
}

std::string regime_row_label(const ServicePatternDto& s) {
    return regime_label(s) + " (" + day_type_label(s.weekdays) + ") · " + std::to_string(s.tripCount) + " c.";
}

// The list is built on the first call and then kept, so the returned reference and its texts stay
// valid. The order matters: the first entry is the fallback of shown_weekday_preset. The labels
// must stay distinct, since the regime editor finds the preset back by its label.
const std::vector<WeekdayPresetEntry>& weekday_presets() {
    static const std::vector<WeekdayPresetEntry> k{
        {"MondayToFriday", "Lun – Ven"},
        {"Monday, Tuesday, Thursday, Friday", "Lun, Mar, Jeu, Ven"},
        {"Monday, Tuesday, Wednesday, Thursday, Friday, Saturday", "Lun – Sam"},
        {"Saturday", "Samedi"},
        {"Sunday", "Dimanche"},
        {"Saturday, Sunday", "Sam – Dim"},
        {"All", "Tous les jours"},
    };
    return k;
}

// The comparison is on the text, not on the set of days: "sunday" gives 4, but "Sunday, Saturday"
// gives 0 because the order differs from the preset. The result is a valid index in every case, so
// callers can use it without a check.
std::size_t shown_weekday_preset(std::string_view weekdays) {
    const auto& presets = weekday_presets();
    for (std::size_t i = 0; i < presets.size(); ++i)
        if (same_ascii_case(presets[i].day_set, weekdays)) return i;
    return 0;
}

Element graph_route_regime_lists(const app::App& app, const theme::UiPalette& p) {
    // The graph is dereferenced without a test: the caller must have a line graph loaded before it
    // asks for this section.
    const TimeDistanceGraphDto& g = *app.line_graph;
    Column c = column().spacing(6).width(Fill);
    c.push(block_text(std::to_string(g.trips.size()) + " course(s) affichée(s) ce jour", 11, p.text_muted));
    // 0 and 1 are the direction values of the two buttons, in line with route_row_label, where 1
    // is the return.
    c.push(row(secondary("Sél. Aller", 10, Message{app::SelectDirectionTrips{0}}, p),
               secondary("Sél. Retour", 10, Message{app::SelectDirectionTrips{1}}, p))
               .spacing(6));
    c.push(caption("ITINÉRAIRE", 10, p));
    Column routes = column().spacing(3).width(Fill);
    // The highlighted row is found by comparing addresses, so this pointer must lead into the very
    // list walked below. A pointer to a copy, or a null one, would highlight nothing.
    const GraphRouteDto* picked_route = app::generator_route_of(app);
    for (const GraphRouteDto& r : g.routes)
        routes.push(button(block_text(route_row_label(r), 11, p.text))
                        .width(Fill)
                        .padding(Padding(4, 8))
                        .style(theme::list_row_style(p, &r == picked_route))
                        .on_press(Message{app::SelectGeneratorRoute{r.id}}));
    c.push(std::move(routes));
    c.push(caption("RÉGIME DE CIRCULATION", 10, p));
    Column regimes = column().spacing(3).width(Fill);
    const ServicePatternDto* picked_regime = app::generator_pattern_of(app);
    // The patterns may be absent; the caption is then followed by an empty list.
    if (g.patterns)
        for (const ServicePatternDto& s : *g.patterns) {
            const bool selected = &s == picked_regime;
            regimes.push(button(block_text(regime_row_label(s), 11, p.text))
                             .width(Fill)
                             .padding(Padding(4, 8))
                             .style(theme::list_row_style(p, selected))
                             .on_press(Message{app::SelectGeneratorPattern{s.id}}));
            // The actions are inserted right under the selected row. As the selection is an
            // address, at most one regime of the list gets them.
            if (selected) regimes.push(regime_actions(app, s, p));
        }
    c.push(std::move(regimes));
    return c;
}

// The inputs mirror the generator's texts in the app state, and the two write buttons carry no
// parameters: PreviewTrips and GenerateTrips have to take their values from that state.
Element graph_generator(const app::App& app, const theme::UiPalette& p) {
    Column c = column().spacing(6).width(Fill);
    c.push(graph_design_input("Départs libres (non cadencés, prioritaire)", "HH:MM, HH:MM, …",
                 app.generator_free_departures, sets<app::GeneratorFreeDeparturesChanged>(), p));
    c.push(row(graph_design_input("1er départ", "HH:MM", app.generator_first_departure, sets<app::GeneratorFirstDepartureChanged>(), p),
               graph_design_input("Dernier", "HH:MM", app.generator_last_departure, sets<app::GeneratorLastDepartureChanged>(), p),
               graph_design_input("Pas (min)", "30", app.generator_interval, sets<app::GeneratorIntervalChanged>(), p))
               .spacing(5)
               .width(Fill));
    // The input is taller than the button because of its label, so the row is aligned to the
    // bottom to set the button beside the text field. The rows with a shortcut button in the
    // regime editor do the same.
    c.push(row(graph_design_input("Tranches horaires & HP/HC (@115%)", "HH:MM-HH:MM=min@%, …",
                     app.generator_slices, sets<app::GeneratorSlicesChanged>(), p),
               secondary("HP/HC", 11, Message{app::ApplyPeakProfile{}}, p))
               .spacing(5)
               .width(Fill)
               .align_y(Alignment::End));
    c.push(row(graph_design_input("Préfixe", "A / R", app.generator_prefix, sets<app::GeneratorPrefixChanged>(), p),
               graph_design_input("Début", "facultatif", app.generator_number_start, sets<app::GeneratorNumberStartChanged>(), p),
               graph_design_input("Pas", "2", app.generator_number_step, sets<app::GeneratorNumberStepChanged>(), p))
               .spacing(5)
               .width(Fill));
    // Preview and generation each ask write_press for their own message, so one can be without an
    // action while the other still has its own.
    c.push(row(secondary("Aperçu", 11, write_press(app, app::PreviewTrips{}), p),
               small("Générer les courses", 11, write_press(app, app::GenerateTrips{}), theme::primary_button_style(p),
                     p.on_accent))
               .spacing(6));
    // Each branch pushes exactly one child, an element of zero height when there is no preview, so
    // the column keeps the same number of children when the preview appears or is cleared.
    if (app.read(app.trip_preview).empty()) {
        c.push(space(Shrink, Fixed(0)));
    } else {
        c.push(container(row(block_text("Aperçu : " + std::to_string(app.read(app.trip_preview).size()) + " course(s) simulée(s)",
                                        11, p.info),
                             horizontal_space(), secondary("Effacer", 10, Message{app::ClearTripPreview{}}, p))
                             .width(Fill)
                             .align_y(Alignment::Center))
                   .padding(Padding(5, 8))
                   .width(Fill)
                   .style(theme::notice_style(p.info_soft, p.info)));
    }
    return c;
}

// An id in the form means modification of that regime, none means creation. The fields are the
// same in both cases; the title, its colour and the buttons at the end change.
Element graph_regime_editor(const app::App& app, const theme::UiPalette& p) {
    const bool editing = app.read(app.regime_form).editing.has_value();
    Column c = column().spacing(6).width(Fill);
    c.push(block_text(editing ? "MODIFIER LE RÉGIME (L M C J V S D)" : "NOUVEAU RÉGIME (L M C J V S D)", 10,
                      editing ? p.accent : p.text_faint));
    c.push(text_field("Nom (ex. PS · Vendredi seul)", app.read(app.regime_form).name)
               .size(12)
               .style(theme::text_input_style(p))
               .on_input(sets<app::RegimeNameChanged>()));
    // The position of a letter is the index used for the day flags and for the toggle message,
    // Monday being 0. The third button, C, reads days[2] and sends 2, so the letters cannot be
    // reordered alone.
    static const char* const kLetters[] = {"L", "M", "C", "J", "V", "S", "D"};
    Row days = row().spacing(3);
    for (std::uint64_t k = 0; k < 7; ++k) {
        const bool on = app.read(app.regime_form).days[k];
        days.push(button(block_text(kLetters[k], 11, on ? p.accent : p.text_muted))
                      .padding(Padding(4, 8))
                      .style(theme::toggle_button_style(p, on))
                      .on_press(Message{app::ToggleRegimeWeekday{k}}));
    }
    c.push(std::move(days));
    std::vector<std::string> labels;
    for (const auto& preset : weekday_presets()) labels.emplace_back(preset.label);
    // The label is copied out before the list is moved into the pick list below; reading it from
    // the list after the move would be invalid.
    const std::string shown = labels[shown_weekday_preset(app.read(app.regime_form).weekdays)];
    c.push(ui::pick_list(std::move(labels), shown,
                         [](const std::string& label) {
                             // The pick list hands back a label, which is translated here into the
                             // day-set text the form stores: "Sam – Dim" becomes "Saturday,
                             // Sunday". The return after the loop covers a label that matches no
                             // preset and gives the same value as the first one.
                             for (const auto& preset : weekday_presets())
                                 if (label == preset.label) return Message{app::RegimeWeekdaysChanged{preset.day_set}};
                             return Message{app::RegimeWeekdaysChanged{"MondayToFriday"}};
                         })
               .text_size(12)
               .style(theme::pick_list_style(p))
               .width(Fill));
    c.push(row(graph_design_input("Du (optionnel)", "JJ/MM/AAAA", app.read(app.regime_form).start, regime_field("start"), p),
               graph_design_input("Au (optionnel)", "JJ/MM/AAAA", app.read(app.regime_form).end, regime_field("end"), p))
               .spacing(6)
               .width(Fill));
    c.push(row(graph_design_input("Dates ajoutées (ex. fériés F)", "JJ/MM/AAAA, …", app.read(app.regime_form).added, regime_field("added"), p),
               secondary("+ Fériés FR", 11, Message{app::AddFrenchHolidays{}}, p))
               .spacing(6)
               .width(Fill)
               .align_y(Alignment::End));
    c.push(graph_design_input("Dates exclues (ex. plages VS : 19/10/2026-02/11/2026)", "JJ/MM/AAAA-JJ/MM/AAAA, …",
                 app.read(app.regime_form).removed, regime_field("removed"), p));
    c.push(caption("VACANCES SCOLAIRES FR (EXCLURE POUR PS / REMPLIR VS)", 9, p));
    Row exclude = row().spacing(4);
    Row fill = row().spacing(4);
    // One pass fills two rows with the same zone letters: the first row sends the exclusion of a
    // zone's holidays, the second the prefilling of a regime from them.
    for (const char* zone : {"A", "B", "C"}) {
        exclude.push(secondary(std::string("Excl. Z.") + zone, 10, Message{app::ExcludeSchoolHolidays{zone}}, p));
        fill.push(secondary(std::string("VS Zone ") + zone, 10, Message{app::PrefillSchoolHolidayRegime{zone}}, p));
    }
    c.push(std::move(exclude));
    c.push(std::move(fill));
    // One save of a regime at a time: the button waits for the server's answer of its own regime.
    const std::optional<Message> save = write_press(app, app::SaveRegime{app.read(app.regime_form).editing});
    // Cancelling does not go through write_press, so it stays available even when the save button
    // has no action. Creation has nothing to cancel and shows the save button alone.
    if (editing) {
        c.push(row(small("Enregistrer le régime", 11, save, theme::primary_button_style(p), p.on_accent, Padding(5, 10)),
                   small("Annuler", 11, Message{app::CancelRegimeEdit{}}, theme::secondary_button_style(p), p.text,
                         Padding(5, 10)))
                   .spacing(6));
    } else {
        c.push(small("+ Créer le régime", 11, save, theme::primary_button_style(p), p.on_accent, Padding(5, 10)));
    }
    return c;
}

}  // namespace melvora::views
