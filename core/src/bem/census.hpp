#pragma once
/// The census table ("Recensement CSV", "Import BEM CSV": one trip a line) and the timetable
/// grid of a line ("FH CSV", stops down the side, trips across).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/endpoints/offer.hpp"
#include "util/result.hpp"

namespace melvora::bem {

enum class CensusDirection : std::uint8_t { Outbound, Return };

/// One trip read from a census line.
struct CensusTripRow {
    std::string code;  ///< never empty
    std::optional<CensusDirection> direction;
    std::int32_t departure = 0;  ///< seconds from midnight
    friend bool operator==(const CensusTripRow&, const CensusTripRow&) = default;
};

/// Separator and column positions found in the header line.
struct CensusColumns {
    char separator = ',';
    std::optional<std::size_t> time;
    std::optional<std::size_t> code;
    std::optional<std::size_t> direction;
};

/// The next line of the text that is not blank, from `pos` on (which moves past it); a line
/// break inside a cell quoted by `separator`'s rules stays in the line ('\0': no quoted cells).
/// Leading U+FEFF are skipped at the very start; a final "\r" before "\n" is dropped. A quoted
/// cell that never closes (or spans lines and does not end at its closing quote) ends the text
/// and sets `*unclosed_line` to the 1-based line where it opens. A quoted cell before the
/// position `last_cell` (the header's last cell) whose closing quote ends a later line leaves the
/// lines apart: its opening quote is text of its own line.
[[nodiscard]] std::optional<std::string_view> next_nonblank_line(std::string_view text, std::size_t& pos,
                                                                 char separator = '\0',
                                                                 std::size_t* unclosed_line = nullptr,
                                                                 std::size_t last_cell = 0);
/// The next cell of a data line from `pos` (which moves past its separator): a cell opening with
/// a double quote is read as a quoted cell, else it is trimmed and loses its outer quotes.
[[nodiscard]] std::optional<std::string> csv_row_field_next(std::string_view line, char separator, std::size_t& pos);
/// A header cell: read as a data cell, then lower-cased.
[[nodiscard]] std::optional<std::string> csv_header_field_next(std::string_view line, char separator,
                                                               std::size_t& pos);

/// Appends the trip of one data line, when the line holds a readable time.
void parse_census_row(const CensusColumns& columns, std::string_view line, std::vector<CensusTripRow>& rows);
/// The trips of a census table, by departure (file order kept on ties); the only failures are a
/// quoted cell left open, named by its line, and a quoted cell of the last column made of
/// several lines of which a later one reads as a trip of its own, named by the lines where it
/// opens and closes.
[[nodiscard]] Result<std::vector<CensusTripRow>, std::string> parse_census_table(std::string_view text);

/// "L M C J V" style letters of a `DaySet` text; "Dates spéc." when it names no day.
[[nodiscard]] std::string day_set_letters(std::string_view day_set);

/// The census table of the graph's trips: BOM, ";" cells, CR LF lines.
[[nodiscard]] std::string export_trips_csv(const TimeDistanceGraphDto& graph);
/// The timetable grid of the graph, one block per direction.
[[nodiscard]] std::string export_timetable_grid_csv(const TimeDistanceGraphDto& graph);

}  // namespace melvora::bem
