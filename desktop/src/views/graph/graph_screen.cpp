/*
 * Builds the graph screen as a tree of elements from the current app state. A fixed top block
 * holds the line chips, import and export actions, tabs and tools; below it goes one body chosen
 * by app.graph_tab and by whether a line graph is loaded. Nothing here changes the state: presses,
 * toggles and splitter drags emit Messages, and the next build shows their result. The graph and
 * grid bodies pass through one wrapper that adds the resizable side panel when the settings have
 * it open.
 */
#include "views/graph/graph_screen.hpp"

#include "app/message/appearance.hpp"
#include "app/message/graph.hpp"
#include "app/message/shell_types.hpp"
#include "theme/styles.hpp"
#include "views/chrome/panel_splitter.hpp"
#include "views/common/blocks.hpp"
#include "views/common/icons.hpp"
#include "views/common/write_button.hpp"
#include "views/graph/graph_canvas.hpp"

#include <algorithm>

namespace melvora::views {

using namespace melvora::ui;
using app::Message;
using app::PanelId;

namespace {

// m may be empty, so callers can hand over the result of write_press as it comes; on_press_maybe
// then leaves the button without a press action.
Element small_button(std::string label, float size, std::optional<Message> m, const theme::UiPalette& p,
                     Padding padding = Padding(5, 9)) {
    return button(block_text(std::move(label), size, p.text))
        .padding(padding)
        .style(theme::secondary_button_style(p))
        .on_press_maybe(std::move(m));
}

Element line_chip(const LineDto& l, bool selected, const theme::UiPalette& p) {
    // The badge text stays white whatever the palette, since its background is the line's own
    // colour and not a theme colour. One line and a 140 maximum width stop a long short name from
    // stretching the chip row.
    const Color c = graph_line_colour(l.color, p);
    Element badge = container(block_text(l.shortName, 11, Color::hex(0xFFFFFF)).one_line())
                        .padding(Padding(2, 6))
                        .max_width(140)
                        .style(theme::pill_style(c, Color::hex(0xFFFFFF)));
    return button(row(std::move(badge), block_text(std::to_string(l.tripCount) + " c.", 10, p.text_faint))
                      .spacing(5)
                      .align_y(Alignment::Center))
        .padding(Padding(5, 8))
        .style(theme::toggle_button_style(p, selected))
        .on_press(Message{app::SelectGraphLine{l.id}});
}

// With an empty history this is faint plain text and not a button, so there is nothing to press.
// It uses the same text size (11) and padding (5, 9) as the button that replaces it, which keeps
// the toolbar steady when the first undo entry arrives.
Element undo_control(const app::App& app, const theme::UiPalette& p) {
    const auto label = undo_button_label(app.read(app.undo_history));
    if (!label) return container(block_text("Annuler (Ctrl+Z)", 11, p.text_faint)).padding(Padding(5, 9));
    return small_button(*label, 11, write_press(app, app::UndoGraphAction{}), p);
}

// The toolbar's own buttons are narrower than the undo button so that the row holds an undo label
// at the default window width without wrapping.
const Padding kToolPadding(5, 6);

// The caption follows the stored open flag, while the message is the same in both states and names
// just the panel to toggle.
Element panel_button(const app::App& app, const theme::UiPalette& p) {
    return small_button(app.settings.graphRightOpen ? "Masquer panneau" : "Afficher panneau", 11,
                        Message{app::TogglePanel{PanelId::GraphRight}}, p, kToolPadding);
}

Element top_block(const app::App& app, const theme::UiPalette& p) {
    Row chips = row().spacing(6).align_y(Alignment::Center);
    std::optional<std::size_t> chosen;
    for (const LineDto& l : app.lines) {
        // The size is read before the push, so it equals the index the chip is about to take: for
        // the third line, chips.size() is 2. chosen stays empty when no line matches, and follow
        // then has no chip to track.
        if (app.graph_line == l.id) chosen = chips.size();
        chips.push(line_chip(l, app.graph_line == l.id, p));
    }
    // The two imports go through write_press because they change data; the exports send their
    // message directly and stay available without that check.
    Row actions = row(container(scrollable_row(std::move(chips), p).follow(chosen)).padding(Padding(4, 6)).width(Fill)
                          .style(theme::inset_panel_style(p)),
                      small_button("Import BEM CSV", 11, write_press(app, app::ImportCensusCsv{}), p),
                      small_button("Recensement CSV", 11, Message{app::ExportCensusCsv{}}, p),
                      small_button("FH CSV", 11, Message{app::ExportTimetableGridCsv{}}, p),
                      small_button("Import horaire", 11, write_press(app, app::ImportTimetableCsv{}), p),
                      action_button("file-text", "PDF", Message{app::DownloadLineTimetablePdf{}}, false, p))
                      .spacing(5)
                      .width(Fill)
                      .align_y(Alignment::Center);

    static const char* const kTabs[] = {"Graphique", "Grille horaire", "Calendrier 365 j", "Chiffrage AOM"};
    Row tabs = row().spacing(4);
    // k is at once the index into kTabs, the value SelectGraphTab carries and the number
    // graph_screen_view tests (0 graph, 1 grid, 2 calendar, 3 costing). Reordering or adding a
    // title means changing those tests and this bound together.
    for (std::uint32_t k = 0; k < 4; ++k)
        tabs.push(button(block_text(kTabs[k], 11, p.text))
                      .padding(Padding(5, 10))
                      .style(theme::toggle_button_style(p, app.graph_tab == k))
                      .on_press(Message{app::SelectGraphTab{k}}));
    Row tools = row().spacing(8).align_y(Alignment::Center);
    if (app.graph_tab == 0) {
        tabs.push(space(Fixed(4)));
        // The handler sends the new value and not a flip request, so handling the same message
        // twice gives the same state.
        tabs.push(checkbox("À plat (voitures)", app.graph_flat_vehicles)
                      .text_size(11)
                      .spacing(6)
                      .on_toggle([](bool v) { return Message{app::SetGraphFlatVehicles{v}}; }));
        tabs.push(checkbox("Par voiture", app.graph_per_vehicle)
                      .text_size(11)
                      .spacing(6)
                      .on_toggle([](bool v) { return Message{app::SetGraphPerVehicle{v}}; }));
        tabs.push(small_button("Sillons / Voies", 11, Message{app::LoadTrackReport{}}, p, kToolPadding));
        tools.push(undo_control(app, p));
        // Minus carries the larger factor, so it scales the span on display and not the
        // magnification. The two factors are reciprocals: 1.25 × 0.8 = 1.
        tools.push(small_button("\u2212", 13, Message{app::GraphZoom{1.25f}}, p, kToolPadding));
        tools.push(small_button("+", 13, Message{app::GraphZoom{0.8f}}, p, kToolPadding));
        tools.push(small_button("Tout", 11, Message{app::GraphResetView{}}, p, kToolPadding));
    } else {
        tools.push(undo_control(app, p));
    }
    tools.push(panel_button(app, p));
    // The tabs and the graph's toggles fold into "…"; the undo, zoom and panel buttons stay.
    Row header = row(container(tab_row(std::move(tabs), app.graph_tab, p)).width(Fill), std::move(tools))
                     .spacing(8)
                     .width(Fill)
                     .align_y(Alignment::Center);
    return container(column(std::move(actions),
                            container(std::move(header)).padding(Padding(4, 6)).width(Fill)
                                .style(theme::inset_panel_style(p)))
                         .spacing(6)
                         .width(Fill))
        .padding(Padding(7, 11))
        .width(Fill)
        .style(theme::raised_card_style(p));
}

// Closed panel: the content is returned untouched, with no splitter or extra row around it. Open
// panel: content, splitter and panel share one row, in that order.
Element with_side_panel(const app::App& app, Element content, const theme::UiPalette& p) {
    if (!app.settings.graphRightOpen) return content;
    PanelSplitter s;
    s.palette = p;
    // The panel being resized comes after the splitter in the row, hence the reversed direction.
    s.reversed = true;
    // The callbacks capture nothing and name the panel by its id, so they hold no reference to app
    // and can outlive this call.
    s.on_resize = [](float d) { return AnyMessage(Message{app::PanelResized{d, PanelId::GraphRight}}); };
    s.on_resize_end = [] { return AnyMessage(Message{app::PanelResizeEnded{PanelId::GraphRight}}); };
    s.on_reset = [] { return AnyMessage(Message{app::PanelReset{PanelId::GraphRight}}); };
    // On a narrow window the panel gives way, down to its narrowest setting, so that the canvas
    // or the grid keeps room to be read.
    Element panel = container(graph_side_panel(app, p))
                        .width(Fixed(graph_panel_width(app.settings.graphRightWidth)))
                        .leave(kGraphContentMinWidth)
                        .min_width(graph_panel_width(0))
                        .height(Fill);
    return row(std::move(content), panel_splitter_element(std::move(s)), std::move(panel))
        .spacing(4)
        .width(Fill)
        .height(Fill);
}

}  // namespace

// Three entries with "X" as the newest label give "Annuler (3) · X". The early return also
// protects history.back(), which must not be called on an empty vector.
std::optional<std::string> undo_button_label(const std::vector<app::UndoEntry>& history) {
    if (history.empty()) return std::nullopt;
    // Each alternative of UndoEntry needs a std::string member named label. The explicit reference
    // return type avoids a copy, but a label of another type would be converted to a temporary and
    // leave the reference dangling.
    const std::string& label = std::visit([](const auto& e) -> const std::string& { return e.label; }, history.back());
    return "Annuler (" + std::to_string(history.size()) + ") · " + label;
}

// 100 gives 250, 320 stays 320 and 900 gives 600. with_side_panel passes 0 to obtain the lower
// bound, so the minimum lives in this one place.
float graph_panel_width(float setting) { return std::min(std::max(setting, 250.0f), 600.0f); }

Element graph_screen_view(const app::App& app, const theme::UiPalette& p) {
    Element body = [&]() -> Element {
        // These two tabs are tested before line_graph, so they open even when no line is selected.
        // The graph and the grid need a loaded graph and otherwise show the empty state.
        if (app.graph_tab == 2) return calendar_365_tab_view(app, p);
        if (app.graph_tab == 3) return costing_tab_view(app, p);
        if (!app.line_graph)
            return empty_state("chart", "Sélectionnez une ligne pour ouvrir son graphique en pente",
                               "Glissez une course sélectionnée pour la décaler à la minute, utilisez Ctrl+Clic pour "
                               "la multi-sélection, ou ouvrez le Calendrier 365 j / Chiffrage AOM.",
                               p);
        if (app.graph_tab == 1) return with_side_panel(app, timetable_grid_view(app, p), p);
        TimeDistanceGraph g;
        // The canvas description keeps pointers into app and no copies, so the selection, the
        // preview and the graph must stay alive and in place as long as the element uses them.
        g.multi_selection = &app.selected_trips;
        g.preview_trips = &app.read(app.trip_preview);
        // Dereferencing is valid here because the missing graph has already returned above; keep
        // that test ahead of this line.
        g.graph = &*app.line_graph;
        g.view_start = app.graph_view_start;
        g.view_end = app.graph_view_end;
        g.palette = p;
        g.selected_trip = app.selected_trip;
        g.colour_by_vehicle = app.graph_per_vehicle;
        g.vehicle_lanes_view = app.graph_flat_vehicles;
        Element canvas = container(graph_canvas_element(std::move(g)))
                             .width(Fill)
                             .height(Fill)
                             .style(theme::raised_card_style(p));
        return with_side_panel(app, std::move(canvas), p);
    }();
    // Same condition as the one that leads to the empty state in the body: tab 0 or 1 without a
    // graph. It affects just the gap under the top block.
    const bool empty = app.graph_tab < 2 && !app.line_graph;
    return column(top_block(app, p), std::move(body))
        .spacing(empty ? 12 : 10)
        .padding(14)
        .width(Fill)
        .height(Fill);
}

}  // namespace melvora::views
