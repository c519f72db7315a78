/*
 * Checks which status a widget hands to its style callback as the pointer moves, presses and
 * releases over it. Each test installs a callback that records the status and then returns the
 * widget's default style, so the look stays the stock one while the log fills. ViewTester builds
 * the view and takes the pointer steps, and the expectations read the newest entry after a step.
 * The steps build on one another: hover, press, drag, focus and open states carry over from one
 * call to the next, so their order matters.
 */
#include "ui/testing/view_tester.hpp"
#include "ui/ui.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace melvora::ui {
namespace {

using testing::ViewTester;

// Records every status a style was evaluated with; the last one is what the widget showed.
template <typename Status>
struct Seen {
    // Shared because the style callback is moved into the widget: the lambda copies the pointer,
    // and both sides then append to and read the same vector.
    std::shared_ptr<std::vector<Status>> log = std::make_shared<std::vector<Status>>();
    // Needs a log with at least one entry, since back() on an empty vector is undefined. Tests
    // that call it straight after building the view rely on the style having been evaluated by
    // then.
    [[nodiscard]] Status last() const { return log->back(); }
};

TEST(Style, ButtonStatusFollowsThePointer) {
    Seen<Button::Status> seen;
    auto style = [log = seen.log](const Theme& t, Button::Status s) {
        log->push_back(s);
        return Button::default_style(t, s);
    };
    // The on_press message is what makes the button enabled; the one built below without it
    // reports Disabled. The spacer leaves 80 units of empty room under the button for the release
    // outside it.
    ViewTester t(column(button(text("Ok")).on_press(1).style(style), space(Fixed(10), Fixed(80))));
    EXPECT_EQ(seen.last(), Button::Status::Active);
    const Rect b = t.find("button", "Ok")->bounds;
    t.move_to(b.center());
    EXPECT_EQ(seen.last(), Button::Status::Hovered);
    t.press_at(b.center());
    EXPECT_EQ(seen.last(), Button::Status::Pressed);
    // Releasing 40 below the bottom edge ends the press with the pointer off the button, so the
    // status goes straight to Active and not back to Hovered.
    t.release_at({b.x, b.bottom() + 40});
    EXPECT_EQ(seen.last(), Button::Status::Active);

    Seen<Button::Status> disabled;
    ViewTester d(button(text("Non")).style([log = disabled.log](const Theme& th, Button::Status s) {
        log->push_back(s);
        return Button::default_style(th, s);
    }));
    d.move_to(d.find("button", "Non")->bounds.center());
    EXPECT_EQ(disabled.last(), Button::Status::Disabled);
}

TEST(Style, TextInputStatusShowsHoverFocusAndDisabled) {
    Seen<TextInput::Status> seen;
    auto style = [log = seen.log](const Theme& t, TextInput::Status s) {
        log->push_back(s);
        return TextInput::default_style(t, s);
    };
    ViewTester t(column(text_input("Nom", "").on_input([](std::string s) { return s; }).style(style).width(Fixed(200)),
                        space(Fixed(10), Fixed(80))));
    const Rect f = t.find("text_input", "Nom")->bounds;
    EXPECT_EQ(seen.last(), TextInput::Status::Active);
    t.move_to(f.center());
    EXPECT_EQ(seen.last(), TextInput::Status::Hovered);
    t.click(f.center());
    EXPECT_EQ(seen.last(), TextInput::Status::Focused);
    t.move_to({f.x, f.bottom() + 40});
    EXPECT_EQ(seen.last(), TextInput::Status::Focused);  // focused whether hovered or not

    // Without on_input the field is read-only: even a click, which focuses the field above, leaves
    // it Disabled.
    Seen<TextInput::Status> off;
    ViewTester d(text_input("Nom", "").style([log = off.log](const Theme& th, TextInput::Status s) {
        log->push_back(s);
        return TextInput::default_style(th, s);
    }));
    d.click(d.find("text_input", "Nom")->bounds.center());
    EXPECT_EQ(off.last(), TextInput::Status::Disabled);
}

TEST(Style, PickListStatusShowsHoverAndOpen) {
    Seen<PickList::Status> seen;
    ViewTester t(column(pick_list(std::vector<std::string>{"A", "B"}, std::nullopt, [](const std::string& s) { return s; })
                            .placeholder("Choisir")
                            .style([log = seen.log](const Theme& th, PickList::Status s) {
                                log->push_back(s);
                                return PickList::default_style(th, s);
                            }),
                        space(Fixed(10), Fixed(200))));
    // Taken while the list is closed. The later points are offsets from this closed field, so they
    // stay valid whatever the open menu covers.
    const Rect f = t.find("pick_list", "Choisir")->bounds;
    t.move_to(f.center());
    EXPECT_EQ(seen.last(), PickList::Status::Hovered);
    t.click(f.center());
    EXPECT_EQ(seen.last(), PickList::Status::Opened);
    // Leaving the field does not close the menu: Opened wins over the pointer position, as Focused
    // does for the text input.
    t.move_to({f.right() + 100, f.y});
    EXPECT_EQ(seen.last(), PickList::Status::Opened);
    t.click({f.right() + 100, f.y});  // a press elsewhere closes it
    EXPECT_EQ(seen.last(), PickList::Status::Active);
}

TEST(Style, ScrollableStatusShowsHoverAndDrag) {
    Seen<Scrollable::Status> seen;
    ViewTester t(column(scrollable(space(Fixed(100), Fixed(1000)))
                            .height(Fixed(100))
                            .width(Fixed(100))
                            .scrollbar({6, 1, 5})
                            .style([log = seen.log](const Theme& th, Scrollable::Status s) {
                                log->push_back(s);
                                return Scrollable::default_style(th, s);
                            }),
                        space(Fixed(10), Fixed(100))),
                 {300, 300});
    EXPECT_EQ(seen.last().kind, Scrollable::Status::Kind::Active);
    t.move_to({50, 50});
    EXPECT_EQ(seen.last().kind, Scrollable::Status::Kind::Hovered);
    EXPECT_FALSE(seen.last().vertical_hovered);
    // The area is 100 wide, so a bar 8 wide spans x from 92 to 100 and 96 is its middle.
    t.move_to({96, 5});  // over the bar (8 wide at the right edge)
    EXPECT_TRUE(seen.last().vertical_hovered);
    t.press_at({96, 5});
    t.move_to({96, 200});  // dragging leaves the area: still dragged
    EXPECT_EQ(seen.last().kind, Scrollable::Status::Kind::Dragged);
    // Content 1000 high in an area 100 high can scroll by 1000 - 100 = 900 at most. The pointer at
    // y = 200 is past the bottom, so the offset stops at that end. The scrollable is the column's
    // first child, hence children[0].
    EXPECT_EQ(Scrollable::offset_of(t.ui().state().children[0]), (Vector{0, 900}));
    t.release_at({96, 200});
    EXPECT_EQ(seen.last().kind, Scrollable::Status::Kind::Active);
}

TEST(Style, CheckboxStatusAndCheckedFlag) {
    // Captured by reference, so it is declared before the tester and outlives the widgets that
    // write to it.
    std::vector<std::pair<Checkbox::Status, bool>> log;
    auto style = [&log](const Theme& th, Checkbox::Status s, bool checked) {
        log.emplace_back(s, checked);
        return Checkbox::default_style(th, s, checked);
    };
    // Both boxes share one callback and one log, and they are styled in column order.
    ViewTester t(column(checkbox("Actif", true).on_toggle([](bool v) { return v; }).style(style), checkbox("Figé", false).style(style)));
    t.move_to(t.find("checkbox", "Actif")->bounds.center());
    // The newest two entries come from the latest pass: "Actif" second to last, "Figé" last. The
    // size check keeps the index below from wrapping around.
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2], std::make_pair(Checkbox::Status::Hovered, true));
    EXPECT_EQ(log.back(), std::make_pair(Checkbox::Status::Disabled, false));
}

}  // namespace
}  // namespace melvora::ui
