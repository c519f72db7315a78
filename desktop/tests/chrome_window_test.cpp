/*
 * Builds application states by hand and draws each one in a real window, saving the picture as a
 * PNG. The states stack: a base frame is copied and extended with dialogs, very long texts or a
 * waiting write, so a change to the base shows in every picture. Each test draws its states in the
 * dark and then the light theme. The images are not compared with a reference here; the tests
 * check only that the state is set up, the window opens, the picture has a width and the file is
 * written.
 */
#include "app/state/app.hpp"
#include "app/message/records.hpp"
#include "app/message/results.hpp"
#include "ui/backend/window.hpp"
#include "ui/ui.hpp"

#include <gtest/gtest.h>
#include "ui/testing/window_shot.hpp"
#include "test_ids.hpp"
#include <vector>

#include <cstdlib>
#include <string>

namespace melvora::app {
namespace {

/// A logged-in user on the graph screen of a draft network, with a server banner, people
/// online, a day plan with conflicts, and two toasts.
App frame_state(bool light) {
    App a;
    a.light_theme = light;
    a.enter_screen(Screen::Graph);
    // Set after `enter_screen`, so the history holds exactly this one screen whatever that call
    // recorded.
    a.screen_history = {Screen::ControlStation};
    a.enter_day(Date{2026, 1, 5});
    UserDto u;
    u.displayName = "Marie Durand";
    a.user = u;
    a.operator_name = "Transports du Val";
    NetworkSummaryDto n;
    n.name = "Réseau 2026";
    n.isVariant = true;
    n.lineCount = 12;
    n.stopCount = 340;
    a.networks = {n};
    // `n.id` keeps its default value, the same in `n` and in the copy held by `networks`, so the
    // scope matches the listed network.
    a.enter(Scope::Network, n.id);
    a.live_people.resize(3);
    a.settings.uiScale = 1.25f;
    // Must be filled before `->banners` is used; the long-text and waiting-line states also reach
    // through it without checking.
    a.server_control = ClientControlDto{};
    a.server_control->banners = {{"Travaux avenue de la Gare jusqu'au 12 janvier", "warning", "operator"}};
    a.day_plan = DayPlanDto{};
    a.day_plan->conflicts.resize(3);
    a.push_toast(ToastKind::Success, "Course enregistrée");
    a.push_toast(ToastKind::Error, "Serveur injoignable");
    return a;
}

/// The same with the command palette open and a deletion waiting for its confirmation.
App dialogs_state(bool light) {
    App a = frame_state(light);
    // The palette is opened through its fields, while the question goes through `update`; the
    // returned value is dropped, so nothing it asks for is run here.
    a.palette_open = true;
    a.palette_query = "ca";
    (void)a.update(confirm_delete("Supprimer ce conducteur ?", "Ses services et ses absences seront retirés du planning.",
                                  Message{DeleteDriver{}}));
    return a;
}

/// The same with 20,000 server banners and an update offer; with `notes`, its dialog open on
/// release notes of 200,000 lines.
App long_texts_state(bool light, bool notes) {
    App a = frame_state(light);
    a.toasts.clear();
    static const char* const kSeverities[] = {"info", "warning", "danger"};
    // Added after the banner of the base frame, which makes 20,001. The two remainders mix
    // severity and origin: 4 gives "warning" and "global", 5 gives "danger" and "operator".
    for (int i = 0; i < 20000; ++i)
        a.server_control->banners.push_back({"Arrêt " + std::to_string(i) + " déplacé jusqu'au 30 juin", kSeverities[i % 3],
                                             i % 2 ? "operator" : "global"});
    a.update_offer = UpdateInfoDto{};
    a.update_offer->version = "2.3.0";
    a.update_offer->title = "Printemps";
    a.update_offer->channel = "stable";
    if (notes) {
        std::string text;
        for (int i = 0; i < 200000; ++i) text += "Correction " + std::to_string(i) + " : le tableau garde son filtre\n";
        a.update_offer->notes = std::move(text);
        a.update_dialog_open = true;
    }
    return a;
}

// A failed ASSERT returns from this function only: the calling test is marked failed but goes on
// to its next picture.
void screenshot(const App& a, const std::string& name) {
    std::string error;
    ui::backend::WindowOptions o;
    o.title = a.title();
    o.size = {1360, 820};
    o.min_size = {900, 560};
    o.scale = a.scale_factor();
    auto window = ui::backend::Window::open(o, error);
    ASSERT_TRUE(window) << error;
    ui::UserInterface ui(a.view());
    const ui::Pixels shot = ui::testing::draw_frames(*window, ui, a.theme());
    ASSERT_GT(shot.width, 0);
    // `name` is both the file name and the property key, so it must differ for each picture or a
    // later one replaces the earlier.
    const std::string path = std::string(MELVORA_SCREENSHOT_DIR) + "/" + name;
    ASSERT_TRUE(ui::testing::write_png(shot, path)) << path;
    ::testing::Test::RecordProperty(name, path);
}

TEST(ChromeWindow, FrameWithToastPaletteAndConfirmationScreenshots) {
    if (!ui::testing::have_display()) GTEST_SKIP() << "no display";
    for (const bool light : {false, true}) {
        const std::string theme = light ? "light" : "dark";
        const App plain = frame_state(light);
        ASSERT_TRUE(plain.user);
        screenshot(plain, "chrome_frame_" + theme + ".png");
        const App dialogs = dialogs_state(light);
        // Proves that the message sent through `update` left a question open; without it the
        // picture would show the palette alone.
        ASSERT_TRUE(dialogs.pending_confirmation);
        screenshot(dialogs, "chrome_dialogs_" + theme + ".png");
    }
}

TEST(ChromeWindow, ManyBannersAndLongReleaseNotesScreenshots) {
    if (!ui::testing::have_display()) GTEST_SKIP() << "no display";
    for (const bool light : {false, true}) {
        const std::string theme = light ? "light" : "dark";
        screenshot(long_texts_state(light, false), "chrome_banners_" + theme + ".png");
        screenshot(long_texts_state(light, true), "chrome_release_notes_" + theme + ".png");
    }
}

// A write waiting for its record's earlier one, named in its line below a list longer than the
// window: the list's last row shows whole above it, at 100 % and 150 %.
TEST(ChromeWindow, TheWaitingLineBelowTheContentScreenshots) {
    if (!ui::testing::have_display()) GTEST_SKIP() << "no display";
    for (const bool light : {false, true}) {
        for (const float scale : {1.0f, 1.5f}) {
            // Built afresh on each pass, so no customer or waiting write carries over from the
            // previous scale or theme.
            App a = frame_state(light);
            a.toasts.clear();
            a.server_control->banners.clear();
            // Replaces the 1.25 of the base frame; `screenshot` takes the window's scale from the
            // application afterwards.
            a.settings.uiScale = scale;
            a.enter_screen(Screen::Customers);
            std::vector<Customer> many;
            for (int i = 0; i < 60; ++i) {
                Customer c;
                c.id = test::numbered_uuid(500 + i);
                c.name = "Client " + std::to_string(i + 1);
                c.code = "CLI-" + std::to_string(i + 1);
                c.city = "Sorvignac";
                many.push_back(std::move(c));
            }
            a.customers = many;
            // Placed straight in the waiting list, with no request sent. Its name matches the row
            // built at `i` = 2, "Client 3" with code "CLI-3".
            WaitingWrite w;
            w.key = "customer";
            w.name = "Client « Client 3 »";
            a.replies.waiting.push_back(std::move(w));
            // The exact float comparison holds because `scale` comes unchanged from the literals
            // of the loop: dark at 1.5 gives "chrome_waiting_dark_150.png", at 1.0
            // "chrome_waiting_dark.png".
            screenshot(a, std::string("chrome_waiting_") + (light ? "light" : "dark") + (scale == 1.0f ? "" : "_150") + ".png");
        }
    }
}

}  // namespace
}  // namespace melvora::app
