/*
 * Builds display labels and a settings key from stored text, without any request.
 */
#include "api/endpoints/labels.hpp"

#include "text/case_map.hpp"
#include "util/dates.hpp"

namespace melvora {

std::string full_name(const Driver& driver) {
    // Trimming the joined text also covers a missing part: an empty last name with "Anna" gives
    // "Anna", not " Anna".
    std::string label = text::upper_case(driver.lastName) + " " + driver.firstName;
    return std::string(trim_unicode_whitespace(label));
}

std::string label_with_detail(const Vehicle& vehicle) {
    if (vehicle.registration && !trim_unicode_whitespace(*vehicle.registration).empty())
        return vehicle.fleetNumber + " \u00B7 " + *vehicle.registration;
    return vehicle.fleetNumber;
}

std::string remembered_network_key(std::string_view server_address, std::string_view user_name) {
    // White space goes first, since a trailing blank would hide the slashes: "host// " and " anna
    // " give "host|anna".
    auto server = trim_unicode_whitespace(server_address);
    while (!server.empty() && server.back() == '/') server.remove_suffix(1);
    return std::string(server) + "|" + std::string(trim_unicode_whitespace(user_name));
}

}  // namespace melvora
