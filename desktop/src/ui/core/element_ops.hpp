#pragma once

#include "ui/core/widget.hpp"

#include <functional>

namespace melvora::ui {

/// Visits every element below `root` (itself included) with its layout node, depth first.
void visit(const Element& root, const Node& node, const std::function<void(const Widget&, const Node&)>& f);

}  // namespace melvora::ui
