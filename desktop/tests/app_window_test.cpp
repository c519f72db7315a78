// The login screen typed into and pressed like a user would, then the control-station frame in a
// real window with its screenshot.
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <cstdlib>

#include "app_test_support.hpp"
#include "ui/backend/window.hpp"
#include "ui/core/user_interface.hpp"
#include "ui/testing/view_tester.hpp"

namespace melvora::app {
namespace {

using test::Harness;

/// Feeds the messages of the widgets into the application and runs what they start.
void deliver(Harness& h, std::vector<ui::AnyMessage> msgs) {
    for (auto& m : msgs) h.send(m.take<Message>());
}

void log_in_through_the_view(Harness& h) {
    h.server.on("POST", "/api/auth/login", testing::Reply::json(200, test::login_reply()));
    h.server.on("GET", "/api/networks", testing::Reply::json(200, "[]"));
    h.server.on("GET", "/api/planning/2026-03-05", testing::Reply::json(200, "{}"));
    h.server.on("GET", "/api/alerts", testing::Reply::json(200, "[]"));
    h.app.login_username.clear();
    ui::testing::ViewTester t(h.app.view(), {1360, 820});
    deliver(h, t.type_into("prenom.nom", "marie.durand"));
    t.rebuild(h.app.view());
    deliver(h, t.type_into("••••••••••••", "secret"));
    t.rebuild(h.app.view());
    deliver(h, t.press_button("Se connecter à Melvora"));
}

TEST(EndToEnd, TypingTheCredentialsAndPressingLoginOpensTheControlStation) {
    Harness h;
    log_in_through_the_view(h);
    ASSERT_TRUE(h.app.user);
    const auto reqs = h.server.requests();
    ASSERT_FALSE(reqs.empty());
    EXPECT_NE(reqs[0].body.find(R"("username":"marie.durand","password":"secret")"), std::string::npos);
    ui::testing::ViewTester t(h.app.view(), {1360, 820});
    EXPECT_TRUE(t.find("text", "Poste de contrôle"));
}

TEST(EndToEnd, ControlStationFrameScreenshot) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    Harness h;
    log_in_through_the_view(h);
    ASSERT_TRUE(h.app.user);
    std::string error;
    ui::backend::WindowOptions o;
    o.title = h.app.title();
    o.size = {1360, 820};
    o.min_size = {900, 560};
    auto window = ui::backend::Window::open(o, error);
    ASSERT_TRUE(window) << error;
    ui::UserInterface ui(h.app.view());
    for (int i = 0; i < 3; ++i) {
        window->draw(ui, {}, h.app.theme(), 1.0f / 60);
        if (i < 2) window->present();
    }
    const ui::Pixels shot = window->read_pixels();
    window->present();
    ASSERT_GT(shot.width, 0);
    const std::string path = std::string(MELVORA_SCREENSHOT_DIR) + "/control_station.png";
    ASSERT_NE(stbi_write_png(path.c_str(), shot.width, shot.height, 4, shot.rgba.data(), shot.width * 4), 0);
    RecordProperty("screenshot", path);
}

}  // namespace
}  // namespace melvora::app
