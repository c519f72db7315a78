#include "theme/palette.hpp"
#include "theme/styles.hpp"
#include "theme/theme.hpp"
#include "ui/backend/window.hpp"
#include "ui/ui.hpp"
#include "views/chrome/banners.hpp"
#include "views/chrome/command_palette.hpp"
#include "views/chrome/overlays.hpp"
#include "views/chrome/title_bar.hpp"

#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <cstdlib>
#include <string>

namespace melvora::views {
namespace {

bool have_display() { return std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr; }

app::App frame_state(bool light) {
    app::App a;
    a.light_theme = light;
    a.screen = app::Screen::Graph;
    a.selected_date = Date{2026, 1, 5};
    UserDto u;
    u.displayName = "Marie Durand";
    a.user = u;
    NetworkSummaryDto n;
    n.name = "Réseau 2026";
    n.isVariant = true;
    n.lineCount = 12;
    n.stopCount = 340;
    a.networks = {n};
    a.selected_network = n.id;
    a.live_people.resize(3);
    a.settings.uiScale = 1.25f;
    a.server_control = ClientControlDto{};
    a.server_control->banners = {{"Travaux avenue de la Gare jusqu'au 12 janvier", "warning", "operator"}};
    a.toasts = {{1, app::ToastKind::Success, "Course enregistrée", {}}, {2, app::ToastKind::Error, "Serveur injoignable", {}}};
    a.palette_open = true;
    a.palette_query = "ca";
    app::PendingConfirmation c;
    c.title = "Supprimer ce conducteur ?";
    c.body = "Ses services et ses absences seront retirés du planning.";
    c.confirm_label = "Supprimer";
    c.danger = true;
    a.pending_confirmation = c;
    return a;
}

ui::Element frame(const app::App& a) {
    const theme::UiPalette p = theme::ui_palette(a.light_theme);
    ui::Column main = ui::column().width(ui::Fill).height(ui::Fill);
    main.push(title_bar(a, p));
    if (auto b = banner_column(a, p, std::nullopt)) main.push(std::move(*b));
    main.push(ui::container(ui::text("Contenu de l'écran").color(p.text_muted)).center());
    ui::Stack layers = ui::stack(ui::container(std::move(main)).width(ui::Fill).height(ui::Fill).style(theme::page_style(p)));
    layers.width(ui::Fill).height(ui::Fill);
    layers.push(toast_stack(a, p));
    layers.push_modal(command_palette_view(a, p));
    layers.push_modal(confirmation_dialog(*a.pending_confirmation, p));
    return layers;
}

TEST(ChromeWindow, FrameWithToastPaletteAndConfirmationScreenshots) {
    if (!have_display()) GTEST_SKIP() << "no display";
    for (const bool light : {false, true}) {
        std::string error;
        ui::backend::WindowOptions o;
        o.title = light ? "Melvora — chrome clair" : "Melvora — chrome sombre";
        o.size = {1360, 820};
        o.min_size = {900, 560};
        auto window = ui::backend::Window::open(o, error);
        ASSERT_TRUE(window) << error;
        const app::App a = frame_state(light);
        ui::UserInterface ui(frame(a));
        const ui::Theme theme = theme::toolkit_theme(theme::build_theme(light));
        for (int i = 0; i < 3; ++i) {
            window->draw(ui, {}, theme, 1.0f / 60);
            if (i < 2) window->present();
        }
        const auto shot = window->read_pixels();
        window->present();
        ASSERT_GT(shot.width, 0);
        const std::string path =
            std::string(MELVORA_SCREENSHOT_DIR) + (light ? "/chrome_frame_light.png" : "/chrome_frame_dark.png");
        ASSERT_NE(stbi_write_png(path.c_str(), shot.width, shot.height, 4, shot.rgba.data(), shot.width * 4), 0);
        RecordProperty(light ? "screenshot_light" : "screenshot_dark", path);
    }
}

}  // namespace
}  // namespace melvora::views
