#include "views/network_map/screen_view.hpp"

#include "app/message/appearance.hpp"
#include "app/message/map.hpp"
#include "theme/styles.hpp"
#include "views/chrome/panel_splitter.hpp"
#include "views/common/blocks.hpp"
#include "views/common/icons.hpp"
#include "views/network_map/network_layer.hpp"
#include "views/network_map/overlay.hpp"
#include "views/network_map/tiles_layer.hpp"

#include <algorithm>
#include <array>
#include <string>

namespace melvora::views::map {

namespace {

using app::Message;

struct Option {
    std::string_view key;
    std::string_view label;
};

constexpr std::array<Option, 4> kGauges{{{"Minibus", "Minibus (7 m)"},
                                         {"Standard", "Bus standard (12 m)"},
                                         {"Coach", "Autocar (15 m)"},
                                         {"Articulated", "Bus articulé (18 m)"}}};
constexpr std::array<Option, 5> kExports{{{"gtfs", "GTFS (.zip)"},
                                          {"netex", "NeTEx (.xml)"},
                                          {"tf", "SAE Ineo TF (.xml)"},
                                          {"conduent", "SAE Conduent (.zip)"},
                                          {"avl", "Hastus AVL (.zip)"}}};

bool equal_ascii_nocase(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        const auto low = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
        return low(x) == low(y);
    });
}

ui::Element small_text(std::string s, float size, ui::Color c) {
    return ui::text(std::move(s)).size(size).line_height(1.3f).color(c);
}

ui::Element tool_button(std::string_view label, app::MapTool tool, app::MapTool current, const UiPalette& p) {
    return ui::button(small_text(std::string(label), 11, current == tool ? p.accent : p.text))
        .padding(ui::Padding(5, 9))
        .style(theme::toggle_button_style(p, current == tool))
        .on_press(Message{app::SetMapTool{tool}});
}

ui::Element card(ui::Element content, const UiPalette& p) {
    return ui::container(std::move(content)).padding(3).style(theme::raised_card_style(p));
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
    ui::Element tools = card(ui::row(std::move(volet), tool_button("Sélection", app::MapTool::Select, t, p),
                                      tool_button("+ Arrêt", app::MapTool::AddStop, t, p),
                                      tool_button("+ Dépôt", app::MapTool::AddDepot, t, p),
                                      tool_button("Itinéraire", app::MapTool::DrawRoute, t, p),
                                      tool_button("Retoucher tracé", app::MapTool::RetouchPath, t, p))
                                 .spacing(3),
                             p);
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
    std::optional<std::size_t> map_selected;
    for (std::size_t i = 0; i < maps.size(); ++i) {
        map_labels.emplace_back(basemap_label(maps[i]));
        if (maps[i] == app.basemap) map_selected = i;
    }
    ui::Element basemaps = ui::PickList(std::move(map_labels), map_selected,
                                        [maps](std::size_t i) { return ui::AnyMessage(Message{app::SelectBasemap{maps[i]}}); })
                               .padding(ui::Padding(5, 8))
                               .text_size(11)
                               .style(theme::pick_list_style(p));
    std::vector<std::string> gauge_labels;
    std::size_t gauge = 1;
    for (std::size_t i = 0; i < kGauges.size(); ++i) {
        gauge_labels.emplace_back(kGauges[i].label);
        if (equal_ascii_nocase(kGauges[i].key, app.vehicle_gauge)) gauge = i;
    }
    ui::Element gauges = ui::PickList(std::move(gauge_labels), gauge,
                                      [](std::size_t i) {
                                          return ui::AnyMessage(Message{app::SelectVehicleGauge{std::string(kGauges[i].key)}});
                                      })
                             .padding(ui::Padding(5, 8))
                             .text_size(11)
                             .style(theme::pick_list_style(p));
    std::vector<std::string> export_labels;
    for (const Option& o : kExports) export_labels.emplace_back(o.label);
    ui::Element exports = ui::PickList(std::move(export_labels), std::nullopt,
                                       [](std::size_t i) {
                                           return ui::AnyMessage(Message{app::ExportNetwork{std::string(kExports[i].key)}});
                                       })
                              .placeholder("Exporter…")
                              .padding(ui::Padding(5, 10))
                              .text_size(11)
                              .style(theme::pick_list_style(p));
    ui::Element names = ui::checkbox("Noms", app.show_all_stop_names)
                            .text_size(11)
                            .on_toggle([](bool v) { return Message{app::ToggleAllStopNames{v}}; });
    ui::Element arrows = ui::checkbox("Flèches", app.map_arrows)
                             .text_size(11)
                             .on_toggle([](bool v) { return Message{app::SetMapArrows{v}}; });
    ui::Element line_two =
        card(ui::row(std::move(basemaps), std::move(gauges), std::move(names), std::move(arrows),
                      ui::space(ui::Fixed(10), ui::Shrink),
                      action_button("activity", "Santé", Message{app::LoadNetworkHealth{}}, false, p),
                      action_button("plus", "Importer", Message{app::ImportNetwork{}}, false, p), std::move(exports))
                 .spacing(6)
                 .align_y(ui::Alignment::Center),
             p);
    return ui::container(ui::column(std::move(line_one), std::move(line_two)).spacing(6))
        .padding(ui::Padding(7, 10))
        .width(ui::Fill)
        .style(theme::inset_panel_style(p));
}

ui::Element zoom_button(ui::Element content, Message m, const UiPalette& p) {
    return ui::button(ui::container(std::move(content)).center().width(ui::Fill).height(ui::Fill))
        .width(ui::Fixed(34))
        .height(ui::Fixed(32))
        .padding(ui::Padding(5, 10))
        .style(theme::secondary_button_style(p))
        .on_press(std::move(m));
}

ui::Element map_area(const app::App& app, const UiPalette& p) {
    const NetworkLayerInputs in = network_layer_inputs(app, p);
    std::vector<ui::Element> layers;
    layers.push_back(map_tile_layer(app.map_camera, app.basemap, app.tile_cache, p));
    layers.push_back(network_map_layer(in));
    layers.push_back(map_overlay(in));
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
        layers.push_back(ui::container(ui::container(small_text(std::string(*hint), 11, p.text))
                                           .padding(ui::Padding(6, 12))
                                           .style(theme::raised_card_style(p)))
                             .padding(10)
                             .width(ui::Fill)
                             .height(ui::Fill)
                             .align_x(ui::Alignment::Center)
                             .align_y(ui::Alignment::Start));
    }
    return ui::stack(std::move(layers)).width(ui::Fill).height(ui::Fill);
}

}  // namespace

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

std::vector<app::Basemap> offered_basemaps(const std::optional<MapConfigDto>& config) {
    using B = app::Basemap;
    if (config && config->provider == "google") return {B::OsmDark, B::Osm, B::Google, B::IgnPlan, B::IgnOrtho, B::Esri, B::None};
    return {B::OsmDark, B::Osm, B::IgnPlan, B::IgnOrtho, B::Esri, B::None};
}

ui::Element network_map_screen_view(const app::App& app, const UiPalette& p) {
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
        // The side panel's place; its content comes with the panel itself.
        main.push_back(ui::container(ui::space(ui::Fill, ui::Fill))
                           .width(ui::Fixed(std::clamp(app.settings.mapLeftWidth, 210.0f, 480.0f)))
                           .height(ui::Fill)
                           .style(theme::raised_card_style(p)));
        PanelSplitter left;
        left.palette = p;
        left.on_resize = [](float d) { return ui::AnyMessage(Message{app::PanelResized{d, app::PanelId::MapLeft}}); };
        left.on_reset = [] { return ui::AnyMessage(Message{app::PanelReset{app::PanelId::MapLeft}}); };
        main.push_back(panel_splitter_element(std::move(left)));
    }
    main.push_back(map_area(app, p));
    return ui::column(tool_bar(app, p), ui::row(std::move(main)).spacing(4).width(ui::Fill).height(ui::Fill))
        .spacing(10)
        .padding(12)
        .width(ui::Fill)
        .height(ui::Fill);
}

}  // namespace melvora::views::map
