#pragma once
/// The network's travel-time rules: their form, saves and recomputations.

#include "app/update/map/common.hpp"

namespace melvora::app::map_update {

[[nodiscard]] Task travel_time_rules_loaded(App& app, TravelTimeRulesLoaded& x);
[[nodiscard]] Task travel_time_rule_field_changed(App& app, TravelTimeRuleFieldChanged& x);
[[nodiscard]] Task save_travel_time_rules(App& app, SaveTravelTimeRules& x);
[[nodiscard]] Task recompute_travel_times(App& app, RecomputeTravelTimes& x);

}  // namespace melvora::app::map_update
