/*
 * Builds the title bar, tab rows, banners, dialogs, toasts, master list and whole root view from
 * an app::App, then checks the texts, the bounds and the messages that input produces. Tests
 * usually start from base_app(), set a few fields, build the view in a tester and look elements up
 * by kind or text. Messages are only inspected, not applied, so a test that needs a later state
 * edits the App itself. It then makes a new tester, or calls rebuild() when focus, scroll or a
 * drag has to carry over.
 */
#include "test_ids.hpp"
#include "views/chrome/banners.hpp"
#include "app/message/appearance.hpp"
#include "app/message/navigation.hpp"
#include "app/message/records.hpp"
#include "app/message/results.hpp"
#include "app/message/rosters.hpp"
#include "app/message/session.hpp"
#include "views/chrome/master_list.hpp"
#include "views/chrome/overlays.hpp"
#include "views/chrome/title_bar.hpp"
#include "views/graph/graph_screen.hpp"
#include "views/root/root_view.hpp"

#include "theme/palette.hpp"
#include "updater/update_file.hpp"
#include "ui/testing/recording_renderer.hpp"
#include "ui/testing/view_tester.hpp"
#include "text/format.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace melvora::views {
namespace {

using app::Screen;
using ui::testing::ViewTester;

// Passed to the parts that are built on their own. root_view() takes no palette, and the tests
// choose its theme through the App's light_theme.
const theme::UiPalette kDark = theme::dark_palette();
// Wide enough for the title bar to show all its controls unfolded, which the folding test below
// checks at this same size.
constexpr ui::Size kWindow{1800, 900};

// The same number gives the same id, so a test can list network(1, ...) and then enter uuid_n(1)
// to select it.
Uuid uuid_n(int n) { return app::test::numbered_uuid(n); }

NetworkSummaryDto network(int n, std::string name, bool variant, int lines, int stops) {
    NetworkSummaryDto s;
    s.id = uuid_n(n);
    s.name = std::move(name);
    s.isVariant = variant;
    s.lineCount = lines;
    s.stopCount = stops;
    return s;
}

// Gives each test its own App with a user signed in, since root_view() shows only the login
// without one. The day is a Monday, which the title bar's date button writes as "lun. 05 janv.
// 2026".
app::App base_app() {
    app::App a;
    a.enter_day(Date{2026, 1, 5});
    UserDto u;
    u.displayName = "Marie Durand";
    a.user = u;
    // A session on an https server: the packages it offers may be installed.
    a.api = api::ApiClient::create("https://melvora.example");
    return a;
}

bool has_text(const ViewTester& t, std::string_view s) { return t.find_text(s).has_value(); }
bool has_button(const ViewTester& t, std::string_view s) { return t.find("button", s).has_value(); }

// Returns the application messages of one press. Callers that read the result with at(0) rely on
// its exception to fail the test when the press sent nothing.
std::vector<app::Message> press(ViewTester& t, std::string_view label) {
    return ViewTester::of<app::Message>(t.press_button(label));
}

// Title bar.

TEST(TitleBar, Texts) {
    // Lines come before stops in the label, and only a variant gets the "Brouillon" prefix. Zero
    // lines are written out, not left away.
    EXPECT_EQ(network_choice_label(network(1, "Réseau 2026", true, 12, 340)),
              "Brouillon · Réseau 2026 (12 l. · 340 arr.)");
    EXPECT_EQ(network_choice_label(network(1, "Val", false, 0, 3)), "Val (0 l. · 3 arr.)");
    // NaN has no percentage of its own and must come out as "0%" rather than as garbage or a
    // failed conversion.
    const std::pair<float, std::string_view> zooms[] = {
        {1.0f, "100%"}, {1.25f, "125%"}, {0.75f, "75%"}, {1.5f, "150%"},
        {std::numeric_limits<float>::quiet_NaN(), "0%"},
    };
    for (const auto& [scale, expected] : zooms) EXPECT_EQ(zoom_percent_text(scale), expected) << scale;
}

// A network is listed in all the cases of the table, so a missing picker there comes from the
// screen and not from an empty list. The empty list is tried last, on a screen that had the
// picker.
TEST(TitleBar, ContextControlsByScreen) {
    app::App a = base_app();
    a.networks = {network(1, "Val", false, 4, 40)};
    a.enter(app::Scope::Network, uuid_n(1));
    struct Case {
        Screen screen;
        bool picker;
        bool date;
    };
    const Case cases[] = {
        {Screen::Staff, false, false},
        {Screen::Graph, true, true},
        {Screen::NetworkMap, true, false},
        {Screen::ControlStation, false, true},
        {Screen::AgentServices, true, false},
    };
    for (const Case& c : cases) {
        a.enter_screen(c.screen);
        ViewTester t(title_bar(a, kDark), kWindow);
        EXPECT_EQ(!t.find_all("pick_list").empty(), c.picker) << app::screen_title(c.screen);
        EXPECT_EQ(has_button(t, "lun. 05 janv. 2026"), c.date) << app::screen_title(c.screen);
    }
    // The network map showed the picker a moment ago. With nothing left to choose from, it
    // disappears.
    a.networks.clear();
    a.enter_screen(Screen::NetworkMap);
    ViewTester empty(title_bar(a, kDark), kWindow);
    EXPECT_TRUE(empty.find_all("pick_list").empty());
}

// Enters a production network, then a variant, then an id that is not in the list, and reads the
// marker, the return button and the picker's text for each.
TEST(TitleBar, DraftMarkerAndPicker) {
    app::App a = base_app();
    a.enter_screen(Screen::Graph);
    a.networks = {network(1, "Val", false, 4, 40), network(2, "Réseau 2026", true, 12, 340)};

    a.enter(app::Scope::Network, uuid_n(1));
    ViewTester prod(title_bar(a, kDark), kWindow);
    EXPECT_FALSE(has_text(prod, "BROUILLON"));
    EXPECT_FALSE(has_button(prod, "← Prod."));
    // The size is asserted before index 0 is read, so a missing picker fails the test instead of
    // reading past the end.
    ASSERT_EQ(prod.find_all("pick_list").size(), 1u);
    EXPECT_EQ(prod.find_all("pick_list")[0].text, "Val (4 l. · 40 arr.)");

    a.enter(app::Scope::Network, uuid_n(2));
    ViewTester draft(title_bar(a, kDark), kWindow);
    EXPECT_TRUE(has_text(draft, "BROUILLON"));
    const auto back = press(draft, "← Prod.");
    ASSERT_EQ(back.size(), 1u);
    EXPECT_TRUE(back[0].is<app::OpenReferenceNetwork>());
    EXPECT_EQ(draft.find_all("pick_list")[0].text, "Brouillon · Réseau 2026 (12 l. · 340 arr.)");

    // With no entry for id 9 the bar cannot tell whether it is a draft: it shows no marker, and
    // the picker falls back to its prompt.
    a.enter(app::Scope::Network, uuid_n(9));  // no longer listed
    ViewTester gone(title_bar(a, kDark), kWindow);
    EXPECT_FALSE(has_text(gone, "BROUILLON"));
    EXPECT_EQ(gone.find_all("pick_list")[0].text, "Choisir un réseau…");
}

TEST(TitleBar, PresenceZoomUserAndButtons) {
    app::App a = base_app();
    a.enter_screen(Screen::DayPlanning);
    a.settings.uiScale = 1.25f;
    // A single live person gives no counter. The same App with three people shows "3 en ligne".
    a.live_people.resize(1);
    ViewTester alone(title_bar(a, kDark), kWindow);
    EXPECT_FALSE(has_text(alone, "1 en ligne"));
    EXPECT_TRUE(has_text(alone, "Marie Durand"));
    EXPECT_TRUE(has_text(alone, "Planning du jour"));

    a.live_people.resize(3);
    ViewTester t(title_bar(a, kDark), kWindow);
    EXPECT_TRUE(has_text(t, "3 en ligne"));
    // Lambdas without captures convert to plain function pointers, so each row can test for a
    // different message type.
    struct Press {
        std::string_view label;
        bool (*is)(const app::Message&);
    };
    // The zoom reset button is labelled with the current scale, so 1.25 set above makes it "125%".
    // The minus is U+2212, not the hyphen of the keyboard.
    const Press presses[] = {
        {"125%", [](const app::Message& m) { return m.is<app::ZoomReset>(); }},
        {"\u2212", [](const app::Message& m) { return m.is<app::ZoomOut>(); }},
        {"+", [](const app::Message& m) { return m.is<app::ZoomIn>(); }},
        {"lun. 05 janv. 2026", [](const app::Message& m) { return m.is<app::Today>(); }},
    };
    for (const Press& p : presses) {
        const auto ms = press(t, p.label);
        ASSERT_EQ(ms.size(), 1u) << p.label;
        EXPECT_TRUE(p.is(ms[0])) << p.label;
    }
    // Focus mode is off here, and "Menu" belongs to that mode.
    EXPECT_FALSE(has_button(t, "Menu"));

    // The badge's label is a "v" followed by the offered version, and pressing it opens the dialog
    // instead of installing.
    a.update_offer = UpdateInfoDto{};
    a.update_offer->version = "2.3.0";
    ViewTester badge(title_bar(a, kDark), kWindow);
    const auto show = press(badge, "v2.3.0");
    ASSERT_EQ(show.size(), 1u);
    EXPECT_TRUE(show[0].is<app::ShowUpdateDialog>());
}

// Focus mode adds the "Menu" button and a screen history adds the back button. Compact mode drops
// the subtitle, and the second half of the test clears the first two so that neither button
// remains.
TEST(TitleBar, FocusHistoryAndCompactMode) {
    app::App a = base_app();
    a.enter_screen(Screen::Staff);
    a.focus_mode = true;
    a.screen_history = {Screen::ControlStation};
    ViewTester t(title_bar(a, kDark), kWindow);
    const auto menu = press(t, "Menu");
    ASSERT_EQ(menu.size(), 1u);
    EXPECT_TRUE(menu[0].is<app::ToggleFocusMode>());
    // "Menu" comes first, then the back button (icon only), then the title.
    const auto buttons = t.find_all("button");
    ASSERT_GE(buttons.size(), 2u);
    EXPECT_EQ(buttons[0].text, "Menu");
    // The back button has no text to search for, so it is clicked at the centre of its bounds.
    const auto back = ViewTester::of<app::Message>(t.click(buttons[1].bounds.center()));
    ASSERT_EQ(back.size(), 1u);
    EXPECT_TRUE(back[0].is<app::NavigateBack>());
    EXPECT_TRUE(has_text(t, "Conducteurs, validités et permis"));

    a.focus_mode = false;
    a.screen_history.clear();
    a.settings.compactMode = true;
    ViewTester compact(title_bar(a, kDark), kWindow);
    EXPECT_FALSE(has_text(compact, "Conducteurs, validités et permis"));
    EXPECT_EQ(compact.find_all("button")[0].text, "\u2212");  // neither "Menu" nor back
    // Padding 5 by 12: the title starts 12 px from the left edge.
    EXPECT_FLOAT_EQ(compact.find_text("Personnel")->bounds.x, 12);
}

// At the window's sizes every control of the title bar is whole inside the window or folded into
// the menu of its "…" button, which is then whole too; nothing is cut at an edge.
TEST(TitleBar, ControlsWholeOrFoldedAtTheWindowSizes) {
    app::App a = base_app();
    a.enter_screen(Screen::Graph);
    a.screen_history = {Screen::ControlStation};
    a.networks = {network(1, "Réseau 2026", false, 12, 340)};
    a.enter(app::Scope::Network, uuid_n(1));
    a.update_offer = UpdateInfoDto{};
    a.update_offer->version = "2.3.0";
    a.live_people.resize(3);
    struct Case {
        ui::Size window;
        bool folds;
    };
    // The two larger windows must hold every control. Only the 900 px one may fold, and there it
    // has to.
    for (const Case c : {Case{{1800, 900}, false}, Case{{1360, 820}, false}, Case{{900, 560}, true}}) {
        ViewTester t(root_view(a), c.window);
        const ui::Rect window{0, 0, c.window.width, c.window.height};
        // The first fold_row found is taken as the title bar, and its bounds decide which elements
        // the loop below examines.
        const ui::Rect bar = t.find_all("fold_row").at(0).bounds;
        // Layout works in floats, so bounds are compared to a hundredth of a pixel instead of
        // exactly.
        const auto same = [](const ui::Rect& a, const ui::Rect& b) {
            return std::abs(a.x - b.x) < 0.01f && std::abs(a.y - b.y) < 0.01f && std::abs(a.width - b.width) < 0.01f &&
                   std::abs(a.height - b.height) < 0.01f;
        };
        const auto whole = [&](const ui::Rect& r) {
            return r.x >= 0 && r.right() <= window.right() && r.y >= 0 && r.bottom() <= window.bottom();
        };
        int folded = 0;
        for (const char* kind : {"button", "pick_list", "container"}) {
            for (const auto& f : t.find_all(kind)) {
                // Keeps what meets the bar's height and starts no further left than the bar, which
                // leaves out the sidebar and the content below.
                if (f.bounds.y > bar.bottom() || f.bounds.bottom() < bar.y || f.bounds.x < bar.x) continue;
                // A folded control stays in the tree with a width of zero. A cut one keeps its
                // full bounds and loses only visible width, so the two cases can be told apart.
                if (f.visible.width == 0 && f.bounds.width == 0) {
                    ++folded;
                    continue;
                }
                EXPECT_TRUE(whole(f.bounds) && same(f.visible, f.bounds))
                    << c.window.width << ": " << kind << " \"" << f.text << "\" is cut";
            }
        }
        EXPECT_EQ(folded > 0, c.folds) << c.window.width;
        // The "…" is in the tree at every size. Whether it is shown can be read only from its
        // visible width.
        const auto fold = t.find_text("…");
        ASSERT_TRUE(fold);
        EXPECT_EQ(fold->visible.width > 0, c.folds) << c.window.width;
        // The screen's name keeps its room.
        EXPECT_TRUE(same(t.find_text("Graphicage")->visible, t.find_text("Graphicage")->bounds)) << c.window.width;
        // The checks that follow concern the folded bar alone.
        if (!c.folds) continue;
        // The context comes first and stays: the picker and the date navigator are in the bar.
        EXPECT_GT(t.find_all("pick_list").at(0).visible.width, 0) << c.window.width;
        EXPECT_TRUE(whole(fold->bounds));
    }
}

// A long network name gives way to the working day, which stays in the bar with its arrows at every
// size and in both themes; the name is cut with "…" and read whole in its tooltip.
TEST(TitleBar, TheWorkingDayStaysAndALongNetworkNameIsCut) {
    // The name is far longer than the bar can give it at 900 px, while the date must keep its
    // place and stay to the right of the picker.
    app::App a = base_app();
    a.enter_screen(Screen::Graph);
    a.networks = {network(1, "Réseau interurbain du bassin de vie Nord-Ouest, lignes scolaires et régulières", false, 12, 340)};
    a.enter(app::Scope::Network, uuid_n(1));
    // Formatted from the App's own date, so the search matches whatever day base_app() enters.
    const std::string day = melvora::text::format_date_short_fr(a.selected_date);
    for (const bool light : {false, true}) {
        a.light_theme = light;
        for (const ui::Size window : {ui::Size{1360, 820}, ui::Size{900, 560}}) {
            SCOPED_TRACE(std::to_string(window.width) + (light ? " light" : " dark"));
            // Drawn also records the texts as they are painted. The ellipsis is looked for there,
            // in rec.texts.
            ui::testing::Drawn d(root_view(a), window);
            const auto date = d.tester.find_text(day);
            ASSERT_TRUE(date);
            EXPECT_GT(date->visible.width, 0);
            EXPECT_LE(date->bounds.right(), window.width);
            bool cut = false;
            // Both ends are tested: the start ties the text to this network, the final "…" shows
            // that it was shortened.
            for (const auto& t : d.rec.texts) cut = cut || (t.text.ends_with("\u2026") && t.text.starts_with("Réseau interurbain"));
            // The limit of 1000 only separates the two widths tried: at 1360 the name is drawn
            // without a cut, at 900 it is cut.
            EXPECT_EQ(cut, window.width < 1000);
            const auto picker = d.tester.find_all("pick_list").at(0).bounds;
            EXPECT_LT(picker.right(), date->bounds.x);
        }
    }
    // The title bar alone, so the single tooltip found is one of its own.
    ViewTester t(title_bar(a, kDark), {1360, 60});
    EXPECT_EQ(t.find_all("tooltip").size(), 1u);
}

// Tab rows show the chosen tab whole at both sizes, whatever came before it; the tabs that do not
// fit fold into the "…" menu at the row's end, not behind a sideways scroll.
TEST(TabRows, TheChosenTabIsWholeAndTheOthersFold) {
    app::App a = base_app();
    a.enter_screen(Screen::DayPlanning);
    struct Case {
        app::DayPlanningTab tab;
        const char* label;
    };
    // Each tab is chosen in turn at both sizes. "Messages (0)" is the last of the row, the one
    // with the most tabs in front of it.
    for (const ui::Size window : {ui::Size{1360, 820}, ui::Size{900, 560}}) {
        for (const Case c : {Case{app::DayPlanningTab::Messages, "Messages (0)"},
                             Case{app::DayPlanningTab::Requests, "Demandes & Échanges (0)"},
                             Case{app::DayPlanningTab::Board, "Frise planning"}}) {
            SCOPED_TRACE(std::to_string(window.width) + " " + c.label);
            a.day_planning_tab = c.tab;
            ViewTester t(root_view(a), window);
            const auto tab = t.find("button", c.label);
            ASSERT_TRUE(tab);
            // A folded tab has zero width, and zero visible width would then pass the comparison
            // below. This check rules that out.
            EXPECT_GT(tab->bounds.width, 0);
            EXPECT_NEAR(tab->visible.width, tab->bounds.width, 0.5f);
            EXPECT_LE(tab->bounds.right(), window.width);
            // The title bar is a fold_row too. Rows that start in the top 60 px are skipped, so
            // the tab's centre has to lie in a row further down.
            bool folded = false;
            for (const auto& row : t.find_all("fold_row"))
                if (row.bounds.y > 60) folded = folded || row.bounds.contains(tab->bounds.center());
            EXPECT_TRUE(folded) << "the tabs are not in a folding row";
        }
        // With the board chosen instead, the last tab no longer has a claim to its place and folds
        // at 900 px. At 1360 px the test only asks that it exists.
        a.day_planning_tab = app::DayPlanningTab::Board;
        ViewTester t(root_view(a), window);
        const auto last = t.find("button", "Messages (0)");
        ASSERT_TRUE(last);
        if (window.width < 1000) {
            EXPECT_EQ(last->bounds.width, 0) << "not folded at 900";
        }
    }
}

// Toasts stand beside the graph's side panel, not over its stop times; elsewhere at the right edge.
TEST(Toasts, StandBesideTheGraphSidePanel) {
    app::App a = base_app();
    a.toasts.push_back(app::Toast{"Fiche course enregistrée", {}, 1, app::ToastKind::Success});
    for (const ui::Size window : {ui::Size{1360, 820}, ui::Size{900, 560}}) {
        a.enter_screen(Screen::Graph);
        // The panel must be open for the toast to have something to avoid. Its width is taken from
        // graph_panel_width(), so the limit below follows the setting.
        a.settings.graphRightOpen = true;
        ViewTester graph(root_view(a), window);
        const auto text = graph.find_text("Fiche course enregistrée");
        ASSERT_TRUE(text);
        EXPECT_LE(text->bounds.right(), window.width - graph_panel_width(a.settings.graphRightWidth)) << window.width;
        // The same toast on a screen without that panel: its text now has to reach into the last
        // 80 px, for example past 1280 in a window 1360 wide.
        a.enter_screen(Screen::Staff);
        ViewTester staff(root_view(a), window);
        EXPECT_GT(staff.find_text("Fiche course enregistrée")->bounds.right(), window.width - 80) << window.width;
    }
}

// Banners and update dialog.

ClientBannerDto banner(std::string text, std::string severity, std::string scope) { return {std::move(text), std::move(severity), std::move(scope)}; }

// The one choice is whether the package carries a digest, since that decides if an install button
// appears.
UpdateFileDto package(bool digest) {
    UpdateFileDto f;
    f.name = "melvora-windows-x64.zip";
    // Shown as "12.4 Mo" in the expected texts: 13,000,000 / 1,048,576 is about 12.398, so the
    // unit counts 1024 × 1024 bytes.
    f.size = 13'000'000;
    if (digest) f.sha256 = "ab12";
    return f;
}

TEST(Banners, AnnouncementsAndNoBanner) {
    app::App a = base_app();
    // Nothing to announce and no offer gives no column at all, not an empty one.
    EXPECT_FALSE(banner_column(a, kDark, std::nullopt).has_value());
    a.server_control = ClientControlDto{};
    // Four announcements give three lines, as the blank one is dropped. The scope "operator"
    // selects "Message exploitant", while an empty scope and "global" both give "Annonce Melvora".
    // Text is not trimmed: " Grève " keeps its spaces, hence two of them after the colon.
    a.server_control->banners = {banner("   ", "info", "operator"), banner(" Grève ", "Warning", "operator"),
                                 banner("Maintenance", "danger", ""), banner("x", "warning", "global")};
    auto col = banner_column(a, kDark, std::nullopt);
    ASSERT_TRUE(col.has_value());
    ViewTester t(std::move(*col), kWindow);
    EXPECT_TRUE(has_text(t, "Message exploitant :  Grève "));
    EXPECT_TRUE(has_text(t, "Annonce Melvora : Maintenance"));
    EXPECT_TRUE(has_text(t, "Annonce Melvora : x"));
    EXPECT_EQ(t.find_all("text").size(), 3u);
}

// The texts of `t` starting with `prefix`: those built, and those the window shows.
struct Texts {
    // Counts every match in the tree, including rows built just outside the visible area, so it
    // may exceed `shown`. A small value proves that a long list is not built whole.
    std::size_t built = 0;
    std::size_t shown = 0;
};
// Also false when the text is not in the tree, which is the usual state of a row scrolled far
// away. A test can therefore ask about any row without knowing whether it was built.
bool in_sight(const ViewTester& t, std::string_view text) {
    const auto f = t.find_text(text);
    return f && f->visible.height > 0;
}
Texts texts_starting(const ViewTester& t, std::string_view prefix) {
    Texts n;
    for (const auto& f : t.find_all("text")) {
        if (!f.text.starts_with(prefix)) continue;
        ++n.built;
        // An element clipped away entirely has no visible height left. One that is partly clipped
        // still counts as shown.
        n.shown += f.visible.height > 0 ? 1 : 0;
    }
    return n;
}

// However many announcements the server sends, they scroll in an area of their own under the
// title bar, built only around what it shows; the update banner stays under them.
TEST(Banners, ManyAnnouncementsScrollInTheirOwnArea) {
    app::App a = base_app();
    a.server_control = ClientControlDto{};
    // Far more than could fit, so the limit of 100 built rows below can hold only if the list
    // skips what is out of sight.
    for (int i = 0; i < 20000; ++i) a.server_control->banners.push_back(banner("Avis " + std::to_string(i), "info", ""));
    a.update_offer = UpdateInfoDto{};
    a.update_offer->version = "2.3.0";
    a.update_offer->title = "Printemps";
    ViewTester t(root_view(a), kWindow);
    const auto first = t.find_text("Annonce Melvora : Avis 0");
    ASSERT_TRUE(first.has_value());
    ASSERT_GT(first->visible.height, 0);
    const Texts before = texts_starting(t, "Annonce Melvora : ");
    EXPECT_LT(before.built, 100u);
    EXPECT_GT(before.shown, 2u);
    const auto offer = t.find_text("Nouvelle version disponible v2.3.0 — Printemps");
    ASSERT_TRUE(offer.has_value());
    EXPECT_GT(offer->visible.height, 0);
    // The announcements may not push the offer down the window: with a height of 900 it has to end
    // above 300.
    EXPECT_LT(offer->visible.bottom(), kWindow.height / 3);

    // The wheel over them shows the next ones; far down, the last ones.
    const ui::Point over{first->visible.x + 40, first->visible.y + 4};
    (void)t.scroll(over, 0, -3);
    // A negative amount scrolls down. Three units are enough to take the first announcement out of
    // view, while the offer under the area stays where it can be seen.
    EXPECT_FALSE(in_sight(t, "Annonce Melvora : Avis 0"));
    EXPECT_GT(texts_starting(t, "Annonce Melvora : ").shown, 2u);
    EXPECT_TRUE(in_sight(t, "Nouvelle version disponible v2.3.0 — Printemps"));
    // A hundred times 1000 goes well past the end. The list stops at its last row, and the number
    // of built rows must be as low there as at the top.
    for (int i = 0; i < 100; ++i) (void)t.scroll(over, 0, -1000);
    EXPECT_TRUE(in_sight(t, "Annonce Melvora : Avis 19999"));
    EXPECT_LT(texts_starting(t, "Annonce Melvora : ").built, 100u);
}

// Follows one offer through its states: installable, without a digest, dismissed, mandatory and in
// progress. The App is changed step by step, so each block depends on the ones before it.
TEST(Banners, UpdateBanner) {
    app::App a = base_app();
    a.update_offer = UpdateInfoDto{};
    a.update_offer->version = "2.3.0";
    a.update_offer->title = "Printemps";
    // Captures the App by reference, so each call sees the latest changes. A missing column
    // becomes an empty space, because the tester needs an element to show.
    auto build = [&](const std::optional<UpdateFileDto>& pkg) {
        auto col = banner_column(a, kDark, pkg);
        return col ? std::move(*col) : ui::Element(ui::space());
    };
    {
        ViewTester t(build(package(true)), kWindow);
        EXPECT_TRUE(has_text(t, "Nouvelle version disponible v2.3.0 — Printemps"));
        EXPECT_TRUE(press(t, "Installer maintenant").at(0).is<app::InstallUpdate>());
        EXPECT_TRUE(press(t, "Nouveautés").at(0).is<app::ShowUpdateDialog>());
        EXPECT_EQ(t.find_all("button").size(), 3u);  // with the close cross
    }
    {
        ViewTester t(build(package(false)), kWindow);
        EXPECT_FALSE(has_button(t, "Installer maintenant"));
    }
    // The dismissal stores a version and hides the banner when the offer has that same version.
    a.update_badge_dismissed = "2.3.0";
    EXPECT_FALSE(banner_column(a, kDark, package(true)).has_value());
    // Being mandatory outweighs the dismissal, which is still set: the banner returns, and without
    // a cross it cannot be closed again.
    a.update_offer->mandatory = true;
    {
        ViewTester t(build(package(true)), kWindow);
        EXPECT_TRUE(has_text(t, "Mise à jour requise v2.3.0 — Printemps"));
        EXPECT_EQ(t.find_all("button").size(), 2u);  // no close cross
    }
    // While the update runs there is nothing left to press. A default text is shown until
    // update_status is set, then that text replaces it.
    a.update_in_progress = true;
    {
        ViewTester t(build(package(true)), kWindow);
        EXPECT_TRUE(has_text(t, "Téléchargement en cours…"));
        EXPECT_TRUE(t.find_all("button").empty());
        a.update_status = "Vérification";
        t.rebuild(build(package(true)));
        EXPECT_TRUE(has_text(t, "Vérification"));
    }
}

// Checks the helper functions first, then one dialog in several states. The App is reused from
// block to block, so the order of the changes matters.
TEST(UpdateDialog, TextsAndButtons) {
    {
        const app::App s = base_app();
        EXPECT_EQ(package_line(s, package(true)),
                  "Paquet détecté : melvora-windows-x64.zip (12.4 Mo · empreinte SHA-256 vérifiée)");
        EXPECT_EQ(package_line(s, package(false)), "Paquet détecté : melvora-windows-x64.zip (12.4 Mo)");
        EXPECT_EQ(package_line(s, std::nullopt),
                  "Aucun paquet automatique pour cette architecture : utilisez la page /telecharger.");
    }
    {
        // Only https, or a server on this computer, may deliver a build to install.
        app::App s = base_app();
        s.api = api::ApiClient::create("http://melvora.example");
        EXPECT_FALSE(installable(s, package(true)));
        s.api = api::ApiClient::create("http://127.0.0.1:8080");
        EXPECT_TRUE(installable(s, package(true)));
        // With no client there is no server address to judge, and the package is refused although
        // it has a digest.
        s.api.reset();
        EXPECT_FALSE(installable(s, package(true)));
    }
    // "\r\n" ends a line without leaving a carriage return in it, and the final one adds no empty
    // line. An empty line between two others is kept, as the next case shows.
    EXPECT_EQ(release_note_lines(std::string("Un\r\nDeux\r\n")), (std::vector<std::string>{"Un", "Deux"}));
    EXPECT_EQ(release_note_lines(std::string("a\n\nb")), (std::vector<std::string>{"a", "", "b"}));
    // Missing notes and empty notes are treated alike and give no lines, not one empty line.
    EXPECT_TRUE(release_note_lines(std::nullopt).empty());
    EXPECT_TRUE(release_note_lines(std::string()).empty());

    app::App a = base_app();
    a.update_offer = UpdateInfoDto{};
    a.update_offer->version = "2.3.0";
    a.update_offer->title = "Printemps";
    a.update_offer->channel = "stable";
    a.update_offer->notes = "Un\r\nDeux\r\n";
    // An offer by itself does not open the dialog. Either the flag set below or a required update,
    // tried further down, does.
    EXPECT_FALSE(update_dialog_visible(a));
    a.update_dialog_open = true;
    EXPECT_TRUE(update_dialog_visible(a));
    {
        ViewTester t(update_dialog(a, kDark, package(true)), kWindow);
        EXPECT_TRUE(has_text(t, "Mise à jour Melvora v2.3.0"));
        // Names the installed version, so this expected text has to change together with the
        // application's version.
        EXPECT_TRUE(has_text(t, "Printemps · version installée : v2.2.1"));
        EXPECT_TRUE(has_text(t, "stable"));
        EXPECT_TRUE(has_text(t, "Un"));
        EXPECT_TRUE(has_text(t, "Deux"));
        EXPECT_TRUE(press(t, "Télécharger et installer").at(0).is<app::InstallUpdate>());
        EXPECT_TRUE(press(t, "Plus tard").at(0).is<app::CloseUpdateDialog>());
        EXPECT_TRUE(press(t, "Ouvrir /telecharger").at(0).is<app::OpenDownloadPage>());
    }
    {
        // With no package the dialog still offers the download page, the only way left to get the
        // update.
        ViewTester t(update_dialog(a, kDark, std::nullopt), kWindow);
        EXPECT_FALSE(has_button(t, "Télécharger et installer"));
        EXPECT_TRUE(has_button(t, "Ouvrir /telecharger"));
    }
    {
        // A package without a digest is shown but not offered for installation.
        ViewTester t(update_dialog(a, kDark, package(false)), kWindow);
        EXPECT_TRUE(has_text(t, "Paquet détecté : melvora-windows-x64.zip (12.4 Mo)"));
        EXPECT_FALSE(has_button(t, "Télécharger et installer"));
    }
    // The flag is cleared, yet the server's requirement keeps the dialog visible and takes "Plus
    // tard" away. With the notes gone, a general sentence stands in for them.
    a.update_dialog_open = false;
    a.update_offer->notes.reset();
    a.server_control = ClientControlDto{};
    a.server_control->updateRequired = true;
    EXPECT_TRUE(update_dialog_visible(a));
    {
        ViewTester t(update_dialog(a, kDark, package(true)), kWindow);
        EXPECT_TRUE(has_text(t, "Obligatoire"));
        EXPECT_FALSE(has_button(t, "Plus tard"));
        EXPECT_TRUE(has_text(t, "Améliorations générales et corrections de stabilité."));
    }
    a.update_in_progress = true;
    {
        ViewTester t(update_dialog(a, kDark, package(true)), kWindow);
        // The main button stays in place under a new label but is disabled, so a second press
        // cannot start another installation.
        const auto main = t.find("button", "Installation en cours…");
        ASSERT_TRUE(main.has_value());
        EXPECT_FALSE(main->enabled);
    }
}

// Release notes of many lines scroll in their area, built only around what it shows.
TEST(UpdateDialog, LongNotesScroll) {
    app::App a = base_app();
    a.update_offer = UpdateInfoDto{};
    a.update_offer->version = "2.3.0";
    std::string notes;
    // Each note ends with "\r\n", so the dialog gets 20,000 separate lines, numbered 0 to 19999.
    for (int i = 0; i < 20000; ++i) notes += "Correction " + std::to_string(i) + "\r\n";
    a.update_offer->notes = std::move(notes);
    a.update_dialog_open = true;
    ViewTester t(root_view(a), kWindow);
    const auto first = t.find_text("Correction 0");
    ASSERT_TRUE(first.has_value());
    ASSERT_GT(first->visible.height, 0);
    const Texts before = texts_starting(t, "Correction ");
    EXPECT_LT(before.built, 100u);
    EXPECT_GT(before.shown, 3u);
    // This offer names no package files, so either button will do. What counts is that the long
    // notes leave the dialog a button.
    EXPECT_TRUE(has_button(t, "Télécharger et installer") || has_button(t, "Plus tard"));

    const ui::Point over{first->visible.x + 20, first->visible.y + 4};
    (void)t.scroll(over, 0, -3);
    // The wheel is used over the first note, and a small scroll is enough to hide it while later
    // notes take its place.
    EXPECT_FALSE(in_sight(t, "Correction 0"));
    EXPECT_GT(texts_starting(t, "Correction ").shown, 3u);
    // Runs far beyond the last line. The view stops there, again with only a small part of the
    // notes built.
    for (int i = 0; i < 100; ++i) (void)t.scroll(over, 0, -1000);
    EXPECT_TRUE(in_sight(t, "Correction 19999"));
    EXPECT_LT(texts_starting(t, "Correction ").built, 100u);
}

// Toasts, confirmation, help.

TEST(Overlays, Toasts) {
    app::App a = base_app();
    // Ids run from 1 to 4 and match the numbers in the texts, and only the last toast is an error.
    for (std::uint64_t i = 1; i <= 4; ++i) {
        a.toasts.push_back({"T" + std::to_string(i), {}, i, i == 4 ? app::ToastKind::Error : app::ToastKind::Info});
    }
    ViewTester t(toast_stack(a, kDark), kWindow);
    const auto texts = t.find_all("text");
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_LT(t.find_text("T1")->bounds.y, t.find_text("T4")->bounds.y);  // newest at the bottom
    EXPECT_GT(t.find_text("T4")->bounds.x, kWindow.width / 2);            // right side
    const auto buttons = t.find_all("button");
    // The buttons follow the order of the toasts, so index 2 belongs to the third one and the
    // message has to carry id 3.
    const auto closed = ViewTester::of<app::Message>(t.click(buttons[2].bounds.center()));
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_EQ(closed[0].get_if<app::DismissToast>()->id, 3u);

    // Each pair holds a strong colour and its soft counterpart. Success has no colour of its own
    // and uses the accent.
    EXPECT_EQ(toast_colors(app::ToastKind::Error, kDark), std::make_pair(kDark.danger, kDark.danger_soft));
    EXPECT_EQ(toast_colors(app::ToastKind::Success, kDark), std::make_pair(kDark.accent, kDark.accent_soft));
    EXPECT_EQ(toast_colors(app::ToastKind::Warning, kDark), std::make_pair(kDark.warning, kDark.warning_soft));
    EXPECT_EQ(toast_colors(app::ToastKind::Info, kDark), std::make_pair(kDark.info, kDark.info_soft));
}

TEST(Overlays, ConfirmationAndHelp) {
    // The dialog's button sends ConfirmAccepted and not the boxed DeleteDriver. Carrying out the
    // held message is left to whoever receives the acceptance.
    const app::PendingConfirmation c{"Supprimer ce conducteur ?", "", "Supprimer",
                                     app::Boxed<app::Message>(app::Message{app::DeleteDriver{}}), true};
    ViewTester t(confirmation_dialog(c, kDark), kWindow);
    EXPECT_TRUE(has_text(t, ""));  // the empty body is still drawn
    EXPECT_TRUE(press(t, "Supprimer").at(0).is<app::ConfirmAccepted>());
    EXPECT_TRUE(press(t, "Annuler (Échap)").at(0).is<app::ConfirmCancelled>());

    // The confirmation over the help covers it: only its own buttons react.
    ViewTester both(ui::stack(shortcut_help(kDark)).push_modal(confirmation_dialog(c, kDark)).width(ui::Fill).height(ui::Fill),
                    kWindow);
    // The help stays in the tree beneath the confirmation, so its button can be found. A click at
    // that spot must produce no message, because the modal layer takes it.
    const auto fermer = both.find("button", "Fermer");
    ASSERT_TRUE(fermer.has_value());
    EXPECT_TRUE(ViewTester::of<app::Message>(both.click(fermer->bounds.center())).empty());

    // The same button works when the help stands alone, which shows that the silence above came
    // from the layer over it.
    ViewTester help(shortcut_help(kDark), kWindow);
    EXPECT_TRUE(has_text(help, "Raccourcis clavier & ergonomie"));
    EXPECT_TRUE(has_text(help, "Ctrl + K"));
    EXPECT_TRUE(has_text(help, "Afficher ou fermer l'aide / fermer un dialogue"));
    EXPECT_TRUE(press(help, "Fermer").at(0).is<app::ToggleShortcutHelp>());
    EXPECT_TRUE(press(help, "Réinitialiser les panneaux").at(0).is<app::ResetPanels>());
}

// Master list and stepper.

TEST(MasterList, Shares) {
    // The ratio becomes a whole percentage held between 22 and 68: 0.1 is raised to 22 and 0.9
    // lowered to 68. In between it is rounded, so 0.425 gives 43 and 0.42 gives 42.
    const std::pair<float, int> cases[] = {{0.1f, 22}, {0.9f, 68}, {0.425f, 43}, {0.42f, 42}, {0.5f, 50}};
    for (const auto& [ratio, percent] : cases) EXPECT_EQ(master_list_percent(ratio), percent) << ratio;

    ViewTester t(master_list_row(0.1f, true, ui::space(ui::Fill, ui::Fill), ui::space(ui::Fill, ui::Fill), kDark),
                 {1008, 400});
    // The two spaces passed in are the only ones in the row, so index 0 is the list and index 1
    // the detail. The list should get about 218 of the 992 px.
    const auto spaces = t.find_all("space");
    ASSERT_EQ(spaces.size(), 2u);
    // 1008 − 8 (divider) − 2 × 4 (spacing) = 992 shared 22 : 78.
    EXPECT_NEAR(spaces[0].bounds.width / (spaces[0].bounds.width + spaces[1].bounds.width), 0.22, 0.002);
}

TEST(MasterList, HeaderFoldedRailAndStepper) {
    // "mar" is the current search text. The tester finds the field by it, and typing "t" gives
    // "mart", which shows that the input goes after the existing text.
    ViewTester header(master_list_header("Rechercher un conducteur", "mar", app::Message{app::SelectDriver{}},
                                         "Nouveau conducteur", ui::column(), kDark),
                      {500, 400});
    const auto typed = ViewTester::of<app::Message>(header.type_into("mar", "t"));
    ASSERT_FALSE(typed.empty());
    EXPECT_EQ(typed.back().get_if<app::ListSearchChanged>()->text, "mart");
    const auto added = press(header, "Nouveau conducteur");
    ASSERT_EQ(added.size(), 1u);
    // The button sends back the very message given to the header, here a SelectDriver without an
    // id.
    EXPECT_FALSE(added[0].get_if<app::SelectDriver>()->id.has_value());

    // A folded list is left out of the tree instead of being squeezed to zero width. The one
    // button that remains asks to toggle the panel.
    ViewTester folded(master_list_row(0.42f, false, ui::text("LISTE"), ui::text("DÉTAIL"), kDark), {800, 400});
    EXPECT_FALSE(has_text(folded, "LISTE"));
    EXPECT_TRUE(has_text(folded, "DÉTAIL"));
    ASSERT_EQ(folded.find_all("button").size(), 1u);
    const auto unfold = ViewTester::of<app::Message>(folded.click(folded.find_all("button")[0].bounds.center()));
    ASSERT_EQ(unfold.size(), 1u);
    EXPECT_EQ(unfold[0].get_if<app::TogglePanel>()->panel, app::PanelId::MasterList);

    // Without a closing message there are three buttons: smaller, larger and reset. Passing one,
    // as at the end of the test, adds a fourth.
    ViewTester plain(stepper(app::PanelId::GraphRight, std::nullopt, kDark));
    EXPECT_EQ(plain.find_all("button").size(), 3u);
    const auto minus = press(plain, "\u2212");
    // A step is a complete resize in one press, so it is sent as PanelResizeEnded with the 44 px
    // in its delta. A drag differs: it reports its moves first and ends with a delta of 0.
    EXPECT_FLOAT_EQ(minus.at(0).get_if<app::PanelResizeEnded>()->delta, -44);
    EXPECT_EQ(minus.at(0).get_if<app::PanelResizeEnded>()->panel, app::PanelId::GraphRight);
    EXPECT_FLOAT_EQ(press(plain, "+").at(0).get_if<app::PanelResizeEnded>()->delta, 44);
    EXPECT_TRUE(press(plain, "\u21BA").at(0).is<app::PanelReset>());
    ViewTester closable(stepper(app::PanelId::GraphRight, app::Message{app::TogglePanel{app::PanelId::GraphRight}}, kDark));
    EXPECT_EQ(closable.find_all("button").size(), 4u);
}

// Root view: frame, sidebar and layers.

const std::string_view kControlSubtitle = "Vue temps réel, file À traiter et échéances";

// Only the number of conflicts matters to the sidebar's badge, so the entries keep their default
// values.
DayPlanDto day_plan_with(int conflicts) {
    DayPlanDto plan;
    plan.conflicts.resize(static_cast<std::size_t>(conflicts));
    return plan;
}

// The toast and the confirmation are already in the App while nobody is signed in, and neither may
// be drawn over the login. No canvas means no sidebar divider.
TEST(RootView, LoginOnlyWithoutUser) {
    app::App a = base_app();
    a.user.reset();
    a.push_toast(app::ToastKind::Error, "Serveur injoignable");
    a.pending_confirmation = app::PendingConfirmation{"Supprimer ?", "", "Supprimer",
                                                      app::Boxed<app::Message>(app::Message{app::DeleteDriver{}}), true};
    ViewTester t(root_view(a), kWindow);
    EXPECT_FALSE(has_text(t, "Serveur injoignable"));
    EXPECT_FALSE(has_button(t, "Annuler (Échap)"));
    EXPECT_FALSE(has_text(t, "EXPLOITATION"));
    EXPECT_TRUE(t.find_all("canvas").empty());

    // An empty user is enough to open the application, and the layers held back before now appear
    // from the same state.
    a.user = UserDto{};
    ViewTester in(root_view(a), kWindow);
    EXPECT_TRUE(has_text(in, "Serveur injoignable"));
    EXPECT_TRUE(has_button(in, "Annuler (Échap)"));
}

TEST(RootView, SidebarWidthsFocusAndSplitter) {
    // The stored width is kept between 175 and 360, so 100 becomes 175 and 500 becomes 360.
    // Collapsed, the sidebar is 66 wide whatever the setting. Focus mode removes it, even when it
    // is also collapsed.
    struct Case {
        const char* what;
        float setting;
        bool collapsed;
        bool focus;
        float width;  // 0: no sidebar
        bool splitter;
    };
    const Case cases[] = {
        {"default", 228, false, false, 228, true},  {"too narrow", 100, false, false, 175, true},
        {"too wide", 500, false, false, 360, true}, {"collapsed", 500, true, false, 66, false},
        {"focus mode", 228, false, true, 0, false}, {"focus mode, collapsed", 228, true, true, 0, false},
    };
    for (const Case& c : cases) {
        app::App a = base_app();
        a.settings.sidebarWidth = c.setting;
        a.sidebar_collapsed = c.collapsed;
        a.focus_mode = c.focus;
        ViewTester t(root_view(a), kWindow);
        const auto canvases = t.find_all("canvas");
        // The divider is the only canvas expected on this screen, so counting canvases tells
        // whether it is there.
        ASSERT_EQ(canvases.size(), c.splitter ? 1u : 0u) << c.what;
        // The title bar starts right of the sidebar and its divider, its first item 16 px in
        // (in focus mode the "Menu" button, else the screen's name).
        const float divider = c.splitter ? 8.0f : 0.0f;
        // The subtitle shares its left edge with the screen's name. By default that is 228 + 8 +
        // 16 = 252, when collapsed 66 + 16 = 82, and in focus mode just 16.
        const auto first = c.focus ? t.find("button", "Menu") : t.find_text(kControlSubtitle);
        ASSERT_TRUE(first.has_value()) << c.what;
        EXPECT_FLOAT_EQ(first->bounds.x, c.width + divider + 16) << c.what;
        if (c.splitter) {
            EXPECT_FLOAT_EQ(canvases[0].bounds.x, c.width) << c.what;
            EXPECT_FLOAT_EQ(canvases[0].bounds.width, 8) << c.what;
        }
        // 66 is the collapsed width, so headings and labelled entries are expected only in the
        // wider forms.
        EXPECT_EQ(has_text(t, "EXPLOITATION"), c.width > 66) << c.what;
        EXPECT_EQ(has_button(t, "Paramètres"), c.width > 66) << c.what;
    }
}

TEST(RootView, SidebarGroupsEntriesAndBadge) {
    app::App a = base_app();
    a.operator_name = "Transports du Val";
    ViewTester t(root_view(a), kWindow);
    for (const char* heading : {"EXPLOITATION", "OFFRE & RÉSEAU", "COMMERCIAL & SOCIAL", "PARC & ATELIER"})
        EXPECT_TRUE(has_text(t, heading)) << heading;
    EXPECT_TRUE(has_text(t, "Melvora"));
    EXPECT_TRUE(has_text(t, "Transports du Val"));
    EXPECT_TRUE(has_button(t, "Chercher… Ctrl+K"));
    EXPECT_TRUE(press(t, "Chercher… Ctrl+K").at(0).is<app::OpenCommandPalette>());
    const auto settings = press(t, "Paramètres");
    ASSERT_EQ(settings.size(), 1u);
    EXPECT_EQ(settings[0].get_if<app::Navigate>()->screen, Screen::Settings);
    const auto fleet = press(t, "Parc véhicules");
    ASSERT_EQ(fleet.size(), 1u);
    EXPECT_EQ(fleet[0].get_if<app::Navigate>()->screen, Screen::Fleet);
    // Every screen but the settings sits in a group, in table order; the settings come last.
    std::vector<std::string> entries;
    // Collects the buttons that name a screen, in tree order. A label may also continue after a
    // space, since a badge number can follow the title.
    for (const auto& b : t.find_all("button")) {
        for (Screen s : app::all_screens()) {
            if (b.text == app::screen_title(s) || b.text.starts_with(std::string(app::screen_title(s)) + " ")) {
                entries.push_back(std::string(app::screen_title(s)));
            }
        }
    }
    std::vector<std::string> expected;
    for (Screen s : app::all_screens()) expected.push_back(std::string(app::screen_title(s)));
    // Compares order and number at once: a screen left out, listed twice or put in the wrong place
    // makes the lists differ.
    EXPECT_EQ(entries, expected);
    EXPECT_EQ(expected.back(), "Paramètres");
    // Without an operator's name the sidebar shows "Exploitation" in its place.
    a.operator_name.reset();
    t.rebuild(root_view(a));
    EXPECT_TRUE(has_text(t, "Exploitation"));

    struct Badge {
        std::optional<int> conflicts;  // none: no day plan loaded
        bool collapsed;
        std::string_view label;       // the day-planning entry's text
    };
    // No plan and a plan without conflicts look the same. The number joins the entry's label only
    // above zero, and the collapsed sidebar shows neither label nor number.
    const Badge badges[] = {
        {std::nullopt, false, "Planning du jour"},
        {0, false, "Planning du jour"},
        {12, false, "Planning du jour 12"},
        {12, true, ""},
    };
    for (const Badge& b : badges) {
        app::App d = base_app();
        d.enter_screen(Screen::Settings);  // the control station shows the conflict count itself
        d.sidebar_collapsed = b.collapsed;
        if (b.conflicts) d.day_plan = day_plan_with(*b.conflicts);
        ViewTester v(root_view(d), kWindow);
        // The label's ending doubles as the expectation: "12" must be visible somewhere exactly
        // when the label carries it.
        EXPECT_EQ(has_text(v, "12"), b.label.ends_with("12")) << b.label;
        if (b.label.empty()) EXPECT_FALSE(has_button(v, "Planning du jour"));
        else EXPECT_TRUE(has_button(v, b.label)) << b.label;
    }
}

TEST(RootView, CollapsedSidebarHasIconsOnly) {
    app::App a = base_app();
    a.sidebar_collapsed = true;
    ViewTester t(root_view(a), kWindow);
    EXPECT_FALSE(has_text(t, "EXPLOITATION"));
    EXPECT_FALSE(has_button(t, "Personnel"));
    EXPECT_FALSE(has_text(t, "Chercher…"));
    // The logo expands the sidebar again; it is the first button of the window.
    const auto buttons = t.find_all("button");
    ASSERT_FALSE(buttons.empty());
    // Confirms that the button lies within the collapsed sidebar and is not the first one of the
    // title bar.
    EXPECT_LT(buttons[0].bounds.x, 66);
    const auto toggled = ViewTester::of<app::Message>(t.click(buttons[0].bounds.center()));
    ASSERT_EQ(toggled.size(), 1u);
    EXPECT_TRUE(toggled[0].is<app::ToggleSidebar>());
}

TEST(RootView, SidebarDividerResizesTheSidebar) {
    app::App a = base_app();
    ViewTester t(root_view(a), kWindow);
    // The control station draws no other canvas, so the first one is the sidebar's divider.
    const auto divider = t.find_all("canvas").at(0).bounds;
    const ui::Point start = divider.center();
    std::vector<ui::Event> events{ui::event::CursorMoved{start}, ui::event::ButtonPressed{ui::MouseButton::Left},
                                  ui::event::CursorMoved{{start.x + 30, start.y}},
                                  ui::event::ButtonReleased{ui::MouseButton::Left}};
    const auto resized = ViewTester::of<app::Message>(t.feed(std::move(events)));
    // Exactly two messages: the move reports the change and the release ends the drag. The press
    // alone sends nothing.
    ASSERT_EQ(resized.size(), 2u);
    const auto* r = resized[0].get_if<app::PanelResized>();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->panel, app::PanelId::Sidebar);
    EXPECT_FLOAT_EQ(r->delta, 30);
    // The release ends the resize, which saves the width.
    const auto* ended = resized[1].get_if<app::PanelResizeEnded>();
    ASSERT_NE(ended, nullptr);
    EXPECT_EQ(ended->panel, app::PanelId::Sidebar);
    // The move has already reported all 30 px. A delta other than 0 here would count some of them
    // twice.
    EXPECT_FLOAT_EQ(ended->delta, 0);
}

// The writes waiting for their record are named in a line below the content: the content ends
// above it (a list's last row, a form's last button stay in view), at both scales and themes.
TEST(RootView, TheWaitingLineTakesARoomOfItsOwnBelowTheContent) {
    for (const bool light : {false, true}) {
        for (const float scale : {1.0f, 1.5f}) {
            app::App a = base_app();
            a.light_theme = light;
            a.enter_screen(Screen::Customers);
            std::vector<Customer> many;
            // Eighty rows are more than the window can show, so the list reaches down as far as it
            // is allowed and would run under the line if that had no room of its own.
            for (int i = 0; i < 80; ++i) {
                Customer c;
                c.id = uuid_n(1000 + i);
                c.name = "Client " + std::to_string(i);
                c.code = "CLI-" + std::to_string(i);
                many.push_back(c);
            }
            a.customers = many;
            app::WaitingWrite w;
            // One waiting write is enough to bring up the line, whose text ends with the name set
            // here.
            w.key = "customer";
            w.name = "Client « Client 3 »";
            a.replies.waiting.push_back(std::move(w));
            // The scale is imitated by a smaller window: at 1.5 the layout gets 1200 × 600 instead
            // of 1800 × 900.
            const ui::Size window{kWindow.width / scale, kWindow.height / scale};
            const std::string what = std::string(light ? "light" : "dark") + " at " + std::to_string(scale);
            ViewTester t(root_view(a), window);
            const auto line = t.find_text("En attente de l'enregistrement précédent : Client « Client 3 »");
            ASSERT_TRUE(line) << what;
            EXPECT_LT(line->bounds.y + line->bounds.height, window.height) << what;
            // What the window shows of every other text and button right of the sidebar ends
            // above the line's box.
            const float top = line->bounds.y - 7;
            for (const char* kind : {"text", "button"}) {
                for (const auto& f : t.find_all(kind)) {
                    // The test looks at visible bounds, because a row cut off by the list's edge
                    // may have full bounds that reach lower. Elements with nothing visible are
                    // skipped.
                    if (f.visible.width <= 0 || f.visible.height <= 0) continue;
                    // The sidebar runs beside the line, not above it, and the line itself would
                    // fail its own limit.
                    if (f.bounds.x < sidebar_width(a) || f.text.starts_with("En attente")) continue;
                    EXPECT_LE(f.visible.y + f.visible.height, top + 0.5f) << what << ": " << kind << " « " << f.text << " »";
                }
            }
        }
    }
}

// What comes and goes around the content (an announcement, the update banner, the sidebar, its
// divider, the waiting line) leaves the content's state as it was: the field typed in keeps the
// focus, its edit and its editing keys, the list its scroll, and a drag of its divider goes on.
TEST(RootView, TheContentKeepsItsStateWhateverTheShellShows) {
    // `before` prepares the App for the first build and `after` makes the change under test. None
    // of the lambdas captures anything, so all of them fit in plain function pointers.
    struct Case {
        const char* what;
        void (*before)(app::App&);
        void (*after)(app::App&);
    };
    const auto nothing = [](app::App&) {};
    const auto announcement = [](app::App& a) {
        a.server_control = ClientControlDto{};
        a.server_control->banners = {{"Coupure du serveur ce soir à 22 h", "warning", "global"}};
    };
    const auto offer = [](app::App& a) {
        a.update_offer = UpdateInfoDto{};
        a.update_offer->version = "2.3.0";
        a.update_offer->title = "Printemps";
    };
    const Case cases[] = {
        {"an announcement arrives", nothing, announcement},
        {"the announcement goes", announcement, nothing},
        {"an update is offered", nothing, offer},
        {"the update banner is closed", offer, [](app::App& a) { a.update_badge_dismissed = "2.3.0"; }},
        {"the sidebar collapses", nothing, [](app::App& a) { a.sidebar_collapsed = true; }},
        {"the sidebar opens", [](app::App& a) { a.sidebar_collapsed = true; }, [](app::App& a) { a.sidebar_collapsed = false; }},
        {"focus mode", nothing, [](app::App& a) { a.focus_mode = true; }},
        {"a write waits", nothing, [](app::App& a) {
             app::WaitingWrite w;
             w.key = "customer";
             w.name = "Client « Client 3 »";
             a.replies.waiting.push_back(std::move(w));
         }},
    };
    constexpr std::string_view kName = "Région / Lycée / Entreprise";
    // The first customer row the list shows whole.
    const auto first_shown = [](const ViewTester& t) {
        for (int i = 0; i < 80; ++i) {
            const auto r = t.find_text("Client " + std::to_string(i));
            // A row cut by the list's top edge shows less than its full height and is passed over.
            // Rows that are not built are simply not found.
            if (r && r->visible.height >= r->bounds.height - 0.5f) return i;
        }
        // No row is shown whole. The test's check for a value above 0 fails on this.
        return -1;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        app::App a = base_app();
        a.enter_screen(Screen::Customers);
        std::vector<Customer> many;
        for (int i = 0; i < 80; ++i) {
            Customer cu;
            cu.id = uuid_n(1000 + i);
            cu.name = "Client " + std::to_string(i);
            cu.code = "CLI-" + std::to_string(i);
            many.push_back(cu);
        }
        a.customers = many;
        c.before(a);
        ViewTester t(root_view(a), kWindow);
        // The field is still empty, so it is found by its placeholder.
        const auto typed = ViewTester::of<app::Message>(t.type_into(kName, "Du"));
        ASSERT_FALSE(typed.empty());
        // The typed text went into a message that nothing applies. It is stored by hand, as the
        // application would do, or the rebuilt field would come back empty.
        a.customer_form.name = "Du";
        const auto row = t.find_text("Client 0");
        ASSERT_TRUE(row);
        t.scroll(row->bounds.center(), 0, -6);
        const int shown = first_shown(t);
        // Makes sure the list really moved. If it still stood at row 0, finding the same row after
        // the rebuild would prove nothing.
        ASSERT_GT(shown, 0);

        c.after(a);
        // Replaces the tree but keeps the tester's own state. A new tester would start without
        // focus or scroll and could not show what survives.
        t.rebuild(root_view(a));
        EXPECT_EQ(first_shown(t), shown);
        const auto focused = t.focused();
        ASSERT_TRUE(focused);
        EXPECT_EQ(focused->kind, "text_input");
        EXPECT_EQ(focused->text, "Du");
        std::vector<app::CustomerFieldChanged> edits;
        // Types without clicking the field again, so the letters arrive only if the focus has
        // survived. The last edit holds the whole text, "Du" followed by "pont".
        for (const app::Message& m : ViewTester::of<app::Message>(t.type("pont")))
            if (const auto* e = m.get_if<app::CustomerFieldChanged>()) edits.push_back(*e);
        ASSERT_FALSE(edits.empty());
        EXPECT_EQ(edits.back().key, "name");
        EXPECT_EQ(edits.back().text, "Dupont");
        // Ctrl+Z stays in the field: the application's undo does not see it.
        const ui::Modifiers ctrl{false, true, false, false};
        // The frame is run directly because the test needs the event's status, which this result
        // holds. Captured means that the field used the keys itself.
        const ui::backend::FrameResult r = t.context().frame(
            t.ui(), std::vector<ui::Event>{ui::event::KeyPressed{ui::Key::Character, "z", ctrl, false, 0}}, kWindow, t.theme(), 0.25f);
        // The press above went around feed(), so the key is released here and does not stay down
        // for what follows.
        t.feed({ui::event::KeyReleased{ui::Key::Character, "z", {}, 0}});
        ASSERT_EQ(r.statuses.size(), 1u);
        EXPECT_EQ(r.statuses[0], ui::EventStatus::Captured);

        // A drag of the list's divider under way goes on to its release.
        c.before(a);
        // A second tester, so the drag starts without the focus and scroll left by the first part.
        ViewTester d(root_view(a), kWindow);
        // Takes the last canvas that starts to the right of the sidebar and its 8 px divider,
        // which leaves the sidebar's own divider out.
        std::optional<ui::Rect> divider;
        for (const auto& canvas : d.find_all("canvas"))
            if (canvas.bounds.x > sidebar_width(a) + 8) divider = canvas.bounds;
        ASSERT_TRUE(divider);
        const ui::Point at = divider->center();
        (void)d.feed({ui::event::CursorMoved{at}, ui::event::ButtonPressed{ui::MouseButton::Left},
                      ui::event::CursorMoved{{at.x + 20, at.y}}});
        c.after(a);
        d.rebuild(root_view(a));
        std::vector<app::PanelId> resized, ended;
        // There is no new press here. The move and the release can report something only if the
        // drag begun before the rebuild is still going on.
        for (const app::Message& m : ViewTester::of<app::Message>(d.feed(
                 {ui::event::CursorMoved{{at.x + 40, at.y}}, ui::event::ButtonReleased{ui::MouseButton::Left}}))) {
            if (const auto* x = m.get_if<app::PanelResized>()) resized.push_back(x->panel);
            if (const auto* x = m.get_if<app::PanelResizeEnded>()) ended.push_back(x->panel);
        }
        // Exactly one change and one end, both for the master list: the rebuild neither dropped
        // the drag nor handed it to the sidebar's divider.
        EXPECT_EQ(resized, std::vector<app::PanelId>{app::PanelId::MasterList});
        EXPECT_EQ(ended, std::vector<app::PanelId>{app::PanelId::MasterList});
    }
}

// Adds layers to one App and checks which of them reacts: help over the sidebar, confirmation over
// help, the palette, then the update dialog.
TEST(RootView, LayersStackInOrder) {
    app::App a = base_app();
    a.shortcut_help_open = true;
    {
        ViewTester help(root_view(a), kWindow);
        EXPECT_TRUE(press(help, "Fermer").at(0).is<app::ToggleShortcutHelp>());
        // The help is modal: the sidebar below it does not react.
        const auto below = help.find("button", "Personnel");
        // The sidebar's button is still in the tree behind the help, so the empty result of the
        // click comes from the modal layer and not from a missing button.
        ASSERT_TRUE(below.has_value());
        EXPECT_TRUE(ViewTester::of<app::Message>(help.click(below->bounds.center())).empty());
    }
    a.pending_confirmation = app::PendingConfirmation{"Supprimer ?", "", "Supprimer",
                                                      app::Boxed<app::Message>(app::Message{app::DeleteDriver{}}), true};
    {
        ViewTester both(root_view(a), kWindow);
        const auto fermer = both.find("button", "Fermer");
        ASSERT_TRUE(fermer.has_value());
        EXPECT_TRUE(ViewTester::of<app::Message>(both.click(fermer->bounds.center())).empty());
        // The confirmation on top reacts, so the silence of the help's button is not a tree that
        // ignores input altogether.
        EXPECT_TRUE(press(both, "Supprimer").at(0).is<app::ConfirmAccepted>());
    }
    a.shortcut_help_open = false;
    a.pending_confirmation.reset();
    a.palette_open = true;
    a.palette_query = "zoom";
    {
        ViewTester palette(root_view(a), kWindow);
        // The entry's label ends with its shortcut, Ctrl and "+", which is why it has two plus
        // signs.
        EXPECT_TRUE(has_button(palette, "Zoom avant (+10 %) Ctrl++"));
    }
    // A required update opens its dialog over the palette; the confirmation still covers it.
    a.update_offer = UpdateInfoDto{};
    a.update_offer->version = "2.3.0";
    a.update_offer->mandatory = true;
    UpdateFileDto mine;
    // Named with the updater's own word for the system the test is built for, so the expected
    // package is not tied to one platform.
    mine.name = "melvora-" + std::string(updater::kPackageSystemWord) + "-x64.zip";
    mine.size = 13'000'000;
    mine.sha256 = "ab12";
    UpdateFileDto other;
    other.name = "melvora-other-x64.zip";
    // The foreign package comes first, so taking the first file of the list would pick the wrong
    // one.
    a.update_offer->files = {other, mine};
    {
        ViewTester dialog(root_view(a), kWindow);
        EXPECT_TRUE(has_text(dialog, "Paquet détecté : " + mine.name + " (12.4 Mo · empreinte SHA-256 vérifiée)"));
        EXPECT_TRUE(press(dialog, "Télécharger et installer").at(0).is<app::InstallUpdate>());
        // The banner and the dialog agree that this package can be installed, and both are in the
        // tree at once.
        EXPECT_TRUE(has_button(dialog, "Installer maintenant"));  // the banner above the content
    }
    // With only a foreign package left, the dialog stays open, explains that there is none to
    // install and drops the button.
    a.update_offer->files = {other};
    {
        ViewTester none(root_view(a), kWindow);
        EXPECT_TRUE(has_text(none, "Aucun paquet automatique pour cette architecture : utilisez la page /telecharger."));
        EXPECT_FALSE(has_button(none, "Télécharger et installer"));
    }
}

}  // namespace
}  // namespace melvora::views
