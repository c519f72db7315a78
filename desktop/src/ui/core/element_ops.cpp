/*
 * Walks an element tree and its layout tree in step, calling back on each pair before its
 * children.
 */
#include "ui/core/element_ops.hpp"

namespace melvora::ui {

namespace {
void visit_widget(const Widget& w, const Node& node, const std::function<void(const Widget&, const Node&)>& f) {
    f(w, node);
    auto kids = w.children();
    // Stops at the shorter list, so unmatched children are skipped.
    for (std::size_t i = 0; i < kids.size() && i < node.children.size(); ++i) visit_widget(kids[i].widget(), node.children[i], f);
}
}  // namespace

void visit(const Element& root, const Node& node, const std::function<void(const Widget&, const Node&)>& f) {
    visit_widget(root.widget(), node, f);
}

}  // namespace melvora::ui
