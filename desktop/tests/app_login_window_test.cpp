// The login screen drawn in a real window, in both themes: plain at the start size, and with its
// notices at the smallest window size; each saved as a PNG screenshot.
#include <gtest/gtest.h>
#include "ui/testing/window_shot.hpp"

#include <cstdlib>
#include <string>

#include "settings/client_settings.hpp"
#include "theme/palette.hpp"
#include "theme/theme.hpp"
#include "ui/backend/window.hpp"
#include "ui/ui.hpp"
#include "views/login/login_view.hpp"

namespace melvora::views {
namespace {

// Fills in an App by hand for one shot, with no login attempted: server address and user name are
// set in each case, the rest depends on the two flags.
app::App login_state(bool light, bool notices) {
    app::App a;
    a.light_theme = light;
    a.enter_server(std::string(kDefaultServerAddress));
    a.login_username = "marie.durand";
    if (notices) {
        a.login_password = "secret";
        a.put(a.connection_test, app::ConnectionTest::online("3.1.0"));
        a.login_error = "Identifiant ou mot de passe incorrect.";
        // Light with notices shows the error beside an idle form; dark with notices adds the
        // session conflict and a login in progress, so the two shots cover different states.
        if (!light) {
            a.session_conflict = app::SessionConflictInfo{
                "Ce compte est déjà utilisé sur un autre poste.", std::string("PC-EXPLOIT-02 · Windows x64"), true};
            a.login_in_progress = true;
        }
    }
    return a;
}

TEST(LoginWindow, LoginScreenScreenshotsInBothThemes) {
    // Skips before any window is opened, so a machine without a display reports a skip, not a
    // failure.
    if (!ui::testing::have_display()) GTEST_SKIP() << "no display";
    for (const bool light : {true, false}) {
        for (const bool notices : {false, true}) {
            std::string error;
            ui::backend::WindowOptions o;
            o.title = std::string("Melvora — connexion ") + (light ? "claire" : "sombre") + (notices ? " 2" : "");
            // The notices size equals min_size below, which puts the fullest content in the least
            // room.
            o.size = notices ? ui::Size{900, 560} : ui::Size{1360, 820};
            o.min_size = {900, 560};
            auto window = ui::backend::Window::open(o, error);
            // A failed ASSERT leaves the whole test, so the remaining combinations are not drawn.
            ASSERT_TRUE(window) << error;
            const app::App a = login_state(light, notices);
            ui::UserInterface ui(login_screen_view(a, theme::ui_palette(light)));
            const ui::Theme theme = theme::toolkit_theme(theme::build_theme(light));
            const ui::Pixels shot = ui::testing::draw_frames(*window, ui, theme);
            ASSERT_GT(shot.width, 0);
            // Dark with notices gives "login_dark_notices_900x560"; the size is plain text here,
            // so it must be changed together with o.size.
            const std::string name =
                std::string("login_") + (light ? "light" : "dark") + (notices ? "_notices_900x560" : "");
            const std::string path = std::string(MELVORA_SCREENSHOT_DIR) + "/" + name + ".png";
            ASSERT_TRUE(ui::testing::write_png(shot, path)) << path;
            // The key differs for each combination, since a repeated key would replace the earlier
            // path in the test report.
            RecordProperty("screenshot_" + name, path);
        }
    }
}

}  // namespace
}  // namespace melvora::views
