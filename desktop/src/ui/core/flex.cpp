/*
 * Sizes and places the children of a row or column through one routine written in terms of a main
 * and a cross axis. Up to three measuring passes run in a fixed order, since each leaves the next
 * the main-axis room still free and the cross size found so far; placement follows. A second entry
 * point keeps the result as a memo in the box's state node and runs the full layout when that memo
 * does not match.
 */
#include "ui/core/flex.hpp"

#include <bit>

namespace melvora::ui::flex {

namespace {

// Maps main and cross onto width and height, so the passes need no separate row and column
// versions. For a column, pack(30, 80) is 80 wide and 30 high.
struct AxisView {
    Axis axis;
    [[nodiscard]] float main(Size s) const { return axis == Axis::Horizontal ? s.width : s.height; }
    [[nodiscard]] float cross(Size s) const { return axis == Axis::Horizontal ? s.height : s.width; }
    [[nodiscard]] Size pack(float main, float cross) const {
        return axis == Axis::Horizontal ? Size{main, cross} : Size{cross, main};
    }
    [[nodiscard]] Length main_len(const Widget& w) const { return axis == Axis::Horizontal ? w.width() : w.height(); }
    [[nodiscard]] Length cross_len(const Widget& w) const {
        return axis == Axis::Horizontal ? w.height() : w.width();
    }
};

}  // namespace

// `states` is indexed in step with `items`, so it must hold at least as many entries.
Node resolve(Axis axis, const Limits& outer, Length width, Length height, const Padding& padding, float spacing,
             Alignment align_items, std::span<Element> items, std::span<StateNode> states, LayoutContext& ctx) {
    const AxisView ax{axis};
    const Limits limits = outer.width(width).height(height).shrink(padding);
    // The empty test keeps the unsigned `size() - 1` from wrapping round; three items with spacing
    // 10 reserve 20.
    const float total_spacing = spacing * static_cast<float>(items.empty() ? 0 : items.size() - 1);
    const float max_cross = ax.cross(limits.max());

    const bool main_compress = axis == Axis::Horizontal ? limits.compress_width() : limits.compress_height();
    bool cross_compress = axis == Axis::Horizontal ? limits.compress_height() : limits.compress_width();
    const Length cross_own = axis == Axis::Horizontal ? height : width;

    // Across a box that shrinks to its content (itself or through its parent), start from nothing.
    float cross = max_cross;
    if (cross_own.kind == Length::Kind::Shrink || cross_compress) {
        cross = 0;
        // Set even when only the box's own length shrinks, so cross-filling children wait for a
        // later pass instead of being measured against a cross size of 0.
        cross_compress = true;
    }
    const bool child_compress_w = axis == Axis::Horizontal ? main_compress : false;
    const bool child_compress_h = axis == Axis::Horizontal ? false : main_compress;

    float available = ax.main(limits.max()) - total_spacing;
    int fill_main_sum = 0;
    bool some_fill_cross = false;
    Nodes nodes(items.size());

    // Children that do not fill the main axis (all of them when the box shrinks to its content).
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Widget& w = items[i].widget();
        const int fm = ax.main_len(w).fill_factor();
        const int fc = ax.cross_len(w).fill_factor();
        // A main axis that shrinks has no free room to share, so main-filling children are
        // measured here like the others.
        if ((main_compress || fm == 0) && (!cross_compress || fc == 0)) {
            Size max = ax.pack(available, fc == 0 ? max_cross : cross);
            Limits child = Limits({}, max).with_compression(child_compress_w, child_compress_h);
            nodes[i] = items[i]->layout(states[i], child, ctx);
            available -= ax.main(nodes[i].size());
            cross = std::max(cross, ax.cross(nodes[i].size()));
        } else {
            fill_main_sum += fm;
            some_fill_cross = some_fill_cross || fc != 0;
        }
    }

    // Children filling the cross axis of a box that shrinks across: they get the cross size found so far.
    if (cross_compress && some_fill_cross) {
        for (std::size_t i = 0; i < items.size(); ++i) {
            const Widget& w = items[i].widget();
            const int fm = ax.main_len(w).fill_factor();
            const int fc = ax.cross_len(w).fill_factor();
            if ((main_compress || fm == 0) && fc != 0) {
                Size max = ax.pack(available, cross);
                Limits child = Limits({}, max).with_compression(child_compress_w, child_compress_h);
                nodes[i] = items[i]->layout(states[i], child, ctx);
                available -= ax.main(nodes[i].size());
            }
        }
    }

    // Clamped because spacing and fixed children may already exceed the box, which would make the
    // shares negative.
    const float remaining = main_compress ? 0.0f : std::max(0.0f, available);

    // Children filling the main axis share what is left by their portions.
    if (!main_compress) {
        for (std::size_t i = 0; i < items.size(); ++i) {
            const Widget& w = items[i].widget();
            const int fm = ax.main_len(w).fill_factor();
            if (fm == 0) continue;
            const int fc = ax.cross_len(w).fill_factor();
            const float max_main =
                fill_main_sum == 0 ? 0.0f : remaining * static_cast<float>(fm) / static_cast<float>(fill_main_sum);
            // With 300 remaining and portions 1 and 2, the shares are 100 and 200, and equal
            // minimum and maximum hold each child to its share. An infinite share cannot serve as
            // a minimum, so 0 is used.
            const float min_main = std::isinf(max_main) ? 0.0f : max_main;
            Limits child(ax.pack(min_main, 0), ax.pack(max_main, fc == 0 ? max_cross : cross));
            nodes[i] = items[i]->layout(states[i], child, ctx);
            cross = std::max(cross, ax.cross(nodes[i].size()));
        }
    }

    // Placement.
    const float pad_main = axis == Axis::Horizontal ? padding.left : padding.top;
    const float pad_cross = axis == Axis::Horizontal ? padding.top : padding.left;
    float main = pad_main;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (i > 0) main += spacing;
        Node& n = nodes[i];
        if (axis == Axis::Horizontal) {
            n.move_to({main, pad_cross});
            n.align(Alignment::Start, align_items, {0, cross});
        } else {
            n.move_to({pad_cross, main});
            n.align(align_items, Alignment::Start, {cross, 0});
        }
        main += ax.main(n.size());
    }

    // Children of 50 and 30 with spacing 10 and left padding 8 end at 98, so the intrinsic length
    // is 90. Padding stays out because `limits` were shrunk by it; the returned size adds it back.
    const Size intrinsic = ax.pack(main - pad_main, cross);
    const Size size = limits.resolve(width, height, intrinsic);
    return Node({size.width + padding.horizontal(), size.height + padding.vertical()}, std::move(nodes));
}

// On a hit no child's `layout` is called, so whatever can change a child's size has to be part of
// its layout key.
Node resolve_kept(StateNode& state, Axis axis, const Limits& limits, Length width, Length height,
                  const Padding& padding, float spacing, Alignment align_items, std::span<Element> items,
                  LayoutContext& ctx) {
    // Floats enter the key as exact bit patterns; 0.0 and -0.0 therefore differ, which costs only
    // a fresh layout.
    const auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
    LayoutKey key;
    key.add(static_cast<std::uint32_t>(axis), static_cast<std::uint32_t>(align_items));
    key.add(width);
    key.add(height);
    key.add(bits(padding.top), bits(padding.right));
    key.add(bits(padding.bottom), bits(padding.left));
    key.add(bits(spacing), static_cast<std::uint32_t>(items.size()));
    // What texts are measured with: the default size, the renderer and its pixel size (the scale).
    key.add(bits(ctx.default_text_size), bits(ctx.renderer.pixel_size()));
    key.add(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&ctx.renderer)));
    bool keyed = true;
    for (const Element& e : items) {
        if (!e->layout_key(key)) {
            keyed = false;
            break;
        }
    }
    if (keyed && state.memo && state.memo->key == key.value() && state.memo->limits == limits) {
        return state.memo->node;
    }
    Node n = resolve(axis, limits, width, height, padding, spacing, align_items, items, state.children, ctx);
    if (keyed) {
        if (!state.memo) state.memo = std::make_unique<LayoutMemo>();
        state.memo->key = key.value();
        state.memo->limits = limits;
        state.memo->node = n;
    } else {
        // Dropping it keeps a memo, when present, matched to the latest layout run here over these
        // child states.
        state.memo.reset();
    }
    return n;
}

}  // namespace melvora::ui::flex
