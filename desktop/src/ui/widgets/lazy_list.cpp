#include "ui/widgets/lazy_list.hpp"

#include "ui/core/draw_helpers.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace melvora::ui {

namespace {

constexpr float kFirstView = 1200;  // what is taken to show before the first drawing
constexpr float kMargin = 240;      // the least built beyond each edge of the view

struct LazyState final : WidgetState {
    // The rows built, in the order of their places: their records, their places when they were
    // built, and their names in focus paths.
    std::vector<RowKey> keys;
    std::vector<std::size_t> index;
    std::vector<std::size_t> names;
    std::size_t next_name = 0;
    std::vector<float> heights;     // per row: its last laid-out height, negative until then
    float estimate = -1;            // the height of rows not laid out yet: the first one measured
    std::vector<float> tops;        // tops[i]: where row i starts; valid up to `tops_valid`
    std::size_t tops_valid = 0;
    // Set while drawing: the part of the list in view, in its own coordinates, and the name of
    // the row holding the keyboard focus.
    mutable std::optional<std::pair<float, float>> seen;
    mutable std::optional<std::size_t> focused;
};

bool holds(const StateNode& s, const StateNode* target) {
    if (&s == target) return true;
    return std::any_of(s.children.begin(), s.children.end(), [&](const StateNode& c) { return holds(c, target); });
}

struct KeyHash {
    std::size_t operator()(const RowKey& k) const noexcept {
        std::uint64_t h = 14695981039346656037ull;
        for (const std::uint8_t b : k.bytes) h = (h ^ b) * 1099511628211ull;
        return static_cast<std::size_t>(h);
    }
};

}  // namespace

Tag LazyList::tag() const { return tag_of<LazyState>(); }
std::unique_ptr<WidgetState> LazyList::make_state() const { return std::make_unique<LazyState>(); }

std::optional<std::size_t> LazyList::child_index(std::size_t key) const {
    const auto it = std::find(names_.begin(), names_.end(), key);
    if (it == names_.end()) return std::nullopt;
    return static_cast<std::size_t>(it - names_.begin());
}

void LazyList::prepare_children(StateNode& state) const {
    auto& st = state.as<LazyState>();
    // Where the records of the rows built before are now: at their places when nothing moved,
    // else looked up through the whole list. Rows whose record is gone are dropped with their state.
    std::vector<std::pair<std::size_t, std::size_t>> found;  // (place now, row before)
    found.reserve(st.keys.size());
    for (std::size_t k = 0; k < st.keys.size(); ++k) {
        if (st.index[k] < count_ && key_(st.index[k]) == st.keys[k]) found.emplace_back(st.index[k], k);
    }
    if (found.size() != st.keys.size()) {
        found.clear();
        std::unordered_map<RowKey, std::size_t, KeyHash> before;
        for (std::size_t k = 0; k < st.keys.size(); ++k) before.emplace(st.keys[k], k);
        for (std::size_t i = 0; i < count_ && !before.empty(); ++i) {
            const auto it = before.find(key_(i));
            if (it == before.end()) continue;
            found.emplace_back(i, it->second);
            before.erase(it);
        }
    }
    std::vector<StateNode> children;
    {
        children.reserve(found.size());
        for (const auto& [i, k] : found) children.push_back(k < state.children.size() ? std::move(state.children[k]) : StateNode{});
    }
    std::vector<RowKey> keys;
    std::vector<std::size_t> index, names;
    if (st.keys.empty() && count_ > 0) {  // nothing built yet: the first row
        keys.push_back(key_(0));
        index.push_back(0);
        names.push_back(st.next_name++);
    }
    for (const auto& [i, k] : found) {
        keys.push_back(st.keys[k]);
        index.push_back(i);
        names.push_back(st.names[k]);
    }
    rows_.clear();
    rows_.reserve(index.size());
    for (const std::size_t i : index) rows_.push_back(build_(i));
    index_ = index;
    names_ = names;
    st.keys = std::move(keys);
    st.index = std::move(index);
    st.names = std::move(names);
    state.children = std::move(children);
}

void LazyList::build_rows(StateNode& state, std::vector<std::size_t> index) const {
    auto& st = state.as<LazyState>();
    std::vector<Element> rows;
    std::vector<StateNode> states;
    std::vector<RowKey> keys;
    std::vector<std::size_t> names;
    rows.reserve(index.size());
    states.reserve(index.size());
    keys.reserve(index.size());
    names.reserve(index.size());
    std::size_t old = 0;
    for (const std::size_t i : index) {
        while (old < index_.size() && index_[old] < i) ++old;
        if (old < index_.size() && index_[old] == i) {
            rows.push_back(std::move(rows_[old]));
            states.push_back(std::move(state.children[old]));
            keys.push_back(st.keys[old]);
            names.push_back(names_[old]);
        } else {
            rows.push_back(build_(i));
            states.push_back(make_state_tree(rows.back().widget()));
            keys.push_back(key_(i));
            names.push_back(st.next_name++);
        }
    }
    rows_ = std::move(rows);
    index_ = index;
    names_ = names;
    st.keys = std::move(keys);
    st.index = std::move(index);
    st.names = std::move(names);
    state.children = std::move(states);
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
        // The focused row's place, when it is still built.
        std::optional<std::size_t> focused;
        if (st.focused) {
            if (const std::optional<std::size_t> k = child_index(*st.focused)) focused = index_[*k];
        }
        keys.reserve(last - first + 2);
        if (focused && *focused < first) keys.push_back(*focused);
        for (std::size_t k = first; k <= last; ++k) keys.push_back(k);
        if (focused && *focused > last) keys.push_back(*focused);
    }
    if (keys != index_) build_rows(state, std::move(keys));

    Nodes nodes(rows_.size());
    float widest = 0;
    for (std::size_t k = 0; k < rows_.size(); ++k) {
        nodes[k] = rows_[k]->layout(state.children[k], row_limits, ctx);
        if (!row_height_) {
            const float h = along(nodes[k].size());
            const std::size_t i = index_[k];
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
        const float at = top(index_[k]);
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
            return st.focused && names_[k] == *st.focused && index_[k] + 1 != index_[next] && index_[next] + 1 != index_[k];
        };
        if (b > 1 && apart(0, 1)) a = 1;
        if (b > a + 1 && apart(b - 1, b - 2)) --b;
        if (a < b) {
            const Rect& first = node.children[a].bounds;
            const Rect& last = node.children[b - 1].bounds;
            const float from = index_[a] == 0 ? -kInfinity : (across_ ? first.x : first.y);
            const float to = index_[b - 1] + 1 >= count_ ? kInfinity : (across_ ? last.right() : last.bottom());
            if (from > (across_ ? shown.x : shown.y) || to < (across_ ? shown.right() : shown.bottom())) ctx.shell.request_redraw();
        } else if (count_ > 0) {
            ctx.shell.request_redraw();
        }
    }
    st.focused.reset();
    if (const StateNode* f = ctx.shell.focus().node) {
        for (std::size_t k = 0; k < rows_.size(); ++k) {
            if (holds(state.children[k], f)) st.focused = names_[k];
        }
    }
    for (std::size_t k = 0; k < rows_.size(); ++k) {
        if (culled(ctx.renderer, node.children[k].bounds)) continue;
        rows_[k]->draw(state.children[k], ctx, node.children[k], cursor);
    }
}

}  // namespace melvora::ui
