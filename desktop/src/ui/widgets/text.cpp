/*
 * Measures, cuts and draws runs of text. Long content is first capped by characters and lines,
 * which needs no renderer; cutting to a box happens at each draw, since it depends on the width
 * the node was given. Both box cuts share one search over code point ends and differ only in the
 * test they pass to it. Layout must therefore reserve the room that drawing will later cut to.
 */
#include "ui/widgets/text.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

namespace melvora::ui {

// The result views either `content` or `cut`, so both must outlive it; `cut` is written only when
// something is removed.
std::string_view shown_text(std::string_view content, std::string& cut) {
    // As many bytes as characters at most, and no line break: nothing to cut.
    if (content.size() <= kTextShownChars && std::memchr(content.data(), '\n', content.size()) == nullptr) return content;
    std::size_t chars = 0, lines = 1;
    for (std::size_t i = 0; i < content.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(content[i]);
        // Continuation bytes are skipped, so characters are counted at their first byte and a cut
        // never splits one.
        if ((c & 0xC0) == 0x80) continue;
        // The counters are compared before they grow: 1000 characters pass and the 1001st cuts.
        // Lines start at 1, so the 20th line break cuts, even with nothing after it.
        if (chars++ == kTextShownChars || (c == '\n' && lines++ == kTextShownLines)) {
            cut.assign(content.substr(0, i));
            cut += "\u2026";
            return cut;
        }
    }
    return content;
}

namespace {

/// The longest prefix of whole code points of `content` that `fits` with "…" after it.
template <class Fits>
std::string longest_fitting(std::string_view content, Fits fits) {
    std::vector<std::size_t> ends;
    // Collects the byte offset after each code point: "aé" gives 1 and 3, never 2. Empty content
    // gives none.
    for (std::size_t i = 1; i <= content.size(); ++i)
        if (i == content.size() || (static_cast<unsigned char>(content[i]) & 0xC0) != 0x80) ends.push_back(i);
    const auto with_ellipsis = [&](std::size_t end) {
        std::string cut(content.substr(0, end));
        while (!cut.empty() && (cut.back() == ' ' || cut.back() == '\n')) cut.pop_back();
        return cut + "\u2026";
    };
    // Halving is valid only if a longer prefix never fits where a shorter one failed.
    std::size_t lo = 0, hi = ends.size();  // ends[0, lo) fit; ends[hi, …) do not
    while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        if (fits(with_ellipsis(ends[mid]))) lo = mid + 1;
        else hi = mid;
    }
    // When no prefix fits, the ellipsis is returned alone, even if it is itself too wide.
    return lo == 0 ? std::string("\u2026") : with_ellipsis(ends[lo - 1]);
}

}  // namespace

std::string cut_to_width(Renderer& r, std::string_view content, float size, float room) {
    const auto fits = [&](std::string_view t) { return r.measure_text(t, size, size, kInfinity, Wrapping::None).width <= room; };
    if (fits(content)) return std::string(content);
    return longest_fitting(content, fits);
}

std::string cut_to_lines(Renderer& r, std::string_view content, float size, float line_height, float room,
                         Wrapping wrapping, std::size_t lines) {
    // The small slack absorbs float rounding, so a text exactly `lines` high is not cut.
    const float most = line_height * static_cast<float>(lines) + 0.01f;
    const auto fits = [&](std::string_view t) { return r.measure_text(t, size, line_height, room, wrapping).height <= most; };
    if (fits(content)) return std::string(content);
    return longest_fitting(content, fits);
}

Node Text::layout(StateNode&, const Limits& limits, LayoutContext& ctx) {
    const Limits l = limits.width(width_).height(height_);
    const float size = size_.value_or(ctx.default_text_size);
    Size measured = ctx.renderer.measure_text(content_, size, size * line_height_, l.max().width, wrapping_);
    // Cut to the room it is given, drawn with "…".
    if (max_lines_ == 1) measured.width = std::min(measured.width, l.max().width);
    if (max_lines_ > 1) {
        measured.width = std::min(measured.width, l.max().width);
        // With size 10, line height 1.3 and 3 lines, the height stops at 39.
        measured.height = std::min(measured.height, size * line_height_ * static_cast<float>(max_lines_));
    }
    return Node(l.resolve(width_, height_, measured));
}

bool Text::layout_key(LayoutKey& key) const {
    key.add(std::string_view(content_));
    // An unset size is keyed as -1. Colour and alignment are left out because only drawing reads
    // them.
    key.add(std::bit_cast<std::uint32_t>(size_.value_or(-1.0f)), std::bit_cast<std::uint32_t>(line_height_));
    key.add(width_);
    key.add(height_);
    key.add((std::uint32_t{1} << 8) | static_cast<std::uint32_t>(wrapping_), max_lines_);
    return true;
}

void Text::draw(const StateNode&, DrawContext& ctx, const Node& node, Cursor) const {
    const float size = size_.value_or(ctx.default_text_size);
    TextStyle style{size, size * line_height_, color_.value_or(ctx.text_color), align_x_, align_y_, wrapping_};
    if (max_lines_ == 1) {
        // Half a unit of slack keeps a box sized to its own text from cutting it through rounding.
        ctx.renderer.draw_text(cut_to_width(ctx.renderer, content_, size, node.bounds.width + 0.5f), node.bounds, style);
        return;
    }
    if (max_lines_ > 1) {
        ctx.renderer.draw_text(cut_to_lines(ctx.renderer, content_, size, size * line_height_, node.bounds.width + 0.5f,
                                            wrapping_, max_lines_),
                               node.bounds, style);
        return;
    }
    ctx.renderer.draw_text(content_, node.bounds, style);
}

}  // namespace melvora::ui
