#pragma once

#include <cstdint>

namespace melvora::ui {

/// How much room a widget asks for along one axis.
struct Length {
    enum class Kind : std::uint8_t { Fill, FillPortion, Shrink, Fixed };
    Kind kind = Kind::Shrink;
    float value = 0;  ///< the portion or the pixel count

    constexpr Length() = default;
    constexpr Length(float px) : kind(Kind::Fixed), value(px) {}  // NOLINT: implicit, as in `width(120)`
    constexpr Length(Kind k, float v) : kind(k), value(v) {}

    /// 0 when the length does not fill, else its portion.
    [[nodiscard]] constexpr int fill_factor() const {
        if (kind == Kind::Fill) return 1;
        if (kind == Kind::FillPortion) return static_cast<int>(value);
        return 0;
    }
    [[nodiscard]] constexpr bool is_fill() const { return fill_factor() != 0; }
    friend constexpr bool operator==(const Length&, const Length&) = default;
};

inline constexpr Length Fill{Length::Kind::Fill, 1};
inline constexpr Length Shrink{Length::Kind::Shrink, 0};
constexpr Length FillPortion(int n) { return {Length::Kind::FillPortion, static_cast<float>(n)}; }
constexpr Length Fixed(float px) { return {Length::Kind::Fixed, px}; }

/// Placement along an axis.
enum class Alignment : std::uint8_t { Start, Center, End };

/// Which way a scrollable scrolls or a flex box runs.
enum class Axis : std::uint8_t { Horizontal, Vertical };

}  // namespace melvora::ui
