/*
 * Pins the colours and looks of the interface, mostly for both the light and the dark palette. The
 * palette test fixes the raw colour values, and the theme and style tests then express most of
 * their expectations through palette fields, so a style that picks the wrong field fails even if
 * its colour looks close. A style factory takes a palette and returns a function, which the tests
 * call with a theme and, for widgets that have one, a status. The last test decodes the window
 * icon and looks at a few of its pixels.
 */
#include "theme/palette.hpp"
#include "theme/styles.hpp"
#include "theme/theme.hpp"
#include "theme/window_icon.hpp"

#include <gtest/gtest.h>

namespace melvora::theme {
namespace {

using ui::Border;
using ui::Color;
using BS = ui::Button::Status;

// The expected looks come from the palette given to each factory, so this theme mostly just fills
// the argument. The scrollbar test also passes it to the toolkit's default style, and both calls
// must get the same theme for that comparison to hold.
const ui::Theme kAnyTheme = ui::Theme::light();
constexpr BS kButtonStatuses[] = {BS::Active, BS::Hovered, BS::Pressed, BS::Disabled};

// Used only to label failures, so that a message says which status went wrong.
std::string name(BS s) {
    switch (s) {
        case BS::Active: return "active";
        case BS::Hovered: return "hovered";
        case BS::Pressed: return "pressed";
        case BS::Disabled: return "disabled";
    }
    // Reached only by a value outside the four enumerators. As the switch has no default label,
    // compilers can still warn when a new status is not handled.
    return "?";
}

TEST(Palette, LightAndDarkColours) {
    // The rows hold pointers to members, so a single row reads the same field from both palettes.
    const UiPalette l = light_palette(), d = dark_palette();
    // Field by field, in declaration order: the light then the dark value.
    const std::pair<Color UiPalette::*, std::pair<std::uint32_t, std::uint32_t>> rows[] = {
        {&UiPalette::background, {0xF3F5F9, 0x0B0E14}},   {&UiPalette::surface, {0xFFFFFF, 0x0F131B}},
        {&UiPalette::surface_alt, {0xFFFFFF, 0x0F131B}},  {&UiPalette::surface_raised, {0xFFFFFF, 0x141924}},
        {&UiPalette::surface_muted, {0xF7F9FC, 0x1A2130}}, {&UiPalette::surface_hover, {0xEAEFF6, 0x222B3E}},
        {&UiPalette::border_strong, {0xD8DFEA, 0x263044}}, {&UiPalette::border, {0xE9EDF4, 0x1C2333}},
        {&UiPalette::text, {0x101623, 0xF2F5FA}},          {&UiPalette::text_muted, {0x4E5B72, 0x9AA6BC}},
        {&UiPalette::text_faint, {0x7C889E, 0x636F85}},    {&UiPalette::accent, {0x058A5E, 0x12D696}},
        {&UiPalette::accent_hover, {0x047852, 0x23E8A8}},  {&UiPalette::accent_soft, {0xE3F8F0, 0x0E2B25}},
        {&UiPalette::on_accent, {0xFFFFFF, 0x061A14}},     {&UiPalette::danger, {0xD62F3F, 0xF25C69}},
        {&UiPalette::danger_soft, {0xFDECEE, 0x2B141A}},   {&UiPalette::warning, {0xB86D00, 0xF5A623}},
        {&UiPalette::warning_soft, {0xFEF5E4, 0x2B2010}},  {&UiPalette::info, {0x1565C0, 0x4DA3FF}},
        {&UiPalette::info_soft, {0xE7F2FE, 0x122238}},     {&UiPalette::violet, {0x6D42E0, 0xA78BFA}},
        {&UiPalette::violet_soft, {0xF1ECFE, 0x1E1735}},
    };
    // The index printed on failure counts from 0 in the table's order: row 3 is surface_raised,
    // expected as 0xFFFFFF in light and 0x141924 in dark.
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(l.*rows[i].first, Color::hex(rows[i].second.first)) << "light row " << i;
        EXPECT_EQ(d.*rows[i].first, Color::hex(rows[i].second.second)) << "dark row " << i;
    }
    // The flag is checked apart because the table can only point at Color members.
    EXPECT_FALSE(l.is_dark);
    EXPECT_TRUE(d.is_dark);
    // The argument means "light", the opposite sense of is_dark: true gives the light palette.
    // Swapping the two senses would exchange the themes everywhere this is called.
    EXPECT_EQ(ui_palette(true), l);
    EXPECT_EQ(ui_palette(false), d);
}

TEST(Theme, TwoNamedThemesAgreeingWithThePalette) {
    const CustomTheme light = build_theme(true), dark = build_theme(false);
    EXPECT_EQ(light.name, "Melvora Albâtre");
    EXPECT_EQ(dark.name, "Melvora Obsidienne");
    // The accent appears twice because the theme uses it for both primary and success.
    EXPECT_EQ(light.palette, (ThemePalette{Color::hex(0xF3F5F9), Color::hex(0x101623), Color::hex(0x058A5E),
                                           Color::hex(0x058A5E), Color::hex(0xB86D00), Color::hex(0xD62F3F)}));
    EXPECT_EQ(dark.palette, (ThemePalette{Color::hex(0x0B0E14), Color::hex(0xF2F5FA), Color::hex(0x12D696),
                                          Color::hex(0x12D696), Color::hex(0xF5A623), Color::hex(0xF25C69)}));
    // The literals above fix the values; this loop fixes the link to the palette. A colour changed
    // in only one of the two places fails here or above.
    for (bool flag : {true, false}) {
        const CustomTheme t = build_theme(flag);
        const UiPalette p = ui_palette(flag);
        EXPECT_EQ(t.palette.success, t.palette.primary);
        EXPECT_EQ(t.palette.background, p.background);
        EXPECT_EQ(t.palette.text, p.text);
        EXPECT_EQ(t.palette.primary, p.accent);
        EXPECT_EQ(t.palette.warning, p.warning);
        EXPECT_EQ(t.palette.danger, p.danger);
        // The conversion to the toolkit's own theme has to carry over the background and text, and
        // to turn the light flag into its opposite, dark.
        const ui::Theme tk = toolkit_theme(t);
        EXPECT_EQ(tk.background, p.background);
        EXPECT_EQ(tk.text, p.text);
        EXPECT_EQ(tk.dark, !flag);
    }
}

// Each row builds a style from the current palette and lists the whole look expected, so a field
// that should stay unset is checked as well as the coloured ones.
TEST(Styles, Containers) {
    for (const UiPalette& p : {light_palette(), dark_palette()}) {
        struct Case {
            const char* what;
            ui::Container::StyleFn style;
            // Empty means that the style sets no value at all, which is not the same as a
            // transparent colour.
            std::optional<Color> background;
            // Empty for the two backdrops, which leave the text colour of their content alone.
            std::optional<Color> text;
            // Written as colour, width and radius: the pill has no visible edge but a radius of
            // 999, larger than its height, which rounds its ends fully.
            Border border;
            // Only the raised card has one, and its colour depends on the palette: black at 0.25
            // in dark, a dark blue at 0.05 in light.
            ui::Shadow shadow;
        } cases[] = {
            {"confirm backdrop", confirm_backdrop_style(), Color::hex(0x060A12, 0.62f), std::nullopt, {}, {}},
            {"overlay backdrop", overlay_backdrop_style(), Color::hex(0x05080E, 0.72f), std::nullopt, {}, {}},
            {"raised card", raised_card_style(p), p.surface_raised, p.text, {p.border_strong, 1, 10},
             {p.is_dark ? Color{0, 0, 0, 0.25f} : Color::hex(0x0F172A, 0.05f), {0, 2}, 8}},
            {"inset panel", inset_panel_style(p), p.surface_muted, p.text, {p.border, 1, 8}, {}},
            {"bar", bar_style(p, p.surface_alt), p.surface_alt, p.text, {p.border, 1, 0}, {}},
            {"page", page_style(p), p.background, p.text, {}, {}},
            {"pill", pill_style(p.danger_soft, p.danger), p.danger_soft, p.danger, {Color::none(), 0, 999}, {}},
            {"notice", notice_style(p.warning_soft, p.warning), p.warning_soft, p.warning, {p.warning, 1, 8}, {}},
        };
        for (const Case& c : cases) {
            const ui::Container::Style s = c.style(kAnyTheme);
            EXPECT_EQ(s.background, c.background) << c.what;
            EXPECT_EQ(s.text_color, c.text) << c.what;
            EXPECT_EQ(s.border, c.border) << c.what;
            EXPECT_EQ(s.shadow, c.shadow) << c.what;
            EXPECT_TRUE(s.snap) << c.what;
        }
    }
}

/// The expected look of a button in one status.
struct Look {
    // Empty when nothing is painted behind the label, as for a ghost button at rest.
    std::optional<Color> background;
    Color text;
    Border border;
};

// Evaluates the style for one status and compares the parts of the look. Failures point at the
// lines in here rather than at the calling row, so the messages carry the row's label and the
// status. No button may have a shadow, which is why Look has no field for one.
void expect_button(const ui::Button::StyleFn& style, BS status, const Look& want, const std::string& what) {
    const ui::Button::Style s = style(kAnyTheme, status);
    EXPECT_EQ(s.background, want.background) << what << " " << name(status);
    EXPECT_EQ(s.text_color, want.text) << what << " " << name(status);
    EXPECT_EQ(s.border, want.border) << what << " " << name(status);
    EXPECT_EQ(s.shadow, ui::Shadow{}) << what << " " << name(status);
    EXPECT_TRUE(s.snap);
}

TEST(Styles, ButtonsPerStatus) {
    for (const UiPalette& p : {light_palette(), dark_palette()}) {
        // A border of width 0 draws no edge but still carries the radius that rounds the
        // background: 7 here, and 8 below for the navigation items.
        const Border none7{Color::none(), 0, 7};
        const Border none8{Color::none(), 0, 8};
        struct Row {
            const char* what;
            ui::Button::StyleFn style;
            // The order is the one used by the checks at the end of the loop; exchanging two looks
            // in a row would test the wrong status.
            Look active, hovered, pressed, disabled;
        } rows[] = {
            {"primary", primary_button_style(p), {p.accent, p.on_accent, none7}, {p.accent_hover, p.on_accent, none7},
             {p.accent, p.on_accent, none7}, {p.surface_muted, p.text_faint, none7}},
            {"secondary", secondary_button_style(p), {p.surface_muted, p.text, {p.border_strong, 1, 7}},
             {p.surface_hover, p.text, {p.border_strong, 1, 7}}, {p.surface_muted, p.text, {p.border_strong, 1, 7}},
             {p.surface_raised, p.text_faint, {p.border_strong, 1, 7}}},
            {"danger", danger_button_style(p), {p.danger_soft, p.danger, {p.danger, 1, 7}},
             {p.danger, Color::white(), {p.danger, 1, 7}}, {p.danger_soft, p.danger, {p.danger, 1, 7}},
             {p.danger_soft, p.danger, {p.danger, 1, 7}}},
            {"ghost", ghost_button_style(p), {std::nullopt, p.text_muted, none7}, {p.surface_hover, p.text_muted, none7},
             {p.surface_muted, p.text_muted, none7}, {std::nullopt, p.text_muted, none7}},
            {"toggle off", toggle_button_style(p, false), {std::nullopt, p.text_muted, none7},
             {p.surface_hover, p.text_muted, none7}, {std::nullopt, p.text_muted, none7},
             {std::nullopt, p.text_muted, none7}},
            {"toggle on", toggle_button_style(p, true), {p.surface_muted, p.accent, {p.accent, 1, 7}},
             {p.surface_muted, p.accent, {p.accent, 1, 7}}, {p.surface_muted, p.accent, {p.accent, 1, 7}},
             {p.surface_muted, p.accent, {p.accent, 1, 7}}},
            {"list row", list_row_style(p, false), {p.surface_raised, p.text, {p.border, 1, 8}},
             {p.surface_hover, p.text, {p.border, 1, 8}}, {p.surface_raised, p.text, {p.border, 1, 8}},
             {p.surface_raised, p.text, {p.border, 1, 8}}},
            {"list row selected", list_row_style(p, true), {p.accent_soft, p.text, {p.accent, 1, 8}},
             {p.accent_soft, p.text, {p.accent, 1, 8}}, {p.accent_soft, p.text, {p.accent, 1, 8}},
             {p.accent_soft, p.text, {p.accent, 1, 8}}},
            {"nav item", nav_item_style(p, false), {std::nullopt, p.text_muted, none8},
             {p.surface_muted, p.text, none8}, {std::nullopt, p.text_muted, none8},
             {std::nullopt, p.text_muted, none8}},
            {"nav item selected", nav_item_style(p, true), {p.accent_soft, p.accent, {p.accent, 1, 8}},
             {p.accent_soft, p.accent, {p.accent, 1, 8}}, {p.accent_soft, p.accent, {p.accent, 1, 8}},
             {p.accent_soft, p.accent, {p.accent, 1, 8}}},
        };
        // Some rows are easy to level out by mistake. A pressed ghost button has a muted
        // background while an unselected toggle has none, a hovered danger button turns solid with
        // white text, and a disabled one keeps its resting look. Rows that are on or selected look
        // the same in the four statuses.
        for (const Row& r : rows) {
            expect_button(r.style, BS::Active, r.active, r.what);
            expect_button(r.style, BS::Hovered, r.hovered, r.what);
            expect_button(r.style, BS::Pressed, r.pressed, r.what);
            expect_button(r.style, BS::Disabled, r.disabled, r.what);
        }
    }
}

TEST(Styles, PressedLooksActiveForTheFilledButtons) {
    const UiPalette p = dark_palette();
    // Compares the two statuses with each other, without naming colours, so the rule holds even if
    // the table above is edited. A ghost button would fail here, since it gains a background when
    // pressed.
    for (const auto& style : {primary_button_style(p), secondary_button_style(p), danger_button_style(p)}) {
        const auto a = style(kAnyTheme, BS::Active), pr = style(kAnyTheme, BS::Pressed);
        EXPECT_EQ(a.background, pr.background);
        EXPECT_EQ(a.text_color, pr.text_color);
        EXPECT_EQ(a.border, pr.border);
    }
}

TEST(Styles, TextInputAndPickList) {
    using TS = ui::TextInput::Status;
    using PS = ui::PickList::Status;
    for (const UiPalette& p : {light_palette(), dark_palette()}) {
        const auto input = text_input_style(p);
        // The edge is the only part that follows the status: faint text colour when hovered,
        // accent when focused, and the same strong border when disabled as at rest.
        const std::pair<TS, Color> input_borders[] = {
            {TS::Active, p.border_strong}, {TS::Hovered, p.text_faint}, {TS::Focused, p.accent},
            {TS::Disabled, p.border_strong}};
        for (const auto& [status, edge] : input_borders) {
            const ui::TextInput::Style s = input(kAnyTheme, status);
            EXPECT_EQ(s.border, (Border{edge, 1, 7})) << int(status);
            // From here to the end of the loop the expected values do not depend on the status, so
            // a change that dims a disabled field, for example, would fail here.
            EXPECT_EQ(s.background, p.background);
            EXPECT_EQ(s.value, p.text);
            EXPECT_EQ(s.placeholder, p.text_faint);
            EXPECT_EQ(s.icon, p.text_faint);
            EXPECT_EQ(s.selection, p.accent_soft);
        }
        const auto pick = pick_list_style(p);
        // Opened takes the accent edge that Focused has in the text input, so the two kinds of
        // field show the same edge while in use.
        const std::pair<PS, Color> pick_borders[] = {
            {PS::Active, p.border_strong}, {PS::Hovered, p.text_faint}, {PS::Opened, p.accent}};
        for (const auto& [status, edge] : pick_borders) {
            const ui::PickList::Style s = pick(kAnyTheme, status);
            EXPECT_EQ(s.border, (Border{edge, 1, 7})) << int(status);
            // Differs from the text input, which uses the page background here.
            EXPECT_EQ(s.background, p.surface_muted);
            EXPECT_EQ(s.text_color, p.text);
            EXPECT_EQ(s.placeholder_color, p.text_faint);
            EXPECT_EQ(s.handle_color, p.text_muted);
        }
    }
}

// The same look is required of both rails whatever bar the pointer is on, so the style has to go
// by the kind of status and not by its flags.
TEST(Styles, ScrollbarBothRailsFollowTheStatus) {
    using K = ui::Scrollable::Status::Kind;
    const UiPalette p = light_palette();
    const auto style = scrollbar_style(p);
    struct Case {
        ui::Scrollable::Status status;
        // Without hover or dragging the rail is not painted and only the scroller remains, at 0.45
        // opacity.
        Color rail;
        Color scroller;
    } cases[] = {
        {{K::Active}, Color::none(), p.text_faint.with_alpha(0.45f)},
        // Only the vertical bar is hovered: both rails change.
        {{K::Hovered, true, false}, p.border_strong.with_alpha(0.14f), p.text_muted},
        {{K::Hovered, false, true}, p.border_strong.with_alpha(0.14f), p.text_muted},
        {{K::Dragged}, p.border_strong.with_alpha(0.14f), p.text_muted},
    };
    for (const Case& c : cases) {
        const ui::Scrollable::Style s = style(kAnyTheme, c.status);
        // Supplies the parts that the style is expected to take over unchanged: the rail's border
        // colour and width, the container background and the gap.
        const ui::Scrollable::Style def = ui::Scrollable::default_style(kAnyTheme, c.status);
        for (const ui::Scrollable::Rail* rail : {&s.vertical_rail, &s.horizontal_rail}) {
            EXPECT_EQ(rail->background, c.rail);
            EXPECT_EQ(rail->scroller.color, c.scroller);
            EXPECT_EQ(rail->border.radius, ui::Radius(4));
            EXPECT_EQ(rail->scroller.border.radius, ui::Radius(4));
            // The horizontal rail is compared with the default vertical one too, so both rails
            // must carry the same border.
            EXPECT_EQ(rail->border.color, def.vertical_rail.border.color);
            EXPECT_EQ(rail->border.width, def.vertical_rail.border.width);
        }
        EXPECT_EQ(s.container.background, def.container.background);
        EXPECT_EQ(s.gap, def.gap);
    }
}

TEST(Styles, IconTint) {
    const Color c = Color::hex(0x12D696);
    // The tint ignores the toolkit theme's colours and stays the same under the pointer, as the
    // next line checks.
    EXPECT_EQ(icon_color_style(c)(kAnyTheme, ui::Svg::Status::Idle).color, c);
    EXPECT_EQ(icon_color_style(c)(kAnyTheme, ui::Svg::Status::Hovered).color, c);
}

TEST(WindowIcon, DecodesTo64By64Rgba) {
    const auto px = window_icon();
    // A fatal check, because the lines below dereference the result.
    ASSERT_TRUE(px);
    EXPECT_EQ(px->width, 64);
    EXPECT_EQ(px->height, 64);
    // Four bytes per pixel without row padding: 64 × 64 × 4 = 16384. The offsets below rely on
    // this layout.
    EXPECT_EQ(px->rgba.size(), 64u * 64 * 4);
    // Transparent outside the rounded corner, opaque dark in the middle of an edge.
    EXPECT_EQ(px->rgba[3], 0);
    // Row 32, column 2: (32 × 64 + 2) × 4 = byte 8200, with red, green, blue and alpha following
    // in that order.
    const std::uint8_t* edge = &px->rgba[(32 * 64 + 2) * 4];
    EXPECT_EQ(edge[3], 255);
    // The three bytes are added as int, so the sum cannot wrap; it must stay under 192, an average
    // below 64 per channel.
    EXPECT_LT(edge[0] + edge[1] + edge[2], 3 * 64);

    // Too short to be an image. Such input, like the empty one after it, must give no result.
    const std::uint8_t junk[] = {1, 2, 3, 4};
    EXPECT_FALSE(decode_icon(junk));
    EXPECT_FALSE(decode_icon({}));
}

}  // namespace
}  // namespace melvora::theme
