// The network layer's frame: emphasis and dimming, colours per base map and palette, labels by
// zoom, depots, the itinerary being drawn, route risks; and the canvas's size report.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/message/map.hpp"
#include "map/camera.hpp"
#include "test_ids.hpp"
#include "ui/testing/recording_renderer.hpp"
#include "ui/widgets/canvas_renderer.hpp"
#include "views/network_map/network_layer.hpp"
#include "views/network_map/overlay.hpp"

namespace melvora::views::map {

using namespace melvora::map;
namespace {

// Draws whole frames of the network layer and its overlay into a recording renderer, then searches
// the recorded meshes, texts and quads. Each test adjusts the fixture's scene or inputs before
// drawing, since the inputs point at the fixture's own data and are read at draw time. Colours are
// the main evidence: a segment is recognised by its line's red or blue, or by the palette colour
// that replaces it. The overlay tests use frames of their own width, and the last test checks the
// size report without drawing.
Uuid layer_id(int n) { return app::test::numbered_uuid(n); }

// The tolerance lets a channel be off by one 8-bit step (about 0.0039) but not two. Alpha is
// compared as well, so a dimmed colour does not pass for the full one.
bool near(ui::Color a, ui::Color b) {
    return std::fabs(a.r - b.r) < 0.005f && std::fabs(a.g - b.g) < 0.005f && std::fabs(a.b - b.b) < 0.005f &&
           std::fabs(a.a - b.a) < 0.005f;
}

// An 800 × 600 canvas centred on (0.5, 0.5): stops 1 and 2 (a depot) 100 px apart on a line, and
// two segments, one of line 30 (red) and one of line 31 (blue), drawn 80 px apart.
struct LayerFixture {
    // These four members are built in the order they are declared and each uses one before it, so
    // they cannot be reordered.
    ui::testing::ViewTester tester{ui::space(), {200, 200}};
    ui::testing::RecordingRenderer rec{tester.context().renderer()};
    ui::canvas::Frame frame{rec, ui::Rect{0, 0, 800, 600}, 1.0f};
    ui::canvas::FrameRenderer known{frame, rec};  // the layer keeps its drawing as on screen
    NetworkMapDto map;
    app::MapScene scene;
    // Holds pointers to the map, scene, itinerary and risks of this same object; a copied fixture
    // would still draw the data of the first one.
    NetworkLayerInputs in;
    MapGestureState gesture;
    std::vector<Uuid> itinerary;
    std::vector<RouteRiskDto> risks;

    explicit LayerFixture(double zoom = 13) {
        in.camera = app::MapCamera{0.5, 0.5, zoom, {800, 600}};
        // Offsets are given in pixels and divided by the world's width, so the drawing is the same
        // at every zoom: stops at x = 350 and 450 on y = 300, segments from x = 250 to 550 on y =
        // 340 and 420.
        const double W = world_size(zoom);
        for (int i = 0; i < 2; ++i) {
            app::MapScenePoint p;
            p.stop_id = layer_id(i + 1);
            p.x = 0.5 + (i * 100 - 50) / W;
            p.y = 0.5;
            p.name = i == 0 ? "Gare" : "Dépôt Nord";
            p.kind = i == 0 ? 0 : 2;
            p.wheelchair_accessible = true;
            // Taken before the push, so the size is the index the point is about to get.
            scene.point_index[p.stop_id] = scene.points.size();
            scene.points.push_back(p);
        }
        for (int i = 0; i < 2; ++i) {
            app::MapSegment s;
            s.points = {{0.5 - 150 / W, 0.5 + (40 + 80 * i) / W}, {0.5 + 150 / W, 0.5 + (40 + 80 * i) / W}};
            s.min_x = s.points[0].x;
            s.max_x = s.points[1].x;
            // The segment is horizontal, so a single y serves as both limits.
            s.min_y = s.max_y = s.points[0].y;
            s.line_ids = {layer_id(30 + i)};
            s.route_ids = {layer_id(40 + i)};
            s.link_id = layer_id(50 + i);
            s.color = i == 0 ? "#FF0000" : "#0000FF";
            scene.segments.push_back(s);
        }
        MapLineDto red;
        red.id = layer_id(30);
        red.color = "#FF0000";
        MapRouteDto route;
        route.id = layer_id(40);
        route.stopIds = {layer_id(1)};
        red.routes = {route};
        map.lines = {red};
        in.map = &map;
        in.scene = &scene;
        in.basemap = app::Basemap::None;
        in.palette = theme::light_palette();
        in.itinerary = &itinerary;
        in.route_risks = &risks;
    }
    void draw(std::optional<ui::Point> pointer = std::nullopt) { draw_network_map(frame, in, gesture, pointer); }
    // Tells that some mesh had this colour, not which one, so the tests give whatever they look
    // for a colour of its own.
    bool drew_colour(ui::Color c) const {
        return std::any_of(rec.mesh_colors.begin(), rec.mesh_colors.end(), [&](ui::Color m) { return near(m, c); });
    }
    // Compares the whole text, so "1" is not found inside a longer label.
    bool drew_text(std::string_view t) const {
        return std::any_of(rec.texts.begin(), rec.texts.end(), [&](const auto& d) { return d.text == t; });
    }
};

const ui::Color kRed{1, 0, 0, 1}, kBlue{0, 0, 1, 1};

TEST(NetworkLayer, NothingSelectedDrawsEverySegmentAtFullOpacityWithHalos) {
    LayerFixture f;
    f.draw();
    EXPECT_TRUE(f.drew_colour(kRed));
    EXPECT_TRUE(f.drew_colour(kBlue));
    EXPECT_TRUE(f.drew_colour(ui::Color::rgb8(255, 255, 255, 0.92f)));  // light halo
    EXPECT_FALSE(f.drew_colour(kBlue.with_alpha(0.3f)));
}

TEST(NetworkLayer, ASelectedLineDimsTheOthersAndASelectedLinkAloneDoesNot) {
    LayerFixture f;
    f.in.selected_line = layer_id(30);
    f.draw();
    EXPECT_TRUE(f.drew_colour(kBlue.with_alpha(0.3f)));
    // No mesh may have full blue any more: the dimmed segment replaces the opaque one and is not
    // laid over it.
    EXPECT_FALSE(f.drew_colour(kBlue));
    EXPECT_TRUE(f.drew_colour(kRed));

    LayerFixture g;
    // Link 51 belongs to the blue segment, so red stands for everything that is not selected.
    g.in.selected_link = layer_id(51);
    g.draw();
    EXPECT_TRUE(g.drew_colour(g.in.palette.accent));
    EXPECT_TRUE(g.drew_colour(kRed));
    EXPECT_FALSE(g.drew_colour(kBlue));  // the link is drawn in the accent colour, nothing is dimmed
    EXPECT_FALSE(g.drew_colour(kRed.with_alpha(0.3f)));
}

TEST(NetworkLayer, LineColoursAreAdjustedByThePaletteAndProvisionalOnesAreDanger) {
    {
        LayerFixture f;
        f.scene.segments[0].color = "#FFFFFF";
        f.draw();
        // White is brought down to 0.65 under the light palette, and black is raised by the same
        // 0.35 under the dark one, so neither line vanishes into its background.
        EXPECT_TRUE(f.drew_colour({0.65f, 0.65f, 0.65f, 1}));
    }
    {
        LayerFixture f;
        f.in.palette = theme::dark_palette();
        f.scene.segments[0].color = "#000000";
        f.draw();
        EXPECT_TRUE(f.drew_colour({0.35f, 0.35f, 0.35f, 1}));
    }
    {
        LayerFixture f;
        // The segment has no colour of its own here; the danger colour comes from the provisional
        // flag.
        f.scene.segments[0].color.reset();
        f.scene.segments[0].provisional = true;
        f.draw();
        EXPECT_TRUE(f.drew_colour(f.in.palette.danger));
    }
}

TEST(NetworkLayer, TheEsriMapHasNoWashAndDarkLabelsInTheLightTheme) {
    LayerFixture osm;
    osm.in.basemap = app::Basemap::Osm;
    osm.draw();
    // The wash has to be the first quad, as one drawn later would also veil what lies beneath it.
    ASSERT_FALSE(osm.rec.quads.empty());
    ASSERT_TRUE(osm.rec.quads.front().background);
    EXPECT_TRUE(near(*osm.rec.quads.front().background, ui::Color::rgb8(255, 255, 255, 0.2f)));

    LayerFixture esri;
    esri.in.basemap = app::Basemap::Esri;
    esri.draw();
    EXPECT_TRUE(std::none_of(esri.rec.quads.begin(), esri.rec.quads.end(), [](const ui::Quad& q) {
        return q.bounds.width == 800 && q.bounds.height == 600;
    }));
    EXPECT_TRUE(esri.drew_colour(ui::Color::rgb8(7, 11, 19, 0.9f)));  // dark halo
    // The depot's label is used because it is drawn at any zoom, whereas "Gare" depends on the
    // zoom.
    ASSERT_TRUE(esri.rec.text_color("Dépôt Nord"));
    EXPECT_TRUE(near(*esri.rec.text_color("Dépôt Nord"), ui::Color::rgb8(255, 255, 255, 1)));
}

TEST(NetworkLayer, LabelsFollowTheZoomAndDepotsAlwaysHaveOne) {
    struct Case {
        double zoom;
        bool names;
        bool gare;
    };
    // With names off, "Gare" is missing at 12.5 and present at 14; with names on it shows even at
    // 9. The depot's name is expected in all four cases.
    for (const Case& c : {Case{5, false, false}, Case{12.5, false, false}, Case{14, false, true}, Case{9, true, true}}) {
        LayerFixture f(c.zoom);
        f.in.show_stop_names = c.names;
        f.draw();
        EXPECT_TRUE(f.drew_text("Dépôt Nord")) << c.zoom;
        EXPECT_EQ(f.drew_text("Gare"), c.gare) << c.zoom << " " << c.names;
    }
    // A hovered stop is labelled at any zoom.
    LayerFixture f(10);
    // Stop 1 is at (350, 300), so this pointer is 10 px from its centre, still close enough to
    // count as hovering.
    f.draw(ui::Point{350 + 10, 300});
    EXPECT_TRUE(f.drew_text("Gare"));
}

TEST(NetworkLayer, ItineraryNumbersKeepTheirPlaceWhenAStopHasNoPoint) {
    LayerFixture f;
    // Id 77 has no point in the scene. Numbers come from the place in the itinerary, so stop 2
    // keeps "3" and no "2" appears; counting only the drawn stops would shift every later number.
    f.itinerary = {layer_id(1), layer_id(77), layer_id(2)};
    f.draw();
    EXPECT_TRUE(f.drew_text("1"));
    EXPECT_FALSE(f.drew_text("2"));
    EXPECT_TRUE(f.drew_text("3"));
}

TEST(NetworkLayer, OnlyHighRisksAreDrawnInDanger) {
    LayerFixture f;
    RouteRiskDto risk;
    risk.severity = "high";
    f.risks = {risk};
    f.draw();
    EXPECT_TRUE(f.drew_colour(f.in.palette.warning));
    EXPECT_FALSE(f.drew_colour(f.in.palette.danger));
    LayerFixture g;
    // The same word with a capital: the severity is matched by exact case, so "high" above gets
    // only the warning colour.
    risk.severity = "High";
    g.risks = {risk};
    g.draw();
    EXPECT_TRUE(g.drew_colour(g.in.palette.danger));
}

TEST(MapOverlay, OnANarrowMapTheScaleBarGoesAboveTheStatusLine) {
    for (const float width : {1200.0f, 480.0f}) {
        LayerFixture f;
        // The fixture's frame is fixed at 800 px, so another one of the wanted width is put over
        // the same recorder.
        ui::canvas::Frame frame{f.rec, ui::Rect{0, 0, width, 600}, 1.0f};
        draw_map_overlay(frame, f.in, std::nullopt);
        const std::string label = scale_bar(0.5, 13).label;
        const float bar_y = f.rec.text(label).bounds.y;
        // The text is rebuilt with the fixture's own counts, since it has to match the drawn one
        // exactly to be found.
        const float status_y = f.rec.text(status_text(13, 1, 2, 2, app::Basemap::None)).bounds.y;
        if (width > 1000) EXPECT_NEAR(bar_y, status_y, 6) << "side by side";
        else EXPECT_LT(bar_y + 20, status_y) << "above";
    }
}

// A status line wider than the map breaks between its parts: every line inside the map, each
// read in turn gives the whole text, and the scale bar stays above the top line.
TEST(MapOverlay, ALongStatusLineBreaksBetweenItsPartsInsideTheMap) {
    for (const app::Basemap basemap : {app::Basemap::None, app::Basemap::OsmDark}) {
        for (const float width : {1200.0f, 420.0f, 300.0f, 170.0f}) {
            LayerFixture f;
            f.in.basemap = basemap;
            ui::canvas::Frame frame{f.rec, ui::Rect{0, 0, width, 600}, 1.0f};
            draw_map_overlay(frame, f.in, std::nullopt);
            const std::string whole = status_text(13, 1, 2, 2, basemap);
            std::vector<ui::testing::RecordingRenderer::DrawnText> lines;
            // Status lines are told from the other texts by their size of 11 and their left edge
            // at x = 20.
            for (const auto& t : f.rec.texts)
                if (t.style.size == 11 && std::abs(t.bounds.x - 20) < 0.5f) lines.push_back(t);
            ASSERT_FALSE(lines.empty()) << width;
            std::string read;
            for (std::size_t i = 0; i < lines.size(); ++i) {
                // The separator is put back between lines, so the result equals the whole text
                // only if each break falls on a separator and nothing is lost or repeated.
                read += (i ? " · " : "") + lines[i].text;
                // The text must end 12 px before the right edge, give or take 1 px: at a width of
                // 170 that is x = 159.
                EXPECT_LE(lines[i].bounds.right(), width - 12 + 1) << width << ": \"" << lines[i].text << "\" is cut";
                EXPECT_LE(lines[i].bounds.bottom(), 600 - 8) << width;
                if (i) {
                    EXPECT_GT(lines[i].bounds.y, lines[i - 1].bounds.y + 10) << width;
                }
            }
            EXPECT_EQ(read, whole) << width;
            // At 1200 and 420 the status fits on one line; at 300 and 170 it has to break.
            EXPECT_EQ(lines.size() == 1, width > 350) << width;
            const float bar_bottom = f.rec.text(scale_bar(0.5, 13).label).bounds.bottom();
            // At 1200 the bar sits beside the status, so the order from top to bottom is checked
            // only on the narrower maps.
            if (width < 1000) {
                EXPECT_LT(bar_bottom, lines.front().bounds.y) << width << ": the scale bar over the status";
            }
        }
    }
}

TEST(NetworkLayer, TheCanvasReportsADrawnSizeTheCameraDoesNotHold) {
    const app::MapCamera cam{0.3, 0.4, 12, {960, 640}};
    // A difference of 0.2 px is not reported, so fractions of a pixel in the layout cause no
    // message.
    EXPECT_FALSE(canvas_size_report(cam, {960.2f, 640}));
    const auto report = canvas_size_report(cam, {1400, 900});
    ASSERT_TRUE(report);
    // The new size travels in a pan of zero distance, which hands over the width and height
    // without moving the map.
    const auto* pan = report->get_if<app::MapPanned>();
    ASSERT_TRUE(pan);
    EXPECT_EQ(pan->dx, 0);
    EXPECT_EQ(pan->dy, 0);
    EXPECT_EQ(pan->width, 1400);
    EXPECT_EQ(pan->height, 900);
}

}  // namespace
}  // namespace melvora::views::map
