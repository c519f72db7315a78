#pragma once

#include "ui/core/geometry.hpp"
#include "ui/core/length.hpp"
#include "ui/core/style.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace melvora::ui {

class ImageHandle;

enum class Wrapping : std::uint8_t { None, Word, Glyph, WordOrGlyph };

/// A filled, bordered, shadowed box.
struct Quad {
    Rect bounds;
    std::optional<Color> background;
    Border border;
    Shadow shadow;
};

/// How a run of text is set.
struct TextStyle {
    float size = 16;
    float line_height = 16 * 1.3f;  ///< absolute, in logical pixels
    Color color = Color::black();
    Alignment align_x = Alignment::Start;
    Alignment align_y = Alignment::Start;
    Wrapping wrapping = Wrapping::Word;
};

/// Triangles with a coverage factor per vertex (for antialiased edges), in logical pixels.
struct Mesh {
    std::vector<Point> positions;
    std::vector<float> coverage;
    std::vector<std::uint32_t> indices;

    [[nodiscard]] bool empty() const { return indices.empty(); }
    std::uint32_t add(Point p, float c = 1) {
        positions.push_back(p);
        coverage.push_back(c);
        return static_cast<std::uint32_t>(positions.size() - 1);
    }
    void triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        indices.push_back(a);
        indices.push_back(b);
        indices.push_back(c);
    }
};

/// What a text input asks the text editor for this frame.
struct TextEditRequest {
    std::uint64_t id = 0;
    Rect bounds;  ///< the text area, inside the padding
    std::string_view value;
    std::string_view placeholder;
    float size = 16;
    float line_height = 20.8f;
    bool secure = false;
    bool enabled = true;
    bool pointer_allowed = true;  ///< false when a layer above takes the pointer
    Color value_color = Color::black();
    Color placeholder_color = Color::hex(0x7C889E);
    Color selection_color = Color::hex(0xB4D5FE);
    std::string* last_emitted = nullptr;  ///< the editor's memory of the last text it reported
    /// The field has the keyboard focus: the editor edits it from this frame on (and stops when
    /// it is false), whatever the editor did by itself (Enter, a press elsewhere).
    bool focused = false;
    /// Taking the focus now selects the whole text (Tab); otherwise the caret goes to the end.
    bool select_all = false;
};

struct TextEditResult {
    bool changed = false;
    std::string text;  ///< the whole new text when changed
    bool submitted = false;
    bool focused = false;         ///< the editor edits the field after this frame
    bool pressed = false;         ///< the editor started editing on a press of the pointer on the field
};

/// The drawing and text services widgets use; the ImGui backend implements it.
/// Coordinates are logical pixels; the renderer applies translations and the scale factor.
class Renderer {
public:
    virtual ~Renderer() = default;

    [[nodiscard]] virtual Size measure_text(std::string_view text, float size, float line_height, float max_width,
                                            Wrapping wrapping) = 0;

    virtual void fill_quad(const Quad& quad) = 0;
    /// Sets the text inside `bounds`, aligned by the style.
    virtual void draw_text(std::string_view text, Rect bounds, const TextStyle& style) = 0;
    virtual void fill_mesh(const Mesh& mesh, Color color) = 0;
    virtual void draw_image(const ImageHandle& image, Rect bounds, float opacity) = 0;

    virtual void push_clip(Rect r) = 0;
    virtual void pop_clip() = 0;
    /// The current clip rectangle in the current (translated) coordinates.
    [[nodiscard]] virtual Rect clip() const = 0;
    virtual void push_translation(Vector v) = 0;
    virtual void pop_translation() = 0;

    virtual TextEditResult edit_text(const TextEditRequest& request) = 0;
    /// The size of one device pixel in logical pixels (the width of antialiased edges).
    [[nodiscard]] virtual float pixel_size() const { return 1; }
};

}  // namespace melvora::ui
