#pragma once
/// The labels under which drivers and vehicles are listed and offered, and the key under which
/// the settings remember the last network of a server and user.

#include <string>
#include <string_view>

#include "records/fleet.hpp"
#include "records/staff.hpp"

namespace melvora {

/// The last name in capitals (full Unicode mapping), a space, the first name as stored; white
/// space trimmed from both ends of the whole.
std::string full_name(const Driver& driver);

/// "{fleetNumber} · {registration}" when the registration holds more than white space, else the
/// fleet number alone.
std::string label_with_detail(const Vehicle& vehicle);

/// The trimmed server address without trailing "/", "|", and the trimmed user name.
std::string remembered_network_key(std::string_view server_address, std::string_view user_name);

}  // namespace melvora
