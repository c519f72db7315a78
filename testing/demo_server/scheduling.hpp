#pragma once
// Shared pieces of the blocks and duties: how a trip shows on a board, the pattern of a day,
// and the recounting after a change.

#include "world.hpp"

namespace melvora::demo {

BlockTripDto block_trip(const Network& net, const TripRecord& trip);
/// Monday 0 … Sunday 6.
std::int32_t weekday_of(const Date& d);
/// The standard pattern running on that day's weekday.
const ServicePatternDto* pattern_for(const Network& net, const Date& d);
void recount_block(const Network& net, VehicleBlockDto& block);
void recount_duty(DutyDto& duty);
DutyDto make_duty(World& w, const ServicePatternDto& pattern, std::vector<BlockTripDto> trips, int number);
void build_blocks(World& w, Network& net, const ServicePatternDto& pattern, bool leave_some_out);
void build_duties(World& w, Network& net, const ServicePatternDto& pattern, bool leave_some_out);

}  // namespace melvora::demo
