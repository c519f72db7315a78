#include "ui/widgets/lazy_list.hpp"

#include "ui/core/draw_helpers.hpp"

#include <algorithm>
#include <cmath>

namespace melvora::ui {

namespace {

constexpr float kFirstView = 1200;  // what is taken to show before the first drawing
constexpr float kMargin = 240;      // the least built beyond each edge of the view

struct LazyState final : WidgetState {
    std::vector<std::size_t> keys;  // the rows built, ascending
    std::vector<float> heights;     // per row: its last laid-out height, negative until then
    float estimate = -1;            // the height of rows not laid out yet: the first one measured
    std::vector<float> tops;        // tops[i]: where row i starts; valid up to `tops_valid`
    std::size_t tops_valid = 0;
    // Set while drawing: the part of the list in view, in its own coordinates, and the row
    // holding the keyboard focus.
    mutable std::optional<std::pair<float, float>> seen;
    mutable std::optional<std::size_t> focused;
};

bool holds(const StateNode& s, const StateNode* target) {
    if (&s == target) return true;
    return std::any_of(s.children.begin(), s.children.end(), [&](const StateNode& c) { return holds(c, target); });
}

}  // namespace

Tag LazyList::tag() const { return tag_of<LazyState>(); }
std::unique_ptr<WidgetState> LazyList::make_state() const { return std::make_unique<LazyState>(); }

std::optional<std::size_t> LazyList::child_index(std::size_t key) const {
    const auto it = std::lower_bound(keys_.begin(), keys_.end(), key);
    if (it == keys_.end() || *it != key) return std::nullopt;
    return static_cast<std::size_t>(it - keys_.begin());
}

void LazyList::prepare_children(WidgetState& state) const {
    auto& st = static_cast<LazyState&>(state);
    // The rows built before, as far as the list still has them (reconciled with their state next).
    std::vector<std::size_t> keys;
    for (const std::size_t k : st.keys) {
        if (k < count_) keys.push_back(k);
    }
    if (st.keys.empty()) {
        for (std::size_t k = 0; k < count_ && k < 1; ++k) keys.push_back(k);
    }
    st.keys = keys;
    build_rows(nullptr, std::move(keys));
}

void LazyList::build_rows(StateNode* state, std::vector<std::size_t> keys) const {
    std::vector<Element> rows;
    std::vector<StateNode> states;
    rows.reserve(keys.size());
    if (state != nullptr) states.reserve(keys.size());
    std::size_t old = 0;
    for (const std::size_t k : keys) {
        while (old < keys_.size() && keys_[old] < k) ++old;
        if (old < keys_.size() && keys_[old] == k) {
            rows.push_back(std::move(rows_[old]));
            if (state != nullptr) states.push_back(std::move(state->children[old]));
        } else {
            rows.push_back(build_(k));
            if (state != nullptr) states.push_back(make_state_tree(rows.back().widget()));
        }
    }
    rows_ = std::move(rows);
    keys_ = std::move(keys);
    if (state != nullptr) state->children = std::move(states);
}

Node LazyList::layout(StateNode& state, const Limits& limits, LayoutContext& ctx) {
    auto& st = state.as<LazyState>();
    // Along: the axis the rows follow each other on; across: the other one.
    const auto along = [&](Size z) { return across_ ? z.width : z.height; };
    const auto crosswise = [&](Size z) { return across_ ? z.height : z.width; };
    const Limits l = across_ ? limits : limits.width(width_);
    const float room = crosswise(l.max());
    const Limits row_limits = across_ ? Limits({}, {kInfinity, room}).with_compression(true, l.compress_height())
                                      : Limits({}, {room, kInfinity}).with_compression(l.compress_width(), true);

    if (!row_height_ && st.heights.size() != count_) {
        st.heights.resize(count_, -1.0f);
        st.tops_valid = 0;
    }
    const float gap = spacing_;
    const auto height_of = [&](std::size_t i) {
        if (row_height_) return *row_height_;
        return st.heights[i] >= 0 ? st.heights[i] : std::max(st.estimate, 1.0f);
    };
    // Where row `i` starts (`i == count_`: the end of the last row and its gap).
    const auto top = [&](std::size_t i) {
        if (row_height_) return static_cast<float>(i) * (*row_height_ + gap);
        if (st.tops.size() != count_ + 1) {
            st.tops.assign(count_ + 1, 0.0f);
            st.tops_valid = 0;
        }
        for (; st.tops_valid < i; ++st.tops_valid) {
            st.tops[st.tops_valid + 1] = st.tops[st.tops_valid] + height_of(st.tops_valid) + gap;
        }
        return st.tops[i];
    };
    // The row under `y`, clamped to the list.
    const auto row_at = [&](float y) -> std::size_t {
        if (count_ == 0 || y <= 0) return 0;
        if (row_height_) {
            const float step = std::max(*row_height_ + gap, 1.0f);
            return std::min(static_cast<std::size_t>(y / step), count_ - 1);
        }
        top(count_);
        const auto it = std::upper_bound(st.tops.begin(), st.tops.end(), y);
        const auto i = static_cast<std::size_t>(it - st.tops.begin());
        return std::min(i == 0 ? 0 : i - 1, count_ - 1);
    };

    // The rows around the part in view at the last drawing (before one, the top of the list).
    std::vector<std::size_t> keys;
    if (count_ > 0) {
        const float view_top = st.seen ? st.seen->first : 0.0f;
        const float view_bottom = st.seen ? st.seen->second : std::min(kFirstView, along(l.max()));
        const float margin = std::max(kMargin, view_bottom - view_top);
        const std::size_t first = row_at(view_top - margin);
        const std::size_t last = row_at(view_bottom + margin);
        keys.reserve(last - first + 2);
        if (st.focused && *st.focused < first) keys.push_back(*st.focused);
        for (std::size_t k = first; k <= last; ++k) keys.push_back(k);
        if (st.focused && *st.focused > last && *st.focused < count_) keys.push_back(*st.focused);
    }
    if (keys != keys_) build_rows(&state, keys);
    st.keys = std::move(keys);

    Nodes nodes(rows_.size());
    float widest = 0;
    for (std::size_t k = 0; k < rows_.size(); ++k) {
        nodes[k] = rows_[k]->layout(state.children[k], row_limits, ctx);
        if (!row_height_) {
            const float h = along(nodes[k].size());
            const std::size_t i = keys_[k];
            if (st.heights[i] != h) {
                st.heights[i] = h;
                st.tops_valid = std::min(st.tops_valid, i);
            }
            if (st.estimate < 0) {
                st.estimate = h;
                st.tops_valid = 0;
            }
        }
        widest = std::max(widest, crosswise(nodes[k].size()));
    }
    for (std::size_t k = 0; k < rows_.size(); ++k) {
        const float at = top(keys_[k]);
        nodes[k].move_to(across_ ? Point{at, 0} : Point{0, at});
    }
    const float total = count_ == 0 ? 0.0f : top(count_) - gap;
    const Size size = across_ ? l.resolve(Shrink, Shrink, {total, widest}) : l.resolve(width_, Shrink, {widest, total});
    return Node(size, std::move(nodes));
}

void LazyList::draw(const StateNode& state, DrawContext& ctx, const Node& node, Cursor cursor) const {
    const auto& st = state.as<LazyState>();
    const Rect shown = ctx.renderer.clip().intersection(node.bounds);
    if (shown.height > 0 && shown.width > 0) {
        st.seen = across_ ? std::pair{shown.x - node.bounds.x, shown.right() - node.bounds.x}
                          : std::pair{shown.y - node.bounds.y, shown.bottom() - node.bounds.y};
        // A part in view that the rows built do not cover (a long jump of the scroll bar): the
        // next frame builds it. The focused row kept apart from the others does not count.
        std::size_t a = 0, b = rows_.size();
        const auto apart = [&](std::size_t k, std::size_t next) {
            return st.focused && keys_[k] == *st.focused && keys_[k] + 1 != keys_[next] && keys_[next] + 1 != keys_[k];
        };
        if (b > 1 && apart(0, 1)) a = 1;
        if (b > a + 1 && apart(b - 1, b - 2)) --b;
        if (a < b) {
            const Rect& first = node.children[a].bounds;
            const Rect& last = node.children[b - 1].bounds;
            const float from = keys_[a] == 0 ? -kInfinity : (across_ ? first.x : first.y);
            const float to = keys_[b - 1] + 1 >= count_ ? kInfinity : (across_ ? last.right() : last.bottom());
            if (from > (across_ ? shown.x : shown.y) || to < (across_ ? shown.right() : shown.bottom())) ctx.shell.request_redraw();
        } else if (count_ > 0) {
            ctx.shell.request_redraw();
        }
    }
    st.focused.reset();
    if (const StateNode* f = ctx.shell.focus().node) {
        for (std::size_t k = 0; k < rows_.size(); ++k) {
            if (holds(state.children[k], f)) st.focused = keys_[k];
        }
    }
    for (std::size_t k = 0; k < rows_.size(); ++k) {
        if (culled(ctx.renderer, node.children[k].bounds)) continue;
        rows_[k]->draw(state.children[k], ctx, node.children[k], cursor);
    }
}

}  // namespace melvora::ui
