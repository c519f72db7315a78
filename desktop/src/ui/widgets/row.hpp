#pragma once

#include "ui/widgets/flex_box.hpp"

namespace melvora::ui {

/// Children from left to right.
class Row final : public FlexBox<Row, Axis::Horizontal> {
public:
    using FlexBox::FlexBox;
    /// Cross-axis placement of the children.
    MELVORA_UI_SETTER(Row, align_y, Alignment, align_)
};

[[nodiscard]] inline Row row(std::vector<Element> children = {}) { return Row(std::move(children)); }
template <typename E0, typename... Es>
    requires(!std::is_same_v<std::decay_t<E0>, std::vector<Element>>)
[[nodiscard]] Row row(E0&& first, Es&&... rest) {
    return Row(elements(std::forward<E0>(first), std::forward<Es>(rest)...));
}

}  // namespace melvora::ui
