#include "api/endpoints/labels.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "util/dates.hpp"

namespace melvora {

namespace {

std::string upper_case(std::string_view text) {
    auto u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
    u.toUpper(icu::Locale::getRoot());
    std::string out;
    u.toUTF8String(out);
    return out;
}

}  // namespace

std::string full_name(const Driver& driver) {
    std::string label = upper_case(driver.lastName) + " " + driver.firstName;
    return std::string(trim_unicode_whitespace(label));
}

std::string label_with_detail(const Vehicle& vehicle) {
    if (vehicle.registration && !trim_unicode_whitespace(*vehicle.registration).empty())
        return vehicle.fleetNumber + " \u00B7 " + *vehicle.registration;
    return vehicle.fleetNumber;
}

std::string remembered_network_key(std::string_view server_address, std::string_view user_name) {
    auto server = trim_unicode_whitespace(server_address);
    while (!server.empty() && server.back() == '/') server.remove_suffix(1);
    return std::string(server) + "|" + std::string(trim_unicode_whitespace(user_name));
}

}  // namespace melvora
