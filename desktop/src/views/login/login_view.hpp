#pragma once
/// The login screen shown while nobody is logged in: the hero panel on the left, the login card
/// with the server, the credentials, the zoom and the theme switch on the right.

#include "app/state/app.hpp"
#include "theme/palette.hpp"

#include <array>
#include <string>
#include <string_view>

namespace melvora::views {

/// One of the server addresses offered as a chip under the server field.
struct ServerPreset {
    std::string label;
    std::string address;
};

/// The three presets, in display order: the hosted server, the local-network server and this machine.
[[nodiscard]] const std::array<ServerPreset, 3>& server_presets();

/// The host part of an address ("https://app.example:8443/x" gives "app.example").
[[nodiscard]] std::string_view address_host(std::string_view address);

/// Whether the chip of `preset_address` is drawn selected for the typed address: equal byte for
/// byte once every trailing "/" of the typed address is removed.
[[nodiscard]] bool preset_selected(std::string_view server_url, std::string_view preset_address);

/// One tile of the hero panel: an accent icon and a text on a muted tile.
[[nodiscard]] ui::Element login_feature_row(std::string_view icon_name, std::string_view text,
                                            const theme::UiPalette& p);

/// The whole window while no user is logged in.
[[nodiscard]] ui::Element login_screen_view(const app::App& app, const theme::UiPalette& p);

}  // namespace melvora::views
