#pragma once
/// The banners between the title bar and the content (server announcements, the update offer)
/// and the update dialog drawn over the window.

#include "app/state/app.hpp"
#include "settings/server_control.hpp"
#include "theme/palette.hpp"
#include "ui/ui.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace melvora::views {

/// Required by the server's control block or by the offer itself.
[[nodiscard]] bool update_required(const app::App& app);

/// A package that may be installed automatically: it carries the digest checked before installing
/// and comes over https (or from this computer) from the session's server.
[[nodiscard]] bool installable(const app::App& app, const std::optional<UpdateFileDto>& package);

/// The lines of release notes: split at line feeds, a carriage return before one dropped, no
/// empty line for a final line feed.
[[nodiscard]] std::vector<std::string> release_note_lines(const std::optional<std::string>& notes);
/// The same lines, as views into `notes`.
[[nodiscard]] std::vector<std::string_view> release_note_views(std::string_view notes);

/// "Paquet détecté : … (12.4 Mo · empreinte SHA-256 vérifiée)", or the no-package warning.
[[nodiscard]] std::string package_line(const app::App& app, const std::optional<UpdateFileDto>& package);

/// The column of banners; none when there is no banner at all.
[[nodiscard]] std::optional<ui::Element> banner_column(const app::App& app, const theme::UiPalette& p,
                                                       const std::optional<UpdateFileDto>& package);

/// Whether the update dialog is drawn: an offer, and the user opened it or it is required.
[[nodiscard]] bool update_dialog_visible(const app::App& app);

/// The update dialog's layer, for the package `pick_update_file` found for this computer.
[[nodiscard]] ui::Element update_dialog(const app::App& app, const theme::UiPalette& p,
                                        const std::optional<UpdateFileDto>& package);

}  // namespace melvora::views
