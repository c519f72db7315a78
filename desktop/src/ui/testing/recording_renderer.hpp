#pragma once
// A renderer for headless tests: measures text with the real one and records what is drawn.

#include "ui/core/user_interface.hpp"
#include "ui/testing/view_tester.hpp"

#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace melvora::ui::testing {

class RecordingRenderer final : public Renderer {
public:
    struct DrawnText {
        std::string text;
        Rect bounds;
        TextStyle style;
    };

    explicit RecordingRenderer(Renderer& real) : real_(real) {}

    Size measure_text(std::string_view t, float size, float lh, float max_width, Wrapping w) override {
        ++measures;
        return real_.measure_text(t, size, lh, max_width, w);
    }
    void fill_quad(const Quad& q) override { quads.push_back(q); }
    void draw_text(std::string_view t, Rect b, const TextStyle& s) override { texts.push_back({std::string(t), b, s}); }
    void fill_mesh(const Mesh& m, Color c) override {
        mesh_colors.push_back(c);
        meshes.push_back(m);
    }
    void draw_image(const ImageHandle&, Rect, float) override {}
    void push_clip(Rect r) override { clips.push_back(r); }
    void pop_clip() override { clips.pop_back(); }
    // Translations are not applied: the clips are in layout coordinates, each cut to the ones around it.
    Rect clip() const override {
        Rect r{0, 0, 1e6f, 1e6f};
        for (const Rect& c : clips) r = r.intersection(c);
        return r;
    }
    void push_translation(Vector) override {}
    void pop_translation() override {}
    // Drawn outside a frame: text inputs are recorded, not edited.
    TextEditResult edit_text(const TextEditRequest& r) override {
        edits.push_back({std::string(r.value), std::string(r.placeholder), r.bounds, r.size, r.placeholder_color});
        return {};
    }

    /// A text input as drawn: its value, placeholder, text box, text size and placeholder colour.
    struct DrawnEdit {
        std::string value;
        std::string placeholder;
        Rect bounds;
        float size = 0;
        Color placeholder_color;
    };
    /// The first input showing `placeholder`; throws when none was drawn.
    [[nodiscard]] const DrawnEdit& edit(std::string_view placeholder) const {
        for (const DrawnEdit& d : edits) {
            if (d.placeholder == placeholder) return d;
        }
        throw std::runtime_error("input not drawn: " + std::string(placeholder));
    }

    /// The first drawing of `t`; throws when it was not drawn.
    [[nodiscard]] const DrawnText& text(std::string_view t) const {
        for (const DrawnText& d : texts) {
            if (d.text == t) return d;
        }
        throw std::runtime_error("text not drawn: " + std::string(t));
    }
    [[nodiscard]] std::optional<Color> text_color(std::string_view t) const {
        for (const DrawnText& d : texts) {
            if (d.text == t) return d.style.color;
        }
        return std::nullopt;
    }
    /// Whether `p` lies inside a fully covered triangle of a mesh drawn (the antialiased rims, whose
    /// outer edge has no coverage, do not count).
    [[nodiscard]] bool covers(Point p) const {
        auto side = [](Point a, Point b, Point q) { return (b.x - a.x) * (q.y - a.y) - (b.y - a.y) * (q.x - a.x); };
        for (const Mesh& m : meshes) {
            for (std::size_t i = 0; i + 2 < m.indices.size(); i += 3) {
                const std::uint32_t ia = m.indices[i], ib = m.indices[i + 1], ic = m.indices[i + 2];
                if (m.coverage[ia] < 1 || m.coverage[ib] < 1 || m.coverage[ic] < 1) continue;
                const Point a = m.positions[ia], b = m.positions[ib], c = m.positions[ic];
                const float d1 = side(a, b, p), d2 = side(b, c, p), d3 = side(c, a, p);
                const bool neg = d1 < 0 || d2 < 0 || d3 < 0, pos = d1 > 0 || d2 > 0 || d3 > 0;
                if (!(neg && pos)) return true;
            }
        }
        return false;
    }
    /// The box drawn exactly over `bounds`, if any.
    [[nodiscard]] std::optional<Quad> quad_at(const Rect& bounds) const {
        for (const Quad& q : quads) {
            if (std::abs(q.bounds.x - bounds.x) < 1 && std::abs(q.bounds.y - bounds.y) < 1 &&
                std::abs(q.bounds.width - bounds.width) < 1 && std::abs(q.bounds.height - bounds.height) < 1) {
                return q;
            }
        }
        return std::nullopt;
    }

    std::vector<DrawnText> texts;
    std::vector<Quad> quads;
    std::vector<Color> mesh_colors;
    std::vector<Mesh> meshes;  ///< in the order drawn, with `mesh_colors`
    std::vector<Rect> clips;
    std::vector<DrawnEdit> edits;
    /// How many texts were measured while drawing.
    std::size_t measures = 0;

private:
    Renderer& real_;
};

/// Lays `view` out at `size` and records one frame of drawing, the pointer away from it.
struct Drawn {
    ViewTester tester;
    RecordingRenderer rec;
    explicit Drawn(Element view, Size size = {800, 600}) : tester(std::move(view), size), rec(tester.context().renderer()) {
        Shell shell;
        const Theme theme = Theme::light();
        DrawContext ctx{rec, theme, theme.text, shell, 16};
        tester.ui().draw(ctx);
    }
};

}  // namespace melvora::ui::testing
