#pragma once
/// The operation key of a write: while a write with this key is in flight, a second start sends
/// nothing and its button waits. Only named constructors, so no key is empty; each request
/// message that starts a write declares its key once (`OpKey op() const`), read by the update
/// arm (`App::start_write`) and by the view's button (`views::write_press`).

#include <concepts>
#include <string>
#include <string_view>
#include <utility>

#include "util/uuid.hpp"

namespace melvora::app {

/// What a write does to the loaded data, declared by its request message through the type its
/// `op()` returns: it confirms a record (a form's save, a drag, a shift, an assignment…: the
/// accepted write is the base at once), creates one, deletes one, or touches none (files,
/// exports, reports).
enum class Effect { Confirms, Creates, Deletes, TouchesNone };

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

protected:
    explicit OpKey(std::string text) : text_(text.empty() ? std::string("write") : std::move(text)) {}

private:
    std::string text_;
};

/// The key of a write with its effect on the loaded data; `Changes`: besides what it creates, the
/// write changes a loaded record, whose acceptance it says as a confirming write does.
template <Effect E, bool Changes = false>
class Op : public OpKey {
public:
    static constexpr Effect kEffect = E;
    /// Its start says what its acceptance makes of the loaded data (`Confirm`).
    static constexpr bool kConfirms = E == Effect::Confirms || Changes;
    [[nodiscard]] static Op of(std::string_view name) { return Op(OpKey::of(name)); }
    [[nodiscard]] static Op of(std::string_view name, const Uuid& id) { return Op(OpKey::of(name, id)); }
    [[nodiscard]] static Op of(std::string_view name, std::string_view part) { return Op(OpKey::of(name, part)); }

private:
    explicit Op(OpKey key) : OpKey(std::move(key)) {}
};
/// A write that changes a loaded record: its acceptance puts what it sent into the loaded data.
using Confirms = Op<Effect::Confirms>;
using Creates = Op<Effect::Creates>;
/// A create that changes another loaded record too (a quote's mission: the quote takes the new
/// service and its status): its acceptance confirms that record, or its next writes wait for a read.
using CreatesChanging = Op<Effect::Creates, true>;
using Deletes = Op<Effect::Deletes>;
/// A write that changes no loaded data (a file, an export, a message sent).
using TouchesNone = Op<Effect::TouchesNone>;

template <class K>
concept ClassifiedKey = std::derived_from<K, OpKey> && requires {
    { K::kEffect } -> std::convertible_to<Effect>;
    { K::kConfirms } -> std::convertible_to<bool>;
};

/// A request message whose arm starts a write: its `op()` says what the write does.
template <class M>
concept KeyedRequest = requires(const M& m) {
    { m.op() } -> ClassifiedKey;
};
/// A message that declares a write's key without saying what it does: does not pass the build.
template <class M>
concept UnclassifiedRequest = requires(const M& m) {
    { m.op() } -> std::convertible_to<const OpKey&>;
} && !KeyedRequest<M>;

/// The effect of `M`'s write.
template <KeyedRequest M>
inline constexpr Effect effect_of = decltype(std::declval<const M&>().op())::kEffect;
/// Whether `M`'s write changes a loaded record: its start says what its acceptance makes of it.
template <KeyedRequest M>
inline constexpr bool confirms_of = decltype(std::declval<const M&>().op())::kConfirms;

}  // namespace melvora::app
