#pragma once
/// Field tables and the generic reading and writing of records, lists, maps and optionals.
///
/// A record declares, beside its members:
///   static constexpr std::string_view json_name = "MapStopDto";
///   template <class S = MapStopDto>
///   static constexpr auto json_fields() { return json::Fields{json::field("id", &S::id), ...}; }
/// in declaration order. The table is a template so that a file including the record's header
/// pays for it only when it reads or writes the record. Defaults are the members' initialisers. From the table follow the object
/// form, the array form, skipping of unknown keys, duplicate detection and the "struct X" texts.
/// A record whose array form needs every value sets `static constexpr bool json_strict_array = true`.
///
/// The pieces: field descriptors (fields.hpp) · codecs of scalar kinds and containers
/// (value_codecs.hpp) · records and bounded numbers (record_codec.hpp) · entry points (here).

#include <algorithm>
#include <array>
#include <bitset>
#include <concepts>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "json/fields.hpp"
#include "json/reader.hpp"
#include "json/record_codec.hpp"
#include "json/value.hpp"
#include "json/value_codecs.hpp"
#include "json/writer.hpp"

namespace melvora::json {

// ---- Entry points ----

/// Reads one value of type T at the reader's position (no end test).
template <class T>
Result<T> read(Reader& r) {
    T out{};
    if (!Codec<T>::read(r, out)) return failure(r.take_error());
    return out;
}

/// True for a reply body made only of spaces, tabs, line feeds, form feeds and carriage returns.
inline bool is_blank_body(std::string_view body) {
    for (char c : body)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\f' && c != '\r') return false;
    return true;
}

/// Decodes a whole reply body: a blank body reads as null, only whitespace may follow the value.
template <class T>
Result<T> decode(std::string_view body) {
    if (is_blank_body(body)) body = "null";
    Reader r(body);
    T out{};
    if (!Codec<T>::read(r, out) || !r.end()) {
        if constexpr (holds_secret<T>) wipe_held_secrets(out);
        return failure(r.take_error());
    }
    return out;
}

/// Decodes a whole reply body the caller gives up, as `decode` does; the pages read are given back
/// to the system as the read goes, so that a long body and its records are not held whole at once.
template <class T>
Result<T> decode_owned(std::string body) {
    if (is_blank_body(body)) return decode<T>("null");
    Reader r = Reader::consuming(body);
    T out{};
    if (!Codec<T>::read(r, out) || !r.end()) return failure(r.take_error());
    return out;
}

/// Decodes a text that must hold exactly one value (an empty text is an early end).
template <class T>
Result<T> decode_text(std::string_view text) {
    Reader r(text);
    T out{};
    if (!Codec<T>::read(r, out) || !r.end()) return failure(r.take_error());
    return out;
}

/// Decodes a whole body into a copy of `base`, as `decode` does: the keys the body holds take its
/// values, those it leaves out keep base's (a record read over the one sent).
template <Record T>
Result<T> decode_over(std::string_view body, T base) {
    if (is_blank_body(body)) body = "null";
    Reader r(body);
    if (!Codec<T>::read(r, base) || !r.end()) return failure(r.take_error());
    return base;
}

/// The compact JSON text of a value.
template <class T>
std::string encode(const T& v) {
    Writer w;
    Codec<T>::write(w, v);
    return w.take();
}

/// The pretty (two-space indented) JSON text of a value.
template <class T>
std::string encode_pretty(const T& v) {
    Writer w(true);
    Codec<T>::write(w, v);
    return w.take();
}

}  // namespace melvora::json

/// In a record's header: its reader and writer are compiled once, in the record's .cpp file.
#define MELVORA_JSON_EXTERN(T)                                                      \
    extern template bool melvora::json::read_record<T>(melvora::json::Reader&, T&); \
    extern template void melvora::json::write_record<T>(melvora::json::Writer&, const T&);
/// In a record's .cpp file: compiles its reader and writer.
#define MELVORA_JSON_INSTANTIATE(T)                                          \
    template bool melvora::json::read_record<T>(melvora::json::Reader&, T&); \
    template void melvora::json::write_record<T>(melvora::json::Writer&, const T&);

