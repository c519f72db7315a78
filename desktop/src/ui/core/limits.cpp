/*
 * Narrows the room offered to a widget step by step, then picks the widget's size within it. Each
 * step works on a copy, so calls chain and the limits they start from stay unchanged.
 */
#include "ui/core/limits.hpp"

namespace melvora::ui {

namespace {
// The lower bound wins when the bounds cross: 40 between 50 and 30 gives 50.
float clampf(float v, float lo, float hi) { return std::max(lo, std::min(v, hi)); }
}  // namespace

Limits Limits::width(Length w) const {
    Limits l = *this;
    if (w.kind == Length::Kind::Shrink) {
        l.compress_w_ = true;
    } else if (w.kind == Length::Kind::Fixed) {
        // A fixed length sets both bounds to one value but cannot leave the offered range: 500
        // within 0 to 300 becomes 300.
        float v = clampf(w.value, min_.width, max_.width);
        l.min_.width = v;
        l.max_.width = v;
        l.compress_w_ = false;
    }
    return l;
}

Limits Limits::height(Length h) const {
    Limits l = *this;
    if (h.kind == Length::Kind::Shrink) {
        l.compress_h_ = true;
    } else if (h.kind == Length::Kind::Fixed) {
        float v = clampf(h.value, min_.height, max_.height);
        l.min_.height = v;
        l.max_.height = v;
        l.compress_h_ = false;
    }
    return l;
}

Limits Limits::max_width(float w) const {
    Limits l = *this;
    l.max_.width = clampf(w, min_.width, max_.width);
    return l;
}

Limits Limits::max_height(float h) const {
    Limits l = *this;
    l.max_.height = clampf(h, min_.height, max_.height);
    return l;
}

Limits Limits::shrink(const Padding& p) const {
    Limits l = *this;
    // Each bound stops at 0 when the padding is larger than the room.
    l.min_ = {std::max(0.0f, min_.width - p.horizontal()), std::max(0.0f, min_.height - p.vertical())};
    l.max_ = {std::max(0.0f, max_.width - p.horizontal()), std::max(0.0f, max_.height - p.vertical())};
    return l;
}

Limits Limits::loose() const {
    Limits l = *this;
    l.min_ = {};
    return l;
}

Limits Limits::with_compression(bool w, bool h) const {
    Limits l = *this;
    l.compress_w_ = w;
    l.compress_h_ = h;
    return l;
}

Size Limits::resolve(Length w, Length h, Size intrinsic) const {
    auto axis = [](Length len, bool compress, float mn, float mx, float content) {
        // A compressed axis skips this case, so a filling child is sized by its content, as a
        // shrinking one is.
        if (len.is_fill() && !compress) return mx;
        if (len.kind == Length::Kind::Fixed) return clampf(len.value, mn, mx);
        return clampf(content, mn, mx);
    };
    return {axis(w, compress_w_, min_.width, max_.width, intrinsic.width),
            axis(h, compress_h_, min_.height, max_.height, intrinsic.height)};
}

}  // namespace melvora::ui
