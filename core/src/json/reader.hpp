#pragma once
/// The strict one-pass JSON reader: tokens, scalar kinds and the failure texts.
///
/// Every `read_*` and `parse_*` function returns false after recording the failure, with its
/// place, in the reader; the first failure ends the read.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "json/error.hpp"
#include "util/dates.hpp"
#include "util/uuid.hpp"

namespace melvora::json {

/// A number as written in the text: unsigned, negative integer or floating point.
struct Number {
    enum class Kind { U64, I64, F64 } kind = Kind::U64;
    std::uint64_t u = 0;
    std::int64_t i = 0;
    double f = 0.0;
};

/// Nesting allowance of a read.
inline constexpr int kDefaultDepth = 128;

/// The room the items of all the lists of one read may take together (their own bytes, what
/// they hold elsewhere aside): a reply whose lists, each of a length a list may have, would
/// together take more is refused as it is read, before it takes more.
inline constexpr std::size_t kReadListRoom = std::size_t{192} << 20;

class Reader {
public:
    /// `list_room`: the room of the read's lists (`kReadListRoom` for a reply).
    explicit Reader(std::string_view text, int depth = kDefaultDepth, std::size_t list_room = kReadListRoom);
    /// A reader over a text it may give back as it reads (`give_back_read`): the pages well
    /// behind the place read are returned to the system and read as zeros from then on.
    static Reader consuming(std::string& text, int depth = kDefaultDepth);

    /// Next byte after JSON whitespace (not consumed), or -1 at the end.
    int peek() {
        while (p_ < end_) {
            char c = *p_;
            if (c != ' ' && c != '\n' && c != '\t' && c != '\r') return static_cast<unsigned char>(c);
            ++p_;
        }
        return -1;
    }
    void bump() { ++p_; }
    /// Between the items of a list: on a consuming reader, gives back what lies well behind.
    /// Nothing read before then may be looked at again (views, `text()` before the place read).
    void give_back_read() {
        if (consuming_ && static_cast<std::size_t>(p_ - kept_) >= kGiveBackStep) give_back();
    }
    std::size_t offset() const { return static_cast<std::size_t>(p_ - begin_); }
    std::string_view text() const { return {begin_, static_cast<std::size_t>(end_ - begin_)}; }

    /// Records a failure placed after what was consumed.
    bool fail(std::string message);
    /// Records a failure placed after the next byte (the offending character).
    bool fail_peek(std::string message);
    bool fail_at(std::size_t offset, std::string message);
    /// Records the failure of a list longer than the `most` items it may hold; the text says it
    /// without a place (the French the user reads).
    bool fail_too_long(std::size_t most);
    /// Takes room for one more item of `bytes` from the lists' room of the whole read; false
    /// (the read's failure, said in French) once it is spent.
    bool take_list_room(std::size_t bytes) {
        if (bytes <= list_room_) {
            list_room_ -= bytes;
            return true;
        }
        return fail_lists_too_large();
    }
    const Error& error() const { return error_; }
    Error take_error() { return std::move(error_); }

    /// A place to come back to: the start of a list's item, left out when it does not read.
    struct Mark {
        const char* at;
        int depth;
    };
    [[nodiscard]] Mark mark() const { return {p_, depth_}; }
    /// Back at `m`, past the value that starts there, with the failure met since forgotten: true
    /// when that value is well-formed JSON and the failure was of what it holds (a value of another
    /// kind, a date that is none). A text that is not JSON, a list too long, nesting too deep, or
    /// a start already given back keep the failure met.
    bool skip_from(const Mark& m);

    /// Spends one unit of the nesting allowance before an opening bracket.
    bool enter();
    void leave() { ++depth_; }

    /// Reads a string whose opening quote was consumed; `out` views the text or `scratch`.
    bool parse_string_view(std::string_view& out, std::string& scratch);
    bool parse_string(std::string& out);
    /// Matches the rest of a literal whose first letter was consumed.
    bool parse_ident(std::string_view rest);
    /// Reads a number at '-' or a digit.
    bool parse_number(Number& out);
    /// Skips one well-formed value of any shape; nesting is not limited.
    bool skip_value();
    /// Fails with "invalid type: {found}, expected {expected}", reading the value met.
    bool invalid_type(std::string_view expected);
    /// The end test after a reply's value: only whitespace may follow.
    bool end();

    // Scalar kinds.
    bool read_string(std::string& out);
    bool read_bool(bool& out);
    bool read_i32(std::int32_t& out);
    bool read_i64(std::int64_t& out);
    bool read_u64(std::uint64_t& out);
    bool read_f64(double& out);
    bool read_f32(float& out);
    bool read_uuid(Uuid& out);
    bool read_date(Date& out);
    bool read_datetime(DateTime& out);
    bool read_lenient_datetime(std::optional<DateTime>& out);
    /// Consumes a null when one stands next; false also when it failed (check `failed`).
    bool take_null();
    bool failed() const { return failed_; }

    // Containers, shared by records, lists and maps. The opening bracket has been consumed.
    enum class Step { Item, End, Fail };
    /// Before an element: "]" ends (not consumed), "," separates.
    Step next_element(bool& first);
    /// After the elements a record's array form holds: the array must close.
    bool end_array();
    /// Before a member: "}" ends (consumed); on Item the key is read.
    Step next_key(bool& first, std::string_view& key, std::string& scratch);
    bool colon();

private:
    /// A consuming reader gives back in steps of this much, keeping this much behind the place read.
    static constexpr std::size_t kGiveBackStep = std::size_t{8} << 20;
    static constexpr std::size_t kGiveBackMargin = std::size_t{1} << 20;
    void give_back();
    bool fail_number_at(const char* at, const char* message);
    bool scan_number(Number* out);
    bool read_integer(std::int64_t min, std::int64_t max, std::int64_t& out, std::string_view expected);
    bool parse_escape(std::string& scratch);
    bool decode_hex(std::uint32_t& out);
    bool fail_lists_too_large();

    const char* begin_;
    const char* p_;
    const char* end_;
    int depth_;
    bool consuming_ = false;
    const char* kept_;                  ///< what lies before was given back
    std::size_t lines_given_back_ = 0;  ///< the line ends before `kept_`
    std::size_t line_start_kept_ = 0;   ///< the offset after the last of them
    std::size_t list_room_;
    std::size_t list_room_whole_;       ///< the room at the start, said in its failure
    bool failed_ = false;
    /// The failure is of the read as a whole (a list too long, nesting too deep): no item skips it.
    bool lasting_ = false;
    Error error_;
};

/// Describes a value for invalid-type messages ("integer `5`", "string \"x\"", ...).
std::string describe_number(const Number& n);
std::string describe_string(std::string_view s);

/// Lenient date-time at the reader's position: null or unreadable text give none.
Result<std::optional<DateTime>> read_lenient_datetime(Reader& r);

}  // namespace melvora::json
