#pragma once

#include "ui/core/widget.hpp"

namespace melvora::ui::flex {

/// Lays out children along `axis`: fixed and shrinking children first, then the free room shared
/// among filling children by their portions, then everything placed with spacing and cross alignment.
[[nodiscard]] Node resolve(Axis axis, const Limits& limits, Length width, Length height, const Padding& padding,
                           float spacing, Alignment align_items, std::span<Element> items,
                           std::span<StateNode> states, LayoutContext& ctx);

}  // namespace melvora::ui::flex
