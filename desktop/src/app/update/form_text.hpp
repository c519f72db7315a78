#pragma once
/// Reading form texts into record values and back, shared by the update groups of the
/// record-keeping screens.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/state/edited_fields.hpp"
#include "util/dates.hpp"
#include "app/state/record_list.hpp"
#include "util/uuid.hpp"

namespace melvora::app {

struct App;

/// The record of `list` whose id is `id`, or null.
template <class T>
[[nodiscard]] const T* find_record(const std::vector<T>& list, const std::optional<Uuid>& id) {
    if (!id) return nullptr;
    auto it = std::find_if(list.begin(), list.end(), [&](const T& r) { return r.id == *id; });
    return it == list.end() ? nullptr : &*it;
}

template <class T>
[[nodiscard]] const T* find_record(const RecordList<T>& list, const std::optional<Uuid>& id) {
    return list.find(id);
}

/// The text without its surrounding Unicode white space.
[[nodiscard]] std::string trimmed(std::string_view s);
/// The trimmed text, or nothing when it is blank.
[[nodiscard]] std::optional<std::string> opt_text(std::string_view s);
/// Every "," read as "."; not trimmed, so a blank around the digits makes the text unreadable.
/// A value that is not finite does not read either.
[[nodiscard]] std::optional<double> read_decimal(std::string text);
/// The trimmed text as a signed 32-bit integer: an optional "+" or "-", then digits only.
[[nodiscard]] std::optional<std::int32_t> read_whole(std::string_view text);
/// `read_whole` over the signed 64-bit range.
[[nodiscard]] std::optional<std::int64_t> read_whole64(std::string_view text);
/// `v` with `decimals` digits after a point.
[[nodiscard]] std::string fixed_text(double v, int decimals);
/// "05/03/2026", or empty when absent.
[[nodiscard]] std::string date_text(const std::optional<Date>& d);
/// `v` with `decimals` digits after a point, or with as many more as it takes to read back as
/// `v` exactly (12345.67 with one decimal gives "12345.67").
[[nodiscard]] std::string decimal_text(double v, int decimals);
/// `decimal_text`, empty when absent.
[[nodiscard]] std::string decimal_text(const std::optional<double>& v, int decimals);
/// Seconds as hours with one decimal, or with as many as it takes to read back as `seconds` once
/// rounded to the second (7h45 is "7.75", not "7.8").
[[nodiscard]] std::string hours_text(std::int32_t seconds);

/// Reads a form's texts into the record it saves. With a loaded record as base, a field the user
/// did not edit keeps its loaded value bit for bit. A blank field takes the field's meaning for
/// blank (none, or the value already in `out`: the default); a non-blank text that does not read
/// is named with what it expects, leaves `out` alone and makes `refuse` warn.
class FormReader {
public:
    /// Every field is read from its text: a new record.
    FormReader() = default;
    /// `loaded`: the form holds a loaded record, whose untouched fields are kept.
    FormReader(const EditedFields& edited, bool loaded) : edited_(&edited), loaded_(loaded) {}

    /// Whether the text of `key` is to be read (false: the loaded value stays).
    [[nodiscard]] bool reads(std::string_view key) const { return !loaded_ || !edited_ || edited_->edited(key); }

    /// The text as typed.
    void typed(std::string_view key, const std::string& text, std::string& out);
    /// The trimmed text, none when blank (Unicode white space included).
    void text(std::string_view key, const std::string& text, std::optional<std::string>& out);
    /// A choice of the form (pick list, flag), copied.
    template <class T>
    void choice(std::string_view key, const T& value, T& out) {
        if (reads(key)) out = value;
    }
    void date(std::string_view key, std::string_view caption, const std::string& text, std::optional<Date>& out);
    /// A date that cannot be absent: blank gives `blank`.
    void date(std::string_view key, std::string_view caption, const std::string& text, Date& out, Date blank);
    /// "HH:MM" (or with seconds) as seconds after midnight; blank gives `blank`.
    void time(std::string_view key, std::string_view caption, const std::string& text, std::int32_t& out,
              std::int32_t blank);
    /// A list of dates; blank is the empty list. One of more than ten years of days does not read.
    void date_list(std::string_view key, std::string_view caption, const std::string& text, std::vector<Date>& out);
    /// A decimal number ("," read as "."); blank is none.
    void number(std::string_view key, std::string_view caption, const std::string& text, std::optional<double>& out);
    /// `number` whose text is not trimmed: a blank around the digits makes it unreadable.
    void untrimmed_number(std::string_view key, std::string_view caption, const std::string& text,
                          std::optional<double>& out);
    void untrimmed_number(std::string_view key, std::string_view caption, const std::string& text, double& out,
                          double blank);
    /// A decimal number; blank gives `blank`.
    void number(std::string_view key, std::string_view caption, const std::string& text, double& out, double blank);
    /// A whole number (optional sign, digits); blank is none.
    template <class N>
    void whole(std::string_view key, std::string_view caption, const std::string& text, std::optional<N>& out) {
        if (!reads(key)) return;
        if (trimmed(text).empty()) {
            out.reset();
            return;
        }
        N v{};
        if (read_whole_into(text, v)) out = v;
        else unreadable(caption, "nombre entier attendu");
    }
    /// A whole number; blank gives `blank`.
    template <class N>
    void whole(std::string_view key, std::string_view caption, const std::string& text, N& out, N blank) {
        if (!reads(key)) return;
        if (trimmed(text).empty()) {
            out = blank;
            return;
        }
        N v{};
        if (read_whole_into(text, v)) out = v;
        else unreadable(caption, "nombre entier attendu");
    }
    /// Names an unreadable field with what it expects ("nombre attendu").
    void unreadable(std::string_view caption, std::string_view expects);
    [[nodiscard]] bool failed() const { return !bad_.empty(); }
    /// "« Km » (nombre attendu), « Départ » (heure HH:MM attendue)".
    [[nodiscard]] std::string names() const;
    /// A warning toast "{lead} : {names}" when a field did not read; true then.
    bool refuse(App& app, std::string_view lead = "Valeur illisible, fiche non enregistrée") const;

private:
    template <class N>
    static bool read_whole_into(const std::string& text, N& v);
    void read_number(std::string_view key, std::string_view caption, const std::string& text,
                     std::optional<double>& out, bool trim);

    const EditedFields* edited_ = nullptr;
    bool loaded_ = false;
    std::vector<std::string> bad_;
};

template <class N>
bool FormReader::read_whole_into(const std::string& text, N& v) {
    const auto w = read_whole64(text);
    if (!w || *w < static_cast<std::int64_t>(std::numeric_limits<N>::min()) ||
        *w > static_cast<std::int64_t>(std::numeric_limits<N>::max()))
        return false;
    v = static_cast<N>(*w);
    return true;
}

}  // namespace melvora::app
