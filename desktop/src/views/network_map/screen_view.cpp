/*
 * Builds the network map screen as a tree of interface elements from the application state, which
 * is read and not changed here; what the user does leaves as a `Message`.
 * `network_map_screen_view` puts the tool bar on top, then either an empty state or a row made of
 * the left panel, the map stack and the right column, with a splitter beside each side panel.
 * `right_panel` picks what the right column shows and `right_content` builds it, dereferencing
 * optionals and lookups that `right_panel` has already tested. These two must therefore change
 * together and see the same state within one build.
 */
#include "views/network_map/screen_view.hpp"

#include "app/message/appearance.hpp"
#include "app/message/map.hpp"
#include "app/state/map_state.hpp"
#include "theme/styles.hpp"
#include "views/chrome/panel_splitter.hpp"
#include "views/common/blocks.hpp"
#include "views/common/icons.hpp"
#include "views/common/write_button.hpp"
#include "views/network_map/network_layer.hpp"
#include "views/network_map/overlay.hpp"
#include "views/network_map/panels.hpp"
#include "views/network_map/tiles_layer.hpp"

#include <algorithm>
#include <array>
#include <string>

namespace melvora::views::map {

using namespace melvora::map;

namespace {

using app::Message;

// One entry of a pick list: `key` travels in the message, `label` is what the user reads. Both are
// views, so they must point at text that outlives them, as the literals below do.
struct ScreenOption {
    std::string_view key;
    std::string_view label;
};

// Order matters: a pick list reports the index chosen, and index 1 (`Standard`) is the fallback in
// `tool_bar`. Moving an entry to the front changes that default.
constexpr std::array<ScreenOption, 4> kGauges{{{"Minibus", "Minibus (7 m)"},
                                         {"Standard", "Bus standard (12 m)"},
                                         {"Coach", "Autocar (15 m)"},
                                         {"Articulated", "Bus articulé (18 m)"}}};
constexpr std::array<ScreenOption, 5> kExports{{{"gtfs", "GTFS (.zip)"},
                                          {"netex", "NeTEx (.xml)"},
                                          {"tf", "SAE Ineo TF (.xml)"},
                                          {"conduent", "SAE Conduent (.zip)"},
                                          {"avl", "Hastus AVL (.zip)"}}};

// Folds only A to Z, whatever the locale: "STANDARD" equals "Standard", since 'T' - 'A' + 'a'
// gives 't'. Bytes of accented letters must match exactly.
bool equal_ascii_nocase(std::string_view a, std::string_view b) {
    // Texts of different lengths compare unequal, so a prefix such as "Stand" does not match
    // "Standard".
    return std::ranges::equal(a, b, [](char x, char y) {
        const auto low = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
        return low(x) == low(y);
    });
}

ui::Element small_text(std::string s, float size, ui::Color c) {
    return ui::text(std::move(s)).size(size).line_height(1.3f).color(c);
}

// Lit when `tool` is the current one. Pressing a lit button sends the same `SetMapTool` again; it
// does not switch the tool off.
ui::Element tool_button(std::string_view label, app::MapTool tool, app::MapTool current, const UiPalette& p) {
    return ui::button(small_text(std::string(label), 11, current == tool ? p.accent : p.text))
        .padding(ui::Padding(5, 9))
        .style(theme::toggle_button_style(p, current == tool))
        .on_press(Message{app::SetMapTool{tool}});
}

ui::Element screen_card(ui::Element content, const UiPalette& p) {
    return ui::container(std::move(content)).padding(3).style(theme::raised_card_style(p));
}

// Null when no line is selected, no map is loaded, or the selected id is not among the lines of
// this map. The pointer goes into `app.network_map`, so use it within the current build and do not
// store it.
const MapLineDto* find_line(const app::App& app) {
    if (!app.selected_line || !app.network_map) return nullptr;
    for (const MapLineDto& l : app.network_map->lines)
        if (l.id == *app.selected_line) return &l;
    return nullptr;
}

// Null for an id that the loaded map does not hold, and callers must handle it. The scan is linear
// and `itinerary_builder` runs it once per draft stop, so the cost of a build grows with draft
// length times stop count.
const MapStopDto* find_stop(const app::App& app, const Uuid& id) {
    if (!app.network_map) return nullptr;
    for (const MapStopDto& s : app.network_map->stops)
        if (s.id == id) return &s;
    return nullptr;
}

// Succeeds exactly when `find_link` would return a link for the same id; `right_panel` relies on
// this before it chooses the link editor.
bool has_link(const app::App& app, const Uuid& id) {
    return app.network_map && std::ranges::any_of(app.network_map->links, [&](const MapLinkDto& l) { return l.id == id; });
}

/// "Importer" as the other actions of the bar, waiting while an import is on its way.
ui::Element import_button(const app::App& app, const UiPalette& p) {
    return write_button(app,
                        ui::row(icon("plus", 14, p.text), block_text("Importer", 12, p.text)).spacing(6).align_y(ui::Alignment::Center),
                        app::ImportNetwork{})
        .padding({7, 12, 7, 12})
        .style(theme::secondary_button_style(p));
}

ui::Element tool_bar(const app::App& app, const UiPalette& p) {
    const bool left_open = app.settings.mapLeftOpen;
    ui::Element volet = ui::button(ui::row(icon("panel-left", 12, left_open ? p.accent : p.text_muted),
                                            small_text("Volet", 11, p.text))
                                       .spacing(4)
                                       .align_y(ui::Alignment::Center))
                            .padding(ui::Padding(5, 8))
                            .style(theme::toggle_button_style(p, left_open))
                            .on_press(Message{app::TogglePanel{app::PanelId::MapLeft}});
    const app::MapTool t = app.map_tool;
    ui::Element tools = screen_card(ui::row(std::move(volet), tool_button("Sélection", app::MapTool::Select, t, p),
                                      tool_button("+ Arrêt", app::MapTool::AddStop, t, p),
                                      tool_button("+ Dépôt", app::MapTool::AddDepot, t, p),
                                      tool_button("Itinéraire", app::MapTool::DrawRoute, t, p),
                                      tool_button("Retoucher tracé", app::MapTool::RetouchPath, t, p))
                                 .spacing(3),
                             p);
    // The field shows the query held in the state, and each edit goes back there through
    // `GeocodeQueryChanged`. `Geocode` carries no text, so Enter here and the search button next
    // to it start the same search on that stored query.
    ui::Element address = text_field("Adresse, gare, rue…", app.geocode_query)
                              .size(11)
                              .width(ui::Fixed(210))
                              .padding(ui::Padding(5, 8))
                              .style(theme::text_input_style(p))
                              .on_input([](std::string s) { return Message{app::GeocodeQueryChanged{std::move(s)}}; })
                              .on_submit(Message{app::Geocode{}});
    ui::Element search = ui::button(icon("search", 12, p.text))
                             .padding(ui::Padding(5, 7))
                             .style(theme::secondary_button_style(p))
                             .on_press(Message{app::Geocode{}});
    ui::Element line_one = ui::row(std::move(tools), std::move(address), std::move(search))
                               .spacing(6)
                               .align_y(ui::Alignment::Center);

    const std::vector<app::Basemap> maps = offered_basemaps(app.map_config);
    std::vector<std::string> map_labels;
    // Stays empty when the current base map is not on offer, for instance `Google` once the
    // configuration no longer names that provider; the list then has no entry selected.
    std::optional<std::size_t> map_selected;
    for (std::size_t i = 0; i < maps.size(); ++i) {
        map_labels.emplace_back(basemap_label(maps[i]));
        if (maps[i] == app.basemap) map_selected = i;
    }
    // `maps` is captured by copy because the callback runs after this function has returned. The
    // index it receives then still refers to the very list whose labels were shown.
    ui::Element basemaps = ui::PickList(std::move(map_labels), map_selected,
                                        [maps](std::size_t i) { return ui::AnyMessage(Message{app::SelectBasemap{maps[i]}}); })
                               .padding(ui::Padding(5, 8))
                               .text_size(11)
                               .style(theme::pick_list_style(p));
    std::vector<std::string> gauge_labels;
    // Unlike the base map, the gauge always has a selection: a `vehicle_gauge` that matches no
    // key, such as an empty one, shows "Bus standard (12 m)". "coach" matches in spite of its case
    // and gives index 2. The fallback is display only; the state keeps its value.
    std::size_t gauge = 1;
    for (std::size_t i = 0; i < kGauges.size(); ++i) {
        gauge_labels.emplace_back(kGauges[i].label);
        if (equal_ascii_nocase(kGauges[i].key, app.vehicle_gauge)) gauge = i;
    }
    // No capture is needed here: `kGauges` has static storage, so the callback can index it at any
    // later time.
    ui::Element gauges = ui::PickList(std::move(gauge_labels), gauge,
                                      [](std::size_t i) {
                                          return ui::AnyMessage(Message{app::SelectVehicleGauge{std::string(kGauges[i].key)}});
                                      })
                             .padding(ui::Padding(5, 8))
                             .text_size(11)
                             .style(theme::pick_list_style(p));
    std::vector<std::string> export_labels;
    for (const ScreenOption& o : kExports) export_labels.emplace_back(o.label);
    // The selection is always `nullopt`, which makes this list a menu of actions and not a
    // setting: it returns to its placeholder at each build and remembers no format.
    ui::Element exports = ui::PickList(std::move(export_labels), std::nullopt,
                                       [](std::size_t i) {
                                           return ui::AnyMessage(Message{app::ExportNetwork{std::string(kExports[i].key)}});
                                       })
                              .placeholder("Exporter…")
                              .padding(ui::Padding(5, 10))
                              .text_size(11)
                              .style(theme::pick_list_style(p));
    // The message carries the new value and not a bare "toggle", so handling it twice gives the
    // same state.
    ui::Element names = ui::checkbox("Noms", app.show_all_stop_names)
                            .text_size(11)
                            .on_toggle([](bool v) { return Message{app::ToggleAllStopNames{v}}; });
    ui::Element arrows = ui::checkbox("Flèches", app.map_arrows)
                             .text_size(11)
                             .on_toggle([](bool v) { return Message{app::SetMapArrows{v}}; });
    ui::Element line_two =
        screen_card(ui::row(std::move(basemaps), std::move(gauges), std::move(names), std::move(arrows),
                      ui::space(ui::Fixed(10), ui::Shrink),
                      action_button("activity", "Santé", Message{app::LoadNetworkHealth{}}, false, p),
                      import_button(app, p), std::move(exports))
                 .spacing(6)
                 .align_y(ui::Alignment::Center),
             p);
    return ui::container(ui::column(std::move(line_one), std::move(line_two)).spacing(6))
        .padding(ui::Padding(7, 10))
        .width(ui::Fill)
        .style(theme::inset_panel_style(p));
}

// The outer size is fixed and the inner container fills it, so a text sign and an icon give
// buttons of the same 34 × 32 size with centred content.
ui::Element zoom_button(ui::Element content, Message m, const UiPalette& p) {
    return ui::button(ui::container(std::move(content)).center().width(ui::Fill).height(ui::Fill))
        .width(ui::Fixed(34))
        .height(ui::Fixed(32))
        .padding(ui::Padding(5, 10))
        .style(theme::secondary_button_style(p))
        .on_press(std::move(m));
}

// Layers are pushed from the bottom up: tiles, network, overlay, then the controls. Moving the
// tiles later would put the background over the network.
ui::Element map_area(const app::App& app, const UiPalette& p) {
    // Computed once and handed to both the network layer and the overlay, so that the two work
    // from the same inputs within a build.
    const NetworkLayerInputs in = network_layer_inputs(app, p);
    std::vector<ui::Element> layers;
    layers.push_back(map_tile_layer(app.map_camera, app.basemap, app.tile_cache, p));
    layers.push_back(network_map_layer(in));
    layers.push_back(map_overlay(in));
    // The container fills the whole map area only to push its column into the top right corner, 12
    // px from the edges. Zoom steps are +1 and -1; the third button asks to fit the network.
    layers.push_back(ui::container(ui::column(zoom_button(small_text("+", 16, p.text), Message{app::MapZoomed{1.0f}}, p),
                                               zoom_button(small_text("\u2212", 16, p.text), Message{app::MapZoomed{-1.0f}}, p),
                                               zoom_button(icon("map", 14, p.text), Message{app::MapFitNetwork{}}, p))
                                       .spacing(5))
                         .padding(12)
                         .width(ui::Fill)
                         .height(ui::Fill)
                         .align_x(ui::Alignment::End)
                         .align_y(ui::Alignment::Start));
    if (const auto hint = tool_hint(app.map_tool, app.selected_stop.has_value())) {
        // The zoom buttons reach 12 + 34 = 46 px in from the right edge, so a side margin of 58
        // leaves 12 px between them and the widest hint.
        layers.push_back(ui::container(ui::container(small_text(std::string(*hint), 11, p.text))
                                           .padding(ui::Padding(6, 12))
                                           .style(theme::raised_card_style(p)))
                             // Wide side margins keep a long hint clear of the zoom buttons.
                             .padding(ui::Padding(10, 58))
                             .width(ui::Fill)
                             .height(ui::Fill)
                             .align_x(ui::Alignment::Center)
                             .align_y(ui::Alignment::Start));
    }
    return ui::stack(std::move(layers)).width(ui::Fill).height(ui::Fill);
}


// The draft (name, direction, stops) lives in the application state and not in these widgets: each
// control sends a message, and the next build shows the result.
ui::Element itinerary_builder(const app::App& app, const UiPalette& p) {
    // Changes only the title and the wording of the save button. Both cases send the same
    // `CreateRoute`, which carries no mark of the mode.
    const bool editing = app.read(app.route_draft_source).has_value();
    // The cross closes the panel by leaving the drawing tool: `right_panel` shows the builder only
    // while `DrawRoute` is the current tool.
    ui::Element header =
        ui::row(block_text(editing ? "Modifier l'itinéraire" : "Construire un itinéraire", 15, p.text), ui::horizontal_space(),
                ui::button(icon("x", 14, p.text_muted))
                    .padding(4)
                    .style(theme::ghost_button_style(p))
                    .on_press(Message{app::SetMapTool{app::MapTool::Select}}))
            .width(ui::Fill)
            .align_y(ui::Alignment::Center);
    // The builder can be open with no line selected, because `right_panel` tests the tool before
    // the line; this text then stands in place of the line's name.
    std::string line_text = "Sélectionnez d'abord une ligne à gauche !";
    if (const MapLineDto* line = find_line(app)) line_text = "Ligne " + line->shortName;
    ui::Element name = text_field("Gare → Campus", app.route_draft_name)
                           .size(12)
                           .style(theme::text_input_style(p))
                           .on_input([](std::string s) { return Message{app::RouteDraftNameChanged{std::move(s)}}; });
    // Direction 0 is "Aller" and 1 is "Retour". With any other value in the draft neither button
    // is lit.
    const auto direction = [&](std::string_view label, std::int32_t value) {
        const bool on = app.route_draft_direction == value;
        return ui::button(small_text(std::string(label), 11, on ? p.accent : p.text))
            .padding(ui::Padding(5, 10))
            .style(theme::toggle_button_style(p, on))
            .on_press(Message{app::RouteDraftDirectionChanged{value}});
    };
    ui::Column rows = ui::column().spacing(4).width(ui::Fill);
    // A row is removed by its position and not by its stop id, so a stop served twice in one
    // itinerary loses only the chosen passage. Positions count from 0 in the message and from 1 on
    // screen: the row "3." sends 2.
    for (std::size_t i = 0; i < app.route_draft_stops.size(); ++i) {
        // A stop the map does not hold still gets a row, named "?". Skipping it would make the
        // rows disagree with the count in the heading and leave no way to remove that stop alone.
        const MapStopDto* stop = find_stop(app, app.route_draft_stops[i]);
        rows.push(ui::row(block_text(std::to_string(i + 1) + ". " + (stop ? stop->name : std::string("?")), 11, p.text),
                          ui::horizontal_space(),
                          ui::button(small_text("×", 10, p.text_muted))
                              .padding(ui::Padding(1, 5))
                              .style(theme::ghost_button_style(p))
                              .on_press(Message{app::RemoveRouteDraftStop{i}}))
                      .width(ui::Fill)
                      .align_y(ui::Alignment::Center));
    }
    ui::Element stops = ui::container(std::move(rows)).padding(8).width(ui::Fill).style(theme::inset_panel_style(p));
    ui::Element actions =
        ui::row(ui::button(small_text(editing ? "Enregistrer les modifs" : "Créer & tracer", 12, p.on_accent))
                    .padding(ui::Padding(8, 12))
                    .style(theme::primary_button_style(p))
                    // One save at a time: the drawing waits for the server's answer.
                    .on_press_maybe(write_press(app, app::CreateRoute{})),
                ui::button(small_text("Vider", 11, p.text))
                    .padding(ui::Padding(8, 10))
                    .style(theme::secondary_button_style(p))
                    .on_press(Message{app::ClearRouteDraft{}}))
            .spacing(6)
            .align_y(ui::Alignment::Center);
    ui::Column col = ui::column(std::move(header), pill(std::move(line_text), p.info_soft, p.info),
                                field_label("Nom de l'itinéraire *", p), std::move(name),
                                ui::row(direction("Aller", 0), direction("Retour", 1)).spacing(6),
                                block_text("ARRÊTS (" + std::to_string(app.route_draft_stops.size()) + ")", 10, p.text_muted),
                                std::move(stops), std::move(actions))
                         .spacing(8)
                         .padding(14)
                         .width(ui::Fill);
    // A long itinerary scrolls the whole builder.
    return scrollable_column(std::move(col), p).width(ui::Fill).height(ui::Fill);
}

// Null when no map is loaded or the map does not hold this link; `right_content` dereferences the
// result without a test, relying on `has_link`.
const MapLinkDto* find_link(const app::App& app, const Uuid& id) {
    if (!app.network_map) return nullptr;
    for (const MapLinkDto& l : app.network_map->links)
        if (l.id == id) return &l;
    return nullptr;
}

// Call it only with the value `right_panel` returned for the same `app`. The form, link, line and
// health cases dereference without a test, so a looser condition over there becomes a null
// dereference here. A new panel needs a case here as well as a rule there.
ui::Element right_content(const app::App& app, RightPanel panel, const UiPalette& p) {
    switch (panel) {
        case RightPanel::Itinerary: return itinerary_builder(app, p);
        case RightPanel::LineForm: return line_form_view(app, *app.line_form, p);
        case RightPanel::StopForm: return stop_form_view(app, *app.stop_form, p);
        case RightPanel::LinkEditor: return link_editor_view(app, *find_link(app, *app.selected_link), p);
        case RightPanel::Revisions: return revisions_panel(app, p);
        case RightPanel::LineRoutes: return line_routes_panel(app, *find_line(app), p);
        case RightPanel::Health: return network_health_panel(*app.read(app.network_health), p);
        case RightPanel::None: break;
    }
    // Reached for `None`, for which the screen builds no column at all; the blank filler just
    // gives every path a return value.
    return ui::space(ui::Fill, ui::Fill);
}

// The stored width is clamped at each build and left as it is in the settings: a setting of 900 is
// drawn at 580.
ui::Element right_column(const app::App& app, RightPanel panel, const UiPalette& p) {
    ui::Element content = right_content(app, panel, p);
    return ui::container(std::move(content))
        .width(ui::Fixed(right_column_width(app.settings.mapRightWidth)))
        .height(ui::Fill)
        .style(theme::raised_card_style(p));
}

}  // namespace

// `stop_selected` matters only for the selection tool. The returned views point at string
// literals, so they stay valid after the call. The switch has no default, which lets a compiler
// warn when a new tool has no hint; the last return covers values outside the enumeration.
std::optional<std::string_view> tool_hint(app::MapTool tool, bool stop_selected) {
    switch (tool) {
        case app::MapTool::Select:
            if (stop_selected) return "Astuce : glissez l'arrêt sélectionné sur la carte pour le déplacer";
            return std::nullopt;
        case app::MapTool::AddStop: return "Cliquez sur la carte pour placer un nouvel arrêt voyageurs";
        case app::MapTool::AddDepot: return "Cliquez à l'entrée du dépôt : sorties, rentrées et HLP en partiront";
        case app::MapTool::DrawRoute: return "Cliquez les arrêts dans l'ordre de desserte (re-cliquer le dernier l'enlève)";
        case app::MapTool::RetouchPath:
            return "Cliquez un tronçon, puis cliquez la rue par laquelle forcer le passage (aperçu immédiat)";
    }
    return std::nullopt;
}

// The order of the tests is the priority. With a line selected and its form open the result is
// `LineForm`; once the form is gone the same selection gives `LineRoutes`. The drawing tool comes
// before everything, so it hides an open form without closing it.
RightPanel right_panel(const app::App& app) {
    if (app.map_tool == app::MapTool::DrawRoute) return RightPanel::Itinerary;
    if (app.line_form) return RightPanel::LineForm;
    if (app.stop_form) return RightPanel::StopForm;
    // A selected link that is absent from the loaded map falls through to the later rules. Testing
    // `selected_link` alone would send a null link to the editor.
    if (app.selected_link && has_link(app, *app.selected_link)) return RightPanel::LinkEditor;
    // The tab alone is not enough: at least one of the four results must be present, otherwise the
    // column goes on to the selected line or the health report.
    if (app.network_panel_tab == app::NetworkPanelTab::Scenarios &&
        (app.read(app.adoption_preview) || app.read(app.offer_diff) || app.read(app.offer_compare) || app.read(app.network_history)))
        return RightPanel::Revisions;
    // Looks the line up instead of testing `selected_line`, because `right_content` dereferences
    // what `find_line` returns.
    if (find_line(app)) return RightPanel::LineRoutes;
    // Comes last, so a loaded health report stays hidden while a line is selected and shows again
    // once the selection is cleared, if no earlier rule applies.
    if (app.read(app.network_health)) return RightPanel::Health;
    return RightPanel::None;
}

// 100 gives 250, 400 stays 400 and 900 gives 580.
float right_column_width(float setting) { return std::clamp(setting, 250.0f, 580.0f); }

std::vector<app::Basemap> offered_basemaps(const std::optional<MapConfigDto>& config) {
    using B = app::Basemap;
    // The comparison is exact, so "Google" would not match. The order returned is the order shown
    // in the tool bar.
    if (config && config->provider == "google") return {B::OsmDark, B::Osm, B::Google, B::IgnPlan, B::IgnOrtho, B::Esri, B::None};
    return {B::OsmDark, B::Osm, B::IgnPlan, B::IgnOrtho, B::Esri, B::None};
}

ui::Element network_map_screen_view(const app::App& app, const UiPalette& p) {
    // The tool bar is built in this case too, which keeps the import button within reach when
    // there is no network yet.
    if (!app.network_map) {
        return ui::column(tool_bar(app, p),
                           empty_state("map", "Aucun réseau chargé",
                                       "Sélectionnez un réseau dans la barre du haut ou importez un fichier GTFS / "
                                       "NeTEx / Neptune / SAE.",
                                       p))
            .spacing(12)
            .padding(14)
            .width(ui::Fill)
            .height(ui::Fill);
    }
    std::vector<ui::Element> main;
    if (app.settings.mapLeftOpen) {
        // The left width is clamped to 210..480 at this point, so a stored value outside that
        // range cannot squeeze the panel or crowd out the map.
        main.push_back(ui::container(network_side_panel(app, p))
                           .width(ui::Fixed(std::clamp(app.settings.mapLeftWidth, 210.0f, 480.0f)))
                           .height(ui::Fill)
                           .style(theme::raised_card_style(p)));
        PanelSplitter left;
        left.palette = p;
        // The three callbacks capture nothing and name their panel through `PanelId`, so they can
        // run after this build is over. The width itself changes in the state, from the distance
        // `d` sent.
        left.on_resize = [](float d) { return ui::AnyMessage(Message{app::PanelResized{d, app::PanelId::MapLeft}}); };
        left.on_resize_end = [] { return ui::AnyMessage(Message{app::PanelResizeEnded{app::PanelId::MapLeft}}); };
        left.on_reset = [] { return ui::AnyMessage(Message{app::PanelReset{app::PanelId::MapLeft}}); };
        main.push_back(panel_splitter_element(std::move(left)));
    }
    main.push_back(map_area(app, p));
    // The choice is made once and passed on to `right_column`, so the splitter and the column
    // appear together or not at all.
    if (const RightPanel panel = right_panel(app); panel != RightPanel::None) {
        PanelSplitter right;
        right.palette = p;
        // This panel lies to the right of its divider, so it must grow when the divider moves
        // left. The flag reverses the direction in the splitter, and the callback can pass `d` on
        // unchanged, as on the left side.
        right.reversed = true;
        right.on_resize = [](float d) { return ui::AnyMessage(Message{app::PanelResized{d, app::PanelId::MapRight}}); };
        right.on_resize_end = [] { return ui::AnyMessage(Message{app::PanelResizeEnded{app::PanelId::MapRight}}); };
        right.on_reset = [] { return ui::AnyMessage(Message{app::PanelReset{app::PanelId::MapRight}}); };
        main.push_back(panel_splitter_element(std::move(right)));
        main.push_back(right_column(app, panel, p));
    }
    return ui::column(tool_bar(app, p), ui::row(std::move(main)).spacing(4).width(ui::Fill).height(ui::Fill))
        .spacing(10)
        .padding(12)
        .width(ui::Fill)
        .height(ui::Fill);
}

}  // namespace melvora::views::map
