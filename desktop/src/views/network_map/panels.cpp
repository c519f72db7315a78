/*
 * Builds the panels shown beside the map: network health, a line with its itineraries, scenarios
 * and history, and the forms for a line, a link and a stop. Each view function reads the state and
 * returns a fresh element tree, ending in panel_frame; none of them changes the state. Controls
 * carry an app::Message instead, and edited values show once that message has altered the state
 * and the view is built again. Saving actions mostly pass through write_press, and destructive
 * ones through confirm_press with a question. The small text, button, field and box helpers at the
 * top give the views their common look.
 */
#include "views/network_map/panels.hpp"

#include "app/chrome/form_fields.hpp"
#include "app/message/confirmation.hpp"
#include "app/message/appearance.hpp"
#include "app/message/map.hpp"
#include "app/message/results.hpp"
#include "app/state/map_state.hpp"
#include "text/format.hpp"
#include "theme/styles.hpp"
#include "views/chrome/master_list.hpp"
#include "views/common/blocks.hpp"
#include "views/common/icons.hpp"
#include "views/common/write_button.hpp"
#include "views/labels/enum_labels.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>

namespace melvora::views::map {

using app::Message;
using theme::UiPalette;

namespace {

// The format must take exactly one double; the result is cut at 63 characters.
std::string format(const char* fmt, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, v);
    return buf;
}

/// Seconds as i32, saturating; not-a-number counts as 0.
std::int32_t whole_seconds(double v) {
    // Settled before rounding, because clamp lets not-a-number through and casting that to an
    // integer is undefined. Infinities go to the limit of their sign.
    if (!std::isfinite(v)) return v > 0 ? std::numeric_limits<std::int32_t>::max()
                                        : (v < 0 ? std::numeric_limits<std::int32_t>::min() : 0);
    // Clamping happens while the value is still a double, which holds both 32-bit limits exactly,
    // so the cast is always in range.
    const double r = std::round(v);
    return static_cast<std::int32_t>(std::clamp(r, double(std::numeric_limits<std::int32_t>::min()),
                                                double(std::numeric_limits<std::int32_t>::max())));
}

ui::Element panels_caption(std::string s, ui::Color c) { return panel_text(std::move(s), 10, c); }

ui::Container::StyleFn swatch_style(ui::Color fill, bool on) {
    // The closure owns copies of the colour and the flag, because it is called for styling after
    // this function has returned.
    return [fill, on](const ui::Theme&) {
        ui::container_types::Style s;
        s.background = fill;
        s.border = {on ? ui::Color::white() : ui::Color::none(), on ? 2.0f : 0.0f, 99};
        return s;
    };
}

// Selection outranks hover: a selected choice keeps its soft accent background under the pointer,
// and only an unselected one reacts. The palette is copied into the closure, which may outlive the
// caller's reference.
ui::Button::StyleFn choice_style(const UiPalette& p, bool selected) {
    return [p, selected](const ui::Theme&, ui::Button::Status st) {
        ui::Button::Style s;
        s.background = selected ? p.accent_soft : (st == ui::Button::Status::Hovered ? p.surface_hover : p.surface_raised);
        s.text_color = p.text;
        s.border = {selected ? p.accent : p.border, 1, 8};
        return s;
    };
}

// The title column takes the free width, which pushes the panel's stepper controls to the right
// edge. `close` is the message handed to them for leaving the panel.
ui::Element panels_header(std::string_view kicker, std::string title, std::optional<Message> close, const UiPalette& p) {
    return ui::row(ui::column(panels_caption(std::string(kicker), p.accent), panel_text(std::move(title), 15, p.text))
                       .spacing(2)
                       .width(ui::Fill),
                   stepper(app::PanelId::MapRight, std::move(close), p))
        .spacing(6)
        .width(ui::Fill)
        .align_y(ui::Alignment::Center);
}

// Linear search by id; null when no map is loaded or the id is not among its stops. The pointer
// borrows from app.network_map, so use it within the current view build and do not store it.
const MapStopDto* stop_of(const app::App& app, const Uuid& id) {
    if (!app.network_map) return nullptr;
    for (const MapStopDto& s : app.network_map->stops)
        if (s.id == id) return &s;
    return nullptr;
}

}  // namespace

ui::Element panel_text(std::string s, float size, ui::Color c) {
    return ui::text(std::move(s)).size(size).line_height(1.3f).color(c);
}

ui::Element panel_button(std::string_view label, float size, ui::Padding padding, ui::Button::StyleFn style,
                         std::optional<Message> m) {
    ui::Button b = ui::button(ui::text(std::string(label)).size(size).line_height(1.3f));
    b.padding(padding).style(std::move(style));
    // An absent message leaves the button without a press handler. Callers can therefore pass an
    // optional result straight through instead of choosing between two kinds of button.
    if (m) b.on_press(std::move(*m));
    return ui::Element(std::move(b));
}

// The input shows `value` as given and keeps no copy in the state itself; `on_input` turns the
// typed text into a message. A caller must pass back the text which that message stores, or typing
// will not be reflected in the next build.
ui::Element form_field(std::string_view label, std::string_view placeholder, std::string_view value,
                       std::function<Message(std::string)> on_input, const UiPalette& p) {
    return ui::column(field_label(label, p), text_field(placeholder, value)
                                                 .size(13)
                                                 .padding(ui::Padding(8, 10))
                                                 .style(theme::text_input_style(p))
                                                 .on_input(std::move(on_input)))
        .spacing(4)
        .width(ui::Fill);
}

// The content scrolls inside the padding, so a long list or form stays reachable whatever the
// window height.
ui::Element panel_frame(ui::Column content, const UiPalette& p, float padding) {
    return ui::container(scrollable_column(std::move(content).width(ui::Fill), p).width(ui::Fill).height(ui::Fill))
        .padding(padding)
        .width(ui::Fill)
        .height(ui::Fill);
}

ui::Element panel_box(ui::Element content, const UiPalette& p, ui::Padding padding) {
    return ui::container(std::move(content)).padding(padding).width(ui::Fill).style(theme::notice_style(p.surface_muted, p.text));
}

ui::Color badge_colour(const std::optional<std::string>& colour, const UiPalette& p) {
    // A missing colour is passed on as nullopt, with the palette's accent as the fallback.
    ui::Color c = parse_hex_color(colour ? std::optional<std::string_view>(*colour) : std::nullopt, p.accent);
    // Weighted brightness of the colour; the weights add up to 1, so black gives 0 and white gives
    // 1. Green counts far more than blue.
    const float l = 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b;
    // Keeps a dark badge visible on a dark theme by adding 0.35 to each channel, capped at 1.
    // Black, for example, becomes the grey 0.35, 0.35, 0.35.
    if (p.is_dark && l < 0.28f) return ui::Color{std::min(c.r + 0.35f, 1.0f), std::min(c.g + 0.35f, 1.0f), std::min(c.b + 0.35f, 1.0f), 1.0f};
    // Darkens pale colours on a light theme, where the line chip carries white text. Pure yellow
    // has brightness 0.2126 + 0.7152 = 0.9278, above 0.78, and becomes 0.65, 0.65, 0.
    if (!p.is_dark && l > 0.78f) return ui::Color{c.r * 0.65f, c.g * 0.65f, c.b * 0.65f, 1.0f};
    return c;
}

std::string compare_value_text(double reference, double variant) {
    // The difference is taken before rounding, so it can disagree by one with the two numbers
    // displayed: 10.4 and 11.6 give "10 → 12 (+1)". The plus sign is added here because the number
    // format writes only the minus.
    const double diff = variant - reference;
    // A value that rounds to nothing is written 0, never "-0".
    const auto rounded = [](double v) { return std::round(v) == 0 ? std::string("0") : format("%.0f", v); };
    return rounded(reference) + " → " + rounded(variant) + " (" + (diff >= 0 ? "+" : "") + rounded(diff) + ")";
}

std::string route_stats_text(const MapRouteDto& r) {
    std::string speed;
    // The test keeps a zero time out of the division; the speed is then left out and the other
    // figures stay. 12000 m in 1800 s give 12000 / 1800 × 3.6 = 24.0 km/h.
    if (r.travelTimeSeconds > 0) speed = " · " + format("%.1f", r.lengthMeters / r.travelTimeSeconds * 3.6) + " km/h";
    return std::to_string(r.stopIds.size()) + " arrêts · " + format("%.1f", r.lengthMeters / 1000.0) + " km · " +
           text::format_duration_hm(whole_seconds(r.travelTimeSeconds)) + speed + " · " + std::to_string(r.tripCount) + " c.";
}

// Health.

ui::Element network_health_panel(const NetworkHealthDto& report, const UiPalette& p) {
    ui::Column col = ui::column(panel_text("Santé du réseau : " + std::to_string(report.score) + "/100", 15, p.accent),
                                panel_text(report.summary, 12, p.text_muted))
                         .spacing(8);
    for (const NetworkHealthItemDto& item : report.items) {
        // The comparison is exact and case-sensitive. A severity other than these two strings
        // falls back to the normal text colour, so a new level would appear without emphasis.
        const ui::Color c = item.severity == "High" ? p.danger : item.severity == "Warning" ? p.warning : p.text;
        col.push(panel_box(ui::column(panel_text(item.category + " · " + item.title, 12, c), panel_text(item.detail, 11, p.text_faint))
                               .spacing(2),
                           p, ui::Padding(8, 10)));
    }
    return panel_frame(std::move(col), p);
}

// Line and itineraries.

ui::Element line_routes_panel(const app::App& app, const MapLineDto& line, const UiPalette& p) {
    // Adjusted once for the theme and used as the chip's background, under the white short name.
    const ui::Color badge = badge_colour(line.color, p);
    ui::Element chip = ui::container(panel_text(line.shortName, 13, ui::Color::white()))
                           .padding(ui::Padding(3, 9))
                           .style(theme::pill_style(badge, ui::Color::white()));
    ui::Element head = ui::row(std::move(chip),
                               ui::column(panel_text("Ligne " + line.shortName, 15, p.text),
                                          panel_text(line.longName.value_or(""), 11, p.text_muted))
                                   .width(ui::Fill),
                               stepper(app::PanelId::MapRight, Message{app::SelectLine{std::nullopt}}, p))
                           .spacing(8)
                           .width(ui::Fill)
                           .align_y(ui::Alignment::Center);
    // The second pill shows the sector when it holds text. An absent or empty sector gives the
    // number of itineraries instead, so the pill is never blank.
    const std::string second = line.sector && !line.sector->empty()
                                   ? *line.sector
                                   : std::to_string(line.routes.size()) + " itinéraire(s)";
    ui::Column col = ui::column(std::move(head),
                                ui::row(pill(std::string(transport_mode_label(line.mode)), p.info_soft, p.info),
                                        pill(second, p.surface_muted, p.text_muted))
                                    .spacing(6))
                         .spacing(7);
    col.push(ui::row(panel_button("Modifier fiche", 11, ui::Padding(6, 10), theme::secondary_button_style(p), Message{app::EditLine{}}),
                     panel_button("+ Itinéraire", 11, ui::Padding(6, 10), theme::primary_button_style(p),
                                  Message{app::SetMapTool{app::MapTool::DrawRoute}}),
                     panel_button("Suppr.", 11, ui::Padding(6, 8), theme::danger_button_style(p),
                                  confirm_press(app, app::DeleteLine{line.id}, [&](Message m) {
                                      // `m` is the deletion message itself. It is moved into the
                                      // confirmation, together with the question and the
                                      // explanation, instead of being placed directly on the
                                      // button.
                                      return app::confirm_delete("Supprimer la ligne " + line.shortName + " ?",
                                                                 "La ligne, ses itinéraires et ses courses seront supprimés.",
                                                                 std::move(m));
                                  })))
                 .spacing(5));
    // Both buttons send the same message type and differ in its first field. The forced variant
    // asks first, since its text warns that sections already traced or adjusted by hand are
    // recomputed too.
    col.push(ui::row(panel_button("Tracer la ligne", 11, ui::Padding(7, 9), theme::primary_button_style(p),
                                  write_press(app, app::TraceLineRoutesByRoad{false, line.id})),
                     panel_button("Forcer retraçage", 11, ui::Padding(7, 9), theme::secondary_button_style(p),
                                  confirm_press(app, app::TraceLineRoutesByRoad{true, line.id}, [&](Message m) {
                                      return app::confirm_action(
                                          "Forcer le retraçage complet de la ligne " + line.shortName + " ?",
                                          "Tous les tronçons de la ligne (y compris ceux déjà tracés ou ajustés manuellement) "
                                          "seront recalculés par le moteur routier.",
                                          "Forcer le retraçage", std::move(m));
                                  })))
                 .spacing(5));
    // The box mirrors app.include_low_bridges; a toggle only sends the new value, so the tick
    // follows the state and not the click itself.
    col.push(ui::checkbox("Inclure ponts bas & tonnages OSM", app.include_low_bridges)
                 .text_size(11)
                 .on_toggle([](bool v) { return Message{app::SetIncludeLowBridges{v}}; }));
    col.push(panel_button("Analyser la praticabilité (gabarit)", 11, ui::Padding(7, 11), theme::secondary_button_style(p),
                          Message{app::AnalyzeRoute{}}));
    col.push(panels_caption("ITINÉRAIRES (" + std::to_string(line.routes.size()) + ")", p.text_faint));
    // Each itinerary gives one clickable row, and the selected one gets extra actions inside the
    // row plus an edit box under it.
    for (const MapRouteDto& r : line.routes) {
        // selected_route compares unequal to every id while it is empty, so without a selection
        // all rows stay compact.
        const bool selected = app.selected_route == r.id;
        // Direction 1 is labelled "Retour" and any other value "Aller".
        ui::Column entry = ui::column(ui::row(ui::container(panel_text(r.name, 12, p.text)).width(ui::Fill),
                                              pill(r.direction == 1 ? "Retour" : "Aller", p.surface_muted, p.text_muted))
                                          .spacing(6)
                                          .align_y(ui::Alignment::Center),
                                      panel_text(route_stats_text(r), 10, p.text_faint))
                               .spacing(4)
                               .width(ui::Fill);
        // StartRouteVariant carries no itinerary id, so it depends on the selection in the state.
        // Offering it only in the selected row keeps the button and its target in agreement; the
        // two other actions name r.id themselves.
        if (selected) {
            entry.push(ui::row(panel_button("Tracer", 10, ui::Padding(4, 8), theme::primary_button_style(p),
                                            write_press(app, app::TraceRouteByRoad{false, r.id})),
                               panel_button("Dériver variante", 10, ui::Padding(4, 8), theme::secondary_button_style(p),
                                            Message{app::StartRouteVariant{}}),
                               panel_button("Suppr.", 10, ui::Padding(4, 8), theme::danger_button_style(p),
                                            confirm_press(app, app::DeleteRoute{r.id}, [&](Message m) {
                                                return app::confirm_delete("Supprimer l'itinéraire « " + r.name + " » ?",
                                                                           "L'itinéraire et ses courses associées seront supprimés.",
                                                                           std::move(m));
                                            })))
                           .spacing(4));
        }
        // The row is a button around the whole entry, including the action buttons above. Pressing
        // an unselected row selects it, and pressing the selected one sends an empty selection,
        // which closes it.
        col.push(ui::button(std::move(entry))
                     .padding(ui::Padding(8, 10))
                     .width(ui::Fill)
                     .style(theme::list_row_style(p, selected))
                     .on_press(Message{app::SelectRoute{selected ? std::nullopt : std::optional<Uuid>(r.id)}}));
        // The rename text and direction are single values in the state, not one per itinerary, so
        // the edit box may appear for only one row at a time.
        if (!selected) continue;
        // Marks the button whose value equals the pending direction. A press changes that pending
        // value only; RenameRoute is what submits it along with the text.
        const auto direction = [&](std::string_view label, std::int32_t value) {
            return panel_button(label, 11, ui::Padding(4, 8), theme::toggle_button_style(p, app.route_rename_direction == value),
                                Message{app::RouteRenameDirectionChanged{value}});
        };
        // RenameRoute names only the itinerary; the new name and direction are not in the message.
        // They must therefore have reached the state through the two change messages before it is
        // sent.
        col.push(panel_box(ui::column(panel_text("RENOMMER / MODIFIER L'ITINÉRAIRE", 9, p.accent),
                                      text_field("Nom de l'itinéraire…", app.route_rename)
                                          .size(11)
                                          .padding(ui::Padding(6, 8))
                                          .style(theme::text_input_style(p))
                                          .on_input([](std::string s) { return Message{app::RouteRenameChanged{std::move(s)}}; })
                                          .on_submit(Message{app::RenameRoute{r.id}}),
                                      ui::row(direction("Aller", 0), direction("Retour", 1)).spacing(5),
                                      ui::row(panel_button("Enregistrer", 11, ui::Padding(5, 9), theme::primary_button_style(p),
                                                           write_press(app, app::RenameRoute{r.id})),
                                              panel_button("Éditer arrêts", 11, ui::Padding(5, 9), theme::secondary_button_style(p),
                                                           Message{app::EditRouteStops{r.id}}))
                                          .spacing(5))
                               .spacing(6),
                           p, ui::Padding(8, 8)));
    }
    if (!app.read(app.routing_issues).empty()) {
        // The heading counts the full list although at most 8 entries follow, so the number can
        // exceed the rows shown. The same holds for the risks below, which stop at 15.
        col.push(panels_caption("TRONÇONS À VÉRIFIER (" + std::to_string(app.read(app.routing_issues).size()) + ")", p.danger));
        for (std::size_t i = 0; i < app.read(app.routing_issues).size() && i < 8; ++i) {
            const RoutingIssueDto& issue = app.read(app.routing_issues)[i];
            // A failed section is announced as having no route, any other as a detour. Pressing
            // the row selects the link concerned, which is the way from the list to its editor.
            col.push(ui::button(panel_text(std::string(issue.failed ? "Sans route :" : "Détour :") + " " + issue.label, 11, p.danger))
                         .padding(ui::Padding(5, 8))
                         .width(ui::Fill)
                         .style(theme::list_row_style(p, false))
                         .on_press(Message{app::SelectLink{issue.linkId}}));
        }
    }
    if (!app.read(app.route_risks).empty()) {
        col.push(panels_caption("POINTS DE VIGILANCE (" + std::to_string(app.read(app.route_risks).size()) + ")", p.warning));
        for (std::size_t i = 0; i < app.read(app.route_risks).size() && i < 15; ++i) {
            const RouteRiskDto& risk = app.read(app.route_risks)[i];
            // The press wraps the risk's title and position in a GeocodeResultDto and sends the
            // message used for a chosen address result. Risks thus need no message of their own,
            // but a change to how that message is handled also affects these rows.
            col.push(ui::button(ui::column(panel_text(risk.title + " · " + risk.linkLabel, 11,
                                                      risk.severity == "High" ? p.danger : p.warning),
                                           panel_text(risk.advice, 10, p.text_muted))
                                    .spacing(2))
                         .padding(ui::Padding(6, 8))
                         .width(ui::Fill)
                         .style(theme::list_row_style(p, false))
                         .on_press(Message{app::GeocodeResultChosen{GeocodeResultDto{risk.title, risk.lat, risk.lon}}}));
        }
    }
    return panel_frame(std::move(col), p);
}

// Scenarios and history.

ui::Element revisions_panel(const app::App& app, const UiPalette& p) {
    // Four independent blocks in a fixed order: adoption preview, offer differences, comparison
    // and revision history. Each appears only when its data is present, so with nothing loaded
    // just the caption remains.
    ui::Column col = ui::column(panels_caption("SCÉNARIOS & HISTORIQUE", p.violet)).spacing(8);
    if (const auto& a = app.read(app.adoption_preview)) {
        col.push(panel_box(ui::column(panel_text("Bascule « " + a->reference + " » → « " + a->variant + " »", 13, p.accent),
                                      panel_text("Repris : " + std::to_string(a->rosters) + " roulement(s), " +
                                                     std::to_string(a->cells) + " case(s), " + std::to_string(a->dayChanges) +
                                                     " changement(s).",
                                                 11, p.text_muted))
                               .spacing(4),
                           p, ui::Padding(10, 10)));
    }
    if (const auto& d = app.read(app.offer_diff)) {
        col.push(panel_text("Écarts « " + d->draft + " » vs « " + d->reference + " »", 14, p.text));
        for (const OfferDiffLineDto& l : d->lines) {
            // The removed count is preceded by U+2212, the true minus sign, not a hyphen. Three
            // added, one removed and two changed read "+3 ajoutée(s) · −1 retirée(s) · ~2
            // modifiée(s)".
            col.push(panel_box(ui::column(panel_text("Ligne " + l.code + " — " + l.name, 12, p.text),
                                          panel_text("+" + std::to_string(l.added) + " ajoutée(s) · \u2212" +
                                                         std::to_string(l.removed) + " retirée(s) · ~" +
                                                         std::to_string(l.changed) + " modifiée(s)",
                                                     11, p.accent))
                                   .spacing(2),
                               p, ui::Padding(7, 9)));
        }
    }
    if (const auto& c = app.read(app.offer_compare)) {
        col.push(panel_text("Comparatif « " + c->variant + " »", 14, p.text));
        for (const OfferCompareSection& s : c->sections) {
            col.push(panels_caption(s.title, p.accent));
            // The label takes the free width, so the values of all rows end at the right edge.
            for (const OfferCompareRow& r : s.rows)
                col.push(ui::row(ui::container(panel_text(r.label, 11, p.text_muted)).width(ui::Fill),
                                 panel_text(compare_value_text(r.reference, r.variant), 11, p.text))
                             .spacing(6));
        }
    }
    if (const auto& h = app.read(app.network_history)) {
        col.push(panels_caption("RÉVISIONS DU RÉSEAU (" + std::to_string(h->revisions.size()) + ")", p.text_faint));
        // Shows the first 20 revisions in the order they were received, without sorting. The
        // caption above still gives the total.
        for (std::size_t i = 0; i < h->revisions.size() && i < 20; ++i) {
            const OfferRevisionDto& r = h->revisions[i];
            ui::Column card = ui::column(panel_text(r.summary, 11, p.text), panel_text("Par " + r.user, 10, p.text_faint)).spacing(3);
            // Whether a revision can be undone is decided by the data, not by its place in the
            // list. A card without the flag shows its summary and user but no button.
            if (r.canUndo) {
                card.push(panel_button("Annuler cette mise en production", 10, ui::Padding(4, 8), theme::secondary_button_style(p),
                                       confirm_press(app, app::UndoRevision{r.id}, [&](Message m) {
                                           // The question quotes the revision's summary, so the
                                           // user can recognise it before confirming; the message
                                           // identifies it by id.
                                           return app::confirm_action("Restaurer l'état avant cette révision ?",
                                                                      "La mise en production « " + r.summary +
                                                                          " » sera annulée et remplacée par la version précédente.",
                                                                      "Annuler cette révision", std::move(m));
                                       })));
            }
            col.push(panel_box(std::move(card), p, ui::Padding(7, 9)));
        }
    }
    return panel_frame(std::move(col), p);
}

// Line form.

namespace {

// The entries need the same #RRGGBB form as the colour field, because a press writes the string
// unchanged into the form.
constexpr std::array<std::string_view, 8> kSwatches{"#E2001A", "#0072BB", "#00A651", "#F7941D",
                                                     "#92278F", "#00AEEF", "#12D696", "#ED008C"};

// Compares without regard to ASCII case and independently of the locale. The length test comes
// first because std::equal reads as many characters from b as a has. "#e2001a" matches "#E2001A";
// accented letters are compared byte for byte.
bool same_nocase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto low = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
               return low(x) == low(y);
           });
}

}  // namespace

ui::Element line_form_view(const app::App& app, const app::LineForm& f, const UiPalette& p) {
    // All text inputs of this form share LineFieldChanged, which carries the typed text and a key.
    // The key tells the fields apart, so a new input needs one that the message's handler
    // recognises.
    const auto field = [&](std::string_view label, std::string_view placeholder, const std::string& value, std::string key) {
        return form_field(label, placeholder, value, app::field_text<app::LineFieldChanged>(std::move(key)), p);
    };
    // A form without an id is a new line, and one with an id edits an existing line. The same f.id
    // goes into SaveLine at the bottom, so the title and the save action follow one distinction.
    ui::Column col = ui::column(ui::row(ui::container(panel_text(f.id ? "Modifier la ligne" : "Nouvelle ligne", 15, p.text)).width(ui::Fill),
                                        stepper(app::PanelId::MapRight, Message{app::CloseLineForm{}}, p))
                                    .width(ui::Fill)
                                    .align_y(ui::Alignment::Center),
                                ui::row(field("Indice *", "C1 / 12", f.short_name, "short_name"), field("Code *", "L12", f.code, "code"))
                                    .spacing(6)
                                    .width(ui::Fill),
                                field("Libellé commercial", "Gare SNCF ↔ Campus", f.long_name, "long_name"))
                         .spacing(8);
    std::vector<std::string> modes;
    // Index 0 is the starting value, so a mode that matches no name shows the first entry. This
    // affects the display only: f.mode changes when the user picks something.
    std::size_t shown = 0;
    // Labels are added in the order of kTransportModes, because the index returned by the list is
    // used directly on that table. Sorting or filtering the labels alone would make a choice send
    // the wrong mode.
    for (std::size_t i = 0; i < std::size(kTransportModes); ++i) {
        modes.emplace_back(transport_mode_label(kTransportModes[i]));
        if (same_nocase(transport_mode_name(kTransportModes[i]), f.mode)) shown = i;
    }
    col.push(ui::column(panel_text("Mode de transport", 11, p.text_muted),
                        ui::PickList(std::move(modes), shown,
                                     [](std::size_t i) {
                                         // Sends the mode's name, which is also what f.mode is
                                         // compared with above, and not the label on screen.
                                         return ui::AnyMessage(Message{app::LineModeChosen{std::string(transport_mode_name(kTransportModes[i]))}});
                                     })
                            .text_size(12)
                            .padding(ui::Padding(7, 9))
                            .width(ui::Fill)
                            .style(theme::pick_list_style(p)))
                 .spacing(4)
                 .width(ui::Fill));
    ui::Row swatches = ui::row().spacing(5);
    for (std::string_view s : kSwatches) {
        // A swatch and the colour field below write the same "color" key, so picking one fills the
        // text and typing a listed colour outlines its swatch. The match ignores case, and a
        // colour outside the list outlines none.
        swatches.push(ui::button(ui::container(ui::space(ui::Fixed(16), ui::Fixed(16)))
                                     .style(swatch_style(parse_hex_color(s, p.accent), same_nocase(s, f.color))))
                          .padding(0)
                          .style(theme::ghost_button_style(p))
                          .on_press(Message{app::LineFieldChanged{std::string(s), "color"}}));
    }
    col.push(std::move(swatches));
    col.push(field("Couleur (#RRGGBB)", "#12D696", f.color, "color"));
    col.push(ui::row(field("Code SAE externe", "SAE-12", f.external_code, "external_code"),
                     field("Secteur", "Urbain Nord", f.sector, "sector"))
                 .spacing(6)
                 .width(ui::Fill));
    ui::Column depots = ui::column(panel_text("Dépôt de rattachement", 10, p.text_muted)).spacing(3);
    if (app.network_map) {
        // Offers at most five stops of kind 2, in map order; further ones are skipped. Without a
        // loaded map only the heading appears.
        int offered = 0;
        for (const MapStopDto& s : app.network_map->stops) {
            if (s.kind != 2 || offered == 5) continue;
            ++offered;
            // Pressing the depot already chosen sends an empty value, which is how the attachment
            // is removed. An empty f.depot equals no stop id, so no button is then highlighted.
            const bool on = f.depot == s.id;
            depots.push(panel_button(s.name, 11, ui::Padding(4, 8), choice_style(p, on),
                                     Message{app::SelectLineDepot{on ? std::nullopt : std::optional<Uuid>(s.id)}}));
        }
    }
    col.push(std::move(depots));
    // The counterpart of `field` for checkboxes: one message type, ToggleLineFlag, with the key
    // naming the flag.
    const auto flag = [&](std::string label, bool value, std::string key) {
        return ui::checkbox(std::move(label), value).size(14).spacing(8).text_size(11).on_toggle(
            app::field_flag<app::ToggleLineFlag>(std::move(key)));
    };
    col.push(flag("Ligne longue distance / interurbaine (RSE)", f.long_distance, "long_distance"));
    col.push(flag("Équipée billettique", f.ticketing, "ticketing"));
    col.push(flag("Équipée SAE embarqué", f.avls, "avls"));
    // SaveLine carries only the id, so the values saved are those the change messages have put
    // into the state, not something read from the widgets.
    col.push(panel_button("Enregistrer la ligne", 12, ui::Padding(8, 12), theme::primary_button_style(p),
                          write_press(app, app::SaveLine{f.id})));
    return panel_frame(std::move(col), p);
}

// Link editor.

ui::Element link_editor_view(const app::App& app, const MapLinkDto& link, const UiPalette& p) {
    // Either end may be null when the map is missing or lacks the stop; the title then shows "?"
    // for that end, so test both before using them.
    const MapStopDto* from = stop_of(app, link.from);
    const MapStopDto* to = stop_of(app, link.to);
    // The geometry is a flat list with two numbers per point, hence the halved size: 10 numbers
    // are reported as 5 points.
    ui::Column col =
        ui::column(panels_header("TRONÇON & TRACÉ", (from ? from->name : std::string("?")) + " → " + (to ? to->name : std::string("?")),
                          Message{app::SelectLink{std::nullopt}}, p),
                   ui::row(pill(std::string(transport_mode_label(link.mode)), p.info_soft, p.info),
                           pill(std::string(link_source_label(link.source)), p.surface_muted, p.text_muted))
                       .spacing(6),
                   panel_text("Longueur : " + format("%.0f", link.length) + " m (" + format("%.2f", link.length / 1000.0) +
                                  " km) · " + std::to_string(link.geometry.size() / 2) + " pts",
                              11, p.text))
            .spacing(8);
    // A time of zero is treated like a missing one, which also protects the division below. 600 m
    // in 60 s give 36.0 km/h.
    if (link.travelTime && *link.travelTime > 0)
        col.push(panel_text("Référence : " + text::format_duration_hm(whole_seconds(*link.travelTime)) + " (" +
                                format("%.1f", link.length / *link.travelTime * 3.6) + " km/h)",
                            11, p.text_muted));
    else
        col.push(panel_text("Temps non calculé", 11, p.text_muted));
    if (!app.retouch_deviation.empty()) col.push(pill(app.retouch_deviation, p.accent_soft, p.accent));
    col.push(panels_caption("RETOUCHE & DÉVIATION PAR RUE", p.text_faint));
    // The active tool changes the caption and the look of the button, but the message is the same
    // either way: pressing it again asks for the same tool and does not switch it off.
    const bool retouching = app.map_tool == app::MapTool::RetouchPath;
    col.push(panel_button(retouching ? "Outil actif : cliquez une rue sur la carte" : "Forcer le passage par une rue…", 11,
                          ui::Padding(7, 10), theme::toggle_button_style(p, retouching),
                          Message{app::SetMapTool{app::MapTool::RetouchPath}}));
    // Saving and clearing appear only once at least one passage point is set, and the caption
    // tells how many. "Effacer" sends TraceLinkByRoad, a different message from the
    // RouteLinkByRoad of the button below, so the two must not be merged.
    if (!app.read(app.retouch_points).empty()) {
        col.push(ui::row(panel_button("Enregistrer passage (" + std::to_string(app.read(app.retouch_points).size()) + " pt)", 11,
                                      ui::Padding(7, 10), theme::primary_button_style(p), write_press(app, app::ApplyStreetRetouch{link.id})),
                         panel_button("Effacer", 11, ui::Padding(7, 10), theme::danger_button_style(p),
                                      write_press(app, app::TraceLinkByRoad{link.id})))
                     .spacing(6));
    }
    col.push(ui::row(panel_button("Tracer par la route", 11, ui::Padding(6, 9), theme::secondary_button_style(p),
                                  write_press(app, app::RouteLinkByRoad{link.id})),
                     panel_button("Copier sens inverse", 11, ui::Padding(6, 9), theme::secondary_button_style(p),
                                  write_press(app, app::CopyReverseGeometry{link.id})))
                 .spacing(5));
    col.push(panels_caption("TEMPS & LONGUEUR IMPOSÉS", p.text_faint));
    // The text is shown and sent as typed; no number is parsed or checked in this view. An empty
    // text is described to the user as falling back to the network rules.
    col.push(form_field("Temps imposé (secondes, vide = règles)", "vide = règles", app.link_travel_time_text,
                        [](std::string s) { return Message{app::LinkTravelTimeChanged{std::move(s)}}; }, p));
    // Both messages carry only the link id. The first relies on the text already held in the
    // state, while the second is the separate way back to the rules.
    col.push(ui::row(panel_button("Imposer ce temps", 11, ui::Padding(6, 10), theme::primary_button_style(p),
                                  write_press(app, app::SaveLinkTravelTime{link.id})),
                     panel_button("Règles réseau", 11, ui::Padding(6, 9), theme::secondary_button_style(p),
                                  write_press(app, app::ResetLinkTravelTime{link.id})))
                 .spacing(5));
    // Aligning to the end puts the OK button level with the input, not with the label above it.
    col.push(ui::row(form_field("Longueur commerciale (m)", "vide = tracé", app.link_length_text,
                                [](std::string s) { return Message{app::LinkLengthChanged{std::move(s)}}; }, p),
                     panel_button("OK", 11, ui::Padding(7, 10), theme::secondary_button_style(p),
                                  write_press(app, app::SaveLinkLength{link.id})))
                 .spacing(5)
                 .width(ui::Fill)
                 .align_y(ui::Alignment::End));
    col.push(panels_caption("INFRASTRUCTURE FERROVIAIRE / GUIDÉE", p.text_faint));
    // The two fields share one message type, told apart by the keys "tracks" and "headway", and
    // are saved together by the single button below.
    col.push(ui::row(form_field("Voies (1 = VU, 2 = DV)", "facultatif", app.link_tracks_text,
                                app::field_text<app::LinkTrackFieldChanged>("tracks"), p),
                     form_field("Espacement min (s)", "en secondes", app.link_headway_text,
                                app::field_text<app::LinkTrackFieldChanged>("headway"), p))
                 .spacing(6)
                 .width(ui::Fill));
    col.push(panel_button("Enregistrer les voies", 11, ui::Padding(6, 10), theme::secondary_button_style(p),
                          write_press(app, app::SaveLinkTracks{link.id})));
    return panel_frame(std::move(col), p);
}

// Stop form.

ui::Element stop_form_view(const app::App& app, const app::StopFormValues& f, const UiPalette& p) {
    // Same scheme as the line form, with StopFieldChanged as the shared message and the key naming
    // the field.
    const auto field = [&](std::string_view label, std::string_view placeholder, const std::string& value, std::string key) {
        return form_field(label, placeholder, value, app::field_text<app::StopFieldChanged>(std::move(key)), p);
    };
    // Builds a labelled drop-down from a table of codes and labels. `make` turns the chosen pair
    // into a message, so the place type and the direction share this code while sending different
    // messages.
    const auto pick = [&](std::string_view label, const auto& options, std::int32_t value, auto make) {
        std::vector<std::string> labels;
        std::size_t shown = 0;
        // Starts from the first entry and moves to the one whose code equals the value; an
        // unlisted code leaves the first label on display.
        for (std::size_t i = 0; i < std::size(options); ++i) {
            labels.emplace_back(options[i].label);
            if (options[i].code == value) shown = i;
        }
        return ui::column(panel_text(std::string(label), 10, p.text_muted),
                          ui::PickList(std::move(labels), shown,
                                       [&options, make](std::size_t i) {
                                           // The code is sent as decimal text together with its
                                           // label, so an entry with code 2 gives "2" and the text
                                           // shown in the list.
                                           return ui::AnyMessage(make(std::to_string(options[i].code), std::string(options[i].label)));
                                       })
                              .text_size(11)
                              .padding(ui::Padding(6, 8))
                              .width(ui::Fill)
                              .style(theme::pick_list_style(p)))
            .spacing(3)
            .width(ui::Fill);
    };
    // Takes a ready-made handler and not a key, unlike the line form's version, because the relief
    // point has its own message while the other flags share ToggleStopFlag.
    const auto flag = [&](std::string label, bool value, std::function<Message(bool)> on) {
        return ui::checkbox(std::move(label), value).size(14).spacing(8).text_size(11).on_toggle(std::move(on));
    };
    // The form is laid out in one expression: title and close button, position, names, kind and
    // direction, flags, figures, then the actions. The coordinates are plain text, so the position
    // cannot be edited here. Numeric values such as charger power or dwell time go through the
    // same text fields as the names.
    ui::Column col = ui::column(
                         ui::row(ui::column(panels_caption("FICHE ARRÊT / DÉPÔT", p.accent), panel_text(f.name, 15, p.text)).width(ui::Fill),
                                 ui::button(icon("x", 14, p.text_muted))
                                     .padding(4)
                                     .style(theme::ghost_button_style(p))
                                     .on_press(Message{app::SelectStop{std::nullopt}}))
                             .spacing(6)
                             .width(ui::Fill)
                             .align_y(ui::Alignment::Center),
                         panel_text("Coordonnées : " + format("%.5f", f.lat) + ", " + format("%.5f", f.lon), 11, p.text_faint),
                         ui::row(field("Code", "ARR-01", f.code, "code"), field("Réf. externe", "FR:StopPoint…", f.reference_name, "reference_name"))
                             .spacing(6)
                             .width(ui::Fill),
                         field("Nom commercial *", "Gare SNCF", f.name, "name"),
                         ui::row(pick("Type de lieu", kStopKinds, f.kind,
                                      [](std::string v, std::string l) { return Message{app::StopKindChosen{std::move(v), std::move(l)}}; }),
                                 pick("Sens", kDirectionTags, f.direction_tag,
                                      [](std::string v, std::string l) { return Message{app::SetStopDirectionTag{std::move(v), std::move(l)}}; }))
                             .spacing(6)
                             .width(ui::Fill),
                         flag("Point de relève conducteur", f.relief_point, [](bool v) { return Message{app::ToggleStopReliefPoint{v}}; }),
                         flag("Accessible fauteuil roulant (PMR)", f.pmr, app::field_flag<app::ToggleStopFlag>("pmr")),
                         flag("Local conducteur / sanitaires (coupure réduite)", f.amenities, app::field_flag<app::ToggleStopFlag>("amenities")),
                         flag("Point de régulation horaire", f.regulation, app::field_flag<app::ToggleStopFlag>("regulation")),
                         ui::row(field("Borne (kW)", "en kW", f.charger_kw, "charger_kw"), field("Arrêt (s)", "en secondes", f.dwell_seconds, "dwell_seconds"),
                                 field("Batt. max (m)", "en minutes", f.max_layover_minutes, "max_layover_minutes"))
                             .spacing(6)
                             .width(ui::Fill),
                         ui::row(field("Voies / Quais", "facultatif", f.platforms, "platforms"),
                                 field("Longueur quai (m)", "en mètres", f.platform_length, "platform_length"))
                             .spacing(6)
                             .width(ui::Fill),
                         ui::row(panel_button("Enregistrer", 12, ui::Padding(8, 12), theme::primary_button_style(p),
                                              write_press(app, app::SaveStop{f.id})),
                                 panel_button("Supprimer", 11, ui::Padding(8, 10), theme::danger_button_style(p),
                                              confirm_press(app, app::DeleteStop{f.id}, [&](Message m) {
                                                  // The question uses f.name, the value in the form,
                                                  // so a name edited but not yet saved is the one
                                                  // quoted. The deletion itself goes by id.
                                                  return app::confirm_delete("Supprimer l'arrêt « " + f.name + " » ?",
                                                                             "L'arrêt sera supprimé de la carte du réseau.",
                                                                             std::move(m));
                                              })))
                             .spacing(6),
                         panel_button("Où est utilisé cet arrêt ? (analyse d'impact)", 11, ui::Padding(6, 10),
                                      theme::secondary_button_style(p), Message{app::LoadStopUsage{f.id}}))
                         .spacing(7);
    // Usage results are kept per stop id. The box appears only when an entry exists for this stop,
    // so the result of another stop is never shown here.
    const auto& usages = app.read(app.stop_usage);
    if (const auto found = usages.find(f.id); found != usages.end()) {
        // Borrows the entry from the application state for the length of this build; it must not
        // be kept in a handler.
        const StopUsageDto* u = &found->second;
        ui::Column usage = ui::column(panel_text(std::to_string(u->lineCount) + " ligne(s) · " + std::to_string(u->routeCount) +
                                                     " itinéraire(s) · " + std::to_string(u->tripCount) + " courses · " +
                                                     std::to_string(u->blockCount) + " voiture(s)",
                                                 11, p.accent))
                               .spacing(3);
        // The list stops after 10 itineraries, while the counts above come from the result's own
        // totals and are not derived from the rows shown.
        for (std::size_t i = 0; i < u->routes.size() && i < 10; ++i) {
            const StopUsageRouteDto& r = u->routes[i];
            usage.push(panel_text("• Ligne " + r.lineShortName + " — " + r.routeName + " (" + std::to_string(r.tripCount) + " c.)", 11,
                                  p.text_muted));
        }
        col.push(panel_box(std::move(usage), p, ui::Padding(7, 9)));
    }
    return panel_frame(std::move(col), p);
}

}  // namespace melvora::views::map
