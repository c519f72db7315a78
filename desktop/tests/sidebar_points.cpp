// Where the sidebar's entries are in a logged-in window, for the scripts that drive the built
// program by mouse (the Windows program under Wine): the window's size in pixels and its display
// scale in, one line per screen in sidebar order out:
//
//   melvora-sidebar-points 1360 820 1.5
//   list 150 400            <- a point inside the scrolling list (for the wheel)
//   top 123 214             <- Poste de contrôle: clicked with the list scrolled to its top
//   ...
//   bottom 123 640          <- an entry shown only with the list scrolled to its end
//   fixed 100 705           <- Paramètres, below the list
//
// The layout is the program's own (its root view and fonts, headless), at the logical size the
// program uses at that scale; positions are the centres of the entries, each where it shows whole.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "app/message/navigation.hpp"
#include "app/state/app.hpp"
#include "ui/testing/view_tester.hpp"
#include "views/root/root_view.hpp"

namespace {

using melvora::app::App;
using melvora::app::Message;
using melvora::app::Navigate;
using melvora::app::Screen;
using melvora::ui::testing::Found;
using melvora::ui::testing::ViewTester;

struct Point {
    double x = 0, y = 0;
};

Point centre(const melvora::ui::Rect& r) { return {r.x + r.width / 2, r.y + r.height / 2}; }

/// The window's view of a logged-in user on `current` (which sets the list's scroll).
ViewTester window_on(Screen current, melvora::ui::Size logical) {
    App app;
    app.user = melvora::UserDto{};
    app.user->username = "demo";
    (void)app.update(Navigate{current});
    return ViewTester(melvora::views::root_view(app), logical);
}

/// The centre of the sidebar button that opens `s`, if it shows whole.
std::optional<Point> entry_of(ViewTester& t, Screen s, double sidebar_right) {
    for (const Found& b : t.find_all("button")) {
        if (b.visible.width < 4 || b.visible.height < b.bounds.height - 0.5f) continue;
        const Point c = centre(b.visible);
        if (c.x > sidebar_right) continue;
        for (const Message& m : ViewTester::of<Message>(t.click({float(c.x), float(c.y)})))
            if (const auto* n = m.get_if<Navigate>(); n && n->screen == s) return c;
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s WIDTH HEIGHT SCALE\n", argv[0]);
        return 2;
    }
    const double width = std::atof(argv[1]), height = std::atof(argv[2]), scale = std::atof(argv[3]);
    if (!(width > 0 && height > 0 && scale > 0)) {
        std::fprintf(stderr, "%s: the size and the scale must be positive numbers\n", argv[0]);
        return 2;
    }
    const melvora::ui::Size logical{float(width / scale), float(height / scale)};
    const auto px = [&](double v) { return static_cast<long>(std::lround(v * scale)); };

    // The list scrolls the least that shows the current entry: on the settings (below the list)
    // it stands at its top, on the last entry of the list at its end, as after many wheel notches.
    const auto& screens = melvora::app::all_screens();
    const Screen last_listed = screens[screens.size() - 2];
    ViewTester top = window_on(Screen::Settings, logical);
    ViewTester bottom = window_on(last_listed, logical);
    const double sidebar_right = melvora::views::sidebar_width(App{});

    const auto first = entry_of(top, screens.front(), sidebar_right);
    const auto end = entry_of(bottom, last_listed, sidebar_right);
    if (!first || !end) {
        std::fprintf(stderr, "%s: no sidebar entries in the layout\n", argv[0]);
        return 1;
    }
    // Between the first entry at the top and the last one at the end: inside the list either way.
    std::printf("list %ld %ld\n", px(first->x), px((first->y + end->y) / 2));
    for (const Screen s : screens) {
        const char* state = s == Screen::Settings ? "fixed" : "top";
        auto at = entry_of(top, s, sidebar_right);
        if (!at) {
            state = "bottom";
            at = entry_of(bottom, s, sidebar_right);
        }
        if (!at) {
            std::fprintf(stderr, "%s: the entry of %s shows in neither scroll\n", argv[0],
                         std::string(melvora::app::screen_title(s)).c_str());
            return 1;
        }
        std::printf("%s %ld %ld\n", state, px(at->x), px(at->y));
    }
    return 0;
}
