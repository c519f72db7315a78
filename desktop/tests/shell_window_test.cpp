// The program's window under a display (Xvfb in CI): the building blocks in both themes, saved as
// PNG screenshots, and the built executable opening its 1360 × 820 window and ending with 0 when
// the window is closed.

#include "app/startup.hpp"
#include "theme/palette.hpp"
#include "theme/theme.hpp"
#include "ui/backend/window.hpp"
#include "ui/core/element_ops.hpp"
#include "ui/core/user_interface.hpp"
#include "shell_window_x11.hpp"
#include "views/common/showcase.hpp"

#include <gtest/gtest.h>
#include <spawn.h>
#include "ui/testing/window_shot.hpp"
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

extern char** environ;

namespace melvora {
namespace {

float distance(const std::uint8_t* p, ui::Color c) {
    return std::fabs(p[0] - c.r * 255) + std::fabs(p[1] - c.g * 255) + std::fabs(p[2] - c.b * 255);
}

TEST(ShellWindow, BlocksInBothThemes) {
    if (!ui::testing::have_display()) GTEST_SKIP() << "no display";
    const app::WindowSettings ws = app::main_window_settings();
    ASSERT_TRUE(ws.icon);
    ui::backend::WindowOptions o;
    o.title = "Melvora — Exploitation & Transport";
    o.size = ws.size;
    o.min_size = ws.min_size;
    o.icon = &*ws.icon;
    std::string error;
    auto window = ui::backend::Window::open(o, error);
    ASSERT_TRUE(window) << error;
    EXPECT_EQ(window->logical_size(), (ui::Size{1360, 820}));

    for (bool light : {true, false}) {
        const theme::UiPalette p = theme::ui_palette(light);
        const ui::Theme t = theme::toolkit_theme(theme::build_theme(light));
        ui::UserInterface ui(views::blocks_showcase(p));
        const ui::Pixels shot = ui::testing::draw_frames(*window, ui, t);
        ASSERT_GT(shot.width, 0);
        const std::string path =
            std::string(MELVORA_SCREENSHOT_DIR) + (light ? "/shell_window_light.png" : "/shell_window_dark.png");
        ASSERT_TRUE(ui::testing::write_png(shot, path)) << path;
        RecordProperty(light ? "light" : "dark", path);

        const float k = static_cast<float>(shot.width) / window->logical_size().width;
        auto at = [&](float x, float y) {
            return &shot.rgba[static_cast<std::size_t>((static_cast<int>(y * k) * shot.width + static_cast<int>(x * k)) * 4)];
        };
        EXPECT_LT(distance(at(4, 4), p.background), 6) << "page background, light " << light;
        // Find the first key-figure card and the primary button in the laid-out tree.
        ui::Rect card{}, label{}, primary{};
        std::vector<ui::Rect> buttons;
        ui::visit(ui.root(), ui.layout_root(), [&](const ui::Widget& w, const ui::Node& n) {
            ui::Description d;
            w.describe(d);
            if (d.kind == "button") buttons.push_back(n.bounds);
            if (d.kind == "text" && d.text == "Enregistrer") label = n.bounds;
            if (d.kind == "text" && d.text == "12 480,00 €" && card.width == 0) card = n.bounds;
        });
        for (const ui::Rect& b : buttons) {
            if (b.contains(label.center())) primary = b;
        }
        ASSERT_GT(card.width, 0);
        ASSERT_GT(primary.width, 0);
        EXPECT_LT(distance(at(card.right() + 20, card.center().y), p.surface_raised), 6) << "card, light " << light;
        EXPECT_LT(distance(at(primary.x + 4, primary.center().y), p.accent), 6) << "primary button, light " << light;
    }
}

TEST(ShellWindow, ExecutableOpensItsWindowAndEndsWithZeroWhenClosed) {
    if (!ui::testing::have_display()) GTEST_SKIP() << "no display";
    // A fresh home, so that the run reads and writes its settings there.
    std::string tmpl = (std::filesystem::temp_directory_path() / "melvora-home-XXXXXX").string();
    const std::filesystem::path home = mkdtemp(tmpl.data());
    const std::string home_var = "HOME=" + home.string();
    const std::string xdg_var = "XDG_DATA_HOME=" + (home / "data").string();
    std::vector<std::string> env_text{home_var, xdg_var};
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string v = *e;
        if (!v.starts_with("HOME=") && !v.starts_with("XDG_DATA_HOME=")) env_text.push_back(v);
    }
    std::vector<char*> envp;
    for (std::string& v : env_text) envp.push_back(v.data());
    envp.push_back(nullptr);
    std::string exe = MELVORA_EXECUTABLE;
    char* argv[] = {exe.data(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, envp.data()), 0);

    const std::optional<x11::TopLevel> w = x11::wait_for_window("Melvora — Exploitation & Transport", 60.0);
    ASSERT_TRUE(w) << "no window titled like the program within a minute";
    EXPECT_EQ(w->width, 1360);
    EXPECT_EQ(w->height, 820);
    if (w->min_width != 0) {
        EXPECT_EQ(w->min_width, 900);
        EXPECT_EQ(w->min_height, 560);
    }
    ASSERT_TRUE(x11::request_close(w->id));

    int status = 0;
    for (int i = 0; i < 1200; ++i) {  // a minute
        if (waitpid(pid, &status, WNOHANG) == pid) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (i == 1199) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            ADD_FAILURE() << "the program did not end within a minute of the close request";
        }
    }
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::filesystem::remove_all(home);
}

}  // namespace
}  // namespace melvora
