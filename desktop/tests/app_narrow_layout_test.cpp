// Headless, on the demo data: at the window's opening size and at its minimum size the screens'
// buttons keep their labels on one line, list rows keep their pill inside them, and side panels
// leave their canvas room.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include "app/message/graph.hpp"
#include "app/message/navigation.hpp"
#include "app/state/app.hpp"
#include "app/update/rosters/roster_rules.hpp"
#include "app/message/shell_types.hpp"
#include "headless_app.hpp"
#include "ui/testing/recording_renderer.hpp"
#include "views/graph/graph_screen.hpp"
#include "views/root/root_view.hpp"

namespace melvora::app {
namespace {

using ui::testing::Found;
using ui::testing::ViewTester;

constexpr ui::Size kNarrowWindowSizes[] = {{1360, 820}, {900, 560}};

// The tallest a one-line label of the screens' sizes (10 to 16 px, line height 1.3) can be.
constexpr float kNarrowOneLine = 22;

bool narrow_inside(const ui::Rect& inner, const ui::Rect& outer) {
    return inner.x >= outer.x - 0.5f && inner.right() <= outer.right() + 0.5f && inner.y >= outer.y - 0.5f &&
           inner.bottom() <= outer.bottom() + 0.5f;
}

// "<screen> at <width>", for the failure messages.
std::string at_size(Screen screen, ui::Size size) {
    return std::string(screen_title(screen)) + " at " + std::to_string(static_cast<int>(size.width));
}

class NarrowLayout : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        mirror_ = new test::Mirror("narrow-layout");
        mirror_->log_in();
    }
    static void TearDownTestSuite() {
        delete mirror_;
        mirror_ = nullptr;
    }
    static App& open(Screen screen) {
        mirror_->send(Navigate{screen});
        return mirror_->app();
    }
    static test::Mirror* mirror_;
};
test::Mirror* NarrowLayout::mirror_ = nullptr;

// Every text inside one of the screen's buttons, shown, is one line high.
void expect_one_line_labels(const ViewTester& t, const std::string& where) {
    const auto buttons = t.find_all("button");
    int seen = 0;
    for (const Found& text : t.find_all("text")) {
        if (text.visible.width <= 0 || text.text.empty()) continue;
        for (const Found& b : buttons) {
            if (!narrow_inside(text.bounds, b.bounds)) continue;
            ++seen;
            EXPECT_LE(text.bounds.height, kNarrowOneLine) << where << ": \"" << text.text << "\" wraps in its button";
            break;
        }
    }
    EXPECT_GT(seen, 0) << where;
}

TEST_F(NarrowLayout, ControlStationButtonsKeepOneLineLabels) {
    App& a = open(Screen::ControlStation);
    ASSERT_TRUE(a.day_plan);
    for (const ui::Size size : kNarrowWindowSizes) {
        ViewTester t(a.view(), size);
        const std::string where = "control station at " + std::to_string(static_cast<int>(size.width));
        expect_one_line_labels(t, where);
        // A replacement's button stays inside its card, beside or under the texts.
        const auto assign = t.find_all("button");
        bool found = false;
        for (const Found& b : assign) {
            if (!b.text.starts_with("Affecter ")) continue;
            found = true;
            EXPECT_LE(b.bounds.right(), size.width) << where;
        }
        EXPECT_TRUE(found) << where << ": no replacement shown";
    }
}

// On every screen, at both sizes, the title bar is whole: each of its controls is in the window
// uncut or folded into its "…" menu, and the screen's title is whole.
TEST_F(NarrowLayout, TitleBarWholeOnEveryScreen) {
    for (std::size_t k = 0; k < screen_count; ++k) {
        const auto screen = static_cast<Screen>(k);
        App& a = open(screen);
        ASSERT_EQ(a.screen, screen) << k;
        for (const ui::Size size : kNarrowWindowSizes) {
            ViewTester t(a.view(), size);
            const std::string where = at_size(screen, size);
            const auto title = t.find_text(std::string(screen_title(screen)));
            ASSERT_TRUE(title) << where;
            EXPECT_FLOAT_EQ(title->visible.width, title->bounds.width) << where << ": the title is cut";
            // The bar's controls: those level with its fold row (the topmost one).
            const auto folds = t.find_all("fold_row");
            ASSERT_FALSE(folds.empty()) << where;
            const auto bar = std::min_element(folds.begin(), folds.end(), [](const Found& l, const Found& r) {
                                 return l.bounds.y < r.bounds.y;
                             })->bounds;
            int controls = 0;
            for (const char* kind : {"button", "pick_list"}) {
                for (const Found& f : t.find_all(kind)) {
                    const float mid = f.bounds.center().y;
                    if (mid < bar.y || mid > bar.bottom() || f.bounds.x < title->bounds.x - 60) continue;
                    ++controls;
                    if (f.visible.width == 0 && f.bounds.width == 0) continue;  // folded into "…"
                    EXPECT_TRUE(f.bounds.right() <= size.width + 0.5f && f.visible.width == f.bounds.width)
                        << where << ": " << kind << " \"" << f.text << "\" is cut";
                }
            }
            EXPECT_GT(controls, 2) << where;
        }
    }
}

// Screens whose every button is an action with a short label: none wraps at either size.
TEST_F(NarrowLayout, ActionLabelsStayOnOneLine) {
    for (const Screen screen : {Screen::Rosters, Screen::Settings, Screen::Invoices, Screen::DayPlanning,
                                Screen::VehicleBlocks, Screen::DriverDuties}) {
        App& a = open(screen);
        for (const ui::Size size : kNarrowWindowSizes)
            expect_one_line_labels(ViewTester(a.view(), size), at_size(screen, size));
    }
}

// Fields that the buttons beside them must not squeeze: the day's note, the new roster's name,
// and the chosen roster's chip, whole in view.
TEST_F(NarrowLayout, FieldsAndTheChosenChipKeepTheirRoom) {
    struct Case {
        Screen screen;
        const char* placeholder;
        float keeps;
    };
    for (const Case c : {Case{Screen::DayPlanning, "Note d'exploitation du jour (météo, déviation, consigne…)", 200},
                         Case{Screen::Rosters, "Nom (ex. Roulement Urbain A)…", 120}}) {
        App& a = open(c.screen);
        for (const ui::Size size : kNarrowWindowSizes) {
            ViewTester t(a.view(), size);
            const std::string where = at_size(c.screen, size);
            bool found = false;
            for (const Found& f : t.find_all("text_input")) {
                if (f.text != c.placeholder && !(c.screen == Screen::DayPlanning && f.bounds.width > 0 &&
                                                 f.text == a.read(a.day_note_text)))
                    continue;
                found = true;
                EXPECT_GE(f.bounds.width, c.keeps) << where;
            }
            EXPECT_TRUE(found) << where;
            if (c.screen != Screen::Rosters) continue;
            const RosterDto* current = current_roster(a);
            ASSERT_TRUE(current);
            const auto chip = t.find("button", current->name);
            ASSERT_TRUE(chip) << where;
            EXPECT_FLOAT_EQ(chip->visible.width, chip->bounds.width) << where << ": the chosen chip is cut";
        }
    }
}

// The graph's side panel gives way at the minimum size so the canvas keeps its room; at the
// opening size it has its setting's width.
TEST_F(NarrowLayout, GraphSidePanelLeavesTheCanvasItsRoom) {
    App& a = open(Screen::Graph);
    if (!a.line_graph && !a.lines.empty()) mirror_->send(SelectGraphLine{a.lines.front().id});
    ASSERT_TRUE(a.line_graph);
    ASSERT_TRUE(a.settings.graphRightOpen);
    for (const ui::Size size : kNarrowWindowSizes) {
        ViewTester t(a.view(), size);
        const std::string where = "graph at " + std::to_string(static_cast<int>(size.width));
        const auto title = t.find_text("Conception & Cadencement");
        ASSERT_TRUE(title) << where;
        const auto canvases = t.find_all("canvas");
        float widest = 0;
        for (const Found& c : canvases)
            if (c.bounds.right() <= title->bounds.x) widest = std::max(widest, c.bounds.width);
        EXPECT_GE(widest + 1, views::kGraphContentMinWidth - 40) << where << ": the canvas is squeezed";
        // The panel's own controls (its stepper) stay whole beside its title.
        for (const Found& b : t.find_all("button")) {
            if (std::abs(b.bounds.center().y - title->bounds.center().y) > 12 || b.bounds.x < title->bounds.x) continue;
            EXPECT_LE(b.bounds.right(), size.width) << where;
            EXPECT_GE(b.bounds.x, title->bounds.x) << where;
            EXPECT_FLOAT_EQ(b.visible.width, b.bounds.width) << where << ": a panel button is cut";
        }
    }
}

// The record screens' list rows: the pill inside its row, the row's labels on one line but for
// a title or second line longer than the row; the search field keeps room beside the new button.
TEST_F(NarrowLayout, RecordListsKeepPillsInsideAndTheSearchRoom) {
    for (const Screen screen : {Screen::Staff, Screen::Contracts, Screen::Quotes, Screen::Subcontracting,
                                Screen::Customers, Screen::Fleet}) {
        App& a = open(screen);
        for (const ui::Size size : kNarrowWindowSizes) {
            ViewTester t(a.view(), size);
            const std::string where = at_size(screen, size);
            const auto inputs = t.find_all("text_input");
            ASSERT_FALSE(inputs.empty()) << where;
            EXPECT_GE(inputs.front().bounds.width, 140) << where << ": the search field is squeezed";
            int rows = 0;
            const auto buttons = t.find_all("button");
            for (const Found& b : buttons) {
                if (b.bounds.x > size.width / 2 || b.bounds.height < 40 || b.visible.height <= 0) continue;
                ++rows;
                for (const Found& f : t.find_all("container")) {
                    if (!narrow_inside(f.bounds, b.bounds) || f.text.empty()) continue;
                    EXPECT_LE(f.bounds.right(), b.bounds.right() + 0.5f) << where << ": " << f.text;
                }
            }
            EXPECT_GT(rows, 0) << where;
        }
    }
}

// A list row's long second line wraps inside the row: the row grows and every text in it is whole.
TEST_F(NarrowLayout, WrappedListRowsHoldTheirTextsWhole) {
    for (const Screen screen : {Screen::Staff, Screen::Contracts, Screen::Quotes, Screen::Subcontracting,
                                Screen::Customers, Screen::Fleet, Screen::RegularServices}) {
        App& a = open(screen);
        for (const ui::Size size : kNarrowWindowSizes) {
            ViewTester t(a.view(), size);
            const std::string where = at_size(screen, size);
            const auto texts = t.find_all("text");
            int rows = 0;
            for (const Found& b : t.find_all("button")) {
                if (b.bounds.x > size.width / 2 || b.bounds.height < 40 || b.visible.height + 0.5f < b.bounds.height) continue;
                ++rows;
                for (const Found& text : texts) {
                    if (text.text.empty() || !b.bounds.contains(text.bounds.center())) continue;
                    EXPECT_TRUE(narrow_inside(text.bounds, b.bounds)) << where << ": \"" << text.text << "\" leaves its row";
                    EXPECT_NEAR(text.visible.width, text.bounds.width, 0.5f) << where << ": \"" << text.text << "\" is cut";
                    EXPECT_NEAR(text.visible.height, text.bounds.height, 0.5f) << where << ": \"" << text.text << "\" is cut";
                }
            }
            EXPECT_GT(rows, 0) << where;
        }
    }
}

// A list whose texts are short (names, codes, dates) shows every row's texts on one line: the
// pill goes under them where it leaves them too little room. (Longer lines wrap at the row's width.)
TEST_F(NarrowLayout, ShortListRowsAreOneLineEach) {
    for (const Screen screen : {Screen::Staff}) {
        App& a = open(screen);
        for (const ui::Size size : kNarrowWindowSizes) {
            ViewTester t(a.view(), size);
            const std::string where = at_size(screen, size);
            const auto list = t.find_all("text_input").at(0).bounds;
            int seen = 0;
            for (const Found& text : t.find_all("text")) {
                if (text.visible.height <= 0 || text.bounds.y <= list.bottom() || text.bounds.right() > size.width / 2 + 60)
                    continue;
                ++seen;
                EXPECT_LE(text.bounds.height, kNarrowOneLine) << where << ": \"" << text.text << "\" wraps";
            }
            EXPECT_GT(seen, 4) << where;
        }
    }
}

// The record forms at both sizes: the inputs and pick lists of one line of fields end level, also
// when a caption above one of them wraps ("Fin permis D (JJ/MM/AAAA)" at the smallest size).
TEST_F(NarrowLayout, FieldsOfALineEndLevelWhenACaptionWraps) {
    for (const Screen screen : {Screen::Staff, Screen::RegularServices, Screen::Contracts, Screen::Quotes,
                                Screen::Subcontracting, Screen::Customers, Screen::Fleet}) {
        App& a = open(screen);
        for (const ui::Size size : kNarrowWindowSizes) {
            ViewTester t(a.view(), size);
            const std::string where = at_size(screen, size);
            const auto inputs = t.find_all("text_input");
            ASSERT_FALSE(inputs.empty()) << where;
            const float list_right = inputs.front().bounds.right();  // the list's search field
            std::vector<Found> fields;
            for (const char* kind : {"text_input", "pick_list"})
                for (const Found& f : t.find_all(kind))
                    if (f.bounds.x > list_right && f.visible.height > 0) fields.push_back(f);
            int lines = 0;
            for (std::size_t i = 0; i < fields.size(); ++i) {
                for (std::size_t j = i + 1; j < fields.size(); ++j) {
                    const ui::Rect& l = fields[i].bounds;
                    const ui::Rect& r = fields[j].bounds;
                    if (l.bottom() <= r.y || r.bottom() <= l.y) continue;
                    ++lines;
                    EXPECT_NEAR(l.bottom(), r.bottom(), 0.5f)
                        << where << ": \"" << fields[i].text << "\" and \"" << fields[j].text << "\" are not level";
                }
            }
            EXPECT_GT(lines, 0) << where;
        }
    }
}

// The record forms at both sizes: each pick list shows its chosen option whole.
TEST_F(NarrowLayout, PickListsShowTheirChosenOptionWhole) {
    for (const Screen screen : {Screen::Staff, Screen::RegularServices, Screen::Contracts, Screen::Quotes,
                                Screen::Fleet}) {
        App& a = open(screen);
        for (const ui::Size size : kNarrowWindowSizes) {
            ui::testing::Drawn d(a.view(), size);
            const std::string where = at_size(screen, size);
            int seen = 0;
            for (const Found& pick : d.tester.find_all("pick_list")) {
                if (pick.visible.height <= 0 || pick.text.empty()) continue;
                for (const auto& drawn : d.rec.texts) {
                    if (drawn.text != pick.text || !narrow_inside(drawn.bounds, pick.bounds)) continue;
                    ++seen;
                    const ui::Size whole = d.rec.measure_text(drawn.text, drawn.style.size, drawn.style.line_height,
                                                              ui::kInfinity, ui::Wrapping::None);
                    EXPECT_LE(whole.width, drawn.bounds.width + 0.5f) << where << ": \"" << pick.text << "\" is cut";
                }
            }
            EXPECT_GT(seen, 0) << where;
        }
    }
}

// The sidebar's entries as the window shows them, in the list's order.
std::vector<Found> sidebar_entries(const ViewTester& t, const App& a) {
    std::vector<Found> out;
    const auto buttons = t.find_all("button");
    for (const Screen s : all_screens()) {
        if (!screen_group(s)) continue;
        const std::string title(screen_title(s));
        for (const Found& b : buttons) {
            if (b.bounds.x >= views::sidebar_width(a) || !(b.text == title || b.text.starts_with(title + " "))) continue;
            out.push_back(b);
            break;
        }
    }
    return out;
}

// Where the entries show, one line each: what a test compares.
std::string shown_places(const std::vector<Found>& entries) {
    std::string out;
    for (const Found& e : entries)
        out += e.text + " " + std::to_string(std::lround(e.visible.y)) + "+" + std::to_string(std::lround(e.visible.height)) + "\n";
    return out;
}

// At both sizes the current screen's entry is whole in the sidebar, and the sidebar shows its
// entries at the same places as a freshly laid out window on that screen, whatever screens came
// before (the window tests click where a fresh layout puts them). The wheel still scrolls the
// sidebar until the screen changes.
TEST_F(NarrowLayout, TheCurrentSidebarEntryIsInViewWhateverCameBefore) {
    const Screen visits[] = {Screen::Workshop, Screen::RegularServices, Screen::Staff,   Screen::Fleet,
                             Screen::Payroll,  Screen::ControlStation,  Screen::Settings, Screen::Workshop};
    for (const ui::Size size : kNarrowWindowSizes) {
        App& a = open(Screen::ControlStation);
        ViewTester kept(a.view(), size);
        for (const Screen screen : visits) {
            const std::string where = at_size(screen, size);
            open(screen);
            kept.rebuild(a.view());
            const auto shown = sidebar_entries(kept, a);
            ASSERT_EQ(shown.size(), screen_count - 1) << where;
            EXPECT_EQ(shown_places(shown), shown_places(sidebar_entries(ViewTester(a.view(), size), a))) << where;
            for (const Found& e : shown) {
                if (!e.text.starts_with(std::string(screen_title(screen)))) continue;
                EXPECT_NEAR(e.visible.height, e.bounds.height, 0.5f) << where << ": the current entry is cut";
            }
        }
        // The wheel over the sidebar moves the entries; the same screen keeps that scroll, another
        // screen brings back the rule.
        const Found current = sidebar_entries(kept, a).back();
        ASSERT_GT(current.visible.height, 0) << size.width;
        kept.scroll(current.visible.center(), 0, 3);
        kept.rebuild(a.view());
        EXPECT_NE(shown_places(sidebar_entries(kept, a)), shown_places(sidebar_entries(ViewTester(a.view(), size), a)))
            << size.width << ": the wheel did not scroll the sidebar";
        open(Screen::Fleet);
        kept.rebuild(a.view());
        EXPECT_EQ(shown_places(sidebar_entries(kept, a)), shown_places(sidebar_entries(ViewTester(a.view(), size), a)))
            << size.width;
    }
}

// The calendar tab's year at the window's sizes: every month's card holds its day cells, a month
// of six weeks as well, three cards side by side.
TEST_F(NarrowLayout, CalendarMonthCardsHoldTheirWeeks) {
    App& a = open(Screen::Graph);
    a.enter_month(2026, a.period_month);  // March, August and November touch six weeks
    mirror_->send(SelectGraphTab{2});
    ASSERT_EQ(a.graph_tab, 2u);
    static const char* const months[] = {"Janvier", "Février", "Mars",      "Avril",   "Mai",      "Juin",
                                         "Juillet", "Août",    "Septembre", "Octobre", "Novembre", "Décembre"};
    for (const ui::Size size : kNarrowWindowSizes) {
        ViewTester t(a.view(), size);
        const std::string at = " at " + std::to_string(static_cast<int>(size.width));
        const auto containers = t.find_all("container");
        std::vector<ui::Rect> cards;
        for (const char* m : months) {
            const std::string head = std::string(m) + " L M C J V S D ";
            const Found* card = nullptr;
            for (const Found& c : containers)
                if (c.text.starts_with(head) && (!card || c.bounds.height * c.bounds.width <
                                                              card->bounds.height * card->bounds.width))
                    card = &c;
            ASSERT_TRUE(card) << m << at;
            cards.push_back(card->bounds);
        }
        // The day cells in order, a month starting again at 1.
        std::size_t month = 0;
        int last = 0;
        for (const Found& b : t.find_all("button")) {
            const std::size_t digits = std::count_if(b.text.begin(), b.text.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
            if (digits == 0 || digits > 2 || b.text.size() > digits + 1 || !std::isdigit(static_cast<unsigned char>(b.text[0])) ||
                (b.text.size() > digits && b.text.back() != 'F'))
                continue;  // a day's label: its number, "F" on a public holiday
            const int day = std::stoi(b.text);
            if (day == 1 && last != 0) ++month;
            last = day;
            ASSERT_LT(month, 12u) << at;
            EXPECT_TRUE(narrow_inside(b.bounds, cards[month])) << months[month] << " " << day << at << ": outside its card";
        }
        EXPECT_EQ(month, 11u) << at;
        for (std::size_t m = 0; m < 12; ++m) {
            if (m % 3) {
                EXPECT_GT(cards[m].x, cards[m - 1].right()) << months[m] << at;
            }
        }
    }
}

// The board's toolbar at both sizes: its view buttons in the row, the automatic assignment there
// or in its "…" menu, never cut off behind a sideways scroll; the toasts stand above the day's
// conflicts bar.
TEST_F(NarrowLayout, DayBoardToolbarFoldsAndToastsClearTheConflictsBar) {
    App& app = open(Screen::DayPlanning);
    ASSERT_TRUE(app.day_plan);
    ASSERT_FALSE(app.day_plan->conflicts.empty()) << "the demo day has no conflict";
    app.push_toast(ToastKind::Success, "Connecté au serveur Melvora");
    for (const ui::Size size : kNarrowWindowSizes) {
        ViewTester t(app.view(), size);
        const std::string where = at_size(Screen::DayPlanning, size);
        const ui::Rect window{0, 0, size.width, size.height};
        const auto journee = t.find_text("Journée");
        ASSERT_TRUE(journee) << where;
        EXPECT_TRUE(narrow_inside(journee->visible, window) && journee->visible.width > 0) << where;
        const auto assign = t.find_text("Affecter conducteurs");
        const bool in_row = assign && assign->visible.width > 0 && narrow_inside(assign->visible, window);
        EXPECT_TRUE(in_row || size.width < 1000) << where << ": the assignment left the wide row";
        // Whole in the row or folded away, never half shown under a sideways scroll.
        const auto caption = t.find_text("AFFECTATION AUTO :");
        ASSERT_TRUE(caption) << where;
        EXPECT_TRUE(caption->visible.width == 0 || caption->visible.width >= caption->bounds.width - 0.5f)
            << where << ": the assignment is cut at the band's edge";
        const auto toast = t.find_text("Connecté au serveur Melvora");
        const auto conflicts = t.find_text(std::to_string(app.day_plan->conflicts.size()) + " conflit(s) :");
        ASSERT_TRUE(toast && conflicts) << where;
        EXPECT_LT(toast->bounds.bottom(), conflicts->bounds.y - 6) << where << ": the toast covers the conflicts bar";
    }
}

}  // namespace
}  // namespace melvora::app
