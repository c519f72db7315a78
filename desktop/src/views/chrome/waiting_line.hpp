#pragma once
/// The line below the content that names the writes waiting for an earlier write of
/// their record: "En attente de l'enregistrement précédent : Course « A11 »".

#include <optional>
#include <string>

#include "app/state/app.hpp"
#include "theme/palette.hpp"
#include "ui/ui.hpp"

namespace melvora::views {

/// The line's text; empty when no write waits.
[[nodiscard]] std::string waiting_writes_text(const app::App& app);

/// The line, in a room of its own below the content (which shrinks by its height), or none when no
/// write waits.
[[nodiscard]] std::optional<ui::Element> waiting_line(const app::App& app, const theme::UiPalette& p);

}  // namespace melvora::views
