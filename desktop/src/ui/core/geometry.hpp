/*
 * Plain value types for positions, sizes, boxes, spacing, colours and corner radii, with the small
 * arithmetic that layout and drawing build on. Operations return new values and leave their
 * operands alone. Equality compares floats exactly, so a tiny rounding difference makes two values
 * unequal. Ranges are not checked: negative sizes and colour components above 1 pass through.
 */
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace melvora::ui {

/// A position in logical pixels.
struct Point {
    float x = 0;
    float y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

/// A displacement in logical pixels.
struct Vector {
    float x = 0;
    float y = 0;
    friend bool operator==(const Vector&, const Vector&) = default;
};

// Points and vectors are kept apart: a point moves by a vector, two points differ by a vector, and
// adding two points does not compile.
inline Point operator+(Point p, Vector v) { return {p.x + v.x, p.y + v.y}; }
inline Point operator-(Point p, Vector v) { return {p.x - v.x, p.y - v.y}; }
inline Vector operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
inline Vector operator+(Vector a, Vector b) { return {a.x + b.x, a.y + b.y}; }
inline Vector operator-(Vector a) { return {-a.x, -a.y}; }
inline Vector operator-(Vector a, Vector b) { return {a.x - b.x, a.y - b.y}; }
inline Vector operator*(Vector a, float k) { return {a.x * k, a.y * k}; }

/// A width and a height in logical pixels.
struct Size {
    float width = 0;
    float height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

/// An axis-aligned rectangle; edges left/top included, right/bottom excluded.
struct Rect {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;

    [[nodiscard]] Point position() const { return {x, y}; }
    [[nodiscard]] Size size() const { return {width, height}; }
    [[nodiscard]] float right() const { return x + width; }
    [[nodiscard]] float bottom() const { return y + height; }
    [[nodiscard]] Point center() const { return {x + width / 2, y + height / 2}; }
    // With x = 10 and width 5, 10 is inside and 15 is not, so neighbours sharing an edge do not
    // both claim a point on it.
    [[nodiscard]] bool contains(Point p) const {
        return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height;
    }
    // Strict comparisons mean boxes that only touch do not intersect, yet a zero-sized box
    // strictly inside another does.
    [[nodiscard]] bool intersects(const Rect& o) const {
        return x < o.right() && o.x < right() && y < o.bottom() && o.y < bottom();
    }
    // Boxes that do not overlap give a width or height of 0 instead of a negative one.
    [[nodiscard]] Rect intersection(const Rect& o) const {
        float l = std::max(x, o.x), t = std::max(y, o.y);
        float r = std::min(right(), o.right()), b = std::min(bottom(), o.bottom());
        return {l, t, std::max(0.0f, r - l), std::max(0.0f, b - t)};
    }
    [[nodiscard]] Rect translated(Vector v) const { return {x + v.x, y + v.y, width, height}; }
    // The centre stays put: `expanded(3)` turns {10, 10, 20, 20} into {7, 7, 26, 26}.
    [[nodiscard]] Rect expanded(float d) const { return {x - d, y - d, width + 2 * d, height + 2 * d}; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

/// Space inside a box, per side.
struct Padding {
    float top = 0;
    float right = 0;
    float bottom = 0;
    float left = 0;

    constexpr Padding() = default;
    constexpr Padding(float all) : top(all), right(all), bottom(all), left(all) {}  // NOLINT: implicit on purpose
    // Vertical comes first: {4, 12} means 4 above and below, 12 at the sides.
    constexpr Padding(float vertical, float horizontal)
        : top(vertical), right(horizontal), bottom(vertical), left(horizontal) {}
    constexpr Padding(float t, float r, float b, float l) : top(t), right(r), bottom(b), left(l) {}

    [[nodiscard]] float horizontal() const { return left + right; }
    [[nodiscard]] float vertical() const { return top + bottom; }
    /// Shrinks the padding so that `inner` still fits in `outer`, each side at most half the room.
    [[nodiscard]] Padding fit(Size inner, Size outer) const {
        // If `inner` exceeds `outer`, the room counts as 0 and positive padding on that axis
        // becomes 0. With widths 80 and 100, 20 is free, so a left of 16 becomes 10 while a right
        // of 6 stays.
        float aw = std::max(0.0f, outer.width - inner.width);
        float ah = std::max(0.0f, outer.height - inner.height);
        return {std::min(top, ah / 2), std::min(right, aw / 2), std::min(bottom, ah / 2), std::min(left, aw / 2)};
    }
    friend bool operator==(const Padding&, const Padding&) = default;
};

/// RGBA with components in 0..1.
struct Color {
    float r = 0;
    float g = 0;
    float b = 0;
    float a = 1;

    static constexpr Color rgb8(int r, int g, int b, float a = 1) {
        return {static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f, static_cast<float>(b) / 255.0f, a};
    }
    /// 0xRRGGBB
    static constexpr Color hex(std::uint32_t rgb, float a = 1) {
        // 0xFF8000 gives red 1, green 128/255 and blue 0; bits above the low 24 are masked off, so
        // alpha comes only from `a`.
        return rgb8(static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                    static_cast<int>(rgb & 0xFF), a);
    }
    [[nodiscard]] constexpr Color with_alpha(float alpha) const { return {r, g, b, alpha}; }
    // Multiplies the present alpha, so 0.8 scaled by 0.5 gives 0.4, where `with_alpha` would
    // replace it.
    [[nodiscard]] constexpr Color scale_alpha(float k) const { return {r, g, b, a * k}; }
    [[nodiscard]] bool transparent() const { return a <= 0; }

    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color none() { return {0, 0, 0, 0}; }
    friend bool operator==(const Color&, const Color&) = default;
};

/// Corner radii: top-left, top-right, bottom-right, bottom-left.
struct Radius {
    std::array<float, 4> corners{0, 0, 0, 0};
    constexpr Radius() = default;
    constexpr Radius(float all) : corners{all, all, all, all} {}  // NOLINT: implicit on purpose
    constexpr Radius(float tl, float tr, float br, float bl) : corners{tl, tr, br, bl} {}
    friend bool operator==(const Radius&, const Radius&) = default;
};

}  // namespace melvora::ui
