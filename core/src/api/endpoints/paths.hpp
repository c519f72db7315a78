#pragma once
/// Pieces of API paths: percent-encoded query values and path segments, and the paths that
/// callers hand to the endpoint functions taking a ready path.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "util/dates.hpp"
#include "util/uuid.hpp"

namespace melvora::api {

/// Every byte of the UTF-8 text other than A-Z, a-z, 0-9, "-", ".", "_" and "~" as "%XX"
/// (upper-case hexadecimal).
std::string percent_encode(std::string_view text);

/// "api/pta/{plan}/apply?date={day}": applies an adapted transport plan to a day.
std::string pta_apply_path(const Uuid& plan_id, const Date& day);
/// "api/planning/{day}/pta/revert": reverts the plan applied to a day.
std::string pta_revert_path(const Date& day);

/// "api/payroll?year={}&month={}", month without a leading zero.
std::string payroll_month_path(std::int32_t year, std::int32_t month);
/// "api/payroll/year?year={}".
std::string payroll_year_path(std::int32_t year);

/// "api/lines/{line}/routes": where a new route of a line is created.
std::string line_routes_path(const Uuid& line_id);

// Downloads.
std::string map_tile_path(std::int32_t z, std::int32_t x, std::int32_t y);
std::string network_gtfs_path(const Uuid& network_id);
/// The export format word is percent-encoded ("netex", "tf", "conduent" and "avl" stay as they are).
std::string network_export_path(const Uuid& network_id, std::string_view format);
std::string line_timetable_pdf_path(const Uuid& line_id, const Date& day);
std::string crew_template_path(const Uuid& network_id);
std::string collective_tickets_path(const Date& day);
std::string segment_collective_ticket_path(const Uuid& segment_id, const Date& day);
std::string quote_pdf_path(const Uuid& quote_id);
std::string invoice_pdf_path(const Uuid& invoice_id);
std::string invoice_export_path(const Date& from, const Date& to);
std::string subcontracting_order_path(const Uuid& subcontractor_id, const Date& from, const Date& to);
/// Road sheets of a day, of every driver or of one.
std::string road_sheets_path(const Date& day, const std::optional<Uuid>& driver_id);

}  // namespace melvora::api
