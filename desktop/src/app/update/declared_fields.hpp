#pragma once
/// The field helpers the files of the declared forms share.

#include <optional>
#include <string>
#include <string_view>

#include "app/update/declared_forms.hpp"
#include "text/utf8.hpp"
#include "util/uuid.hpp"

namespace melvora::app {

inline bool is_blank(std::string_view s) { return trim_unicode_whitespace(s).empty(); }

inline std::string id_text(const std::optional<Uuid>& id) { return id ? id->to_string() : std::string(); }

/// A keyed field of a `Form` whose text stands for a choice: shown by `show`, read by the
/// declaration's `check` (it needs more than the form).
template <class R, std::string (*show)(const R&)>
constexpr FormField<R, Form> keyed_choice(std::string_view key) {
    using Field = FormField<R, Form>;
    return Field{key, {}, Field::Kind::Choice, 0, 0, nullptr,
                 [](const Field& d, const Refill& put, Form& f, const R& r) { put(d.key, f.fields[std::string(d.key)], show(r)); },
                 [](const Field&, FormReader&, const Form&, R&) {}};
}

}  // namespace melvora::app
