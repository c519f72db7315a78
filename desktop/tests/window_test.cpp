/*
 * Opens real windows under the display, draws widget trees into them and judges the result by
 * pixels read back, by frame counts and by how the application loop ends. The first three tests
 * drive a window by hand: they build a tree, draw and present, then map layout positions to pixels
 * to check colours. The last two pass a small application to the run loop, which returns once the
 * application exits or a worker thread cannot start. A test without a display skips itself.
 * Colours shared by the styles and the pixel checks must change together.
 */
#include "app/runtime/run.hpp"
#include "ui/backend/window.hpp"
#include "ui/ui.hpp"

#include <gtest/gtest.h>
#include "ui/testing/window_shot.hpp"
#include <sys/resource.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <system_error>
#include <thread>

namespace melvora::ui {
namespace {

// Both the fill of the primary button in the sample page and the colour the first test expects at
// that button's edge.
const Color kButton = Color::hex(0x2255CC);
const Color kBackground = Color::hex(0xF3F5F9);

// A drawing that covers the canvas primitives: thick, dashed and joined strokes, a concave fill, a
// circle, a rounded rectangle and centred text. The coordinates assume the 200 by 160 canvas that
// the sample page gives it; the furthest shapes reach x = 190 and y = 150.
struct Plot final : canvas::Program<> {
    void draw(const std::monostate&, canvas::Frame& f, const Theme&, Rect, Cursor) const override {
        f.fill_rectangle({0, 0}, f.size(), Color::hex(0x0B0E14));
        Path route;
        route.move_to({10, 80}).line_to({60, 20}).line_to({110, 70}).line_to({170, 15});
        f.stroke(route, Color::hex(0x12D696), {6, LineCap::Round, LineJoin::Round, {}});
        // The dash pattern is 8 drawn and 5 skipped, a period of 13, so the 180 long line holds 13
        // whole periods and one last dash from x = 179 to 187.
        f.stroke(Path().move_to({10, 100}).line_to({190, 100}), Color::hex(0xF5A623), {3, LineCap::Butt, LineJoin::Miter, {{8, 5}, 0}});
        Path l;  // concave
        // The inner corner is at (150, 125). A fill that covered the convex hull would also paint
        // part of the area right of and below that corner, which must stay dark.
        l.move_to({130, 110}).line_to({190, 110}).line_to({190, 125}).line_to({150, 125}).line_to({150, 150}).line_to({130, 150}).close();
        f.fill(l, Color::hex(0x4DA3FF));
        f.fill_circle({40, 130}, 14, Color::hex(0xF25C69));
        f.fill_rounded_rectangle({70, 118}, {50, 22}, 4, Color::hex(0x263044));
        // Anchored at its centre on both axes, at (95, 129): the middle of the rounded rectangle
        // above, 70 + 50 / 2 and 118 + 22 / 2.
        f.fill_text({"Arrêt", {95, 129}, Color::white(), 11, 1.2f, Alignment::Center, Alignment::Center});
    }
};

// A 32 by 32 RGBA image of 8 pixel squares, four to a side, built in memory so that the test needs
// no image file.
ImageHandle checker() {
    std::vector<std::uint8_t> px(32 * 32 * 4);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            // Integer division gives the square's column and row, and an even sum is the light
            // colour: pixel (9, 0) gives 1 + 0 and is dark, pixel (9, 9) gives 1 + 1 and is light.
            const bool on = ((x / 8) + (y / 8)) % 2 == 0;
            // Rows follow one another without padding, four bytes a pixel: x = 2, y = 1 starts at
            // byte (32 + 2) * 4 = 136.
            std::uint8_t* p = &px[static_cast<std::size_t>((y * 32 + x) * 4)];
            p[0] = on ? 230 : 40;
            p[1] = on ? 120 : 40;
            p[2] = 40;
            p[3] = 255;
        }
    }
    return ImageHandle::from_rgba(32, 32, std::move(px));
}

// The page of the screenshot test. Its messages are plain integers that nothing handles, as the
// page is only drawn. The test finds the heading by its exact text and the primary button by being
// enabled, so another enabled button placed after it would be measured instead.
Element sample() {
    auto card = [](const Color& bg) {
        // The colour is captured by value because the returned style function outlives this call;
        // a reference to the parameter would dangle.
        return [bg](const Theme&) {
            Container::Style s;
            s.background = bg;
            s.border = {Color::hex(0xD8DFEA), 1, 10};
            s.shadow = {Color::hex(0x0F172A, 0.25f), {0, 2}, 8};
            s.text_color = Color::hex(0x101623);
            return s;
        };
    };
    const std::string icon =
        R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="white" stroke-width="1.9" )"
        R"(stroke-linecap="round" stroke-linejoin="round"><path d="M11 3a8 8 0 1 0 0 16a8 8 0 1 0 0-16z M21 21l-4.35-4.35 M11 8v6 M8 11h6"/></svg>)";
    auto primary = [](const Theme&, Button::Status s) {
        Button::Style st;
        // Every status except hovered keeps kButton, which the pixel check relies on.
        st.background = s == Button::Status::Hovered ? Color::hex(0x3366DD) : kButton;
        st.text_color = Color::white();
        st.border.radius = 7;
        return st;
    };
    auto list = column();
    // Thirty lines of size 12 need about 360 in height, well over the 200 of the scrolling area,
    // so the list overflows and has something to scroll. The text also mixes accents, a euro sign,
    // quotation marks and an arrow, which need glyphs beyond ASCII.
    for (int i = 1; i <= 30; ++i) list.push(text("Ligne " + std::to_string(i) + " · 12,50 € — « départ » → arrivée").size(12));
    auto left = column(text("Planning du jour").size(26),
                       text("Priorités : remplacements rapides et conflits en direct…").size(12).color(Color::hex(0x4E5B72)),
                       row(button(text("Enregistrer").size(14)).on_press(1).padding({7, 12, 7, 12}).style(primary),
                           button(text("Désactivé").size(14)).padding({7, 12, 7, 12}),
                           tooltip(text("Aide ↺").size(12), text("Bulle d’aide").size(11), Tooltip::Position::Bottom))
                           .spacing(8)
                           .align_y(Alignment::Center),
                       text_input("Nom du client", "Transports Étoile").on_input([](std::string) { return 0; }).width(Fixed(320)),
                       text_input("Mot de passe", "secret").secure(true).on_input([](std::string) { return 0; }).width(Fixed(320)),
                       pick_list(std::vector<std::string>{"Réseau Nord", "Réseau Sud"}, std::string("Réseau Nord"),
                                 [](const std::string&) { return 0; }),
                       checkbox("Afficher tous les arrêts", true).on_toggle([](bool) { return 0; }),
                       row(svg_image(icon).width(Fixed(24)).height(Fixed(24)).style([](const Theme&, Svg::Status) {
                               return Svg::Style{Color::hex(0x058A5E)};
                           }),
                           image(checker()).width(Fixed(48)).height(Fixed(48)),
                           mouse_area(container(text("Zone").size(12)).padding(6).style(card(Color::hex(0xE3F8F0))))
                               .interaction(MouseInteraction::Grab))
                           .spacing(12)
                           .align_y(Alignment::Center))
                    .spacing(12)
                    .width(FillPortion(3));
    auto right = column(container(canvas_of(Plot{}).width(Fixed(200)).height(Fixed(160))).padding(12).style(card(Color::white())),
                        container(scrollable(std::move(list).padding({0, 12, 0, 0})).height(Fixed(200)).scrollbar({6, 1, 5}))
                            .padding(8)
                            .style(card(Color::white())))
                     .spacing(16)
                     .width(FillPortion(2));
    auto page = container(row(std::move(left), std::move(right)).spacing(24).width(Fill))
                    .padding(24)
                    .width(Fill)
                    .height(Fill)
                    .style([](const Theme&) {
                        Container::Style s;
                        // The 24 of padding leaves this colour bare around the edges, which is
                        // where the test samples the page background, at (2, 2).
                        s.background = kBackground;
                        s.text_color = Color::hex(0x101623);
                        return s;
                    });
    return stack(std::move(page)).width(Fill).height(Fill);
}

// Sum of the absolute differences of red, green and blue on the 0 to 255 scale, from 0 for equal
// to 765 for black against white. Alpha is ignored. A pixel (36, 85, 203) against kButton, which
// is (34, 85, 204), gives 2 + 0 + 1 = 3.
float distance(const std::uint8_t* p, Color c) {
    return std::fabs(p[0] - c.r * 255) + std::fabs(p[1] - c.g * 255) + std::fabs(p[2] - c.b * 255);
}

TEST(Window, DrawsEveryElementAndSavesAScreenshot) {
    if (!ui::testing::have_display()) GTEST_SKIP() << "no display";
    std::string error;
    backend::WindowOptions o;
    o.title = "Melvora — essai";
    o.size = {1000, 640};
    o.min_size = {400, 300};
    auto window = backend::Window::open(o, error);
    ASSERT_TRUE(window) << error;
    UserInterface ui(sample());
    Theme theme;
    theme.background = kBackground;
    const ui::Pixels shot = ui::testing::draw_frames(*window, ui, theme);
    // An empty capture stops here, before its width serves as the scale and as the row length of
    // the pixel lookups.
    ASSERT_GT(shot.width, 0);
    const std::string path = std::string(MELVORA_SCREENSHOT_DIR) + "/ui_window.png";
    ASSERT_TRUE(ui::testing::write_png(shot, path)) << path;

    // Find the primary button and the heading in the laid-out tree, then look at their pixels.
    const float k = static_cast<float>(shot.width) / window->logical_size().width;
    // Both start with zero width, which is how a button that was not found shows up below.
    Rect button_box{}, heading{};
    visit(ui.root(), ui.layout_root(), [&](const Widget& w, const Node& n) {
        Description d;
        w.describe(d);
        // The walk does not stop at a match, so the last enabled button visited is the one kept.
        if (d.kind == "button" && d.enabled) button_box = n.bounds;
        if (d.kind == "text" && d.text == "Planning du jour") heading = n.bounds;
    });
    ASSERT_GT(button_box.width, 0);
    // Takes layout coordinates and scales them to the capture: with a capture 1250 wide for a
    // window 1000 wide, k is 1.25 and (4, 10) reads pixel (5, 12). Nothing checks the bounds, so
    // the point must lie inside the window.
    auto at = [&](float x, float y) {
        const int px = static_cast<int>(x * k), py = static_cast<int>(y * k);
        return &shot.rgba[static_cast<std::size_t>((py * shot.width + px) * 4)];
    };
    // Four in from the left edge is still within the button's padding, ahead of the label, and at
    // mid height the rounded corners do not reach.
    EXPECT_LT(distance(at(button_box.x + 4, button_box.center().y), kButton), 6) << "button background";
    // Counts the samples close to the text colour along the heading's middle row. The limit of 120
    // admits partly covered edge pixels, while the bare background is 664 away and cannot count.
    int dark = 0;
    for (float x = heading.x; x < heading.right(); x += 1) {
        if (distance(at(x, heading.center().y), Color::hex(0x101623)) < 120) ++dark;
    }
    EXPECT_GT(dark, 10) << "the heading's glyphs are drawn";
    EXPECT_LT(distance(at(2, 2), kBackground), 6) << "page background";
    RecordProperty("screenshot", path);
    RecordProperty("profile", window->core_profile() ? "OpenGL 3.3 core" : "OpenGL 2.1");
}

// A frame that would draw what the window shows is not drawn (a software renderer spends most of
// an idle window's processor time drawing); a change of the drawing, of the fonts or of the
// background is drawn.
TEST(Window, AFrameThatDrawsWhatTheWindowShowsIsNotDrawnAgain) {
    if (!ui::testing::have_display()) GTEST_SKIP() << "no display";
    std::string error;
    backend::WindowOptions o;
    o.title = "Melvora — images";
    o.size = {500, 300};
    o.min_size = {200, 100};
    auto window = backend::Window::open(o, error);
    ASSERT_TRUE(window) << error;
    const auto page = [](const char* label) { return container(column(text(label), button(text("Rien")))).padding(20); };
    UserInterface ui(page("Inactif"));
    Theme theme;
    theme.background = kBackground;
    const auto frame = [&] {
        // The flag lets the window skip a frame equal to the one it shows; only a frame that was
        // really drawn is presented.
        const backend::FrameResult r = window->draw(ui, {}, theme, 1.0f / 60, /*only_if_changed=*/true);
        if (r.drawn) window->present();
        return r.drawn;
    };
    EXPECT_TRUE(frame()) << "the first frame";
    EXPECT_FALSE(frame()) << "the same drawing";
    // Two calls so far but one frame: a skipped one does not count.
    EXPECT_EQ(window->frames_drawn(), 1u);
    ui.rebuild(page("Actif"));
    EXPECT_TRUE(frame()) << "another text";
    EXPECT_FALSE(frame());
    theme.background = Color::hex(0x0B0E14);
    EXPECT_TRUE(frame()) << "another background";
    window->set_scale(1.25f);
    EXPECT_TRUE(frame()) << "the fonts baked again";
    EXPECT_FALSE(frame());
    // Without asking, every frame is drawn (the screenshots draw a few frames before reading one).
    EXPECT_TRUE(window->draw(ui, {}, theme, 1.0f / 60).drawn);
    window->present();
}

// Opens a list of 150 entries, turns the wheel by half of what overflows and checks that the
// scroller stands at mid height.
TEST(Window, LongPickListScrolledHalfwayAndScreenshot) {
    if (!ui::testing::have_display()) GTEST_SKIP() << "no display";
    std::string error;
    backend::WindowOptions o;
    o.title = "Melvora — liste";
    o.size = {600, 400};
    o.min_size = {400, 300};
    auto window = backend::Window::open(o, error);
    ASSERT_TRUE(window) << error;
    std::vector<std::string> stops;
    for (int i = 1; i <= 150; ++i) stops.push_back("Arrêt " + std::to_string(i));
    UserInterface ui(container(pick_list(stops, std::nullopt, [](const std::string& s) { return s; })
                                   .placeholder("Choisir un arrêt")
                                   .width(Fixed(300)))
                         .padding(10));
    Theme theme;
    theme.background = kBackground;
    window->draw(ui, {}, theme, 1.0f / 60);
    window->present();
    // The container's only child is the pick list, so this is the closed field that the menu opens
    // under.
    const Rect field = ui.layout_root().children[0].bounds;
    const float item_h = field.height;
    const float menu_h = window->logical_size().height - field.bottom();
    // Assumes entries as tall as the field and a menu filling the space below it. With a field 30
    // high ending at 40 in a window 400 high, the entries take 4500, the menu 360, and half of the
    // overflow is 2070.
    const float half = (item_h * 150 - menu_h) / 2;
    // The click opens the menu; the cursor then moves 100 below the field so that the wheel turns
    // over the menu and not over the field.
    const std::vector<Event> events{event::CursorMoved{field.center()}, event::ButtonPressed{MouseButton::Left},
                                    event::ButtonReleased{MouseButton::Left},
                                    event::CursorMoved{{field.center().x, field.bottom() + 100}},
                                    event::WheelScrolled{0, -half, ScrollUnit::Pixels}};
    std::span<const Event> rest(events);
    // Events go in by the batches the window backend asks for, with a frame drawn after each, so a
    // later batch meets the layout the earlier one produced. The loop ends only if each batch
    // takes at least one event.
    while (!rest.empty()) {
        const std::size_t n = backend::events_for_next_frame(rest);
        window->draw(ui, rest.subspan(0, n), theme, 1.0f / 60);
        window->present();
        rest = rest.subspan(n);
    }
    for (int i = 0; i < 2; ++i) {
        window->draw(ui, {}, theme, 1.0f / 60);
        window->present();
    }
    window->draw(ui, {}, theme, 1.0f / 60);
    // Read between drawing and presenting, since OpenGL leaves the back buffer undefined after a
    // swap.
    const Pixels shot = window->read_pixels();
    window->present();
    const std::string path = std::string(MELVORA_SCREENSHOT_DIR) + "/ui_pick_list_scrolled.png";
    ASSERT_TRUE(ui::testing::write_png(shot, path)) << path;
    // The scroller stands near the middle of the menu's right edge, not at its top.
    const float k = static_cast<float>(shot.width) / window->logical_size().width;
    auto at = [&](float x, float y) {
        const int px = static_cast<int>(x * k), py = static_cast<int>(y * k);
        return &shot.rgba[static_cast<std::size_t>((py * shot.width + px) * 4)];
    };
    const float bar_x = field.right() - 6;
    EXPECT_GT(distance(at(bar_x, field.bottom() + menu_h / 2), kBackground), 60) << "scroller at mid height";
    // A list left unscrolled would have its scroller here, so this sample tells a moved scroller
    // from one that merely covers the middle.
    EXPECT_LT(distance(at(bar_x, field.bottom() + 4), kBackground), 60) << "no scroller at the top";
    RecordProperty("screenshot", path);
}

// The message of both applications below; it carries no data, its arrival is all that matters.
struct Tick {};

// Declared ahead because IdleApp calls it from a member defined in the class.
double cpu_seconds();

// Counts the ticks and the CPU time spent between them; exits on the third one.
struct IdleApp {
    int ticks = 0;
    // One reading per tick, so index 1 is the second tick and index 2 the third.
    std::vector<double> cpu_at_tick;
    app::Task update(Tick) {
        ++ticks;
        cpu_at_tick.push_back(cpu_seconds());
        // The exit task is what makes the run loop return; without it the test would never end.
        return ticks >= 3 ? app::Task::exit() : app::Task::none();
    }
    Element view() const { return container(column(text("Inactif"), button(text("Rien")).on_press(Tick{}))).padding(20); }
    std::string title() const { return "Melvora"; }
    Theme theme() const { return Theme::light(); }
    float scale_factor() const { return 1; }
    app::Subscription subscription() const {
        // With no input, this timer is the only source of messages, so anything drawn between two
        // ticks comes from the loop itself.
        return app::Subscription::every("tick", std::chrono::milliseconds(1000), [] { return Tick{}; });
    }
};

// User plus system time of the whole process, all threads included, so only differences between
// two readings mean anything. User 1 s 700000 µs and system 0 s 600000 µs give 1 + 1.3 = 2.3.
double cpu_seconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

TEST(Window, IdleLoopDrawsOnlyAfterEvents) {
    if (!ui::testing::have_display()) GTEST_SKIP() << "no display";
    IdleApp state;
    app::ApplicationOf<IdleApp, Tick> application(state);
    app::WindowSettings ws;
    ws.size = {500, 300};
    ws.min_size = {200, 100};
    const double before = cpu_seconds();
    const auto start = app::Clock::now();
    const app::RunOutcome out = app::run(application, app::Task::none(), {}, ws);
    const double wall = std::chrono::duration<double>(app::Clock::now() - start).count();
    const double cpu = cpu_seconds() - before;
    ASSERT_TRUE(out.ok) << out.error;
    // Must stop the test on failure, as the readings at index 1 and 2 are used below.
    ASSERT_EQ(state.ticks, 3);
    // Opening settles in a few frames; each tick before the last rebuilds the view and draws once.
    EXPECT_LE(out.frames, 12u);
    const double between = state.cpu_at_tick[2] - state.cpu_at_tick[1];  // one idle second and one frame
    // The processor times are recorded and printed but not checked; the frame count is the measure
    // that can fail the test.
    RecordProperty("frames", std::to_string(out.frames));
    RecordProperty("cpu_seconds_between_ticks", std::to_string(between));
    std::printf("idle run: %llu frames, %.3f s CPU over %.3f s in all, %.4f s CPU between two ticks 1 s apart\n",
                static_cast<unsigned long long>(out.frames), cpu, wall, between);
}

// Its threads for CPU work start, its first network job finds none: the run ends with the
// error, the application closed first (which writes the settings changed since the last write).
struct ClosedApp {
    // A count rather than a flag, so that closing twice is caught as well as not closing.
    int closed = 0;
    app::Task update(Tick) { return app::Task::none(); }
    Element view() const { return container(text("Session")).padding(20); }
    std::string title() const { return "Melvora"; }
    Theme theme() const { return Theme::light(); }
    float scale_factor() const { return 1; }
    app::Subscription subscription() const { return app::Subscription::none(); }
    void closing() { ++closed; }
};

TEST(Window, APoolThatCannotStartAThreadDuringTheRunClosesTheApplicationFirst) {
    if (!ui::testing::have_display()) GTEST_SKIP() << "no display";
    ClosedApp state;
    app::ApplicationOf<ClosedApp, Tick> application(state);
    app::Settings settings;
    settings.pool.cpu_threads = 1;
    // Shared because std::function copies the callable it holds: each copy must advance the same
    // count.
    auto started = std::make_shared<int>(0);
    settings.pool.start_thread = [started](std::function<void()> body) {
        // The single CPU thread takes the first start; the second, for the job below, throws the
        // error std::thread itself raises when the system has no thread to give.
        if (++*started > 1) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        return std::thread(std::move(body));
    };
    app::WindowSettings ws;
    ws.size = {400, 200};
    ws.min_size = {200, 100};
    const app::RunOutcome out = app::run(application, app::Task::perform([] { return Tick{}; }), settings, ws);
    EXPECT_FALSE(out.ok);
    // Only the beginning is compared, as the system's wording of the error can differ between
    // platforms.
    EXPECT_TRUE(out.error.starts_with("cannot start a worker thread (")) << out.error;
    EXPECT_EQ(state.closed, 1);
}

}  // namespace
}  // namespace melvora::ui
