#pragma once
/// A form declared once: its fields (where the form keeps each, how a record shows in it, how it
/// reads back), its collection and its write. The fill, the field lookup, the body of a save and
/// the confirmation of an accepted save all come from the declaration, and so do the generic
/// tests: a form added to `DeclaredForms` is covered without a line of its own.
///
/// Sections: fields; the declaration; fill and lookup; a create over the session's end; reads laid
/// record by record; the save step.

#include <algorithm>
#include <any>
#include <concepts>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <tuple>
#include <utility>
#include <vector>

#include "app/state/edited_fields.hpp"
#include "app/message/message.hpp"
#include "app/message/records.hpp"
#include "app/message/workshop.hpp"
#include "app/runtime/reply_context.hpp"
#include "app/state/app.hpp"
#include "app/state/record_list.hpp"
#include "app/update/form_text.hpp"
#include "app/update/load_helpers.hpp"
#include "app/update/record_writes.hpp"
#include "app/update/unanswered_create.hpp"
#include "json/codec.hpp"
#include "text/format.hpp"

namespace melvora::app {

// Fields.

/// One field of a form keeping its texts in `F` for a record `R`.
template <class R, class F>
struct FormField {
    enum class Kind {
        /// Typed by the user: the form's keyed text message changes it.
        Text,
        /// Chosen (a pick list, a flag): its own message changes it.
        Choice,
    };
    std::string_view key;
    /// Named by a warning when the text does not read.
    std::string_view caption;
    Kind kind = Kind::Text;
    /// Digits after the point of a decimal shown.
    int decimals = 0;
    /// What a blank text reads as, for a value that cannot be absent (a time, a count).
    std::int32_t fallback = 0;
    /// The form's text of a typed field; null for a choice.
    std::string* (*text)(const FormField&, F&) = nullptr;
    /// The record's value into the form (through `Refill`, so an edited field stays).
    void (*fill)(const FormField&, const Refill&, F&, const R&) = nullptr;
    /// The form's value into the record (through `FormReader`, so an unedited field stays loaded).
    void (*read)(const FormField&, FormReader&, const F&, R&) = nullptr;
};

namespace form_fields {

/// Where a form of texts by key (`Form`) keeps a field: under the field's key.
struct KeyedSlot {};
inline constexpr KeyedSlot keyed{};

template <class M>
struct member_of;
template <class C, class T>
struct member_of<T C::*> {
    using owner = C;
    using type = T;
};
template <auto M>
using owner_t = typename member_of<decltype(M)>::owner;
/// The form type of a slot: the owner of a member, or `Form` for `keyed`.
template <auto FM>
struct form_of {
    using type = Form;
};
template <auto FM>
    requires std::is_member_object_pointer_v<decltype(FM)>
struct form_of<FM> {
    using type = owner_t<FM>;
};
template <auto FM>
using form_t = typename form_of<FM>::type;

template <auto FM>
[[nodiscard]] std::string& slot(form_t<FM>& f, std::string_view key) {
    if constexpr (std::is_member_object_pointer_v<decltype(FM)>) return f.*FM;
    else return f.fields[std::string(key)];
}
template <auto FM>
[[nodiscard]] const std::string& slot(const form_t<FM>& f, std::string_view key) {
    if constexpr (std::is_member_object_pointer_v<decltype(FM)>) return f.*FM;
    else return f.get(std::string(key));
}

/// A field kept as text in the slot `FM` of the form, for the member `RM` of the record: `show`
/// gives the record's text, `take` reads it back.
template <auto FM, auto RM, auto show, auto take>
[[nodiscard]] constexpr FormField<owner_t<RM>, form_t<FM>> text_field(std::string_view key, std::string_view caption,
                                                                      int decimals = 0, std::int32_t fallback = 0) {
    using R = owner_t<RM>;
    using F = form_t<FM>;
    using Field = FormField<R, F>;
    return Field{key, caption, Field::Kind::Text, decimals, fallback,
                 [](const Field& d, F& f) { return &slot<FM>(f, d.key); },
                 [](const Field& d, const Refill& put, F& f, const R& r) { put(d.key, slot<FM>(f, d.key), show(d, r.*RM)); },
                 [](const Field& d, FormReader& in, const F& f, R& r) { take(d, in, slot<FM>(f, d.key), r.*RM); }};
}

// How each kind of value shows and reads back.
inline constexpr auto as_is = [](const auto&, const std::string& v) { return v; };
inline constexpr auto or_blank = [](const auto&, const std::optional<std::string>& v) { return v.value_or(""); };
inline constexpr auto date_shown = [](const auto&, const std::optional<Date>& v) { return date_text(v); };
inline constexpr auto whole_shown = [](const auto&, const auto& v) {
    if constexpr (requires { v.has_value(); }) return v ? std::to_string(*v) : std::string();
    else return std::to_string(v);
};
inline constexpr auto decimal_shown = [](const auto& d, const auto& v) { return decimal_text(v, d.decimals); };
inline constexpr auto time_shown = [](const auto&, std::int32_t v) { return text::format_hhmm(v); };
inline constexpr auto read_time = [](const auto& d, FormReader& in, const std::string& t, std::int32_t& out) {
    in.time(d.key, d.caption, t, out, d.fallback);
};
inline constexpr auto read_count = [](const auto& d, FormReader& in, const std::string& t, std::int32_t& out) {
    in.whole(d.key, d.caption, t, out, d.fallback);
};
inline constexpr auto read_amount = [](const auto& d, FormReader& in, const std::string& t, double& out) {
    in.number(d.key, d.caption, t, out, static_cast<double>(d.fallback));
};
inline constexpr auto read_typed = [](const auto& d, FormReader& in, const std::string& t, std::string& out) {
    in.typed(d.key, t, out);
};
inline constexpr auto read_text = [](const auto& d, FormReader& in, const std::string& t, std::optional<std::string>& out) {
    in.text(d.key, t, out);
};
inline constexpr auto read_date = [](const auto& d, FormReader& in, const std::string& t, std::optional<Date>& out) {
    in.date(d.key, d.caption, t, out);
};
inline constexpr auto read_whole = [](const auto& d, FormReader& in, const std::string& t, auto& out) {
    in.whole(d.key, d.caption, t, out);
};
inline constexpr auto read_number = [](const auto& d, FormReader& in, const std::string& t, std::optional<double>& out) {
    in.number(d.key, d.caption, t, out);
};
inline constexpr auto read_untrimmed = [](const auto& d, FormReader& in, const std::string& t, std::optional<double>& out) {
    in.untrimmed_number(d.key, d.caption, t, out);
};

/// A text kept as typed (a name, a code).
template <auto FM, auto RM>
[[nodiscard]] constexpr auto typed(std::string_view key) {
    return text_field<FM, RM, as_is, read_typed>(key, {});
}
/// A trimmed text, none when blank.
template <auto FM, auto RM>
[[nodiscard]] constexpr auto text(std::string_view key) {
    return text_field<FM, RM, or_blank, read_text>(key, {});
}
/// "05/03/2026", none when blank.
template <auto FM, auto RM>
[[nodiscard]] constexpr auto date(std::string_view key, std::string_view caption) {
    return text_field<FM, RM, date_shown, read_date>(key, caption);
}
/// A whole number, none when blank.
template <auto FM, auto RM>
[[nodiscard]] constexpr auto whole(std::string_view key, std::string_view caption) {
    return text_field<FM, RM, whole_shown, read_whole>(key, caption);
}
/// A decimal number shown with `decimals` digits (more when it takes them to read back), none when blank.
template <auto FM, auto RM>
[[nodiscard]] constexpr auto number(std::string_view key, std::string_view caption, int decimals) {
    return text_field<FM, RM, decimal_shown, read_number>(key, caption, decimals);
}
/// `number` whose text is not trimmed: a blank around the digits makes it unreadable.
template <auto FM, auto RM>
[[nodiscard]] constexpr auto untrimmed(std::string_view key, std::string_view caption, int decimals) {
    return text_field<FM, RM, decimal_shown, read_untrimmed>(key, caption, decimals);
}
/// "HH:MM"; blank reads as `fallback` seconds.
template <auto FM, auto RM>
[[nodiscard]] constexpr auto time(std::string_view key, std::string_view caption, std::int32_t fallback) {
    return text_field<FM, RM, time_shown, read_time>(key, caption, 0, fallback);
}
/// A whole number that cannot be absent; blank reads as `fallback`.
template <auto FM, auto RM>
[[nodiscard]] constexpr auto count(std::string_view key, std::string_view caption, std::int32_t fallback) {
    return text_field<FM, RM, whole_shown, read_count>(key, caption, 0, fallback);
}
/// A decimal number that cannot be absent; blank reads as `fallback`.
template <auto FM, auto RM>
[[nodiscard]] constexpr auto amount(std::string_view key, std::string_view caption, int decimals, std::int32_t fallback) {
    return text_field<FM, RM, decimal_shown, read_amount>(key, caption, decimals, fallback);
}
/// A field the form fills and sends back but shows no input for: no message types into it.
template <class R, class F>
[[nodiscard]] constexpr FormField<R, F> no_input(FormField<R, F> field) {
    field.text = nullptr;
    field.kind = FormField<R, F>::Kind::Choice;
    return field;
}
/// A choice kept as the record's value (a pick list's id, a flag).
template <auto FM, auto RM>
[[nodiscard]] constexpr FormField<owner_t<RM>, owner_t<FM>> choice(std::string_view key) {
    using R = owner_t<RM>;
    using F = owner_t<FM>;
    using Field = FormField<R, F>;
    return Field{key, {}, Field::Kind::Choice, 0, 0, nullptr,
                 [](const Field& d, const Refill& put, F& f, const R& r) { put(d.key, f.*FM, r.*RM); },
                 [](const Field& d, FormReader& in, const F& f, R& r) { in.choice(d.key, f.*FM, r.*RM); }};
}
/// `choice` of a fixed option whose empty value on the record leaves the form's own.
template <auto FM, auto RM>
[[nodiscard]] constexpr FormField<owner_t<RM>, owner_t<FM>> option(std::string_view key) {
    using R = owner_t<RM>;
    using F = owner_t<FM>;
    using Field = FormField<R, F>;
    return Field{key, {}, Field::Kind::Choice, 0, 0, nullptr,
                 [](const Field& d, const Refill& put, F& f, const R& r) {
                     if (!(r.*RM).empty()) put(d.key, f.*FM, r.*RM);
                 },
                 [](const Field& d, FormReader& in, const F& f, R& r) { in.choice(d.key, f.*FM, r.*RM); }};
}

}  // namespace form_fields

// The declaration.

/// What a form's save makes of its record once a successful load lists it no more (deleted
/// elsewhere).
enum class WhenUnlisted {
    /// The same record, sent again to its id from the record the form holds.
    SavedToItsId,
    /// The form becomes a new record, what it shows kept: its save creates one.
    New,
};

/// A form declared once. `D` names:
/// - `Record`, `FormType`, and the messages it answers: `Loaded` (a tuple of the loads that store
///   its collection), `Delete`, `Edit`
///   (a typed field), `Select` (a record chosen), `Save`;
/// - `key` (the form and its collection, "drivers"), `kind` ("Conducteur", named by a refusal),
///   and, if it has one, `unnamed` (how a refusal names a new record with no name yet);
/// - `fields()`, the form's fields in the order it reads them;
/// - `form(app)`, `list(app)`: where the form and the loaded collection live;
/// - `name(record)`, `fresh(app, day)` (the record a new one pressed on the working day `day`
///   starts from), `blank(app)` (the empty form);
/// - `check(app, record, reader)`: what the fields alone cannot tell (true: the record may go);
/// - `save(app, record, existing)`: the write, a PUT when the form holds the record's id;
/// - `load(app)`: a load of the collection;
/// - `unlisted`, what a save makes of a record a successful load no longer lists (`WhenUnlisted`);
/// - optionally `refusal`, the lead of the warning when a field does not read,
///   `confirmed(app, record)`, what else an accepted record changes of the loaded data, and
///   `filled_by_server`, the JSON keys the server fills on a create (a quote's number).
template <class D>
concept DeclaredForm = requires(App& app, const App& capp, typename D::Record r, FormReader& in) {
    typename D::FormType;
    typename D::Loaded;
    typename D::Edit;
    typename D::Select;
    typename D::Save;
    typename D::Delete;
    { D::key } -> std::convertible_to<std::string_view>;
    { D::kind } -> std::convertible_to<std::string_view>;
    { D::unlisted } -> std::convertible_to<WhenUnlisted>;
    { D::fields() } -> std::same_as<std::span<const FormField<typename D::Record, typename D::FormType>>>;
    { D::form(app) } -> std::same_as<typename D::FormType&>;
    { D::list(app) } -> std::same_as<RecordList<typename D::Record>&>;
    { D::name(r) } -> std::convertible_to<std::string>;
    { D::fresh(capp, capp.selected_date.get()) } -> std::same_as<typename D::Record>;
    { D::blank(capp) } -> std::same_as<typename D::FormType>;
    { D::check(capp, D::form(app), capp.selected_date, r, in) } -> std::same_as<bool>;
    { D::save(capp, std::move(r), true) } -> std::same_as<WriteJob>;
    { D::load(capp) } -> std::same_as<Task>;
};

/// The read channels of a declared form's collection (`D::Loaded`, a tuple of the loads that store it).
template <DeclaredForm D>
[[nodiscard]] std::vector<std::string> loaded_channels() {
    return []<class... Ls>(const std::tuple<Ls...>*) {
        return std::vector<std::string>{Message::channel_of<Ls>()...};
    }(static_cast<const typename D::Loaded*>(nullptr));
}

/// The record of type `R` the server saved, as the save's reply read, or null.
template <class R>
[[nodiscard]] const R* saved_record(const Message& m) {
    if (const auto* saved = m.get_if<RecordSaved>()) return std::any_cast<R>(&saved->record);
    if (const auto* saved = m.get_if<WorkshopSaved>()) return std::any_cast<R>(&saved->record);
    return nullptr;
}

/// The key of every record of a declared form's kind: a job the server runs over them all waits
/// for their writes still out.
template <DeclaredForm D>
[[nodiscard]] std::string every_record_key() {
    return std::string(D::key) + ":*";
}

/// The record key of a declared form's record: its writes wait for each other.
template <DeclaredForm D>
[[nodiscard]] std::string record_key(const Uuid& id) {
    // Appended, not concatenated: GCC 12 sees the temporaries of `+` out of bounds (-Warray-bounds).
    const std::string text = id.to_string();
    std::string key;
    key.reserve(D::key.size() + 1 + text.size());
    key.append(D::key).append(1, ':').append(text);
    return key;
}

// Fill and lookup.

/// The record the form holds (its base): the listed one of its id (accepted saves included), else
/// the one it was last filled from or confirmed with while its list does not hold it (a reload
/// on its way, a failed one, a record deleted elsewhere). Null for a new record, and for a record
/// that never loaded.
template <DeclaredForm D>
[[nodiscard]] const typename D::Record* declared_base(App& app, const std::optional<Uuid>& id) {
    if (!id) return nullptr;
    if (const auto* listed = D::list(app).find(id)) return listed;
    // Unlisted since its last save was accepted: as that save left it, for a save that waited.
    if (const auto* accepted = app.record_base<typename D::Record>(record_key<D>(*id), nullptr)) return accepted;
    const auto kept = app.form_bases.find(D::key);
    if (kept == app.form_bases.end()) return nullptr;
    const auto* base = std::any_cast<typename D::Record>(&kept->second);
    return base && base->id == *id ? base : nullptr;
}
/// The base of the record the form shows now.
template <DeclaredForm D>
[[nodiscard]] const typename D::Record* declared_base(App& app) {
    return declared_base<D>(app, D::form(app).editing_id);
}

/// `r` is the record the form holds from now on.
template <DeclaredForm D>
void hold_base(App& app, const typename D::Record& r) {
    app.form_bases.insert_or_assign(std::string(D::key), r);
}

/// Fills the form from the record `id` of its collection: whole (a selection, a new record: a new
/// instance of the form), or keeping what the user edited (a reload). The record filled from is
/// the form's base.
template <DeclaredForm D>
void fill_declared(App& app, const std::optional<Uuid>& id, FillMode mode = FillMode::Whole) {
    using F = typename D::FormType;
    using R = typename D::Record;
    const R* record = D::list(app).find(id);
    fill_form(D::form(app), record, mode, D::blank(app), [](Refill put, F& f, const R& r) {
        for (const auto& field : D::fields()) field.fill(field, put, f, r);
        f.editing_id = r.id;
    });
    if (record) hold_base<D>(app, *record);
    if (mode == FillMode::Whole) app.open_form(D::key);
}

/// A change of the record `r.id` accepted outside its form (a stock movement), `r` the record it
/// leaves: the listed copy takes it, and so does the form's base while the form shows that record,
/// listed or not, its fields showing it but for those typed.
template <DeclaredForm D>
void change_declared(App& app, typename D::Record r) {
    using F = typename D::FormType;
    using R = typename D::Record;
    auto& f = D::form(app);
    if (f.editing_id == r.id) {
        hold_base<D>(app, r);
        fill_form(f, &r, FillMode::KeepEdits, D::blank(app), [](Refill put, F& form, const R& record) {
            for (const auto& field : D::fields()) field.fill(field, put, form, record);
        });
    }
    if (D::list(app).find(r.id)) D::list(app).confirm(std::move(r));
}

/// A save of the form accepted (its instance still open): a new record's form takes the id the
/// server kept, what the save sent is settled, and the fields not typed since show the record as
/// the server saved it. True when the form took the id of the record it created.
template <DeclaredForm D>
bool adopt_declared(App& app, const Uuid& id, const Message& m) {
    auto& f = D::form(app);
    const bool created = !f.editing_id && !id.is_nil();
    if (created) f.editing_id = id;
    settle_sent(f.edited, m);
    if (f.editing_id == id && D::list(app).find(id)) fill_declared<D>(app, id, FillMode::KeepEdits);
    return created;
}

/// A delete of the record `id` asked: the form showing it empties for a new record. A delete that
/// waited for another write of its record is asked again: the form the user moved on to stays.
template <DeclaredForm D>
void leave_declared(App& app, const Uuid& id) {
    if (D::form(app).editing_id == id) fill_declared<D>(app, std::nullopt);
}

/// The text of the typed field `key`, or null.
template <DeclaredForm D>
[[nodiscard]] std::string* declared_text(typename D::FormType& f, std::string_view key) {
    for (const auto& field : D::fields())
        if (field.key == key && field.text) return field.text(field, f);
    return nullptr;
}

/// The user typed `text` in the field `key`.
template <DeclaredForm D>
void edit_declared(App& app, std::string_view key, std::string text) {
    auto& f = D::form(app);
    if (std::string* t = declared_text<D>(f, key)) {
        *t = std::move(text);
        f.edited.mark(key);
    }
}

/// The user chose `value` for the field `key` (kept in `slot`).
template <DeclaredForm D, class T, class V>
void choose_declared(App& app, std::string_view key, T& slot, V&& value) {
    slot = std::forward<V>(value);
    D::form(app).edited.mark(key);
}

// A create over the session's end.

/// A declared form as a kind of create (unanswered_create.hpp): its collection, its form.
template <DeclaredForm D>
struct DeclaredCreate {
    using Listed = typename D::Record;
    static constexpr std::string_view key = D::key;
    [[nodiscard]] static std::span<const std::string_view> filled() {
        if constexpr (requires { D::filled_by_server; }) return D::filled_by_server;
        else return {};
    }
    [[nodiscard]] static const RecordList<Listed>* list(App& app, const SentCreate&) { return &D::list(app); }
    [[nodiscard]] static bool moved_on(App& app, const SentCreate&) { return D::form(app).editing_id.has_value(); }
    static void adopt(App& app, const Listed& made, const SentCreate& c) {
        auto& f = D::form(app);
        f.editing_id = made.id;
        f.edited.settle(c.edits);
    }
    [[nodiscard]] static std::vector<std::string> channels() { return loaded_channels<D>(); }
    [[nodiscard]] static Task load(App& app, const SentCreate&) { return D::load(app); }
};

/// The collection loaded: stored, and the form refreshed over the fields the user did not edit;
/// a record it lists no more is kept or becomes a new one, as `D::unlisted` says. A failed load
/// leaves the list and the form as they were.
template <DeclaredForm D, class Result>
void store_declared(App& app, Result& result) {
    if (!result) return;
    D::list(app) = std::move(*result);
    tell_unanswered_create<DeclaredCreate<D>>(app);
    auto& f = D::form(app);
    if (D::unlisted == WhenUnlisted::New && f.editing_id && !D::list(app).find(f.editing_id)) f.editing_id.reset();
    fill_declared<D>(app, f.editing_id, FillMode::KeepEdits);
}

// The save step.

/// The body of a save of the form `f` as it was pressed on the working day `day`, for the record
/// `id`: the record the form held (accepted saves included, as loaded when the save goes), with
/// the fields the user edited read on top; a new record reads every field over the declaration's
/// defaults. Null when a field did not read, or when the form's record never loaded (the warning
/// is shown).
template <DeclaredForm D>
[[nodiscard]] std::optional<typename D::Record> declared_body(App& app, const typename D::FormType& f, Date day,
                                                              const Uuid& id) {
    using R = typename D::Record;
    const R* base = declared_base<D>(app, f.editing_id);
    if (f.editing_id && !base) {
        app.push_toast(ToastKind::Warning, "Non enregistré : la fiche n'a pas pu être chargée. Actualisez (F5).");
        return std::nullopt;
    }
    R r = base ? *base : D::fresh(app, day);
    // A record gone from the list keeps its id: a save sent again is the same record.
    r.id = id;
    FormReader in(f.edited, base != nullptr);
    for (const auto& field : D::fields())
        if (field.kind == FormField<R, typename D::FormType>::Kind::Text) field.read(field, in, f, r);
    if (!D::check(app, f, day, r, in)) return std::nullopt;
    if constexpr (requires { D::refusal; }) {
        if (in.refuse(app, D::refusal)) return std::nullopt;
    } else if (in.refuse(app)) {
        return std::nullopt;
    }
    for (const auto& field : D::fields())
        if (field.kind != FormField<R, typename D::FormType>::Kind::Text) field.read(field, in, f, r);
    return r;
}
template <DeclaredForm D>
[[nodiscard]] std::optional<typename D::Record> declared_body(App& app) {
    const auto& f = D::form(app);
    return declared_body<D>(app, f, app.selected_date, f.editing_id ? *f.editing_id : app.services.new_uuid());
}

/// What the acceptance of a save that sent `sent` makes the collection: the record the server
/// saved (its version, what it filled in), or what was sent with the id the server kept.
template <DeclaredForm D>
[[nodiscard]] Confirm declared_confirm(typename D::Record sent) {
    using R = typename D::Record;
    const auto answered = [](R& r, const Message& m) {
        if (const auto* saved = saved_record<R>(m)) r = *saved;
        else if (const Uuid* kept = saved_id(m)) r.id = *kept;
    };
    Confirm confirm = Confirm::patch(loaded_channels<D>(), [sent, answered](App& a, const Message& m) {
        R r = sent;
        answered(r, m);
        // What else the declaration keeps of the record (a statement's line).
        if constexpr (requires { D::confirmed(a, r); }) D::confirmed(a, r);
        if (D::form(a).editing_id == r.id) hold_base<D>(a, r);
        D::list(a).confirm(std::move(r));
        return true;
    });
    std::string record = record_key<D>(sent.id);
    return std::move(confirm).template sending<R>(std::move(record), std::move(sent), answered);
}

// Reads laid record by record.

/// The list of `R` a read's result holds: the result itself, or its part that lists them. Null
/// when the read did not read that part.
template <class R>
[[nodiscard]] std::vector<R>* listed_in(std::vector<R>& list, std::type_identity<R>) {
    return &list;
}
[[nodiscard]] inline std::vector<Establishment>* listed_in(AccountsData& d, std::type_identity<Establishment>) {
    return &d.establishments;
}
[[nodiscard]] inline std::vector<VehicleCategory>* listed_in(AccountsData& d, std::type_identity<VehicleCategory>) {
    return &d.vehicle_categories;
}
[[nodiscard]] inline std::vector<UserDto>* listed_in(AccountsData& d, std::type_identity<UserDto>) {
    return d.users_read ? &d.users : nullptr;
}
[[nodiscard]] inline std::vector<WorkOrder>* listed_in(WorkshopData& d, std::type_identity<WorkOrder>) { return &d.work_orders; }
[[nodiscard]] inline std::vector<Part>* listed_in(WorkshopData& d, std::type_identity<Part>) {
    return d.unread.parts ? nullptr : &d.parts;
}
[[nodiscard]] inline std::vector<Subcontractor>* listed_in(SubcontractorsAndStatement& d, std::type_identity<Subcontractor>) {
    return &d.subcontractors;
}

/// `r` in place of the record of its id that the read's result lists, added when it lists none
/// (an accepted save or create: the server holds it); false when the read did not read the list.
template <class Result, class R>
bool lay_in_result(Result& result, const R& r) {
    std::vector<R>* list = listed_in(result, std::type_identity<R>{});
    if (!list) return false;
    const auto it = std::find_if(list->begin(), list->end(), [&](const R& held) { return held.id == r.id; });
    if (it == list->end()) list->push_back(r);
    else *it = r;
    return true;
}
/// A partner, and its line of the month's statement named as its accepted save names it.
inline bool lay_in_result(SubcontractorsAndStatement& read, const Subcontractor& s) {
    if (!lay_in_result<SubcontractorsAndStatement, Subcontractor>(read, s)) return false;
    if (read.statement)
        for (SubcontractTotalDto& line : read.statement->totals)
            if (line.subcontractorId == s.id) line.subcontractor = s.name;
    return true;
}
/// The record of `id` left out of the list the read's result holds; false when it holds none.
template <class Result, class R>
bool leave_out_of_result(Result& result, const Uuid& id, std::type_identity<R> kind) {
    std::vector<R>* list = listed_in(result, kind);
    return list && std::erase_if(*list, [&](const R& held) { return held.id == id; }) > 0;
}

/// How a kept copy of a record of type `R` is laid over a read of one of the loads `Ls…`: in place
/// of the record of its id that the read lists (added where it lists none: a record saved or
/// created since); a `RecordMade` added, a `RecordGone` left out (its id the last part of its key).
template <class R, class... Ls>
[[nodiscard]] LayCopy list_lay(const std::tuple<Ls...>* = nullptr) {
    return [](const Message& read, std::string_view key, const std::any& copy) -> std::optional<Message> {
        const bool gone = std::any_cast<RecordGone>(&copy) != nullptr;
        const RecordMade* made = std::any_cast<RecordMade>(&copy);
        const R* record = made ? std::any_cast<R>(&made->record) : std::any_cast<R>(&copy);
        std::optional<Uuid> id;
        if (const auto colon = key.rfind(':'); gone && colon != std::string_view::npos)
            if (auto parsed = Uuid::parse(key.substr(colon + 1))) id = *parsed;
        if (!record && !id) return std::nullopt;
        std::optional<Message> out;
        (
            [&] {
                const Ls* loaded = read.template get_if<Ls>();
                if (out || !loaded || !loaded->result) return;
                Ls laid = *loaded;
                if (record ? lay_in_result(*laid.result, *record) : leave_out_of_result(*laid.result, *id, std::type_identity<R>{}))
                    out = Message(std::move(laid));
            }(),
            ...);
        return out;
    };
}

/// How a kept copy of a declared form's record is laid over a read of its collection (a load of
/// `D::Loaded`).
template <DeclaredForm D>
[[nodiscard]] LayCopy declared_lay() {
    return list_lay<typename D::Record>(static_cast<const typename D::Loaded*>(nullptr));
}

/// The one save of every declared form: the body from the declaration, a PUT when the form holds
/// its record's id (a create's reply gives it the id), the write keyed by its record, and on its
/// acceptance the sent record (with the id the server kept) is the loaded one at once. The save is
/// the form as pressed on its working day: one that waits for an earlier write of its record, or
/// for the list telling what an earlier session's create made, is built when it goes from that
/// record as accepted (the record made, for a create) with this press's edits, whatever the form
/// shows by then.
template <DeclaredForm D>
[[nodiscard]] Task save_declared(App& app) {
    auto& f = D::form(app);
    // One save of a record at a time, keyed by the record it is pressed on (a new one: by its kind).
    const Confirms op = typename D::Save{f.editing_id}.op();
    if (save_blocked(app, op)) return Task::none();
    const bool existing = f.editing_id.has_value();
    const Uuid id = existing ? *f.editing_id : app.services.new_uuid();
    // Read at the press: a field that does not read is said now and nothing waits.
    const Date day = app.selected_date;
    std::optional<typename D::Record> body = declared_body<D>(app, f, day, id);
    if (!body) return Task::none();
    std::string what = named(D::kind, D::name(*body));
    // A new record with no name yet, named so by its declaration ("Nouvel ordre de travail").
    if constexpr (requires { D::unnamed; })
        if (!existing && trimmed(D::name(*body)).empty()) what = std::string(D::unnamed);
    SentEdits sent = f.edited.sent();
    Within within = Within{}.form(std::string(D::key)).sending(sent).naming(what);
    // Read over its record as loaded when it goes: at once, or as accepted once it has waited.
    auto pressed = std::make_shared<const typename D::FormType>(f);
    const std::uint64_t instance = create_form_instance<DeclaredCreate<D>>(app);
    const auto build_for = [pressed, day, op, instance](const Uuid& to, bool update, SentEdits edits, std::string named_as) {
        return [pressed, day, op, instance, to, update, edits = std::move(edits), named_as = std::move(named_as)](
                   App& a, const std::optional<Uuid>& made) -> std::optional<BuiltWrite> {
            typename D::FormType form = *pressed;
            // The record an earlier session's create made: this press writes it.
            const Uuid target = made ? *made : to;
            if (made) form.editing_id = *made;
            std::optional<typename D::Record> r = declared_body<D>(a, form, day, target);
            if (!r) return std::nullopt;
            const bool creates = !update && !made;
            // Laid over the older reads of its list: in place of the record they hold, or added
            // where they hold none (a record it creates, or one its list no longer holds).
            Confirm confirm = declared_confirm<D>(*r).laid_by(declared_lay<D>());
            SentCreate create;
            if (creates) create = SentCreate{.body = json_value_of(*r), .id = target, .listed = listed_ids(D::list(a)), .edits = edits,
                                             .what = named_as};
            BuiltWrite built{D::save(a, std::move(*r), update || made.has_value()), std::move(confirm)};
            // A create keeps what it sent, in case the session ends before its reply.
            if (creates) return kept_as_create<DeclaredCreate<D>>(std::move(built), op, std::move(create), instance);
            return built;
        };
    };
    if (existing)
        return app.start_write(
            [build = build_for(id, true, sent, what)](App& a) { return build(a, std::nullopt); }, op,
            std::move(within).on_record(record_key<D>(id)));
    return start_create<DeclaredCreate<D>>(app, op, build_for(id, false, sent, what), std::move(within).on_record(record_key<D>(id)));
}

}  // namespace melvora::app
