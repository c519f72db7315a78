#include "ui/widgets/text.hpp"

#include <bit>
#include <cstring>

namespace melvora::ui {

std::string_view shown_text(std::string_view content, std::string& cut) {
    // As many bytes as characters at most, and no line break: nothing to cut.
    if (content.size() <= kTextShownChars && std::memchr(content.data(), '\n', content.size()) == nullptr) return content;
    std::size_t chars = 0, lines = 1;
    for (std::size_t i = 0; i < content.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(content[i]);
        if ((c & 0xC0) == 0x80) continue;
        if (chars++ == kTextShownChars || (c == '\n' && lines++ == kTextShownLines)) {
            cut.assign(content.substr(0, i));
            cut += "\u2026";
            return cut;
        }
    }
    return content;
}

Node Text::layout(StateNode&, const Limits& limits, LayoutContext& ctx) {
    const Limits l = limits.width(width_).height(height_);
    const float size = size_.value_or(ctx.default_text_size);
    const Size measured = ctx.renderer.measure_text(content_, size, size * line_height_, l.max().width, wrapping_);
    return Node(l.resolve(width_, height_, measured));
}

bool Text::layout_key(LayoutKey& key) const {
    key.add(std::string_view(content_));
    key.add(std::bit_cast<std::uint32_t>(size_.value_or(-1.0f)), std::bit_cast<std::uint32_t>(line_height_));
    key.add(width_);
    key.add(height_);
    key.add((std::uint32_t{1} << 8) | static_cast<std::uint32_t>(wrapping_), 0);
    return true;
}

void Text::draw(const StateNode&, DrawContext& ctx, const Node& node, Cursor) const {
    const float size = size_.value_or(ctx.default_text_size);
    TextStyle style{size, size * line_height_, color_.value_or(ctx.text_color), align_x_, align_y_, wrapping_};
    ctx.renderer.draw_text(content_, node.bounds, style);
}

}  // namespace melvora::ui
