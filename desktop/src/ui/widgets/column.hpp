/*
 * Stacks child widgets vertically on top of FlexBox, with helpers that build a column from a list
 * or from separate arguments.
 */
#pragma once

#include "ui/widgets/flex_box.hpp"

namespace melvora::ui {

/// Children from top to bottom.
class Column final : public FlexBox<Column, Axis::Vertical> {
public:
    using FlexBox::FlexBox;
    /// Cross-axis placement of the children.
    MELVORA_UI_SETTER(Column, align_x, Alignment, align_)
};

[[nodiscard]] inline Column column(std::vector<Element> children = {}) { return Column(std::move(children)); }
// A vector as first argument is left to the overload above; other arguments are gathered by
// elements().
template <typename E0, typename... Es>
    requires(!std::is_same_v<std::decay_t<E0>, std::vector<Element>>)
[[nodiscard]] Column column(E0&& first, Es&&... rest) {
    return Column(elements(std::forward<E0>(first), std::forward<Es>(rest)...));
}

}  // namespace melvora::ui
