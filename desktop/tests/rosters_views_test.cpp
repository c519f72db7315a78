// The "Roulements" and "Services agents" views built headless: texts, choices and what pressing sends.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>

#include "app/message/results.hpp"
#include "app/message/rosters.hpp"
#include "app/state/app.hpp"
#include "app/message/shell_types.hpp"
#include "app/update/rosters/roster_rules.hpp"
#include "json/codec.hpp"
#include "settings/client_settings.hpp"
#include "theme/palette.hpp"
#include "ui/testing/recording_renderer.hpp"
#include "ui/testing/view_tester.hpp"
#include "views/rosters/rosters_screen.hpp"

namespace melvora::views {
namespace {

using app::Message;
using ui::testing::ViewTester;

// Builds a repeatable id from the low 16 bits of n, high byte first: 300 ends in bytes 1 and 44.
// Ids repeat once n passes 65535. The same n gives the same id whatever the object, so a cell's
// duty, a member's driver and an expected message are matched simply by reusing the number.
Uuid views_id(int n) {
    Uuid u{};
    u.bytes[6] = 0x70;
    u.bytes[14] = static_cast<std::uint8_t>(n >> 8);
    u.bytes[15] = static_cast<std::uint8_t>(n);
    return u;
}

const theme::UiPalette kPalette = theme::dark_palette();

RosterDto views_roster(int n, std::string name, std::int32_t weeks) {
    RosterDto r;
    r.id = views_id(n);
    r.name = std::move(name);
    r.weekCount = weeks;
    // A roster holds seven cells per week in one flat list, week after week. The max stops a
    // negative week count from turning into an enormous size in the unsigned cast.
    r.cells.resize(static_cast<std::size_t>(std::max(weeks, 0)) * 7);
    return r;
}

// The sign-on and sign-off are seconds from midnight and may be negative for a duty that starts
// the evening before: -1800 reads as -00:30.
DutySummaryDto views_duty(int n, std::string code, std::int32_t on, std::int32_t off) {
    DutySummaryDto d;
    d.id = views_id(n);
    d.code = std::move(code);
    d.signOn = on;
    d.signOff = off;
    return d;
}

Driver views_driver(int n, std::string last, std::string first, bool active = true) {
    Driver d;
    d.id = views_id(n);
    d.lastName = std::move(last);
    d.firstName = std::move(first);
    d.active = active;
    return d;
}

// Two rosters with the first one entered, so tests that need a second roster to choose have "Cars"
// at id 11. The scope holds the id, so a test that swaps the first roster must keep id 10 for it
// to stay current.
app::App roster_app() {
    app::App a;
    a.rosters = app::Loaded(std::vector<RosterDto>{views_roster(10, "Urbain", 4), views_roster(11, "Cars", 2)});
    a.enter(app::Scope::Roster, views_id(10));
    return a;
}

/// The app's first roster as `change` leaves it, loaded again.
template <class F>
void reload_first(app::App& a, F change) {
    // The change is made on a copy, which then replaces the loaded list as a whole. The list must
    // hold at least one roster, since `change` is given element 0.
    std::vector<RosterDto> list = *a.rosters;
    change(list[0]);
    a.rosters = app::Loaded(std::move(list));
}

// Picks the messages of type T out of what an interaction sent, in the order sent. Other messages
// are dropped silently, so a size check on the result says nothing about them.
template <class T>
std::vector<T> sent(const std::vector<ui::AnyMessage>& all) {
    std::vector<T> out;
    for (const auto& any : all)
        if (const Message* m = any.get_if<Message>())
            if (const T* t = m->get_if<T>()) out.push_back(*t);
    return out;
}

// Checks how a stored cell, the duty index and the issues combine into what a cell shows, without
// building a view.
TEST(RosterCells, TextsFollowTheCellAndTheDutyIndex) {
    RosterDto r = views_roster(10, "R", 2);
    // Two weeks need 14 cells but ten are stored, so cell 12 lies inside the cycle with nothing
    // behind it and must come out as Missing, not Empty.
    r.cells.resize(10);  // shorter than 2 weeks
    r.cells[0] = {views_id(1), false};
    // This cell has both a duty and the rest flag; the rest flag wins and the duty is not shown.
    r.cells[1] = {views_id(2), true};
    // Duty 99 is not in the list below, as when a roster still refers to a duty that is gone. The
    // cell stays of kind Duty but shows a dash and no time.
    r.cells[2] = {views_id(99), false};
    // An issue gives its week, then its day, both from 0, so {0, 2} marks cell 0 * 7 + 2 = 2. Two
    // issues on one cell still give a single mark, and places outside the roster must be
    // tolerated.
    r.issues = {{0, 2, "Warning", "a"}, {0, 2, "Warning", "b"}, {9, 0, "Warning", "outside"}, {0, 9, "Warning", "outside"}};
    // Both duties carry id 1 on purpose: the later one wins in the index, which is why cell 0
    // reads "S01b" at 01:00 and not "S01".
    const std::vector<DutySummaryDto> duties{views_duty(1, "S01", -1800, 30000), views_duty(1, "S01b", 3600, 30000)};
    const DutyIndex index = duty_index(duties);
    using K = RosterCellLook::Kind;
    struct Case {
        std::size_t cell;
        K kind;
        const char* main;
        const char* second;
        bool marked;
    };
    for (const Case& c : {Case{0, K::Duty, "S01b", "01:00", false}, {1, K::Rest, "REPOS", "", false},
                          {2, K::Duty, "\u2014", "", true}, {3, K::Empty, "\u2014", "", false},
                          {12, K::Missing, "\u2014", "", false}}) {
        const RosterCellLook look = roster_cell_look(r, c.cell, index);
        EXPECT_EQ(look.kind, c.kind) << c.cell;
        EXPECT_EQ(look.main, c.main) << c.cell;
        EXPECT_EQ(look.second, c.second) << c.cell;
        EXPECT_EQ(look.marked, c.marked) << c.cell;
    }
    // The label is made from the duty itself, not from the index, so the first duty keeps its own
    // code. 30000 seconds is 8 h 20 min, and the negative sign-on keeps its sign.
    EXPECT_EQ(roster_brush_label(duties[0]), "S01 (-00:30-08:20)");
    EXPECT_EQ(roster_cell_look(r, 0, DutyIndex{}).main, "\u2014");
}

TEST(RosterMembers, WeekLabelsAndDriverChoicesGoByIds) {
    // The stored week offset counts from 0 and the label from 1. The roster's length is not passed
    // in, so the label cannot wrap an offset that is past the end of the cycle.
    EXPECT_EQ(roster_member_week_label({views_id(1), 0, "A"}), "Sem. 1 \u21BB");
    EXPECT_EQ(roster_member_week_label({views_id(1), 3, "A"}), "Sem. 4 \u21BB");
    EXPECT_EQ(roster_member_week_label({views_id(1), 5, "A"}), "Sem. 6 \u21BB");
    // Adding 1 must be done in more than 32 bits: in a signed 32-bit integer this sum would
    // overflow.
    EXPECT_EQ(roster_member_week_label({views_id(1), INT32_MAX, "A"}), "Sem. 2147483648 \u21BB");
    RosterDto r = views_roster(10, "R", 4);
    r.members = {{views_id(22), 0, "MARTIN Léa"}};
    // Driver 20 is inactive and driver 22 is already a member, so both are left out. Drivers 21
    // and 23 share a name and must both be offered, which rules out dropping duplicates by name.
    const std::vector<Driver> drivers{views_driver(20, "Durand", "Paul", false), views_driver(21, "Durand", "Paul"),
                                      views_driver(22, "Martin", "Léa"), views_driver(23, "Durand", "Paul")};
    const DriverOptions o = roster_driver_options(drivers, r);
    EXPECT_EQ(o.labels, (std::vector<std::string>{"DURAND Paul", "DURAND Paul"}));
    // Labels and ids run in parallel: the position chosen in the label list is what finds the
    // driver, and here the labels alone could not tell the two apart.
    EXPECT_EQ(o.ids, (std::vector<Uuid>{views_id(21), views_id(23)}));
    // Once both remaining drivers are members there is nobody left to offer, and the list is
    // empty.
    r.members.push_back({views_id(21), 1, std::nullopt});
    r.members.push_back({views_id(23), 2, std::nullopt});
    EXPECT_TRUE(roster_driver_options(drivers, r).labels.empty());
}

// Goes through the screen at its full size: which brushes and weeks are offered, which cell a
// click stands for, and which actions ask for confirmation before anything is done.
TEST(RostersScreen, BrushChipsGridAndActions) {
    app::App a = roster_app();
    for (int i = 0; i < 30; ++i) a.duty_summaries.push_back(views_duty(100 + i, "S" + std::to_string(i), 3600, 7200));
    a.put(a.roster_brush, views_id(101));
    ViewTester t(rosters_screen_view(a, kPalette), {1500, 950});
    EXPECT_TRUE(t.find("button", "Pinceau : Repos"));
    // Thirty duties are loaded but the chips stop after 28, so S27 is the last one and S28 has
    // none.
    EXPECT_TRUE(t.find("button", "S27 (01:00-02:00)"));
    EXPECT_FALSE(t.find("button", "S28 (01:00-02:00)"));
    EXPECT_TRUE(t.find_text("Sem. 4"));
    EXPECT_FALSE(t.find_text("Sem. 5"));
    EXPECT_TRUE(t.find_text("PARAMÈTRES DU ROULEMENT"));
    EXPECT_TRUE(t.find("button", "Masquer panneau"));

    // The grid's cells paint by index; the first roster chip is the current one.
    const auto week2 = t.find_text("Sem. 2");
    ASSERT_TRUE(week2);
    // The row is found by geometry: a button belongs to week 2 if it spans the middle height of
    // that label and starts to its right. Exactly seven must remain, one per day.
    const float y = week2->bounds.y + week2->bounds.height / 2;
    std::vector<ui::testing::Found> line;
    for (const auto& b : t.find_all("button"))
        if (b.bounds.y <= y && y <= b.bounds.y + b.bounds.height && b.bounds.x > week2->bounds.x) line.push_back(b);
    ASSERT_EQ(line.size(), 7u);
    // Sorting from left to right makes the position in the vector the day of the week, whatever
    // order the search returned.
    std::sort(line.begin(), line.end(), [](const auto& a, const auto& b) { return a.bounds.x < b.bounds.x; });
    auto painted = sent<app::PaintRosterCell>(
        t.click({line[1].bounds.x + line[1].bounds.width / 2, line[1].bounds.y + line[1].bounds.height / 2}));
    ASSERT_EQ(painted.size(), 1u);
    // The second cell of week 2 is 1 * 7 + 1 = 8. The message carries the flat index and not a
    // week and day.
    EXPECT_EQ(painted[0].index, 8u);

    // Deleting sends a request for confirmation, marked as dangerous. The assisted grid below asks
    // too, but without that mark.
    auto asked = sent<app::AskConfirm>(t.press_button("Supprimer"));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].request.title, "Supprimer le roulement « Urbain » ?");
    EXPECT_EQ(asked[0].request.confirm_label, "Confirmer la suppression");
    EXPECT_TRUE(asked[0].request.danger);
    asked = sent<app::AskConfirm>(t.press_button("Proposer une grille assistée"));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].request.title, "Générer une grille assistée pour « Urbain » ?");
    EXPECT_EQ(asked[0].request.confirm_label, "Générer la proposition");
    EXPECT_FALSE(asked[0].request.danger);
    EXPECT_EQ(sent<app::SaveRoster>(t.press_button("Enregistrer la grille")).size(), 1u);
    // The message carries the id of the roster pressed, here the one that is not current.
    EXPECT_EQ(sent<app::SelectRoster>(t.press_button("Cars")).at(0).id, views_id(11));
}

// A roster of 52 weeks made elsewhere: every week is drawn, the grid built as it scrolls, and the
// last week's Sunday is painted. A week count of the largest 32-bit number reads as the longest
// cycle the grid grows to: painting grows its cells that far only.
TEST(RostersScreen, EveryWeekOfALongRosterIsDrawnAndPainted) {
    app::App a;
    RosterDto year = views_roster(10, "Annuel", 52);
    // The last cell is the single rest day of the roster, so the text "REPOS" on the last line can
    // come from this cell alone.
    year.cells.back() = RosterCellDto{std::nullopt, true};
    a.rosters = app::Loaded(std::vector<RosterDto>{year});
    ViewTester t(rosters_screen_view(a, kPalette), {1500, 950});
    EXPECT_TRUE(t.find_text("Sem. 1"));
    const auto first = t.find_text("Sem. 1");
    ASSERT_TRUE(first);
    // The distance is far greater than the grid's height, so the scroll ends at the bottom however
    // tall the rows are.
    t.scroll(first->visible.center(), 0, -1e6f);
    const auto last = t.find_text("Sem. 52");
    ASSERT_TRUE(last && last->visible.height > 0) << "the weeks past 26 are not drawn";
    EXPECT_FALSE(t.find_text("Sem. 53"));
    // Rows out of view are absent from the tree, not just clipped, which keeps a long roster cheap
    // to build.
    EXPECT_FALSE(t.find_text("Sem. 1")) << "the weeks out of view are built";
    // Its Sunday, the only rest day of the roster, on its line.
    const float y = last->visible.center().y;
    std::optional<ui::testing::Found> sunday;
    // The test uses the visible part of a button and a match at the start of its text, as a cell
    // may hold more text after the word.
    for (const auto& b : t.find_all("button"))
        if (b.visible.y <= y && y <= b.visible.y + b.visible.height && b.text.rfind("REPOS", 0) == 0) sunday = b;
    ASSERT_TRUE(sunday) << "no rest day on the line of week 52";
    const auto painted = ViewTester::of<Message>(t.click(sunday->visible.center()));
    ASSERT_EQ(painted.size(), 1u);
    ASSERT_TRUE(painted[0].get_if<app::PaintRosterCell>());
    // 52 * 7 - 1 = 363, the last cell. The message is kept and given to the update step below, so
    // the click and the painting are checked as one path.
    EXPECT_EQ(painted[0].get_if<app::PaintRosterCell>()->index, 52u * 7 - 1);
    (void)a.update(Message{app::SelectRosterBrush{views_id(100)}});
    (void)a.update(painted[0]);
    ASSERT_TRUE(app::shown_roster(a));
    // Painting a duty over a rest day must also clear the rest flag; otherwise the cell would
    // still show as rest.
    EXPECT_EQ(app::shown_roster(a)->cells.back(), (RosterCellDto{views_id(100), false}));

    // The roster is read from JSON with a single cell, so the huge count arrives the way a stored
    // roster would and not through the helper, which would try to allocate every cell.
    auto read = json::decode<RosterDto>(R"({"id":"00000000-0000-0000-0000-00000000000a","name":"Urbain",
        "weekCount":2147483647,"cells":[{"rest":true}]})");
    ASSERT_TRUE(read);
    app::App huge;
    huge.rosters = app::Loaded(std::vector<RosterDto>{*read});
    ViewTester h(rosters_screen_view(huge, kPalette), {1500, 950});
    EXPECT_TRUE(h.find_text("Urbain"));
    EXPECT_TRUE(h.find_text("Sem. 1"));
    (void)huge.update(Message{app::PaintRosterCell{0}});
    ASSERT_TRUE(app::shown_roster(huge));
    // The list grows from one cell to 10000 weeks of seven, 70000 cells, instead of following the
    // stated count.
    EXPECT_EQ(app::shown_roster(huge)->cells.size(), 10000u * 7);
}

// At the room the screen has at the smallest window the grid's cells keep their duty's code whole
// and apart (the grid scrolls across instead), as at the opening size.
TEST(RostersScreen, GridCellsStayApartAtTheSmallestWindow) {
    app::App a = roster_app();
    a.duty_summaries = {views_duty(100, "S-MAT-12", 19800, 48600)};
    reload_first(a, [](RosterDto& r) {
        for (auto& c : r.cells) c = {views_id(100), false};
    });
    // The narrow room forces the grid to scroll across; the wide one is the reference, and both
    // must meet the same conditions.
    for (const ui::Size room : {ui::Size{672, 560}, ui::Size{1132, 820}}) {
        ViewTester t(rosters_screen_view(a, kPalette), room);
        std::vector<ui::Rect> codes;
        for (const auto& f : t.find_all("text"))
            if (f.text == "S-MAT-12") codes.push_back(f.bounds);
        // Four weeks of seven days, all carrying the same code. A lower count would mean a code
        // was cut or left out, and the comparisons below would miss it.
        ASSERT_EQ(codes.size(), 28u) << room.width;
        for (std::size_t i = 0; i < codes.size(); ++i) {
            EXPECT_LT(codes[i].height, 20) << room.width << ": a code wraps";
            for (std::size_t j = i + 1; j < codes.size(); ++j) {
                // Two rectangles are apart when one ends before the other begins, across or down.
                // Edges that touch count as apart. The inner loop starts at i + 1, so each pair is
                // compared once.
                const bool apart = codes[i].right() <= codes[j].x || codes[j].right() <= codes[i].x ||
                                   codes[i].bottom() <= codes[j].y || codes[j].bottom() <= codes[i].y;
                EXPECT_TRUE(apart) << room.width << ": cells " << i << " and " << j << " overlap";
            }
        }
    }
}

// Weeks below the room: a band with a chevron across the bottom of the grid, in view even when the
// grid scrolls across (its scroll bar then lies past the visible edge), the chevron in the middle
// of the part of the grid in view.
TEST(RostersScreen, WeeksBelowTheRoomShowTheirCueInView) {
    app::App a = roster_app();
    // Six weeks are taller than both rooms below. The replacement keeps id 10, so it is still the
    // current roster.
    reload_first(a, [](RosterDto& r) { r = views_roster(10, "Urbain", 6); });
    // The cue has no text to search for, so it is recognised by its exact fill, the raised surface
    // colour at 94 % opacity.
    const ui::Color cue = kPalette.surface_raised.with_alpha(0.94f);
    for (const ui::Size room : {ui::Size{672, 330}, ui::Size{1132, 420}}) {
        ui::testing::Drawn d(rosters_screen_view(a, kPalette), room);
        std::optional<ui::Rect> band;
        // The colour alone could match something else, so the band must also be wide, lie in the
        // lower half and start in the left half of the room.
        for (const ui::Quad& q : d.rec.quads)
            if (q.background == cue && q.bounds.width > 150 && q.bounds.y > room.height / 2 && q.bounds.x < room.width / 2)
                band = q.bounds;
        ASSERT_TRUE(band) << room.width << ": no cue under the weeks";
        // The weeks' area as the grid's room across shows it.
        std::optional<ui::Rect> shown;
        // The weeks' scrollable is the one that shares the band's left and bottom edges to within
        // a pixel. Its visible part is kept, since its full bounds may run past the room.
        for (const auto& f : d.tester.find_all("scrollable"))
            if (std::abs(f.bounds.x - band->x) < 1 && std::abs(f.bounds.bottom() - band->bottom()) < 1) shown = f.visible;
        ASSERT_TRUE(shown) << room.width;
        int chevrons = 0;
        for (std::size_t i = 0; i < d.rec.meshes.size(); ++i) {
            const ui::Mesh& m = d.rec.meshes[i];
            // The colour list runs parallel to the meshes. An empty mesh is skipped before its
            // first point is read to start the bounding box.
            if (d.rec.mesh_colors[i] != kPalette.text_muted || m.positions.empty()) continue;
            float left = m.positions[0].x, right = left, top = m.positions[0].y, bottom = top;
            for (const ui::Point q : m.positions) {
                left = std::min(left, q.x), right = std::max(right, q.x);
                top = std::min(top, q.y), bottom = std::max(bottom, q.y);
            }
            if (top < band->y || bottom > band->bottom()) continue;
            ++chevrons;
            // The middle is that of the band's part in view: with a band from 0 to 900 of which
            // 600 shows, the chevron belongs at 300, not at 450.
            EXPECT_NEAR((left + right) / 2, band->intersection(*shown).center().x, 1)
                << room.width << ": the chevron is off the middle in view";
        }
        EXPECT_EQ(chevrons, 1) << room.width;
    }
}

TEST(RostersScreen, SidePanelMembersDayAndAnomalies) {
    app::App a = roster_app();
    reload_first(a, [](RosterDto& r) {
        // The offset 3 gives the button "Sem. 4". The second member has no name, which brings out
        // the fallback "Conducteur" in the list and "ce conducteur" in the confirmation.
        r.members = {{views_id(30), 3, "DURAND Paul"}, {views_id(31), 0, std::nullopt}};
        // Thirteen is one more than the panel lists: the heading counts them all while the entries
        // stop at the twelfth.
        for (int i = 0; i < 13; ++i) r.issues.push_back({0, 0, "Warning", "Anomalie " + std::to_string(i + 1)});
    });
    RosterDayDto day;
    RosterDayEntryDto e;
    e.driverName = "DURAND Paul";
    day.entries = {e};
    a.put(a.roster_day, day);
    ViewTester t(rosters_screen_view(a, kPalette), {1500, 1400});
    EXPECT_TRUE(t.find_text("CONDUCTEURS DU ROULEMENT (2)"));
    EXPECT_TRUE(t.find("button", "Sem. 4 \u21BB"));
    EXPECT_TRUE(t.find_text("Conducteur"));
    EXPECT_TRUE(t.find_text("QUI FAIT QUOI CE JOUR"));
    EXPECT_TRUE(t.find_text("ANOMALIES (13)"));
    EXPECT_TRUE(t.find_text("Anomalie 12"));
    EXPECT_FALSE(t.find_text("Anomalie 13"));
    // The message names the driver by id, so it does not depend on the order of the list.
    EXPECT_EQ(sent<app::CycleRosterMemberWeek>(t.press_button("Sem. 4 \u21BB")).at(0).id, views_id(30));
    auto removes = t.find_all("button");
    std::vector<app::AskConfirm> asked;
    for (const auto& f : removes)
        if (f.text == "\u00D7") {
            // A click only asks for confirmation and the app is not updated here, so the positions
            // found before the loop stay valid for the second button.
            auto got = sent<app::AskConfirm>(t.click({f.bounds.x + f.bounds.width / 2, f.bounds.y + f.bounds.height / 2}));
            asked.insert(asked.end(), got.begin(), got.end());
        }
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].request.title, "Retirer DURAND Paul du roulement ?");
    EXPECT_EQ(asked[1].request.title, "Retirer ce conducteur du roulement ?");
    EXPECT_EQ(asked[1].request.body, "Le conducteur ne suivra plus ce cycle de roulement.");

    // A day without entries and a roster without issues show neither section.
    a.edit(a.roster_day)->entries.clear();
    reload_first(a, [](RosterDto& r) { r.issues.clear(); });
    // The view is built from the state at one moment; without a rebuild the tester would still
    // show the old sections.
    t.rebuild(rosters_screen_view(a, kPalette));
    EXPECT_FALSE(t.find_text("QUI FAIT QUOI CE JOUR"));
    EXPECT_FALSE(t.find_text("ANOMALIES (0)"));

    // Hidden panel.
    a.settings.rostersRightOpen = false;
    t.rebuild(rosters_screen_view(a, kPalette));
    EXPECT_FALSE(t.find_text("PARAMÈTRES DU ROULEMENT"));
    EXPECT_TRUE(t.find("button", "Afficher panneau"));
}

TEST(RostersScreen, EmptyListAndPanelWidthRange) {
    app::App a;
    // With no roster at all the screen must still offer the creation button, or a first roster
    // could not be made.
    ViewTester t(rosters_screen_view(a, kPalette), {1200, 800});
    EXPECT_TRUE(t.find_text("Aucun roulement sur ce réseau"));
    EXPECT_TRUE(t.find("button", "+ Créer le roulement"));
    // Widths are clamped to 240 to 540: 230 rises to the minimum, 600 falls to the maximum and 320
    // passes unchanged.
    EXPECT_EQ(roster_panel_width(230), 240);
    EXPECT_EQ(roster_panel_width(600), 540);
    EXPECT_EQ(roster_panel_width(320), 320);
    // The settings file keeps the width within the same range as the view.
    const auto& b = app::panel_bounds(app::PanelId::RostersRight);
    EXPECT_EQ(b.min, 240);
    EXPECT_EQ(b.max, 540);
}

// Agent services.

CrewTripDto trip(int n, std::string line, std::string code, std::string from, std::string to,
                 std::optional<std::string> service) {
    CrewTripDto t;
    t.id = views_id(n);
    t.line = std::move(line);
    t.code = std::move(code);
    t.from = std::move(from);
    t.to = std::move(to);
    t.service = std::move(service);
    // A start before midnight: -300 seconds shows as -00:05, and the end at 3600 as 01:00.
    t.start = -300;
    t.end = 3600;
    t.direction = "Aller";
    return t;
}

app::App crew_app() {
    app::App a;
    CrewBoardDto b;
    b.patternId = views_id(3);
    b.patterns = {{views_id(3), "Semaine", 3}, {views_id(4), "Samedi", 0}};
    // The first two services differ in case alone and the third trip has none, so the filter is
    // tried on both spellings and on an absent value.
    b.rows = {trip(1, "L1", "101", "Gare", "Lycée", "s01"), trip(2, "L2", "201", "Mairie", "Zone", "S01"),
              trip(3, "L3", "301", "Port", "Plage", std::nullopt)};
    a.put(a.crew_board, b);
    return a;
}

std::vector<std::string> codes(const app::App& a) {
    std::vector<std::string> out;
    for (const CrewTripDto* t : filtered_crew_trips(a)) out.push_back(t->code);
    return out;
}

TEST(CrewFilter, MatchesTrimmedLowerCasedFieldsAndTypedServices) {
    app::App a = crew_app();
    // The typed service takes the place of the stored "S01" in the search, so trip 201 answers to
    // "s07" and no longer to "S01".
    a.edit(a.crew_edits).mark(views_id(2), "S07");
    struct Case {
        const char* query;
        std::vector<std::string> codes;
    };
    // A blank query keeps every trip. Lower-casing has to cover accented letters for "LYCÉE" to
    // match. The direction and the times are not searched, so "aller" and "00:05" find nothing.
    for (const Case& c : {Case{"", {"101", "201", "301"}}, {"   ", {"101", "201", "301"}}, {" s07 ", {"201"}},
                          {"S01", {"101"}}, {"S0", {"101", "201"}}, {"LYCÉE", {"101"}}, {"plage", {"301"}},
                          {"aller", {}}, {"00:05", {}}, {"l3", {"301"}}}) {
        a.list_search = c.query;
        EXPECT_EQ(codes(a), c.codes) << c.query;
    }
}

TEST(AgentServicesScreen, HeaderCounterAndRows) {
    app::App a;
    ViewTester empty(agent_services_screen_view(a, kPalette), {1300, 800});
    EXPECT_TRUE(empty.find_text("Services agents (plan de transport)"));

    a = crew_app();
    // An emptied field is an edit like another: it counts as one change to save, even on a trip
    // that had no service.
    a.edit(a.crew_edits).mark(views_id(3), "");
    // All three lines begin with "L", so this filter is active yet hides nothing.
    a.list_search = "l";
    ViewTester t(agent_services_screen_view(a, kPalette), {1300, 800});
    EXPECT_TRUE(t.find("button", "Semaine (3)"));
    EXPECT_TRUE(t.find("button", "Enregistrer (1 modif.)"));
    EXPECT_TRUE(t.find_text("3 / 3 courses"));
    EXPECT_TRUE(t.find_text("-00:05 \u2192 01:00"));
    EXPECT_TRUE(t.find_text("Gare \u2192 Lycée"));
    EXPECT_EQ(sent<app::SelectCrewPattern>(t.press_button("Samedi (0)")).at(0).id, views_id(4));
    EXPECT_EQ(sent<app::ImportCrewWorkbook>(t.press_button("Importer Excel")).size(), 1u);
    EXPECT_EQ(sent<app::DownloadCrewTemplate>(t.press_button("Modèle Excel")).size(), 1u);
    auto typed = sent<app::CrewServiceChanged>(t.type_into("s01", "X"));
    ASSERT_FALSE(typed.empty());
    // The edit is tied to the trip's id and not to its row, which stays right when the filter
    // changes the rows.
    EXPECT_EQ(typed.back().trip_id, views_id(1));

    // With no rows and no edits the counters read zero and the column heading remains.
    a.edit(a.crew_board)->rows.clear();
    a.drop(a.crew_edits);
    t.rebuild(agent_services_screen_view(a, kPalette));
    EXPECT_TRUE(t.find_text("0 / 0 courses"));
    EXPECT_TRUE(t.find("button", "Enregistrer (0 modif.)"));
    EXPECT_TRUE(t.find_text("Service agent"));
}

// Under the filter "S01", End + BackSpace on the first trip's code drops it from the list: what
// is typed next goes nowhere, and the trip shown in its place keeps its code. Each message goes
// through the update step and the view is built again after it, as in the program.
TEST(AgentServicesScreen, AFieldFilteredOutUnderTheFocusTypesIntoNoOtherTrip) {
    app::App a = crew_app();
    a.edit(a.crew_board)->rows = {trip(1, "L1", "101", "Gare", "Lycée", "S01"), trip(2, "L2", "201", "Mairie", "Zone", "S01"),
                                  trip(3, "L3", "301", "Port", "Plage", "S01")};
    a.list_search = "S01";
    ViewTester t(agent_services_screen_view(a, kPalette), {1300, 800});
    // Rebuilding after the messages is what makes the filtered trip disappear between two keys;
    // without it the next key would still reach the old field.
    const auto apply = [&](const std::vector<ui::AnyMessage>& all) {
        for (const auto& any : all)
            if (const Message* m = any.get_if<Message>()) (void)a.update(*m);
        t.rebuild(agent_services_screen_view(a, kPalette));
    };
    const auto fields = t.find_all("text_input");
    ASSERT_EQ(fields.size(), 4u);  // the filter, then one per trip
    t.click(fields[1].bounds.center());
    // End puts the caret after the last character, so Backspace turns "S01" into "S0", which no
    // longer contains the filter text.
    apply(t.press_key(ui::Key::End));
    apply(t.press_key(ui::Key::Backspace));
    EXPECT_TRUE(t.find_text("2 / 3 courses"));
    // If focus went by position, this digit would land in trip 201, which has moved up into the
    // first row.
    apply(t.type("5"));
    const auto& edits = a.read(a.crew_edits);
    EXPECT_EQ(edits.size(), 1u);
    ASSERT_TRUE(edits.get(views_id(1)));
    EXPECT_EQ(*edits.get(views_id(1)), "S0");
    // The message part is evaluated only when the check fails, that is when the edit exists, so
    // reading through it is valid there.
    EXPECT_FALSE(edits.get(views_id(2))) << *edits.get(views_id(2));
    // The focus goes away with its field instead of passing to a neighbour.
    EXPECT_FALSE(t.focused());
}

}  // namespace
}  // namespace melvora::views
