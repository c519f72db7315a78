/*
 * Builds the relative API paths, without host or leading slash, that callers pass on to the
 * request functions. Ids, dates and numbers are turned into text and joined in unchanged, while
 * free text goes through percent_encode first. The functions share no state, so they can be called
 * in any order.
 */
#include "api/endpoints/paths.hpp"

#include <curl/curl.h>

#include <new>
#include <memory>

namespace melvora::api {

// Escaping works byte by byte, so a cut inside a multi-byte character does no harm: "é" is the
// bytes C3 A9 and gives "%C3%A9" even when they fall in different pieces.
std::string percent_encode(std::string_view text) {
    std::string out;
    // curl_easy_escape takes an int length; escape longer texts piece by piece.
    constexpr std::size_t kChunk = 1 << 20;
    // Empty text skips the loop, which matters because curl_easy_escape takes a length of 0 as a
    // request to call strlen, and a string_view need not end in a null byte.
    for (std::size_t at = 0; at < text.size(); at += kChunk) {
        auto piece = text.substr(at, kChunk);
        // The buffer belongs to libcurl and must be released with curl_free, which the deleter
        // does even if the append below throws.
        std::unique_ptr<char, decltype(&curl_free)> escaped(
            curl_easy_escape(nullptr, piece.data(), static_cast<int>(piece.size())), &curl_free);
        // A null result means the escape failed; it has to be caught before the append, which
        // needs a valid C string.
        if (!escaped) throw std::bad_alloc();
        out += escaped.get();
    }
    return out;
}

std::string pta_apply_path(const Uuid& plan_id, const Date& day) {
    return "api/pta/" + plan_id.to_string() + "/apply?date=" + day.to_string();
}
std::string pta_revert_path(const Date& day) { return "api/planning/" + day.to_string() + "/pta/revert"; }

// Year 2025 and month 3 give "api/payroll?year=2025&month=3". The range of the month is not
// checked here.
std::string payroll_month_path(std::int32_t year, std::int32_t month) {
    return "api/payroll?year=" + std::to_string(year) + "&month=" + std::to_string(month);
}
std::string payroll_year_path(std::int32_t year) { return "api/payroll/year?year=" + std::to_string(year); }

std::string line_routes_path(const Uuid& line_id) { return "api/lines/" + line_id.to_string() + "/routes"; }

std::string map_tile_path(std::int32_t z, std::int32_t x, std::int32_t y) {
    return "api/map/tiles/" + std::to_string(z) + "/" + std::to_string(x) + "/" + std::to_string(y);
}
std::string network_gtfs_path(const Uuid& network_id) { return "api/networks/" + network_id.to_string() + "/gtfs"; }
// Encoding keeps the format within one path segment: "a/b" would become "a%2Fb".
std::string network_export_path(const Uuid& network_id, std::string_view format) {
    return "api/networks/" + network_id.to_string() + "/export/" + percent_encode(format);
}
std::string line_timetable_pdf_path(const Uuid& line_id, const Date& day) {
    return "api/lines/" + line_id.to_string() + "/timetable.pdf?date=" + day.to_string();
}
std::string crew_template_path(const Uuid& network_id) {
    return "api/networks/" + network_id.to_string() + "/crew/template";
}
std::string collective_tickets_path(const Date& day) { return "api/collective-tickets?date=" + day.to_string(); }
std::string segment_collective_ticket_path(const Uuid& segment_id, const Date& day) {
    return "api/segments/" + segment_id.to_string() + "/collective-ticket?date=" + day.to_string();
}
std::string quote_pdf_path(const Uuid& quote_id) { return "api/quotes/" + quote_id.to_string() + "/pdf"; }
std::string invoice_pdf_path(const Uuid& invoice_id) { return "api/invoices/" + invoice_id.to_string() + "/pdf"; }
std::string invoice_export_path(const Date& from, const Date& to) {
    return "api/invoices/export?from=" + from.to_string() + "&to=" + to.to_string();
}
std::string subcontracting_order_path(const Uuid& subcontractor_id, const Date& from, const Date& to) {
    return "api/subcontracting/order?subcontractorId=" + subcontractor_id.to_string() + "&from=" + from.to_string() +
           "&to=" + to.to_string();
}
std::string road_sheets_path(const Date& day, const std::optional<Uuid>& driver_id) {
    std::string path = "api/planning/" + day.to_string() + "/road-sheets";
    // The driver is the sole query parameter, hence "?" and not "&".
    if (driver_id) path += "?driverId=" + driver_id->to_string();
    return path;
}

}  // namespace melvora::api
