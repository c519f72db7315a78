#pragma once
// The one step by which a list, a board or a chip opens a record in a form.

#include <optional>
#include <string_view>

#include "app/state/app.hpp"

namespace melvora::app {

/// Opens `id` in the form `form` whose open record is `open`: the record already open changes
/// nothing, so what was typed stays and nothing is asked; another record, or none (the form for a
/// new one, asked for anew), opens a new instance of the form, and the caller fills it whole (true).
template <class Id>
[[nodiscard]] bool select_record(App& app, std::string_view form, const std::optional<Id>& open,
                                 const std::optional<Id>& id) {
    if (id && open == id) return false;
    app.open_form(form);
    return true;
}

}  // namespace melvora::app
