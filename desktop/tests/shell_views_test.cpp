/*
 * Checks the shared building blocks of the views by laying them out and drawing them without a
 * screen. ViewTester lays out an element, finds its parts and presses buttons, while Drawn keeps
 * the quads, texts and mesh colours that were painted, so sizes and colours are compared as
 * numbers. Elements are moved into these tools, so anything asked of an element directly must be
 * asked before. The later tests cover the icon paths, the logo's SVG text and the reading of
 * hexadecimal colours.
 */
#include "theme/palette.hpp"
#include "ui/testing/recording_renderer.hpp"
#include "ui/testing/view_tester.hpp"
#include "ui/ui.hpp"
#include "views/common/blocks.hpp"
#include "views/common/icons.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace melvora::views {
namespace {

using theme::UiPalette;
using ui::Color;
using ui::Rect;
using ui::testing::ViewTester;

// Message sent by the buttons under test; its number shows that the message coming out is the one
// that was given.
struct Pressed {
    int n = 0;
};

using ui::testing::Drawn;
using Recorder = ui::testing::RecordingRenderer;

// Finds a drawn text by its content and checks the common recipe: left-aligned with a line height
// of 1.3 times the size, so 11 gives 14.3. The line height uses the tolerant comparison because
// that product is rounded.
void expect_recipe(const Recorder& r, std::string_view t, float size, Color color) {
    const auto& d = r.text(t);
    EXPECT_EQ(d.style.size, size) << t;
    EXPECT_FLOAT_EQ(d.style.line_height, size * 1.3f) << t;
    EXPECT_EQ(d.style.color, color) << t;
    EXPECT_EQ(d.style.align_x, ui::Alignment::Start) << t;
}

const UiPalette kLight = theme::light_palette();
const UiPalette kDark = theme::dark_palette();

TEST(Blocks, TextsFollowTheRecipe) {
    for (const UiPalette& p : {kLight, kDark}) {
        // The three blocks share one drawing and their texts are looked up by content, so each
        // string here has to be different.
        Drawn d(ui::column(field_label("Objet du transport *", p),
                           section_title("File À traiter", "Priorités du jour", p),
                           info_row("Serveur connecté", std::string("app.melvora.example"), p.info, p)));
        expect_recipe(d.rec, "Objet du transport *", 11, p.text_muted);
        expect_recipe(d.rec, "File À traiter", 15, p.text);
        expect_recipe(d.rec, "Priorités du jour", 12, p.text_muted);
        expect_recipe(d.rec, "Serveur connecté", 12, p.text_muted);
        // The colour passed to info_row applies to the value only; the label above stays muted.
        expect_recipe(d.rec, "app.melvora.example", 12, p.info);
    }
}

TEST(Blocks, SectionTitleHoldsTheSubtitleOnlyWhenGiven) {
    // The subtitle must be left out altogether, since an empty second child would still add the
    // column's spacing.
    ui::Element alone = section_title("Titre", std::nullopt, kLight);
    EXPECT_EQ(alone->children().size(), 1u);
    ui::Element both = section_title("Titre", "Sous-titre", kLight);
    // Counted before the element is moved into the tester on the next line.
    ASSERT_EQ(both->children().size(), 2u);
    ViewTester t(std::move(both));
    const Rect title = t.find_text("Titre")->bounds, sub = t.find_text("Sous-titre")->bounds;
    EXPECT_FLOAT_EQ(sub.y - title.bottom(), 2);  // spacing 2
}

TEST(Blocks, InfoRowPutsTheValueAtTheEnd) {
    // The fixed width gives the row spare room to push the value away from its label; at its
    // natural width the two would simply sit side by side.
    ViewTester t(ui::container(info_row("Serveur", std::string("Nord"), kLight.text, kLight)).width(ui::Fixed(400)));
    const Rect label = t.find_text("Serveur")->bounds, value = t.find_text("Nord")->bounds;
    EXPECT_FLOAT_EQ(label.x, 0);
    EXPECT_FLOAT_EQ(value.right(), 400);
    EXPECT_FLOAT_EQ(label.center().y, value.center().y);
}

TEST(Blocks, PillIsARoundedBadgeAroundItsText) {
    const std::string owned = "BROUILLON";
    // Passes an owned string, then a literal below, to cover both kinds of argument; the last
    // check requires the same box for both.
    Drawn a(pill(owned, kLight.warning_soft, kLight.warning));
    Drawn b(pill("BROUILLON", kLight.warning_soft, kLight.warning));
    ASSERT_FALSE(a.rec.quads.empty());
    const ui::Quad& q = a.rec.quads.front();
    EXPECT_EQ(q.background, kLight.warning_soft);
    EXPECT_EQ(q.border.radius, ui::Radius(999));
    EXPECT_EQ(q.border.width, 0);
    expect_recipe(a.rec, "BROUILLON", 11, kLight.warning);
    const Rect text = a.rec.text("BROUILLON").bounds;
    // The padding is 9 on the sides and 3 above and below, measured from each edge so that an
    // off-centre label fails.
    EXPECT_FLOAT_EQ(text.x - q.bounds.x, 9);
    EXPECT_FLOAT_EQ(text.y - q.bounds.y, 3);
    EXPECT_FLOAT_EQ(q.bounds.right() - text.right(), 9);
    EXPECT_FLOAT_EQ(q.bounds.bottom() - text.bottom(), 3);
    EXPECT_EQ(b.rec.quads.front().bounds, q.bounds);
}

TEST(Blocks, ActionButtonIsAlwaysEnabledAndEmitsOnEveryPress) {
    for (bool primary : {true, false}) {
        ViewTester t(action_button("plus", "Facturer les réguliers du mois", Pressed{7}, primary, kLight));
        auto b = t.find("button", "Facturer les réguliers du mois");
        ASSERT_TRUE(b);
        EXPECT_TRUE(b->enabled);
        // Pressed several times on the same view, to show that a press does not use up or disable
        // the button.
        for (int i = 0; i < 3; ++i) {
            auto got = ViewTester::of<Pressed>(t.press_button("Facturer les réguliers du mois"));
            // Exactly one message per press; the index on the next line relies on it.
            ASSERT_EQ(got.size(), 1u);
            EXPECT_EQ(got[0].n, 7);
        }
    }
}

TEST(Blocks, ActionButtonsDifferOnlyInColoursAndTheSecondaryBorder) {
    for (const UiPalette& p : {kLight, kDark}) {
        Drawn pri(action_button("check", "Enregistrer", Pressed{}, true, p));
        Drawn sec(action_button("check", "Enregistrer", Pressed{}, false, p));
        ASSERT_FALSE(pri.rec.quads.empty());
        ASSERT_FALSE(sec.rec.quads.empty());
        // The button's background is the first quad painted; the label and icon are checked
        // through the recorded texts and meshes.
        const ui::Quad& a = pri.rec.quads.front();
        const ui::Quad& b = sec.rec.quads.front();
        EXPECT_EQ(a.background, p.accent);
        EXPECT_EQ(a.border.width, 0);
        EXPECT_EQ(a.border.radius, ui::Radius(7));
        EXPECT_EQ(b.background, p.surface_muted);
        EXPECT_EQ(b.border, (ui::Border{p.border_strong, 1, 7}));
        // The secondary button's border must not take up layout space, so switching a button
        // between the two kinds does not move its neighbours.
        EXPECT_EQ(a.bounds, b.bounds);
        expect_recipe(pri.rec, "Enregistrer", 12, p.on_accent);
        expect_recipe(sec.rec, "Enregistrer", 12, p.text);
        ASSERT_FALSE(pri.rec.mesh_colors.empty());
        EXPECT_EQ(pri.rec.mesh_colors.front(), p.on_accent);  // the icon's tint
        EXPECT_EQ(sec.rec.mesh_colors.front(), p.text);
        // Padding 7 / 12 around a row of the 14 px icon, spacing 6 and the label.
        const Rect label = pri.rec.text("Enregistrer").bounds;
        // 12 of padding, 14 of icon and 6 of spacing put the label 32 from the button's left edge.
        EXPECT_FLOAT_EQ(label.x - a.bounds.x, 12 + 14 + 6);
        EXPECT_FLOAT_EQ(a.bounds.right() - label.right(), 12);
    }
}

TEST(Blocks, TableHeaderKeepsOrderAndWidths) {
    ViewTester t(table_header_row({{"Conducteur", ui::FillPortion(3)},
                                   {"Ligne", ui::Fixed(70)},
                                   {"Trajet", ui::FillPortion(1)},
                                   {"Service agent", ui::Fixed(160)}},
                                  kLight),
                 {1000, 200});
    auto texts = t.find_all("text");
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0].text, "Conducteur");
    EXPECT_EQ(texts[1].text, "Ligne");
    EXPECT_EQ(texts[2].text, "Trajet");
    EXPECT_EQ(texts[3].text, "Service agent");
    auto boxes = t.find_all("container");
    // The strip comes first, so column i is boxes[i + 1].
    ASSERT_EQ(boxes.size(), 5u);  // the strip and one box per column
    const Rect strip = boxes[0].bounds;
    EXPECT_FLOAT_EQ(strip.width, 1000);
    EXPECT_FLOAT_EQ(boxes[1].bounds.x, 12);
    EXPECT_FLOAT_EQ(boxes[2].bounds.width, 70);
    EXPECT_FLOAT_EQ(boxes[4].bounds.width, 160);
    // Free width: 1000 - 12 - 24 - 3 spacings of 10 - 70 - 160 = 704, shared 3 : 1.
    EXPECT_FLOAT_EQ(boxes[1].bounds.width, 528);
    // A quarter of the 704 left over. The columns then add up to 12 + 528 + 10 + 70 + 10 + 176 +
    // 10 + 160 = 976, the right edge checked on the next line.
    EXPECT_FLOAT_EQ(boxes[3].bounds.width, 176);
    EXPECT_FLOAT_EQ(boxes[4].bounds.right(), 1000 - 24);
    EXPECT_FLOAT_EQ(texts[0].bounds.y - strip.y, 8);

    Drawn d(table_header_row({{"Ligne", ui::Fixed(70)}}, kDark));
    EXPECT_EQ(d.rec.quads.front().background, kDark.surface_muted);
    EXPECT_EQ(d.rec.quads.front().border, (ui::Border{kDark.border, 1, 8}));
    expect_recipe(d.rec, "Ligne", 11, kDark.text_faint);
}

TEST(Blocks, EmptyStateStaysCentred) {
    // A wide, a tall and a very flat area, so that centring has to work along both axes.
    for (ui::Size size : {ui::Size{800, 600}, ui::Size{420, 900}, ui::Size{1300, 300}}) {
        ViewTester t(empty_state("bus", "Journées véhicules", "Sélectionnez un réseau.", kLight), size);
        const Rect title = t.find_text("Journées véhicules")->bounds;
        const Rect message = t.find_text("Sélectionnez un réseau.")->bounds;
        const Rect icon = t.find_all("svg").at(0).bounds;
        // Half a pixel of tolerance allows for rounding of positions.
        EXPECT_NEAR(title.center().x, size.width / 2, 0.5f);
        EXPECT_NEAR(message.center().x, size.width / 2, 0.5f);
        EXPECT_NEAR(icon.center().x, size.width / 2, 0.5f);
        EXPECT_FLOAT_EQ(icon.width, 26);
        // The column of tile (26 + 2 × 12), title and message with spacing 8, centred vertically.
        const float top = icon.y - 12, bottom = message.bottom();
        // The tile's edge is found from the icon, hence the 12 taken off above; the block is
        // centred as a whole, not the icon alone.
        EXPECT_NEAR((top + bottom) / 2, size.height / 2, 0.5f);
        EXPECT_FLOAT_EQ(title.y - (icon.bottom() + 12), 8);
    }
}

TEST(Blocks, KpiCard) {
    for (const UiPalette& p : {kLight, kDark}) {
        const Color accent = p.info;
        // Owned strings here and literals in the second card must give the same layout, as the
        // last checks of the loop confirm.
        Drawn owned(kpi_card("En attente (TTC)", std::string("1 250,00 €"), std::string("Factures émises non réglées"),
                             accent, "receipt", p),
                    {500, 300});
        Drawn borrowed(kpi_card("En attente (TTC)", "1 250,00 €", "Factures émises non réglées", accent, "receipt", p),
                       {500, 300});
        // Quads come in painting order: the card first, then the badge on top of it. The indexes
        // below depend on there being exactly these two.
        ASSERT_EQ(owned.rec.quads.size(), 2u);
        const ui::Quad& card = owned.rec.quads[0];
        const ui::Quad& badge = owned.rec.quads[1];
        EXPECT_EQ(card.background, p.surface_raised);
        EXPECT_EQ(card.border, (ui::Border{p.border_strong, 1, 10}));
        EXPECT_EQ(card.shadow.offset, (ui::Vector{0, 2}));
        EXPECT_FLOAT_EQ(card.bounds.width, 500);
        EXPECT_EQ(badge.background, accent.with_alpha(0.14f));
        EXPECT_EQ(badge.border.radius, ui::Radius(999));
        // The badge stops 16 before the card's right edge, which is the card's padding.
        EXPECT_FLOAT_EQ(badge.bounds.right(), 500 - 16);
        expect_recipe(owned.rec, "En attente (TTC)", 12, p.text_muted);
        expect_recipe(owned.rec, "1 250,00 €", 26, p.text);
        expect_recipe(owned.rec, "Factures émises non réglées", 11, p.text_faint);
        EXPECT_EQ(owned.rec.mesh_colors.front(), accent);
        ASSERT_EQ(borrowed.rec.quads.size(), 2u);
        EXPECT_EQ(borrowed.rec.quads[1].bounds, badge.bounds);
        EXPECT_EQ(borrowed.rec.text("1 250,00 €").bounds, owned.rec.text("1 250,00 €").bounds);
    }
}

TEST(Blocks, ScrollWrappersKeepTheirPaddings) {
    {
        // Built by the caller and moved in, so its own spacing of 5 has to survive the wrapping.
        ui::Row r = ui::row(ui::text("a"), ui::text("b")).spacing(5);
        ViewTester t(ui::column(ui::Element(scrollable_row(std::move(r), kLight))), {600, 400});
        const Rect scroll = t.find_all("scrollable").at(0).bounds;
        const Rect a = t.find_text("a")->bounds, b = t.find_text("b")->bounds;
        EXPECT_FLOAT_EQ(b.x - a.right(), 5);
        EXPECT_FLOAT_EQ(scroll.bottom() - a.bottom(), 9);  // nothing to scroll, the bottom padding stays
        EXPECT_FLOAT_EQ(scroll.right() - b.right(), 2);
    }
    {
        ui::Column c = ui::column(ui::text("un"), ui::text("deux")).spacing(4);
        ViewTester t(ui::column(ui::Element(scrollable_column(std::move(c), kLight))).width(ui::Fill), {600, 400});
        const Rect scroll = t.find_all("scrollable").at(0).bounds;
        const Rect un = t.find_text("un")->bounds, deux = t.find_text("deux")->bounds;
        EXPECT_FLOAT_EQ(deux.y - un.bottom(), 4);
        // The scrollable fills the width it is offered, which keeps its bar at the edge of the
        // area rather than beside the text.
        EXPECT_FLOAT_EQ(scroll.width, 600);
        EXPECT_FLOAT_EQ(scroll.bottom() - deux.bottom(), 2);
        // A lower bound only, since a short text need not reach the right padding of 12.
        EXPECT_GE(scroll.right() - un.right(), 12);
    }
    {
        // The caller still sizes the scrollable before it becomes an element.
        ui::Column c = ui::column();
        for (int i = 0; i < 50; ++i) c.push(ui::text("ligne " + std::to_string(i)));
        // The height is set on the returned scrollable, so the function must hand back that type
        // and not a finished element. Fifty lines of content must not stretch the 310 asked for.
        ViewTester t(ui::column(ui::Element(scrollable_column(std::move(c), kLight).height(ui::Fixed(310)))));
        EXPECT_FLOAT_EQ(t.find_all("scrollable").at(0).bounds.height, 310);
    }
}

TEST(Blocks, TextFieldIsThePlainInput) {
    ui::TextInput f = text_field("Rechercher", "");
    // These questions come before the field is moved into the tester.
    EXPECT_EQ(f.placeholder(), "Rechercher");
    EXPECT_FALSE(f.enabled());  // no handler until the caller adds one
    ViewTester t(ui::column(ui::Element(std::move(f))).width(ui::Fill), {500, 200});
    EXPECT_FLOAT_EQ(t.find_all("text_input").at(0).bounds.width, 500);
}

TEST(Icons, EveryNameHasItsOwnDrawing) {
    // Collects the distinct drawings, to be counted against the number of names at the end.
    std::set<std::string_view> paths;
    for (std::string_view name : kIconNames) {
        const std::string_view d = icon_path(name);
        // An unknown name gets the same path as the empty one, so this catches a listed name
        // without a drawing of its own.
        EXPECT_NE(d, icon_path("")) << name;
        paths.insert(d);
        EXPECT_TRUE(ui::svg::parse_path_data(d).path) << name << ": " << ui::svg::parse_path_data(d).error;
        EXPECT_TRUE(icon(name, 16, Color::white()).valid()) << name;
    }
    // Equal counts mean that no two names share a drawing and that no name is listed twice.
    EXPECT_EQ(paths.size(), kIconNames.size());
    EXPECT_EQ(icon_path("x"), "M18 6 6 18 M6 6l12 12");
    EXPECT_EQ(icon_path("moon"), "M12 3a6 6 0 0 0 9 9 9 9 0 1 1-9-9Z");
    EXPECT_EQ(icon_path("zoom-out"), "M11 3a8 8 0 1 0 0 16a8 8 0 1 0 0-16z M21 21l-4.35-4.35 M8 11h6");
}

TEST(Icons, UnknownNamesDrawTheCentreDot) {
    // Names match exactly: a capital or a trailing space is enough to get the dot.
    for (std::string_view name : {"", "Search", "search ", "bus-stop", "X"}) EXPECT_EQ(icon_path(name), "M12 12h.01");
    EXPECT_EQ(icon_svg("nope"),
              R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="white" )"
              R"(stroke-width="1.9" stroke-linecap="round" stroke-linejoin="round"><path d="M12 12h.01"/></svg>)");
    // The dot is drawn, in the icon's colour, at the centre of its box.
    Drawn d(icon("Search", 24, kLight.accent));
    ASSERT_FALSE(d.rec.mesh_colors.empty());
    // The path is a line only 0.01 long; it shows as a dot because the stroke is 1.9 wide with
    // round caps.
    EXPECT_EQ(d.rec.mesh_colors.front(), kLight.accent);
}

TEST(Icons, IconSizeIsBothWays) {
    ViewTester t(ui::column(ui::Element(icon("bus", 14, Color::white()))));
    const Rect b = t.find_all("svg").at(0).bounds;
    EXPECT_FLOAT_EQ(b.width, 14);
    EXPECT_FLOAT_EQ(b.height, 14);
}

// Channels are limited to 0..1, multiplied by 255 and cut, not rounded: 0.5 gives 127.5 and so 7f,
// 0.999 gives 254.7 and so fe, 1.2 gives ff and -0.3 gives 00. Alpha is not written.
TEST(Logo, ColoursAreWrittenAsTruncatedLowerCaseHex) {
    struct Case {
        Color c;
        const char* hex;
    } cases[] = {
        {{0.5f, 0, 1, 1}, "#7f00ff"},
        {Color::hex(0x12D696), "#12d696"},
        {{1.2f, -0.3f, 0.999f, 1}, "#ff00fe"},
        {{0, 0, 0, 0}, "#000000"},
    };
    for (const Case& c : cases) EXPECT_EQ(hex_color_text(c.c), c.hex);
    const std::string svg = brand_logo_svg({0.5f, 0, 1, 1}, Color::white());
    EXPECT_NE(svg.find(R"(viewBox="0 0 40 40")"), std::string::npos);
    EXPECT_NE(svg.find(R"(<rect width="40" height="40" rx="11" fill="#7f00ff"/>)"), std::string::npos);
    EXPECT_NE(svg.find(R"(<circle cx="29" cy="11" r="3.2" fill="#ffffff"/>)"), std::string::npos);
    // SVG paints in document order, so the square must come first or it would cover the path and
    // the circle.
    EXPECT_LT(svg.find("<rect"), svg.find("<path"));
    EXPECT_LT(svg.find("<path"), svg.find("<circle"));
    ui::Svg logo = brand_logo(44, kLight.accent, kLight.on_accent);
    EXPECT_TRUE(logo.valid()) << logo.error();
    Drawn d(ui::column(ui::Element(brand_logo(44, kLight.accent, kLight.on_accent))));
    // At least one mesh each for the square, the path and the circle.
    ASSERT_GE(d.rec.mesh_colors.size(), 3u);
    EXPECT_EQ(d.rec.mesh_colors.front(), kLight.accent);  // not tinted: the square keeps its colour
}

TEST(ColorText, ParseHexColor) {
    // Its values, alpha included, match none of the colours expected from valid text, so a
    // fallback cannot be mistaken for a parsed colour.
    const Color fallback{0.1f, 0.2f, 0.3f, 0.4f};
    const Color green = Color::rgb8(18, 214, 150);
    struct Case {
        // Empty stands for a missing setting, which is treated like unreadable text.
        std::optional<std::string_view> text;
        Color want;
    } cases[] = {
        {"#12D696", green},
        {"12d696", green},
        {"##12d696", green},
        {"  #12D696\t", green},
        {"#FFF", Color::white()},
        {"#abc", Color::rgb8(0xAA, 0xBB, 0xCC)},
        {"#80FF0000", Color::rgb8(255, 0, 0)},
        {"#12345", fallback},
        {"#GG0000", fallback},
        {"#12 D69", fallback},
        {"#ZZ12D696", fallback},
        {"", fallback},
        {"#", fallback},
        {std::nullopt, fallback},
    };
    // Surrounding blanks and leading # signs are dropped, then 3, 6 or 8 digits are accepted.
    // Three digits are doubled, so "#abc" is AA BB CC. With eight, the first pair is left out of
    // the colour, so "#80FF0000" is pure red, yet it must still be hexadecimal: "#ZZ12D696" gives
    // the fallback.
    for (const Case& c : cases) {
        EXPECT_EQ(parse_hex_color(c.text, fallback), c.want) << (c.text ? std::string(*c.text) : "(absent)");
    }
}

}  // namespace
}  // namespace melvora::views
