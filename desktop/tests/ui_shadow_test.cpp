// A box's shadow under an opaque background: drawn as rings around the box instead of whole layers,
// it must give the picture of the layers drawn whole, then the box (every pixel, sampled at the
// pixel centres as OpenGL does), for far fewer pixels drawn.
#include "ui/backend/context.hpp"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace melvora::ui {
namespace {

// In physical pixels; picture() divides by the scale to get the logical size.
constexpr int kWidth = 160, kHeight = 120;

// Starts white, with rows one after another, so pixel (x, y) is at y * kWidth + x. `fragments`
// counts every write, so a pixel covered by three layers counts three times; it is the measure of
// drawing cost.
struct Picture {
    std::vector<std::array<double, 3>> pixels = std::vector<std::array<double, 3>>(kWidth * kHeight, {1, 1, 1});
    long fragments = 0;
};

// Each triangle's pixel centres (a hair off the centre, so that a centre on an edge shared by two
// triangles falls in exactly one), colours interpolated, blended as ImGui's OpenGL backend blends.
void rasterise(const ImDrawList& list, Picture& out) {
    for (const ImDrawCmd& cmd : list.CmdBuffer) {
        // A command owns ElemCount indices from IdxOffset on, three to a triangle, and each index
        // is relative to the command's VtxOffset.
        for (unsigned k = 0; k + 2 < cmd.ElemCount; k += 3) {
            const ImDrawVert* v[3];
            for (int j = 0; j < 3; ++j) v[j] = &list.VtxBuffer[static_cast<int>(cmd.VtxOffset + list.IdxBuffer[static_cast<int>(cmd.IdxOffset + k) + j])];
            const double x0 = v[0]->pos.x, y0 = v[0]->pos.y, x1 = v[1]->pos.x, y1 = v[1]->pos.y, x2 = v[2]->pos.x,
                         y2 = v[2]->pos.y;
            // Twice the signed area. The weights below are divided by it, so the sign cancels and
            // triangles of either winding are filled.
            const double area = (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0);
            // A flat triangle covers nothing and would divide by zero.
            if (area == 0) continue;
            // The triangle's bounding box, clamped to the picture so that shapes reaching past its
            // edge write no pixel outside the array.
            const int xa = std::max(0, static_cast<int>(std::floor(std::min({x0, x1, x2})))),
                      xb = std::min(kWidth - 1, static_cast<int>(std::ceil(std::max({x0, x1, x2})))),
                      ya = std::max(0, static_cast<int>(std::floor(std::min({y0, y1, y2})))),
                      yb = std::min(kHeight - 1, static_cast<int>(std::ceil(std::max({y0, y1, y2}))));
            for (int y = ya; y <= yb; ++y) {
                for (int x = xa; x <= xb; ++x) {
                    // The two offsets differ so that a centre does not stay on a 45 degree edge,
                    // as it would if both moved alike.
                    const double px = x + 0.5 + 1.3e-4, py = y + 0.5 + 2.9e-5;
                    // Each weight is the share of the area facing its corner; the three add up to
                    // 1 and one is negative outside. For corners (0,0), (4,0), (0,4), area 16, the
                    // point (0.5, 0.5) gets 0.75, 0.125 and 0.125.
                    const double w0 = ((x1 - px) * (y2 - py) - (x2 - px) * (y1 - py)) / area;
                    const double w1 = ((x2 - px) * (y0 - py) - (x0 - px) * (y2 - py)) / area;
                    const double w2 = 1 - w0 - w1;
                    if (w0 < 0 || w1 < 0 || w2 < 0) continue;
                    // Counted even when the colour turns out fully transparent, since the pixel is
                    // drawn all the same.
                    ++out.fragments;
                    const double w[3] = {w0, w1, w2};
                    std::array<double, 4> c{};
                    for (int j = 0; j < 3; ++j) {
                        const ImU32 col = v[j]->col;
                        // Unpacks one byte per channel, lowest first, into 0 to 1; channel 3 is
                        // the alpha.
                        for (int ch = 0; ch < 4; ++ch) c[ch] += w[j] * static_cast<double>((col >> (8 * ch)) & 0xFF) / 255.0;
                    }
                    auto& p = out.pixels[static_cast<std::size_t>(y * kWidth + x)];
                    // The colour weighs by its alpha and what is already there by the rest: black
                    // at alpha 0.25 over white leaves 0.75. The order of the triangles therefore
                    // matters.
                    for (int ch = 0; ch < 3; ++ch) p[ch] = c[ch] * c[3] + p[ch] * (1 - c[3]);
                }
            }
        }
    }
}

// Draws with `draw` into a draw list of its own, outside any ImGui frame, and returns the pixels
// it gives.
template <typename Draw>
Picture picture(backend::Context& ctx, float scale, bool antialiased, const Draw& draw) {
    // Must come first: the shared data and style read below belong to the current context.
    ImGui::SetCurrentContext(ctx.imgui());
    ImGui::GetDrawListSharedData()->SetCircleTessellationMaxError(ImGui::GetStyle().CircleTessellationMaxError);  // as a frame does
    ImDrawList list(ImGui::GetDrawListSharedData());
    list._ResetForNewFrame();
    list.Flags = ImDrawListFlags_AllowVtxOffset | (antialiased ? ImDrawListFlags_AntiAliasedFill : 0);
    list.PushClipRectFullScreen();
    // The size is passed in logical units: at scale 1.25 the 160 by 120 picture is 128 by 96.
    ctx.renderer().begin(&list, {kWidth / scale, kHeight / scale}, scale);
    draw(ctx.renderer());
    // Takes the renderer off `list`, which is destroyed on return while the renderer lives on for
    // the next picture.
    ctx.renderer().begin(nullptr, {kWidth / scale, kHeight / scale}, scale);
    Picture p;
    rasterise(list, p);
    return p;
}

TEST(Shadow, RingsUnderAnOpaqueBoxGiveTheWholeLayersPicture) {
    backend::Context ctx(1.0f);
    const Color card = Color::rgb8(250, 251, 253, 1);
    const Color light = Color::hex(0x0F172A, 0.05f), dark{0, 0, 0, 0.25f};
    struct Case {
        std::string name;
        Rect bounds;
        Radius radius;
        Shadow shadow;
        Color background;
        float scale = 1;
        bool antialiased = true;
        bool fewer_pixels = true;  // false: the layers drawn whole, as before
    };
    // The last field is false for two cases. The 16 by 12 box with radius 6 has no room for rings,
    // its corners alone taking up its height, and a translucent box lets the shadow under it show,
    // so its layers cannot be cut out.
    const std::vector<Case> cases{
        {"the theme's card", {30, 20, 90, 60}, 8, {light, {0, 2}, 8}, card},
        {"dark theme, zoomed", {24, 18, 80, 52}, 8, {dark, {0, 2}, 8}, Color::rgb8(30, 41, 59, 1), 1.25f},
        {"top corners only", {30, 20, 90, 60}, Radius(10, 10, 0, 0), {dark, {0, 2}, 8}, card},
        {"square corners", {30, 20, 90, 60}, 0, {dark, {1, 3}, 8}, card},
        {"wide blur, offset both ways", {40, 30, 70, 50}, 6, {dark, {3, 4}, 20}, card},
        {"a large radius", {40, 30, 80, 40}, 16, {dark, {0, 2}, 8}, card},
        {"box smaller than its corners' room", {60, 50, 16, 12}, 6, {dark, {0, 2}, 8}, card, 1, true, false},
        {"without antialiasing", {30, 20, 90, 60}, 8, {dark, {0, 2}, 8}, card, 1, false},
        {"translucent box", {30, 20, 90, 60}, 8, {dark, {0, 2}, 8}, Color::rgb8(250, 251, 253, 0.9f), 1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Border border{Color::rgb8(226, 232, 240, 1), 1, c.radius};
        // Background and shadow go in one call, which lets the renderer leave out what the box
        // will hide.
        const Picture rings = picture(ctx, c.scale, c.antialiased, [&](backend::ImGuiRenderer& r) {
            r.fill_quad({c.bounds, c.background, border, c.shadow});
        });
        // The layers whole (nothing over them yet), then the box without its shadow.
        const Picture whole = picture(ctx, c.scale, c.antialiased, [&](backend::ImGuiRenderer& r) {
            r.fill_quad({c.bounds, std::nullopt, Border{Color::none(), 0, c.radius}, c.shadow});
            r.fill_quad({c.bounds, c.background, border, Shadow{}});
        });
        // The largest difference on any channel of any pixel, with `at` its index. A failure means
        // `worst` is above zero, so `at` is set by the time the message uses it.
        double worst = 0;
        int at = -1;
        for (std::size_t i = 0; i < whole.pixels.size(); ++i) {
            for (int ch = 0; ch < 3; ++ch) {
                if (const double d = std::abs(rings.pixels[i][ch] - whole.pixels[i][ch]); d > worst) {
                    worst = d;
                    at = static_cast<int>(i);
                }
            }
        }
        // One step of an 8-bit colour is about 0.0039, so this allows rounding in the arithmetic
        // but no visible difference. Index 1705 reads as pixel 105,10.
        EXPECT_LT(worst, 1e-6) << "pixel " << at % kWidth << "," << at / kWidth;
        if (c.fewer_pixels) {
            // Equal pictures are not enough: the rings must also save drawing.
            EXPECT_LT(rings.fragments, whole.fragments);
        } else {
            // An equal count shows that the renderer fell back to whole layers.
            EXPECT_EQ(rings.fragments, whole.fragments);
        }
    }
}

}  // namespace
}  // namespace melvora::ui
