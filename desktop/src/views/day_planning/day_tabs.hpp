#pragma once
/// The tabs of the "Planning du jour" screen beside the board, one module each, and the small
/// pieces they share (panels, buttons, inputs and pick lists in the tabs' sizes).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/message/message.hpp"
#include "app/message/op_key.hpp"
#include "app/state/app.hpp"
#include "theme/palette.hpp"
#include "ui/ui.hpp"
#include "views/common/write_button.hpp"

namespace melvora::views {

using theme::UiPalette;

[[nodiscard]] ui::Element counters_tab_view(const app::App& app, const UiPalette& p);
[[nodiscard]] ui::Element actuals_tab_view(const app::App& app, const UiPalette& p);
[[nodiscard]] ui::Element unavailabilities_tab_view(const app::App& app, const UiPalette& p);
[[nodiscard]] ui::Element incidents_tab_view(const app::App& app, const UiPalette& p);
[[nodiscard]] ui::Element segment_chains_tab_view(const app::App& app, const UiPalette& p);
[[nodiscard]] ui::Element requests_tab_view(const app::App& app, const UiPalette& p);
[[nodiscard]] ui::Element adapted_plans_tab_view(const app::App& app, const UiPalette& p);
[[nodiscard]] ui::Element driver_messages_tab_view(const app::App& app, const UiPalette& p);

/// "Repos depuis veille : {}  ·  {} jour(s) d'affilée".
[[nodiscard]] std::string counters_rest_line(const DriverCountersDto& c);
/// "{code} · {label} (prévu {start}–{end}, {work})".
[[nodiscard]] std::string actual_service_line(const ActualRowDto& row);
/// The texts a realised-hours row shows: its edit when touched, else the server's values.
[[nodiscard]] app::ActualEdit actual_shown(const app::App& app, const ActualRowDto& row);
/// Driver's full name, vehicle's label, "Conducteur", "Véhicule" or "—".
[[nodiscard]] std::string unavailability_holder(const app::App& app, const Unavailability& u);
/// "{date} {time} · +{delay} min" (the delay part only when there is one).
[[nodiscard]] std::string incident_header(const Incident& i);
/// The driver's name, else who reported it, else "Exploitation"; then " · {fleet number}".
[[nodiscard]] std::string incident_person(const app::App& app, const Incident& i);
/// "{code} · {label} ({start}–{end})", or the raw id when the segment is not loaded.
[[nodiscard]] std::string chain_step_text(const app::App& app, const ChainStep& step);

// Shared pieces of the tabs.

/// A button of `label` at `size` sending `m`; disabled without a message.
[[nodiscard]] ui::Element tab_button(std::string label, float size, std::optional<app::Message> m,
                                     ui::Button::StyleFn style, ui::Color fg, ui::Padding pad);
/// "Supprimer" (or `label`) in the danger look, asking `question` and `detail` before sending `del`;
/// disabled without it (its deletion in flight: `write_press`).
[[nodiscard]] ui::Element delete_button(std::string question, std::string detail, std::optional<app::Message> del,
                                        const UiPalette& p, ui::Padding pad = {6, 10, 6, 10},
                                        std::string label = "Supprimer");
/// A form's title row filling the width; the form of a loaded record adds its delete button.
[[nodiscard]] ui::Row form_title(std::string title, std::optional<ui::Element> delete_button, const UiPalette& p);
/// A `panel_style` block around `content`, filling the width.
[[nodiscard]] ui::Container tab_panel(ui::Element content, const UiPalette& p, ui::Padding pad);
/// The inset card holding a list, filling the width.
[[nodiscard]] ui::Container tab_card(ui::Element content, const UiPalette& p, ui::Padding pad = ui::Padding(8));
/// A text input in the tabs' look.
[[nodiscard]] ui::TextInput tab_input(std::string_view placeholder, std::string_view value, float size,
                                      ui::Padding pad, const UiPalette& p);
/// A pick list in the tabs' look; `on_pick` gets the chosen position.
[[nodiscard]] ui::PickList tab_pick(std::vector<std::string> labels, std::optional<std::size_t> selected,
                                    std::function<app::Message(std::size_t)> on_pick, float size, ui::Padding pad,
                                    const UiPalette& p);

}  // namespace melvora::views
