#pragma once

#include "ui/core/widget.hpp"

namespace melvora::ui::flex {

/// Lays out children along `axis`: fixed and shrinking children first, then the free room shared
/// among filling children by their portions, then everything placed with spacing and cross alignment.
[[nodiscard]] Node resolve(Axis axis, const Limits& limits, Length width, Length height, const Padding& padding,
                           float spacing, Alignment align_items, std::span<Element> items,
                           std::span<StateNode> states, LayoutContext& ctx);

/// The same, given again from `state`'s memo when every item tells its layout key and neither the
/// keys nor the limits changed since the memo was made (a table's rows of texts, frame after frame).
[[nodiscard]] Node resolve_kept(StateNode& state, Axis axis, const Limits& limits, Length width, Length height,
                                const Padding& padding, float spacing, Alignment align_items,
                                std::span<Element> items, LayoutContext& ctx);

}  // namespace melvora::ui::flex
