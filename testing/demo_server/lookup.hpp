#pragma once
// Finding a network's parts by id across both networks, for the routes that name only the part.

#include <string_view>

#include "router.hpp"
#include "world.hpp"

namespace melvora::demo {

/// The network named by the path piece; 404 when none.
Network& network_at(World& w, const Call& call, std::size_t piece = 0);
/// The network holding the stop, line, route, link, trip, pattern, block or duty; 404 when none.
Network& network_of_stop(World& w, const Uuid& id);
Network& network_of_line(World& w, const Uuid& id);
Network& network_of_route(World& w, const Uuid& id);
Network& network_of_link(World& w, const Uuid& id);
Network& network_of_trip(World& w, const Uuid& id);
Network& network_of_pattern(World& w, const Uuid& id);
Network& network_of_block(World& w, const Uuid& id);
Network& network_of_duty(World& w, const Uuid& id);
/// The network chosen by the client's header, else the one in service.
Network& selected_network(World& w, const Call& call);

TripRecord& trip_in(Network& net, const Uuid& id);
MapLinkDto& link_in(Network& net, const Uuid& id);

/// Whether needle occurs in hay, ASCII letters in either case.
bool contains_folded(std::string_view hay, std::string_view needle);

/// The summary counts after a change.
void recount(Network& net);

}  // namespace melvora::demo
