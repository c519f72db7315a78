/*
 * Describes the room a parent gives a child and turns the child's lengths and measured content
 * into a final size. A layout starts from a minimum and maximum, narrows them with the chained
 * calls, measures its content, then calls `resolve`. The compression flags travel along with the
 * bounds and decide whether filling takes the whole maximum or only the room the content needs.
 */
#pragma once

#include "ui/core/geometry.hpp"
#include "ui/core/length.hpp"

#include <algorithm>
#include <limits>

namespace melvora::ui {

// Stands for an unbounded axis; taking finite padding from it still leaves infinity.
inline constexpr float kInfinity = std::numeric_limits<float>::infinity();

/// The room a parent offers a child during measuring: a minimum, a maximum, and per axis whether
/// the parent shrinks to its content (then a filling child behaves as if it shrank).
class Limits {
public:
    Limits() = default;
    Limits(Size min, Size max) : min_(min), max_(max) {}

    [[nodiscard]] Size min() const { return min_; }
    [[nodiscard]] Size max() const { return max_; }
    [[nodiscard]] bool compress_width() const { return compress_w_; }
    [[nodiscard]] bool compress_height() const { return compress_h_; }

    [[nodiscard]] Limits width(Length w) const;
    [[nodiscard]] Limits height(Length h) const;
    [[nodiscard]] Limits max_width(float w) const;
    [[nodiscard]] Limits max_height(float h) const;
    [[nodiscard]] Limits shrink(const Padding& p) const;
    [[nodiscard]] Limits loose() const;
    [[nodiscard]] Limits with_compression(bool w, bool h) const;
    /// The final size of a widget with these lengths whose content measured `intrinsic`.
    [[nodiscard]] Size resolve(Length w, Length h, Size intrinsic) const;
    friend bool operator==(const Limits&, const Limits&) = default;

private:
    static float limits_clamp(float v, float lo, float hi) { return std::max(lo, std::min(v, hi)); }
    Size min_{};
    // By default nothing bounds the child, so a filling axis without compression resolves to
    // infinity.
    Size max_{kInfinity, kInfinity};
    bool compress_w_ = false;
    bool compress_h_ = false;
};

// Defined here: every widget's layout goes through them, several times a child.

inline Limits Limits::width(Length w) const {
    // Filling lengths change nothing here: the bounds and the flag inherited from the parent stay,
    // and `resolve` deals with them.
    Limits l = *this;
    if (w.kind == Length::Kind::Shrink) {
        l.compress_w_ = true;
    } else if (w.kind == Length::Kind::Fixed) {
        float v = limits_clamp(w.value, min_.width, max_.width);
        l.min_.width = v;
        l.max_.width = v;
        // A fixed size is known without the content, so children may fill it even if an outer
        // parent shrinks.
        l.compress_w_ = false;
    }
    return l;
}

inline Limits Limits::height(Length h) const {
    Limits l = *this;
    if (h.kind == Length::Kind::Shrink) {
        l.compress_h_ = true;
    } else if (h.kind == Length::Kind::Fixed) {
        float v = limits_clamp(h.value, min_.height, max_.height);
        l.min_.height = v;
        l.max_.height = v;
        l.compress_h_ = false;
    }
    return l;
}

inline Limits Limits::max_width(float w) const {
    Limits l = *this;
    // A maximum below the current minimum is raised to that minimum, so 50 with a minimum of 80
    // gives 80.
    l.max_.width = limits_clamp(w, min_.width, max_.width);
    return l;
}

inline Limits Limits::max_height(float h) const {
    Limits l = *this;
    l.max_.height = limits_clamp(h, min_.height, max_.height);
    return l;
}

inline Limits Limits::shrink(const Padding& p) const {
    Limits l = *this;
    l.min_ = {std::max(0.0f, min_.width - p.horizontal()), std::max(0.0f, min_.height - p.vertical())};
    l.max_ = {std::max(0.0f, max_.width - p.horizontal()), std::max(0.0f, max_.height - p.vertical())};
    return l;
}

inline Limits Limits::loose() const {
    Limits l = *this;
    // Only the minimum is dropped; the maximum and the compression flags stay.
    l.min_ = {};
    return l;
}

inline Limits Limits::with_compression(bool w, bool h) const {
    Limits l = *this;
    l.compress_w_ = w;
    l.compress_h_ = h;
    return l;
}

inline Size Limits::resolve(Length w, Length h, Size intrinsic) const {
    auto axis = [](Length len, bool compress, float mn, float mx, float content) {
        // A portion of 0 does not count as filling, so it falls through to the content size.
        if (len.is_fill() && !compress) return mx;
        if (len.kind == Length::Kind::Fixed) return limits_clamp(len.value, mn, mx);
        // Content is held to the bounds too: 30 within 50 to 200 gives 50, and 250 gives 200.
        return limits_clamp(content, mn, mx);
    };
    return {axis(w, compress_w_, min_.width, max_.width, intrinsic.width),
            axis(h, compress_h_, min_.height, max_.height, intrinsic.height)};
}

}  // namespace melvora::ui
