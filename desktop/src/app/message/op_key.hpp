#pragma once
/// The operation key of a write: while a write with this key is in flight, a second start sends
/// nothing and its button waits. Only named constructors, so no key is empty; each request
/// message that starts a write declares its key once (`OpKey op() const`), read by the update
/// arm (`App::start_write`) and by the view's button (`views::write_press`).

#include <concepts>
#include <string>
#include <string_view>

#include "util/uuid.hpp"

namespace melvora::app {

class OpKey {
public:
    /// One write of this kind at a time: `OpKey::of("quotes.invoice")`.
    [[nodiscard]] static OpKey of(std::string_view name) { return OpKey(std::string(name)); }
    /// One write of this kind per record: `OpKey::of("quotes.invoice", id)`.
    [[nodiscard]] static OpKey of(std::string_view name, const Uuid& id) { return of(name, std::string_view(id.to_string())); }
    /// One write of this kind per part: `OpKey::of("day.form", "incident")`.
    [[nodiscard]] static OpKey of(std::string_view name, std::string_view part) {
        // Appended, not concatenated: GCC 12 sees the temporaries of `+` out of bounds (-Warray-bounds).
        std::string text;
        text.reserve(name.size() + 1 + part.size());
        text.append(name).append(1, ':').append(part);
        return OpKey(std::move(text));
    }
    [[nodiscard]] const std::string& text() const { return text_; }
    friend bool operator==(const OpKey&, const OpKey&) = default;

private:
    explicit OpKey(std::string text) : text_(text.empty() ? std::string("write") : std::move(text)) {}
    std::string text_;
};

/// A request message whose arm starts a write.
template <class M>
concept KeyedRequest = requires(const M& m) {
    { m.op() } -> std::same_as<OpKey>;
};

}  // namespace melvora::app
