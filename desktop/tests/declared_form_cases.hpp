#pragma once
// What the generic tests over the declared forms take from each declaration.

#include <string>
#include <vector>

#include "app/update/declared_form.hpp"

namespace melvora::app::test {

/// The fields of a form the user types free text into (no format to read back): the generic
/// edits go there.
template <DeclaredForm D>
std::vector<std::string> free_text_keys() {
    std::vector<std::string> keys;
    for (const auto& f : D::fields())
        if (f.kind == FormField<typename D::Record, typename D::FormType>::Kind::Text && f.caption.empty())
            keys.emplace_back(f.key);
    return keys;
}

}  // namespace melvora::app::test
