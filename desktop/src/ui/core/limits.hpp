#pragma once

#include "ui/core/geometry.hpp"
#include "ui/core/length.hpp"

#include <limits>

namespace melvora::ui {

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

private:
    Size min_{};
    Size max_{kInfinity, kInfinity};
    bool compress_w_ = false;
    bool compress_h_ = false;
};

}  // namespace melvora::ui
