// End to end: the built program under a display (Xvfb in CI) against the demo server, on the
// "Paramètres" screen. It opens every tab, creates a vehicle category (the server must have
// it and the list must show it), captures every tab (the new category in its list) in the dark and in the light theme
// (screens/settings-*.png), then logs out from the general tab: the server sees the leave
// notice and the logout, and the window is back on the login screen.
//
// Where to click comes from a headless App that follows the program on a second demo server
// (same data): each click's messages, read from the headless view, are sent to it as well.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/state/app.hpp"
#include "records/fleet.hpp"
#include "views/settings/settings_screen.hpp"
#include "window_session.hpp"

namespace melvora::app {
namespace {

using test::contains_prefix;

constexpr const char* kCategory = "Midibus essai window";

constexpr const char* kSlugs[] = {"general", "establishments", "categories", "accounts", "driver-app", "audit", "password"};

TEST(SettingsWindow, EveryTabACategorySavedBothThemesThenLogout) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    test::WindowSession s("settings");
    ASSERT_NO_FATAL_FAILURE(s.start());
    ASSERT_TRUE(s.navigate(Screen::Settings));

    // A vehicle category, created from its tab.
    ASSERT_TRUE(s.press("Catégories véh."));
    ASSERT_TRUE(s.press("Nouvelle catég."));
    ASSERT_TRUE(s.type("STD-12", "MID-W"));
    ASSERT_TRUE(s.type("Autocar Grand Tourisme 55 pl.", kCategory));
    ASSERT_TRUE(s.type("nombre de places", "29"));
    ASSERT_TRUE(s.type("€ par km", "1,65"));
    const std::size_t changes = s.changes();
    ASSERT_TRUE(s.press("Enregistrer la catégorie"));
    ASSERT_TRUE(s.wait_for_change("POST /api/vehicle-categories", changes)) << "the server saw no category created";
    ASSERT_TRUE(test::wait_until("the list to show the new category", [&] { return s.page().find_text(kCategory).has_value(); }));
    const auto& listed = s.mirror().app().vehicle_categories;
    const auto made = std::find_if(listed.begin(), listed.end(), [](const VehicleCategory& c) { return c.name == kCategory; });
    ASSERT_NE(made, listed.end());
    EXPECT_EQ(made->seats, 29);
    EXPECT_EQ(made->pricePerKm, 1.65);
    EXPECT_EQ(s.mirror().app().vehicle_category_form.editing_id, made->id) << "the form did not take the id of the reply";
    s.expect_clean("the category");

    // Every tab, in the dark theme (the program's default), then in the light one.
    for (const char* theme : {"dark", "light"}) {
        for (std::size_t i = 0; i < views::kSettingsTabLabels.size(); ++i) {
            ASSERT_TRUE(s.press(views::kSettingsTabLabels[i]));
            s.shot(std::string(kSlugs[i]) + "-" + theme);
        }
        if (std::string_view(theme) == "dark") {
            ASSERT_TRUE(s.press(views::kSettingsTabLabels[0]));
            ASSERT_TRUE(s.press("Thème clair (Albâtre)"));
        }
    }
    s.expect_clean("the tabs");

    // Logout from the general tab.
    ASSERT_TRUE(s.press(views::kSettingsTabLabels[0]));
    const std::size_t seen = s.requests();
    ASSERT_TRUE(s.press("Se déconnecter"));
    ASSERT_TRUE(s.wait_for_title(test::kLoginTitle)) << "the window did not go back to the login";
    EXPECT_TRUE(s.wait_for_requests(
        "the leave notice and the logout",
        [](const std::vector<std::string>& after) {
            return contains_prefix(after, "POST /api/live/leave") && contains_prefix(after, "POST /api/auth/logout");
        },
        seen));
    EXPECT_TRUE(s.page().find("button", "Se connecter à Melvora"));
    s.shot("logged-out-light");
    s.expect_clean("the logout");
    EXPECT_EQ(s.server().unknown_route_count(), 0u);
}

}  // namespace
}  // namespace melvora::app
