#pragma once

#include "ui/core/builder.hpp"
#include "ui/core/widget.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace melvora::ui {

/// The most characters and lines a text shows: beyond, it is cut and ends with "…" (no screen
/// shows more in one run, and the server's texts are of any length).
inline constexpr std::size_t kTextShownChars = 1000;
inline constexpr std::size_t kTextShownLines = 20;

/// `content` cut after `kTextShownChars` characters (code points) or `kTextShownLines` lines,
/// with "…".
[[nodiscard]] std::string_view shown_text(std::string_view content, std::string& cut);

class Renderer;
/// `content` as drawn in `room` on one line: whole, or its longest prefix of whole code points
/// that fits with "…" after it.
[[nodiscard]] std::string cut_to_width(Renderer& r, std::string_view content, float size, float room);
/// `content` as drawn in `room` wrapped at most `lines` lines high (each `line_height`): whole, or
/// its longest prefix of whole code points that fits with "…" after it.
[[nodiscard]] std::string cut_to_lines(Renderer& r, std::string_view content, float size, float line_height, float room,
                                       Wrapping wrapping, std::size_t lines);

/// A run of text; its line height is 1.3 times its size unless set.
class Text final : public Widget {
public:
    /// The text is copied into the widget (short texts in place, longer ones from the pool).
    explicit Text(std::string_view content) {
        std::string cut;
        const std::string_view shown = shown_text(content, cut);
        content_.assign(shown.data(), shown.size());
    }

    MELVORA_UI_SETTER(Text, size, float, size_)
    MELVORA_UI_SETTER(Text, color, Color, color_)
    /// Line height as a factor of the size.
    MELVORA_UI_SETTER(Text, line_height, float, line_height_)
    MELVORA_UI_SETTER(Text, width, Length, width_)
    MELVORA_UI_SETTER(Text, height, Length, height_)
    MELVORA_UI_SETTER(Text, align_x, Alignment, align_x_)
    MELVORA_UI_SETTER(Text, align_y, Alignment, align_y_)
    MELVORA_UI_SETTER(Text, wrapping, Wrapping, wrapping_)
    /// One line, cut with "…" to the width it is given (a cell or a chip that a long text must
    /// not overflow).
    Text& one_line() & {
        max_lines_ = 1;
        wrapping_ = Wrapping::None;
        for (char& c : content_)
            if (c == '\n' || c == '\r' || c == '\t') c = ' ';
        return *this;
    }
    Text&& one_line() && { return std::move(one_line()); }
    /// At most `n` lines as wrapped in its width, the last cut with "…".
    Text& max_lines(std::uint8_t n) & {
        if (n <= 1) return one_line();
        max_lines_ = n;
        // A word longer than the line breaks inside rather than overflows.
        if (wrapping_ == Wrapping::Word) wrapping_ = Wrapping::WordOrGlyph;
        return *this;
    }
    Text&& max_lines(std::uint8_t n) && { return std::move(max_lines(n)); }

    [[nodiscard]] Length width() const override { return width_; }
    [[nodiscard]] Length height() const override { return height_; }
    [[nodiscard]] std::string_view content() const { return content_; }
    [[nodiscard]] float text_size(float fallback) const { return size_.value_or(fallback); }

    [[nodiscard]] Node layout(StateNode& state, const Limits& limits, LayoutContext& ctx) override;
    void draw(const StateNode& state, DrawContext& ctx, const Node& node, Cursor cursor) const override;
    [[nodiscard]] bool passive() const override { return true; }
    [[nodiscard]] bool layout_key(LayoutKey& key) const override;
    // No children: nothing to walk.
    [[nodiscard]] MouseInteraction mouse_interaction(const StateNode&, const Node&, Cursor) const override {
        return MouseInteraction::None;
    }
    void collect_overlays(StateNode&, const Node&, Vector, std::vector<std::unique_ptr<Overlay>>&) override {}
    void describe(Description& d) const override {
        d.kind = "text";
        d.text = std::string(content_);
    }

private:
    std::basic_string<char, std::char_traits<char>, pool::Allocator<char>> content_;
    std::optional<float> size_;
    std::optional<Color> color_;
    float line_height_ = 1.3f;
    Length width_ = Shrink;
    Length height_ = Shrink;
    Alignment align_x_ = Alignment::Start;
    Alignment align_y_ = Alignment::Start;
    Wrapping wrapping_ = Wrapping::Word;
    std::uint8_t max_lines_ = 0;  ///< 0: as many as it takes
};

[[nodiscard]] inline Text text(std::string_view content) { return Text(content); }

}  // namespace melvora::ui
