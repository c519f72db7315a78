#pragma once
/// The vector arithmetic the files of the paths and their tessellation share.

#include "ui/core/geometry.hpp"

#include <cmath>
#include <numbers>

namespace melvora::ui {

inline constexpr float kPi = std::numbers::pi_v<float>;

inline float length(Vector v) { return std::sqrt(v.x * v.x + v.y * v.y); }
inline float cross(Vector a, Vector b) { return a.x * b.y - a.y * b.x; }

}  // namespace melvora::ui
