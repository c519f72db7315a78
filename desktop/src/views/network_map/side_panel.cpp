/*
 * Builds the network map's side panel as one column: a row of tab buttons, any address hits, then
 * the body of the current tab. network_side_panel is the entry point and passes the column by
 * reference to one tab builder, which appends to it, so the order of the push calls is the order
 * on screen. Nothing here changes the application state: the panel is drawn from App, and a press
 * or an edit only emits a Message. filtered_stops sits outside the anonymous namespace, and the
 * stops tab uses it for its list.
 */
#include "views/network_map/panels.hpp"

#include "app/chrome/form_fields.hpp"
#include "app/message/confirmation.hpp"
#include "app/message/map.hpp"
#include "app/message/navigation.hpp"
#include "app/message/results.hpp"
#include "app/state/map_state.hpp"
#include "app/tasks/map_tasks.hpp"
#include "text/format.hpp"
#include "theme/styles.hpp"
#include "util/dates.hpp"
#include "views/chrome/palette_match.hpp"
#include "views/common/blocks.hpp"
#include "views/common/icons.hpp"
#include "views/common/write_button.hpp"
#include "views/labels/enum_labels.hpp"

#include <algorithm>
#include <array>

namespace melvora::views::map {

using app::Message;
using theme::UiPalette;

namespace {

// One entry of a pick list: key is what state and messages carry, label is what the user reads.
// Both are views, so entries must point to text that outlives them, as the string literals below
// do.
struct Option {
    std::string_view key;
    std::string_view label;
};

// The keys pair with the branches of passes(): a key added here without a branch there lets every
// stop through. The order is the order in the pick list, and "all" has to stay first because
// shown_option falls back to index 0.
constexpr std::array<Option, 8> kStopFilters{{{"all", "Tous les arrêts"},
                                              {"nocoord", "Sans coordonnées GPS"},
                                              {"depot", "Dépôts uniquement"},
                                              {"relief", "Points de relève"},
                                              {"charger", "Bornes électriques"},
                                              {"regulation", "Points de régulation"},
                                              {"pmr", "Accessibles PMR"},
                                              {"amenities", "Local conducteur"}}};
// The keys are compared with the form's mode and sent back in SelectTravelTimeMode. The first
// entry is the one displayed when the mode matches neither key.
constexpr std::array<Option, 2> kTravelModes{{{"PercentOfMapTime", "% du temps routier"},
                                              {"AverageSpeed", "Vitesse commerciale (km/h)"}}};

// Folds only the ASCII letters A to Z. Bytes of accented characters must be identical to match,
// which is enough for the plain keys of the tables above.
bool side_panel_same_nocase(std::string_view a, std::string_view b) {
    // The size test must come first: this form of std::equal reads as many characters from b as a
    // holds, and would run past the end of a shorter b.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // Shifts an upper-case letter by its distance from 'A': 'M' is 12 after 'A', and 12
               // after 'a' is 'm'. Other characters pass through unchanged.
               const auto low = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
               return low(x) == low(y);
           });
}

// Finds the position a pick list should show as chosen. With kTravelModes, "averagespeed" gives 1,
// while an empty or unknown key gives 0. This affects the display only: the stored key stays as it
// is until the user picks an entry.
template <std::size_t N>
std::size_t shown_option(const std::array<Option, N>& options, std::string_view key) {
    for (std::size_t i = 0; i < N; ++i)
        if (side_panel_same_nocase(options[i].key, key)) return i;
    return 0;
}

// Tells whether a stop belongs to the chosen filter. "all" has no branch of its own: it reaches
// the final return, as does a key that is not listed here.
bool passes(const MapStopDto& s, std::string_view filter) {
    // One missing coordinate is enough, since a stop needs both to be placed on the map.
    if (filter == "nocoord") return !s.lon || !s.lat;
    // Kind 2 is the same value that stops_tab marks as "[Dépôt]"; the two tests must change
    // together.
    if (filter == "depot") return s.kind == 2;
    if (filter == "relief") return s.isReliefPoint;
    // The presence test guards the dereference. An absent power and a power of 0 both count as no
    // charger.
    if (filter == "charger") return s.chargerKw && *s.chargerKw > 0;
    if (filter == "regulation") return s.isRegulationPoint;
    if (filter == "pmr") return s.wheelchairAccessible;
    if (filter == "amenities") return s.hasAmenities;
    return true;
}

ui::Element side_panel_caption(std::string s, ui::Color c) { return panel_text(std::move(s), 10, c); }

// The pressed look comes from comparing tab with current, so the highlight moves only once the
// state has taken the new tab and the panel is built again.
ui::Element side_panel_tab_button(std::string_view label, app::NetworkPanelTab tab, app::NetworkPanelTab current, const UiPalette& p) {
    return panel_button(label, 11, ui::Padding(5, 7), theme::toggle_button_style(p, tab == current),
                        Message{app::SelectNetworkPanelTab{tab}});
}

// Appends the heading with the line count, a notice about links still to be traced, then one row
// per line in the order of map.lines.
void lines_tab(ui::Column& col, const app::App& app, const NetworkMapDto& map, const UiPalette& p) {
    // One slot serves two purposes. While a line is selected it offers "Toutes", which sends an
    // empty SelectLine to clear the selection; otherwise it offers the creation of a line.
    ui::Element action = app.selected_line
                             ? panel_button("Toutes", 10, ui::Padding(2, 6), theme::secondary_button_style(p),
                                            Message{app::SelectLine{std::nullopt}})
                             : panel_button("+ Ligne", 10, ui::Padding(2, 7), theme::primary_button_style(p), Message{app::NewLine{}});
    // The count covers the whole network and does not shrink when a line is selected. The space
    // between pushes the button to the right edge.
    col.push(ui::row(side_panel_caption("LIGNES (" + std::to_string(map.lines.size()) + ")", p.text_faint), ui::horizontal_space(), std::move(action))
                 .width(ui::Fill)
                 .align_y(ui::Alignment::Center));
    // Counts the links whose source is 0 over the whole network, not just the selected line. With
    // sources 0, 1, 0 the notice announces 2, and with none at 0 it is left out.
    const auto straight = std::count_if(map.links.begin(), map.links.end(), [](const MapLinkDto& l) { return l.source == 0; });
    if (straight > 0) col.push(pill(std::to_string(straight) + " tronçon(s) en ligne droite à tracer", p.warning_soft, p.warning));
    if (map.lines.empty())
        col.push(panel_text("Aucune ligne dans ce réseau. Cliquez « + Ligne » ou importez un GTFS.", 11, p.text_faint));
    for (const MapLineDto& l : map.lines) {
        // selected_line is optional, and an empty one equals no id, so without a selection no row
        // is highlighted.
        const bool selected = app.selected_line == l.id;
        // Adds up the trips of the line's routes, in 64 bits. Two routes with 12 and 8 trips read
        // "2 it. · 20 c." in the row below.
        std::int64_t trips = 0;
        for (const MapRouteDto& r : l.routes) trips += r.tripCount;
        // One line of text and a maximum width keep a long short name from squeezing the column
        // beside it.
        ui::Element badge = ui::container(ui::text(l.shortName).size(11).line_height(1.3f).color(ui::Color::white()).one_line())
                                .padding(ui::Padding(2, 7))
                                .max_width(90)
                                .style(theme::pill_style(badge_colour(l.color, p), ui::Color::white()));
        // A line without a long name shows its code instead, so the title is not dropped. The Fill
        // width gives the text whatever the badge leaves.
        ui::Element body = ui::row(std::move(badge),
                                   ui::column(ui::text(l.longName.value_or(l.code)).size(12).line_height(1.3f).color(p.text).max_lines(2),
                                              panel_text(std::string(transport_mode_label(l.mode)) + " · " +
                                                             std::to_string(l.routes.size()) + " it. · " + std::to_string(trips) + " c.",
                                                         10, p.text_faint))
                                       .width(ui::Fill))
                               .spacing(8)
                               .align_y(ui::Alignment::Center);
        // Two buttons side by side rather than one inside the other, so focusing a line on the map
        // does not touch its selection. The wide one toggles: pressing the selected row sends
        // nullopt. The id is wrapped in std::optional explicitly because both arms of the
        // conditional need a common type.
        col.push(ui::row(ui::button(std::move(body))
                             .padding(ui::Padding(6, 8))
                             .width(ui::Fill)
                             .style(theme::list_row_style(p, selected))
                             .on_press(Message{app::SelectLine{selected ? std::nullopt : std::optional<Uuid>(l.id)}}),
                         ui::button(icon("map", 12, p.text_muted))
                             .padding(ui::Padding(6, 7))
                             .style(theme::ghost_button_style(p))
                             .on_press(Message{app::FocusLine{l.id}}))
                     .spacing(3)
                     .width(ui::Fill)
                     .align_y(ui::Alignment::Center));
    }
}

// Appends the search field, the filter, the tools and the matching stops. Search text and filter
// live in App, so the list below always reflects the state this panel was built from.
void stops_tab(ui::Column& col, const app::App& app, const NetworkMapDto& map, const UiPalette& p) {
    col.push(text_field("Chercher un arrêt ou code…", app.stop_search)
                 .size(11)
                 .padding(ui::Padding(6, 8))
                 .style(theme::text_input_style(p))
                 .on_input([](std::string s) { return Message{app::StopSearchChanged{std::move(s)}}; }));
    // Labels are copied in table order, so position i in the pick list is also position i in
    // kStopFilters. Sorting or skipping entries here would make the callback send the wrong key.
    std::vector<std::string> labels;
    for (const Option& o : kStopFilters) labels.emplace_back(o.label);
    col.push(ui::PickList(std::move(labels), shown_option(kStopFilters, app.stop_filter),
                          [](std::size_t i) { return ui::AnyMessage(Message{app::SelectStopFilter{std::string(kStopFilters[i].key)}}); })
                 .padding(ui::Padding(5, 8))
                 .text_size(11)
                 .width(ui::Fill)
                 .style(theme::pick_list_style(p)));
    col.push(ui::row(panel_button("Doublons (< 35 m)", 10, ui::Padding(5, 8), theme::secondary_button_style(p),
                                  Message{app::LoadStopMerges{}}),
                     panel_button("CSV Arrêts", 10, ui::Padding(5, 8), theme::secondary_button_style(p), Message{app::ExportStopsCsv{}}))
                 .spacing(5));
    // The duplicates notice appears only once proposals have been loaded and at least one group
    // exists. The size is kept in groups because the notice and the dialog title both quote it.
    if (const std::size_t groups = app.read(app.stop_merge_proposals).size(); groups > 0) {
        col.push(ui::container(ui::column(panel_text(std::to_string(groups) + " groupe(s) d'arrêts proches détectés", 11, p.warning),
                                          panel_button("Fusionner tous les doublons", 11, ui::Padding(5, 9), theme::primary_button_style(p),
                                                       confirm_press(app, app::MergeStops{}, [&](Message m) {
                                                           // The message to run is handed in as m and moved
                                                           // into the dialog, so the merge is tied to the
                                                           // user's confirmation and the question can name the
                                                           // number of groups.
                                                           return app::confirm_action(
                                                               "Fusionner " + std::to_string(groups) + " groupe(s) d'arrêts proches ?",
                                                               "Les arrêts doublons seront fusionnés et les itinéraires rattachés au "
                                                               "point d'arrêt conservé.",
                                                               "Fusionner les doublons", std::move(m));
                                                       })))
                                   .spacing(5))
                     .padding(8)
                     .width(ui::Fill)
                     .style(theme::notice_style(p.warning_soft, p.warning)));
    }
    // The pointers lead into map.stops and are used only while this function runs, during which
    // the map is not modified.
    const std::vector<const MapStopDto*> stops = filtered_stops(map, app.stop_filter, app.stop_search);
    // Reports all matches, taken before the cap below: with 240 matching stops the caption says
    // 240 while 90 rows follow.
    col.push(panel_text(std::to_string(stops.size()) + " arrêt(s) filtré(s)", 10, p.text_faint));
    // At most 90 rows are built, because each one is a real element added to the column. A stop
    // beyond that is reached by narrowing the search or the filter.
    for (std::size_t i = 0; i < stops.size() && i < 90; ++i) {
        const MapStopDto& s = *stops[i];
        // The depot mark is tested first and wins, so a row carries one mark at most.
        const std::string mark = s.kind == 2 ? " [Dépôt]" : (!s.lon ? " [Sans GPS]" : "");
        col.push(ui::button(ui::column(panel_text(s.name + mark, 11, p.text),
                                       panel_text(s.code.empty() ? std::string("Sans code") : s.code, 10, p.text_faint))
                                .spacing(1))
                     .padding(ui::Padding(5, 8))
                     .width(ui::Fill)
                     .style(theme::list_row_style(p, app.selected_stop == s.id))
                     .on_press(Message{app::FocusStop{s.id}}));
    }
}

// Edits the network's travel-time rules and offers to save them or recompute with them. Field
// values come from travel_time_form, and each edit returns to it as a message naming the field by
// its key. app.map_screen must be valid before this tab is built.
void times_tab(ui::Column& col, const app::App& app, const UiPalette& p) {
    col.push(side_panel_caption("TEMPS DE PARCOURS DU RÉSEAU", p.accent));
    if (app.map_screen->rules_unavailable)
        col.push(pill("Règles indisponibles : le chargement a échoué", p.danger_soft, p.danger));
    // As in stops_tab, labels follow the table's order so that the chosen index leads back to the
    // right key.
    std::vector<std::string> labels;
    for (const Option& o : kTravelModes) labels.emplace_back(o.label);
    col.push(ui::PickList(std::move(labels), shown_option(kTravelModes, app.read(app.travel_time_form).mode),
                          [](std::size_t i) { return ui::AnyMessage(Message{app::SelectTravelTimeMode{std::string(kTravelModes[i].key)}}); })
                 .padding(ui::Padding(6, 8))
                 .text_size(11)
                 .width(ui::Fill)
                 .style(theme::pick_list_style(p)));
    // "110" is a placeholder shown as a hint, not a value that would be saved. The "percent" key
    // tells the shared TravelTimeRuleFieldChanged message which field was typed in, so it must
    // differ from the keys of the two fields below.
    col.push(form_field("% du temps routier (OSRM / Google)", "110", app.read(app.travel_time_form).percent,
                        app::field_text<app::TravelTimeRuleFieldChanged>("percent"), p));
    col.push(form_field("Vitesse commerciale par défaut (km/h)", "22", app.read(app.travel_time_form).avg_speed,
                        app::field_text<app::TravelTimeRuleFieldChanged>("avg_speed"), p));
    col.push(form_field("Vitesse plafond (km/h)", "50", app.read(app.travel_time_form).max_speed,
                        app::field_text<app::TravelTimeRuleFieldChanged>("max_speed"), p));
    // This choice also changes the wording of the recompute dialog further down, so the user is
    // told when imported times are included.
    col.push(ui::checkbox("Écraser les temps issus d'horaires importés", app.read(app.travel_time_form).overwrite_imported_times)
                 .size(14)
                 .spacing(8)
                 .text_size(11)
                 .on_toggle([](bool v) { return Message{app::SetOverwriteImportedTimes{v}}; }));
    // The rules must be present and their loading must not have failed. Until then the form cannot
    // be relied on to reflect the network's own rules.
    const bool ready = app.read(app.travel_time_rules) && !app.map_screen->rules_unavailable;
    // Applies the same gate to both buttons: when not ready, it replaces the message with nullopt,
    // so a press has nothing to send. When ready, the message passes through, and it may itself be
    // empty.
    const auto when_ready = [ready](std::optional<Message> m) { return ready ? std::move(m) : std::nullopt; };
    col.push(panel_button("Enregistrer les règles", 11, ui::Padding(7, 10), theme::secondary_button_style(p),
                          when_ready(write_press(app, app::SaveTravelTimeRules{app.selected_network}))));
    col.push(panel_button(
        "Recalculer tous les tronçons", 11, ui::Padding(7, 10), theme::primary_button_style(p),
        when_ready(confirm_press(app, app::RecomputeTravelTimes{app.selected_network}, [&](Message m) {
            // The text follows the checkbox: when it is ticked, the dialog warns that times taken
            // from imported timetables are recalculated too.
            return app::confirm_action(
                "Recalculer les temps de parcours du réseau ?",
                app.read(app.travel_time_form).overwrite_imported_times
                    ? "Tous les temps inter-arrêts (y compris ceux issus d'horaires importés) seront recalculés selon les règles ci-dessus."
                    : "Les temps inter-arrêts calculés seront mis à jour selon les règles de vitesse et de routage ci-dessus.",
                "Recalculer les tronçons", std::move(m));
        }))));
    // The engine names are displayed only once the map configuration is available; without it the
    // box is left out.
    if (app.map_config) {
        col.push(panel_box(ui::column(panel_text("Moteur routier : " + app.map_config->routingEngine, 10, p.text_muted),
                                      panel_text("Géocodage : " + app.map_config->geocodingEngine, 10, p.text_faint))
                               .spacing(2),
                           p, ui::Padding(8, 8)));
    }
}

// Offers the creation of a draft, the tools that apply to a draft, then history and deletion.
// Which sections appear depends on the selected network, looked up first.
void scenarios_tab(ui::Column& col, const app::App& app, const UiPalette& p) {
    // Stays null when nothing is selected or when the selected id is not in app.networks, so each
    // use below tests it before reading. It points into app.networks and is not kept beyond this
    // call.
    const NetworkSummaryDto* current = nullptr;
    for (const NetworkSummaryDto& n : app.networks)
        if (app.selected_network && n.id == *app.selected_network) current = &n;
    col.push(side_panel_caption("CRÉER UN BROUILLON / SCÉNARIO", p.violet));
    // CreateDraft is built without the name: the typed text reaches the state through
    // DraftNameChanged and is held in app.draft_name.
    col.push(ui::row(text_field("Nom (ex. Rentrée Sept.)…", app.draft_name)
                         .size(11)
                         .padding(ui::Padding(5, 8))
                         .style(theme::text_input_style(p))
                         .on_input([](std::string s) { return Message{app::DraftNameChanged{std::move(s)}}; }),
                     panel_button("Copier", 11, ui::Padding(5, 9), theme::primary_button_style(p),
                                  write_press(app, app::CreateDraft{})))
                 .spacing(5)
                 .width(ui::Fill)
                 .align_y(ui::Alignment::Center));
    // Comparing, applying and adopting make sense only from a draft, so the whole block is skipped
    // for a network that is not a variant.
    if (current && current->isVariant) {
        col.push(pill("Brouillon actif (hors production)", p.violet_soft, p.violet));
        col.push(panel_button("← Revenir au réseau de production", 11, ui::Padding(6, 9), theme::secondary_button_style(p),
                              Message{app::OpenReferenceNetwork{}}));
        col.push(ui::row(panel_button("Écarts courses", 11, ui::Padding(6, 8), theme::secondary_button_style(p), Message{app::LoadOfferDiff{}}),
                         panel_button("Comparatif chiffré", 11, ui::Padding(6, 8), theme::secondary_button_style(p),
                                      Message{app::LoadOfferCompare{}}))
                     .spacing(5));
        // Applying replaces the production offer, hence the confirmation that spells out what is
        // overwritten. The adoption further down does it at a chosen date instead.
        col.push(panel_button("Mettre ce brouillon en production", 11, ui::Padding(7, 10), theme::primary_button_style(p),
                              confirm_press(app, app::ApplyDraft{false}, [](Message m) {
                                  return app::confirm_action("Mettre ce brouillon en production ?",
                                                             "L'offre, les tracés et les horaires du réseau de production seront "
                                                             "remplacés par ce brouillon (une révision d'historique sera enregistrée).",
                                                             "Mettre en production", std::move(m));
                              })));
        col.push(side_panel_caption("BASCULE / ADOPTION À UNE DATE", p.text_faint));
        col.push(form_field("Date d'entrée en service (JJ/MM/AAAA)", "JJ/MM/AAAA", app.adoption_date_text,
                            [](std::string s) { return Message{app::AdoptionDateChanged{std::move(s)}}; }, p));
        // The confirmation names the date the adoption will really take; an unreadable date is
        // refused by the update step with a warning.
        const auto from = app::effective_adoption_date(app.adoption_date_text, app.selected_date);
        // Starts as a plain write press and is swapped for a confirmed one only when there is a
        // date, because the dialog title dereferences from.
        std::optional<Message> adopt = write_press(app, app::AdoptAtDate{});
        if (from)
            adopt = confirm_press(app, app::AdoptAtDate{}, [&](Message m) {
                return app::confirm_action("Programmer l'adoption au " + text::format_date_dmy(*from) + " ?",
                                           "Ce scénario deviendra l'offre de production à la date indiquée et les roulements "
                                           "compatibles seront repris.",
                                           "Adopter à cette date", std::move(m));
            });
        col.push(ui::row(panel_button("Simuler bascule", 11, ui::Padding(5, 8), theme::secondary_button_style(p),
                                      Message{app::PreviewAdoption{}}),
                         panel_button("Adopter", 11, ui::Padding(5, 8), theme::primary_button_style(p), std::move(adopt)))
                     .spacing(5));
    }
    // Shown while the planned start is still ahead of the selected date. For a start on 1
    // September it appears on 31 August and is gone on 1 September itself, as the comparison is
    // strict. The presence test has to precede the dereference. This does not depend on isVariant.
    if (current && current->operatedFrom && app.selected_date < *current->operatedFrom) {
        col.push(panel_button("Annuler l'adoption programmée", 11, ui::Padding(6, 9), theme::danger_button_style(p),
                              confirm_press(app, app::CancelAdoption{}, [](Message m) {
                                  return app::confirm_delete("Annuler l'adoption programmée ?",
                                                             "La bascule planifiée sera annulée et ce scénario redeviendra un "
                                                             "brouillon hors production.",
                                                             std::move(m));
                              })));
    }
    col.push(ui::space(ui::Fill, ui::Fixed(6)));
    col.push(panel_button("Historique & Annulation de révisions", 11, ui::Padding(6, 9), theme::secondary_button_style(p),
                          Message{app::LoadNetworkHistory{}}));
    // The deletion below dereferences the selected id, so the function stops here without one.
    // Anything that must appear without a selection has to be pushed before this line.
    if (!app.selected_network) return;
    // Kept last and in the danger style. The message carries the id of the selected network, and
    // the dialog lists what disappears with it.
    col.push(panel_button("Supprimer ce réseau", 11, ui::Padding(6, 9), theme::danger_button_style(p),
                          confirm_press(app, app::DeleteNetwork{*app.selected_network}, [](Message m) {
                              return app::confirm_delete("Supprimer ce réseau ?",
                                                         "Attention : le réseau, ses lignes, itinéraires et horaires seront supprimés.",
                                                         std::move(m));
                          })));
}

}  // namespace

// Keeps the stops that pass both the filter and the search, in the order of map.stops. The result
// holds pointers into the map, so the caller must keep that map alive and its stop list unmodified
// while using them.
std::vector<const MapStopDto*> filtered_stops(const NetworkMapDto& map, std::string_view filter, std::string_view search) {
    // Normalised once, outside the loop. A search made only of spaces becomes empty and then
    // excludes nothing.
    const std::string needle = unicode_lower(trim_unicode_whitespace(search));
    std::vector<const MapStopDto*> out;
    // The reference matters: with a copy, the addresses stored below would dangle after each turn.
    for (const MapStopDto& s : map.stops) {
        if (!passes(s, filter)) continue;
        // A stop is dropped only when neither its name nor its code contains the text. Both sides
        // are lowered, so "GARE" finds "Gare Centrale", and a code fragment works as well.
        if (!needle.empty() && unicode_lower(s.name).find(needle) == std::string::npos &&
            unicode_lower(s.code).find(needle) == std::string::npos)
            continue;
        out.push_back(&s);
    }
    return out;
}

// Requires a loaded network, since app.network_map is dereferenced at once; callers must check it
// first.
ui::Element network_side_panel(const app::App& app, const UiPalette& p) {
    const NetworkMapDto& map = *app.network_map;
    const app::NetworkPanelTab tab = app.network_panel_tab;
    ui::Column col = ui::column(ui::row(side_panel_tab_button("Lignes", app::NetworkPanelTab::Lines, tab, p),
                                        side_panel_tab_button("Arrêts", app::NetworkPanelTab::Stops, tab, p),
                                        side_panel_tab_button("Temps", app::NetworkPanelTab::Times, tab, p),
                                        side_panel_tab_button("Scénarios", app::NetworkPanelTab::Scenarios, tab, p))
                                    .spacing(3))
                         .spacing(7);
    // The address hits come before the tab's content and are displayed whichever tab is open.
    if (!app.geocode_results.empty()) {
        col.push(side_panel_caption("ADRESSES TROUVÉES", p.accent));
        // Only the first four hits are offered, to keep the tab's own content within reach.
        for (std::size_t i = 0; i < app.geocode_results.size() && i < 4; ++i) {
            const GeocodeResultDto& hit = app.geocode_results[i];
            // The message carries the hit itself rather than its index, so it does not depend on
            // the list staying the same until it is handled.
            col.push(ui::button(panel_text(hit.label, 11, p.text))
                         .padding(ui::Padding(5, 8))
                         .width(ui::Fill)
                         .style(theme::list_row_style(p, false))
                         .on_press(Message{app::GeocodeResultChosen{hit}}));
        }
    }
    // Depends on the chosen address alone, so the button can remain after the list of hits has
    // been emptied.
    if (app.geocode_choice)
        col.push(panel_button("+ Créer un arrêt à ce repère", 11, ui::Padding(6, 9), theme::primary_button_style(p),
                              write_press(app, app::CreateStopAtGeocode{})));
    // Exactly one builder runs and appends to col. A new tab needs a case here as well as a button
    // in the row above; without the case, its panel would end after the shared top part.
    switch (tab) {
        case app::NetworkPanelTab::Stops: stops_tab(col, app, map, p); break;
        case app::NetworkPanelTab::Times: times_tab(col, app, p); break;
        case app::NetworkPanelTab::Scenarios: scenarios_tab(col, app, p); break;
        case app::NetworkPanelTab::Lines: lines_tab(col, app, map, p); break;
    }
    return panel_frame(std::move(col), p, 10);
}

}  // namespace melvora::views::map
