#include "ui/widgets/text.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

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

std::string cut_to_width(Renderer& r, std::string_view content, float size, float room) {
    const auto width = [&](std::string_view t) { return r.measure_text(t, size, size, kInfinity, Wrapping::None).width; };
    if (width(content) <= room) return std::string(content);
    // The longest prefix of whole code points that fits with "…", by halving.
    std::vector<std::size_t> ends;
    for (std::size_t i = 1; i <= content.size(); ++i)
        if (i == content.size() || (static_cast<unsigned char>(content[i]) & 0xC0) != 0x80) ends.push_back(i);
    const auto with_ellipsis = [&](std::size_t end) {
        std::string cut(content.substr(0, end));
        while (!cut.empty() && cut.back() == ' ') cut.pop_back();
        return cut + "\u2026";
    };
    std::size_t lo = 0, hi = ends.size();  // ends[0, lo) fit; ends[hi, …) do not
    while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        if (width(with_ellipsis(ends[mid])) <= room) lo = mid + 1;
        else hi = mid;
    }
    return lo == 0 ? std::string("\u2026") : with_ellipsis(ends[lo - 1]);
}

Node Text::layout(StateNode&, const Limits& limits, LayoutContext& ctx) {
    const Limits l = limits.width(width_).height(height_);
    const float size = size_.value_or(ctx.default_text_size);
    Size measured = ctx.renderer.measure_text(content_, size, size * line_height_, l.max().width, wrapping_);
    // Cut to the room it is given, drawn with "…".
    if (one_line_) measured.width = std::min(measured.width, l.max().width);
    return Node(l.resolve(width_, height_, measured));
}

bool Text::layout_key(LayoutKey& key) const {
    key.add(std::string_view(content_));
    key.add(std::bit_cast<std::uint32_t>(size_.value_or(-1.0f)), std::bit_cast<std::uint32_t>(line_height_));
    key.add(width_);
    key.add(height_);
    key.add((std::uint32_t{1} << 8) | static_cast<std::uint32_t>(wrapping_), one_line_ ? 1u : 0u);
    return true;
}

void Text::draw(const StateNode&, DrawContext& ctx, const Node& node, Cursor) const {
    const float size = size_.value_or(ctx.default_text_size);
    TextStyle style{size, size * line_height_, color_.value_or(ctx.text_color), align_x_, align_y_, wrapping_};
    if (one_line_) {
        ctx.renderer.draw_text(cut_to_width(ctx.renderer, content_, size, node.bounds.width + 0.5f), node.bounds, style);
        return;
    }
    ctx.renderer.draw_text(content_, node.bounds, style);
}

}  // namespace melvora::ui
