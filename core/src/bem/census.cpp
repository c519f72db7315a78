/*
 * Reads a census table of trips from CSV text into rows ordered by departure, and writes a line's
 * trips back out as such a table or as a grid of stops against trips. `parse_census_table` drives
 * the reading: the first line gives the separator and the columns, then `next_nonblank_line` cuts
 * out a row, `trips_in_last_cells` checks it and `parse_census_row` takes at most one trip from
 * it. The cursor `pos` is carried from call to call, so rows are read in file order. Quotes are
 * judged twice, when cutting rows and when reading cells, and the two readings have to agree.
 */
#include "bem/census.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "bem/csv.hpp"
#include "text/case_map.hpp"
#include "text/format.hpp"
#include "util/dates.hpp"

namespace melvora::bem {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr std::string_view kCrLf = "\r\n";

std::string_view census_trim(std::string_view s) { return trim_unicode_whitespace(s); }

/// Where a line ends (its "\n", or npos), and the position of a quote opening a cell that does
/// not close, when there is one.
struct LineEnd {
    std::size_t end = std::string_view::npos;
    std::optional<std::size_t> unclosed;
};

/// Whether a line ends at `at`: the end of the text, a line feed, or a carriage return before one.
bool ends_line(std::string_view text, std::size_t at) {
    if (at >= text.size()) return true;
    const char c = text[at];
    return c == '\n' || (c == '\r' && (at + 1 == text.size() || text[at + 1] == '\n'));
}

/// Whether a quote closing a cell stands at `at - 1`: the cell ends right after it.
bool closes_cell(std::string_view text, std::size_t at, char separator) {
    // `ends_line` goes first because it is true past the end of the text, so `text[at]` is read
    // only inside it.
    return ends_line(text, at) || text[at] == separator;
}

/// Where the line starting at `pos` ends: a quote opening a cell keeps the line breaks it
/// encloses, as the writer's cells do, when it closes before a separator or, in the row's cell
/// `last_cell` or beyond (the header's last), at the end of a line. One that closes at the end of
/// a later line in an earlier cell does not join the lines: each line is a trip of its own. One
/// that never closes, or that spans lines without ending its cell, is unclosed.
LineEnd line_end(std::string_view text, std::size_t pos, char separator, std::size_t last_cell) {
    // With no separator the start of a cell cannot be told, so quotes are plain text and the first
    // line feed ends the line.
    if (separator == '\0') return {text.find('\n', pos), std::nullopt};
    bool cell_start = true;
    std::size_t cell = 0;
    // The loop header does not step `i`: a quoted cell jumps to just after its closing quote,
    // other characters advance by one at the bottom.
    for (std::size_t i = pos; i < text.size();) {
        const char c = text[i];
        if (cell_start && c == '"') {
            std::size_t j = i + 1;
            for (;;) {
                const std::size_t q = text.find('"', j);
                if (q == std::string_view::npos) return {std::string_view::npos, i};
                // A doubled quote stands for one quote inside the cell and does not close it, so
                // the search resumes after the pair.
                if (q + 1 < text.size() && text[q + 1] == '"') {
                    j = q + 2;
                    continue;
                }
                const bool spans = text.substr(i, q - i).find('\n') != std::string_view::npos;
                // Cuts at the first line feed instead of joining. With three header cells
                // (`last_cell` 2), the lines `"A1;08:00` and `A2;09:00;x"` open a quote in cell 0
                // that closes at the end of the second line: the first line is returned alone, and
                // `csv_row_field_next` later finds no closing quote in it and reads the cell as
                // plain text.
                if (spans && ends_line(text, q + 1) && cell < last_cell) return {text.find('\n', i), std::nullopt};
                // Text after the closing quote of a cell that spans lines, as in `"x`, line break,
                // `y"z;`, means the quote did not really enclose a cell, so the opening quote is
                // reported. On a single line the same text is accepted.
                if (spans && !closes_cell(text, q + 1, separator)) return {std::string_view::npos, i};
                i = q + 1;
                break;
            }
            cell_start = false;
            continue;
        }
        if (c == '\n') return {i, std::nullopt};
        // Only the character right after a separator, or the first of the line, can open a quoted
        // cell; a quote further in, as in `12"5`, is plain text.
        cell_start = c == separator;
        if (cell_start) ++cell;
        ++i;
    }
    return {};
}

// Expects a lower-cased header, as `csv_header_field_next` gives it. The first group matches
// anywhere in the cell, so "H.DEB" from the export is found; "horaire" and "heure" must be the
// whole cell, which keeps a longer title with "heure" in it from being taken.
bool is_time_header(std::string_view h) {
    for (std::string_view k : {"h.deb", "h_deb", "depart", "départ"})
        if (h.find(k) != std::string_view::npos) return true;
    return h == "horaire" || h == "heure";
}

// "course" may stand anywhere in the cell, yet the exported "Parcours" column, which comes before
// "Course", does not match because it lacks the final "e".
bool is_code_header(std::string_view h) {
    return h.find("course") != std::string_view::npos || h.find("mission") != std::string_view::npos || h == "n°" ||
           h == "num" || h == "code";
}

bool is_direction_header(std::string_view h) {
    return h.find("sens") != std::string_view::npos || h.find("direction") != std::string_view::npos;
}

// A trip whose route index is out of range counts as direction 0, so the exports list it with the
// outbound trips.
std::int32_t route_direction(const TimeDistanceGraphDto& g, const GraphTripDto& t) {
    return t.routeIndex < g.routes.size() ? g.routes[t.routeIndex].direction : 0;
}

// The pointer leads into `g.routes`, so it holds only while the graph is alive and unchanged; null
// stands for an index out of range.
const GraphRouteDto* route_of(const TimeDistanceGraphDto& g, const GraphTripDto& t) {
    return t.routeIndex < g.routes.size() ? &g.routes[t.routeIndex] : nullptr;
}

std::int32_t trip_start(const GraphTripDto& t) { return t.departures.empty() ? 0 : t.departures.front(); }

// The last arrival is preferred; the last departure stands in when there are no arrivals, and 0
// when both lists are empty.
std::int32_t trip_end(const GraphTripDto& t) {
    if (!t.arrivals.empty()) return t.arrivals.back();
    return t.departures.empty() ? 0 : t.departures.back();
}

// A route lists its stops as positions in `g.stops`, so its first and last entries name the ends
// of the trip. A missing route, an empty list or a position out of range gives an empty name.
std::string stop_name(const TimeDistanceGraphDto& g, const GraphRouteDto* r, bool last) {
    if (!r || r->axisIndexes.empty()) return {};
    const std::uint64_t at = last ? r->axisIndexes.back() : r->axisIndexes.front();
    return at < g.stops.size() ? g.stops[at].name : std::string();
}

// A linear search by id where the first match wins. Null covers both a graph without patterns and
// an unknown id, and the caller then leaves the pattern cells empty.
const ServicePatternDto* pattern_of(const TimeDistanceGraphDto& g, const GraphTripDto& t) {
    if (!g.patterns) return nullptr;
    for (const ServicePatternDto& p : *g.patterns)
        if (p.id == t.servicePatternId) return &p;
    return nullptr;
}

// Cells are escaped here, so callers pass raw text; escaping beforehand would double the quotes.
void append_row(std::string& out, const std::vector<std::string>& cells) {
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i) out += ';';
        out += csv_escape_field(cells[i]);
    }
    out += kCrLf;
}

/// Where a quoted cell from the header's last on, made of several lines, holds a later line that
/// reads as a trip of its own (a stray quote closing at the end of a later line): the lines of
/// the row where that cell opens and closes, counted from the row's first. Those trips would be
/// lost inside the cell.
std::optional<std::pair<std::size_t, std::size_t>> trips_in_last_cells(const CensusColumns& columns,
                                                                        std::string_view line, std::size_t last_cell) {
    // A row of one line cannot hide another trip, which spares nearly all rows the second parse
    // below.
    if (line.find('\n') == std::string_view::npos) return std::nullopt;
    std::size_t pos = 0;
    for (std::size_t cell = 0;; ++cell) {
        const std::size_t start = pos;
        const auto value = csv_row_field_next(line, columns.separator, pos);
        if (!value) return std::nullopt;
        // Earlier cells are still read, since that is what moves `pos` to the next one.
        if (cell < last_cell) continue;
        for (std::size_t at = value->find('\n'); at != std::string::npos;) {
            const std::size_t next = value->find('\n', at + 1);
            const std::size_t length = next == std::string::npos ? std::string::npos : next - at - 1;
            // The text before the first line feed belongs to the row itself, so only the later
            // lines are tried as trips, each without its "\r".
            std::string_view piece = std::string_view(*value).substr(at + 1, length);
            if (piece.ends_with('\r')) piece.remove_suffix(1);
            std::vector<CensusTripRow> trip;
            parse_census_row(columns, piece, trip);
            if (!trip.empty()) {
                // Line feeds are counted in the raw row, not in `value`, which has been trimmed
                // and unquoted. With the header "Course;H.DEB;Consignes", the row `A1;08:00;"note`
                // followed by `A2;09:00;x"` has no line feed before the cell and one inside it,
                // giving 0 and 1.
                const std::string_view before = line.substr(0, start);
                // After the last cell `pos` is one past the end of the line, hence the `min`.
                const std::string_view raw = line.substr(start, std::min(pos, line.size()) - start);
                const auto opens = static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
                return std::pair{opens, opens + static_cast<std::size_t>(std::count(raw.begin(), raw.end(), '\n'))};
            }
            at = next;
        }
    }
}

}  // namespace

std::optional<std::string_view> next_nonblank_line(std::string_view text, std::size_t& pos, char separator,
                                                   std::size_t* unclosed_line, std::size_t last_cell) {
    // Position 0 is taken as the start of the text, so a caller has to begin there for the marks
    // to be skipped.
    if (pos == 0)
        while (text.substr(pos).starts_with(kBom)) pos += kBom.size();
    while (pos < text.size()) {
        const std::size_t start = pos;
        const LineEnd e = line_end(text, pos, separator, last_cell);
        if (e.unclosed) {
            const std::string_view before = text.substr(0, *e.unclosed);
            // The count starts from the beginning of the whole text, so blank lines already
            // skipped are included in the number.
            if (unclosed_line) *unclosed_line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
            // Moving to the end makes a further call return nothing too, instead of resuming
            // inside the broken cell.
            pos = text.size();
            return std::nullopt;
        }
        std::string_view line = text.substr(start, (e.end == std::string_view::npos ? text.size() : e.end) - start);
        pos = e.end == std::string_view::npos ? text.size() : e.end + 1;
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (!census_trim(line).empty()) return line;
    }
    return std::nullopt;
}

std::optional<std::string> csv_row_field_next(std::string_view line, char separator, std::size_t& pos) {
    // `pos == line.size()` is still a cell: "a;" yields "a" and then an empty one. Only `size +
    // 1`, set by `advance` when no separator is left, ends the row, so even an empty line has one
    // cell.
    if (pos > line.size()) return std::nullopt;
    // Returns where the cell ends and moves `pos` past its separator, or to the end mark.
    auto advance = [&](std::size_t from) {
        const std::size_t s = line.find(separator, from);
        const std::size_t end = s == std::string_view::npos ? line.size() : s;
        pos = s == std::string_view::npos ? line.size() + 1 : s + 1;
        return end;
    };
    if (pos < line.size() && line[pos] == '"') {
        std::string value;
        for (std::size_t j = pos + 1; j < line.size(); ++j) {
            if (line[j] != '"') {
                value += line[j];
                continue;
            }
            if (j + 1 < line.size() && line[j + 1] == '"') {
                value += '"';
                ++j;
                continue;
            }
            // The separator is searched from after the closing quote, so those inside do not split
            // the cell. Text between that quote and the separator is kept: `"ab"c;d` gives "abc".
            const std::size_t end = advance(j + 1);
            value += line.substr(j + 1, end - (j + 1));
            return std::string(census_trim(value));
        }
    }
    // Also reached when the opening quote has no partner on the line. `pos` has not moved yet, so
    // the cell is read again from its start up to the next separator, and its outer quotes are
    // dropped.
    const std::size_t from = pos;
    const std::size_t end = advance(pos);
    std::string_view cell = census_trim(line.substr(from, end - from));
    while (cell.starts_with('"')) cell.remove_prefix(1);
    while (cell.ends_with('"')) cell.remove_suffix(1);
    return std::string(cell);
}

std::optional<std::string> csv_header_field_next(std::string_view line, char separator, std::size_t& pos) {
    auto cell = csv_row_field_next(line, separator, pos);
    if (!cell) return std::nullopt;
    return text::lower_case(*cell);
}

void parse_census_row(const CensusColumns& columns, std::string_view line, std::vector<CensusTripRow>& rows) {
    std::vector<std::string> cells;
    std::size_t pos = 0;
    while (auto cell = csv_row_field_next(line, columns.separator, pos)) cells.push_back(std::move(*cell));
    // Null when the header lacks the column or this row is too short to reach it.
    auto at = [&](const std::optional<std::size_t>& column) -> const std::string* {
        return column && *column < cells.size() ? &cells[*column] : nullptr;
    };
    std::optional<std::int32_t> departure;
    if (const std::string* c = at(columns.time)) departure = text::parse_time_of_day(*c);
    // When the time column is missing or unreadable, the first cell from the left that reads as a
    // time is used. A row without one is dropped silently, which also passes over titles and
    // totals.
    for (std::size_t i = 0; !departure && i < cells.size(); ++i) departure = text::parse_time_of_day(cells[i]);
    if (!departure) return;
    CensusTripRow row;
    row.departure = *departure;
    const std::string* code = at(columns.code);
    // The departure time serves as the code when there is none, which keeps `code` non-empty for
    // the `front()` calls below.
    row.code = code && !code->empty() ? *code : text::format_hhmm(*departure);
    if (const std::string* d = at(columns.direction)) {
        const std::string l = text::lower_case(*d);
        // With a direction cell, "retour" anywhere, "r" or "1" means return and any other text,
        // even empty, means outbound; the code's letter is not consulted.
        row.direction = l.find("retour") != std::string::npos || l == "r" || l == "1" ? CensusDirection::Return
                                                                                       : CensusDirection::Outbound;
    } else if (row.code.front() == 'A' || row.code.front() == 'a') {
        row.direction = CensusDirection::Outbound;
    } else if (row.code.front() == 'R' || row.code.front() == 'r') {
        // A code starting with neither letter leaves the direction unset, so the caller can tell
        // it is unknown.
        row.direction = CensusDirection::Return;
    }
    rows.push_back(std::move(row));
}

Result<std::vector<CensusTripRow>, std::string> parse_census_table(std::string_view text) {
    std::size_t pos = 0;
    // The separator is not known yet, so this line is read without quoted cells and a header cell
    // cannot span lines.
    const auto first = next_nonblank_line(text, pos);
    if (!first) return std::vector<CensusTripRow>{};
    CensusColumns columns;
    // ";" wins over a tab and a tab over a comma, so a title such as "Course, sens;H.DEB" still
    // splits on ";".
    columns.separator = first->find(';') != std::string_view::npos    ? ';'
                        : first->find('\t') != std::string_view::npos ? '\t'
                                                                      : ',';
    std::size_t cell_pos = 0;
    std::size_t header_cells = 0;
    for (std::size_t i = 0;; ++i) {
        const auto h = csv_header_field_next(*first, columns.separator, cell_pos);
        if (!h) break;
        header_cells = i + 1;
        // The first matching column is kept; later ones with a similar title are ignored.
        if (!columns.time && is_time_header(*h)) columns.time = i;
        if (!columns.code && is_code_header(*h)) columns.code = i;
        if (!columns.direction && is_direction_header(*h)) columns.direction = i;
    }
    std::vector<CensusTripRow> rows;
    // With neither a time nor a code title the first line may already be data, so it is tried as a
    // trip; a real header holds no time and adds nothing.
    if (!columns.time && !columns.code) parse_census_row(columns, *first, rows);
    std::size_t unclosed = 0;
    // `header_cells` is at least 1 because any line yields a cell, so the subtraction cannot wrap.
    while (auto line = next_nonblank_line(text, pos, columns.separator, &unclosed, header_cells - 1)) {
        if (const auto joined = trips_in_last_cells(columns, *line, header_cells - 1)) {
            // `line` is a view into `text`, so the distance between their data pointers is the
            // row's offset; line feeds before it give its 1-based number.
            const std::string_view before = text.substr(0, static_cast<std::size_t>(line->data() - text.data()));
            const std::size_t row = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
            return failure("Ligne " + std::to_string(row + joined->first) +
                           " : un guillemet ouvert n'est refermé qu'à la ligne " + std::to_string(row + joined->second) +
                           " et les courses entre les deux seraient perdues, le fichier n'a pas été importé.");
        }
        parse_census_row(columns, *line, rows);
    }
    // The loop ends the same way at the end of the text and on an open quote; line numbers start
    // at 1, so a non-zero value marks the second. The rows already read are then discarded.
    if (unclosed)
        return failure("Ligne " + std::to_string(unclosed) +
                       " : un guillemet ouvert n'est jamais refermé, le fichier n'a pas été importé.");
    std::stable_sort(rows.begin(), rows.end(),
                     [](const CensusTripRow& a, const CensusTripRow& b) { return a.departure < b.departure; });
    return rows;
}

std::string day_set_letters(std::string_view day_set) {
    static constexpr std::array<std::string_view, 7> kNames{"Monday", "Tuesday", "Wednesday", "Thursday",
                                                            "Friday", "Saturday", "Sunday"};
    static constexpr std::array<std::string_view, 7> kLetters{"L", "M", "C", "J", "V", "S", "D"};
    const std::string_view t = census_trim(day_set);
    if (t == "MondayToFriday") return "L M C J V";
    if (t == "None") return "Dates spéc.";
    if (t == "All") return "L M C J V S D";
    std::array<bool, 7> days{};
    std::size_t start = 0;
    // `<=` lets an empty last piece through, which matches nothing. Unknown names are ignored, and
    // the flags put days in week order without repeats: "Sunday, Monday" gives "L D".
    while (start <= t.size()) {
        std::size_t end = t.find(',', start);
        if (end == std::string_view::npos) end = t.size();
        const std::string_view piece = census_trim(t.substr(start, end - start));
        start = end + 1;
        if (piece == "All") days.fill(true);
        if (piece == "MondayToFriday")
            for (std::size_t k = 0; k < 5; ++k) days[k] = true;
        for (std::size_t k = 0; k < 7; ++k)
            if (piece == kNames[k]) days[k] = true;
    }
    std::string out;
    for (std::size_t k = 0; k < 7; ++k) {
        if (!days[k]) continue;
        if (!out.empty()) out += ' ';
        out += kLetters[k];
    }
    return out.empty() ? "Dates spéc." : out;
}

std::string export_trips_csv(const TimeDistanceGraphDto& g) {
    std::string out(kBom);
    out += "Ligne;Sens;Parcours;Course;H.DEB;H.FIN;Duree (min);Origine;Destination;Voiture;Regime;"
           "Jours (L M C J V S D);Girouette;Doublage;Consignes";
    out += kCrLf;
    std::vector<const GraphTripDto*> trips;
    for (const GraphTripDto& t : g.trips) trips.push_back(&t);
    // Pointers are sorted so the graph is left untouched; trips of the same direction and start
    // keep the graph's order.
    std::stable_sort(trips.begin(), trips.end(), [&](const GraphTripDto* a, const GraphTripDto* b) {
        const std::int32_t da = route_direction(g, *a), db = route_direction(g, *b);
        if (da != db) return da < db;
        return trip_start(*a) < trip_start(*b);
    });
    for (const GraphTripDto* t : trips) {
        const GraphRouteDto* r = route_of(g, *t);
        const ServicePatternDto* p = pattern_of(g, *t);
        // Taken as 64-bit so the difference cannot overflow. The duration is rounded to the
        // nearest minute, and an end before the start counts as 0: 750 s gives (750 + 30) / 60 =
        // 13, while 749 s gives 12.
        const std::int64_t start = trip_start(*t), end = trip_end(*t);
        // The cells follow the header's fifteen titles by position, so a column has to be added or
        // moved in both places.
        append_row(out, {g.line.shortName,
                         r && r->direction == 1 ? "Retour" : "Aller",
                         r ? r->name : std::string(),
                         t->code,
                         text::format_hhmm(trip_start(*t)),
                         text::format_hhmm(trip_end(*t)),
                         std::to_string((std::max<std::int64_t>(end - start, 0) + 30) / 60),
                         stop_name(g, r, false),
                         stop_name(g, r, true),
                         t->vehicleBlockCode.value_or(""),
                         p ? p->name.value_or(p->code) : std::string(),
                         p ? day_set_letters(p->weekdays) : std::string(),
                         t->headsign.value_or(""),
                         t->isDuplicate ? "Oui" : "Non",
                         t->operationalNotes.value_or("")});
    }
    return out;
}

std::string export_timetable_grid_csv(const TimeDistanceGraphDto& g) {
    std::string out(kBom);
    for (const auto& [direction, word] : {std::pair{0, "ALLER"}, std::pair{1, "RETOUR"}}) {
        std::vector<const GraphTripDto*> trips;
        // Only directions 0 and 1 have a block; a trip with another value does not appear in the
        // grid.
        for (const GraphTripDto& t : g.trips)
            if (route_direction(g, t) == direction) trips.push_back(&t);
        if (trips.empty()) continue;
        std::stable_sort(trips.begin(), trips.end(), [](const GraphTripDto* a, const GraphTripDto* b) {
            return trip_start(*a) < trip_start(*b);
        });
        out += "Ligne " + csv_escape_field(g.line.shortName) + " - " + word + ";";
        for (std::size_t i = 0; i < trips.size(); ++i) {
            if (i) out += ';';
            out += csv_escape_field(trips[i]->code);
        }
        out += kCrLf;
        for (std::size_t k = 0; k < g.stops.size(); ++k) {
            // The return block lists the stops from the far end: with 4 stops, row 0 shows stop 3.
            const std::size_t stop = direction == 0 ? k : g.stops.size() - 1 - k;
            out += csv_escape_field(g.stops[stop].name);
            for (const GraphTripDto* t : trips) {
                out += ';';
                const GraphRouteDto* r = route_of(g, *t);
                std::string cell = "-";
                if (r) {
                    // The place of the stop in the route's list is also its index in the
                    // departures. A stop served twice shows its first passage, and "-" stays when
                    // the route is missing, skips the stop or has too few departures.
                    auto it = std::find(r->axisIndexes.begin(), r->axisIndexes.end(), stop);
                    const auto at = static_cast<std::size_t>(it - r->axisIndexes.begin());
                    if (it != r->axisIndexes.end() && at < t->departures.size()) cell = text::format_hhmm(t->departures[at]);
                }
                out += cell;
            }
            out += kCrLf;
        }
        out += kCrLf;
    }
    return out;
}

}  // namespace melvora::bem
