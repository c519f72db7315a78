/*
 * Builds the background jobs behind the vehicle-block and driver-duty screens, along with small
 * pure functions for zooming, panning, regimes and strategies. A task function does no network
 * work itself: it returns a job that holds copies of its arguments, and the job sends one request
 * when it runs. The result comes back as a `Message`, with a refusal carried inside it. Plain
 * actions share the `done` helpers and end in `TaskDone`; form saves, generations and loads have
 * their own message types, several of them tagged with the id they concern. The window functions
 * keep no state: they take a window and return a new one.
 */
#include "app/tasks/block_tasks.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "api/calls.hpp"
#include "app/message/blocks.hpp"
#include "app/message/duties.hpp"
#include "app/message/results.hpp"
#include "app/tasks/task_log.hpp"
#include "json/codec.hpp"
#include "records/scheduling_replies.hpp"
#include "util/dates.hpp"

namespace melvora::app {

namespace {

// 28 hours in seconds (28 x 3600), so a service that runs past midnight stays on one continuous
// axis. Whole seconds up to this bound are exact in a float.
constexpr float kDayMax = 100800.0f;

/// {"afterTripId": trip, "forced": flag}
struct ForcedDepotBody {
    // The body is filled by position, as in `ForcedDepotBody{trip, forced}`, so the order of the
    // fields matters as well as the key names below.
    Uuid afterTripId;
    bool forced = false;

    static constexpr std::string_view json_name = "ForcedDepotBody";
    template <class S = ForcedDepotBody>
    static constexpr auto json_fields() {
        return json::Fields{json::field("afterTripId", &S::afterTripId), json::field("forced", &S::forced)};
    }
};

// Moves trips to a block. The key takes a list, while the task below sends a list of one; an empty
// `blockId` means the trips leave their block.
struct BlockAssignBody {
    std::vector<Uuid> tripIds;
    std::optional<Uuid> blockId;

    static constexpr std::string_view json_name = "BlockAssignBody";
    template <class S = BlockAssignBody>
    static constexpr auto json_fields() {
        return json::Fields{json::field("tripIds", &S::tripIds), json::field("blockId", &S::blockId)};
    }
};

// The duty counterpart of `BlockAssignBody`: same shape, but the target key is `dutyId`.
struct DutyAssignBody {
    std::vector<Uuid> tripIds;
    std::optional<Uuid> dutyId;

    static constexpr std::string_view json_name = "DutyAssignBody";
    template <class S = DutyAssignBody>
    static constexpr auto json_fields() {
        return json::Fields{json::field("tripIds", &S::tripIds), json::field("dutyId", &S::dutyId)};
    }
};

struct ReliefBody {
    std::optional<std::int32_t> stop;

    static constexpr std::string_view json_name = "ReliefBody";
    template <class S = ReliefBody>
    static constexpr auto json_fields() {
        return json::Fields{json::field("stop", &S::stop)};
    }
};

/// `text` once the call succeeded.
Message done(api::ApiResult<void> r, std::string text) {
    // The error is moved out of the result and wrapped by `failure`, so `TaskDone` holds either a
    // refusal or the text to show, never both.
    if (!r) return TaskDone{failure(std::move(r).error())};
    return TaskDone{std::move(text)};
}

// For calls whose reply has a body. The value itself is dropped, but it still has to parse as `T`
// for the call to count as a success. A `void` result goes to the plain overload above, which is
// preferred over a template.
template <class T>
Message done(api::ApiResult<T> r, std::string text) {
    if (!r) return TaskDone{failure(std::move(r).error())};
    return TaskDone{std::move(text)};
}

// `rest` brings its own leading slash and, where needed, its query string; nothing is escaped
// here, so callers must pass text that is already fit for a URL.
std::string network_path(const Uuid& network, std::string_view rest) {
    return "api/networks/" + network.to_string() + std::string(rest);
}

}  // namespace

// Each end is cut at the day's edge on its own, so near an edge the window gets shorter instead of
// shifting. For 0 .. 7200 and factor 2, the half-span is 7200 around 3600, which gives 0 .. 10800
// and not a span of 14400. `max_half` is applied last and wins if it is below 1800.
BoardWindow board_zoom(BoardWindow w, float factor, float max_half) {
    const float half = std::min(std::max((w.end - w.start) * 0.5f * factor, 1800.0f), max_half);
    const float c = (w.start + w.end) * 0.5f;
    return {std::max(c - half, 0.0f), std::min(c + half, kDayMax)};
}

// Both distances from the anchor are scaled, so the time under the anchor stays at the same
// relative place. For 14400 .. 90000, factor 0.5 and anchor 33300: `left` is 9450, `raw` is 37800,
// and the result is 23850 .. 61650, with the anchor still a quarter of the way in.
BoardWindow block_board_zoom_at(BoardWindow w, float factor, float anchor) {
    const float left = (anchor - w.start) * factor;
    const float raw = (w.end - anchor) * factor + left;
    const float span = std::min(std::max(raw, 3600.0f), kDayMax);
    // The ratio `left / raw` is used instead of `left` because the span may just have been
    // limited; the ratio still places the anchor correctly. The floor of 1 prevents a division by
    // zero when the window is empty.
    const float start = std::max(anchor - span * (left / std::max(raw, 1.0f)), 0.0f);
    return {start, std::min(start + span, kDayMax)};
}

// Unlike the block board, this one slides the window back inside the day, so the computed span
// survives at both edges.
BoardWindow duty_board_zoom_at(BoardWindow w, float factor, float anchor) {
    const float old = std::max(w.end - w.start, 1800.0f);
    const float span = std::min(std::max(factor * old, 3600.0f), 86400.0f);
    // An anchor outside the window counts as its nearest edge, which keeps the ratio within 0 ..
    // 1.
    const float r = std::min(std::max((anchor - w.start) / old, 0.0f), 1.0f);
    float ns = anchor - r * span;
    float ne = ns + span;
    // `ns` is negative here, so subtracting it moves the end later by the same amount: -1800 ..
    // 5400 becomes 0 .. 7200.
    if (ns < 0) {
        ne -= ns;
        ns = 0;
    }
    // Overflow at the end moves the start back: 97200 .. 104400 becomes 93600 .. 100800. With the
    // span capped at 86400, a window that was just moved to 0 cannot also reach this branch.
    if (ne > kDayMax) {
        ns = std::max(ns - (ne - kDayMax), 0.0f);
        ne = kDayMax;
    }
    return {ns, ne};
}

// The start is limited, then the end is derived from it, which is what preserves the span. For
// 14400 .. 90000 moved by 20000, the start stops at 25200 and the end at 100800. The inner floor
// of 0 covers a span wider than the day.
BoardWindow board_pan(BoardWindow w, float shift) {
    const float span = w.end - w.start;
    const float start = std::min(std::max(w.start + shift, 0.0f), std::max(kDayMax - span, 0.0f));
    return {start, start + span};
}

// The pointer refers to an element of `patterns`, so it must not be kept once that vector changes
// or goes away.
const ServicePatternDto* board_regime(const std::vector<ServicePatternDto>& patterns) {
    for (const auto& p : patterns)
        if (p.activeOnDate) return &p;
    return patterns.empty() ? nullptr : &patterns.front();
}

std::string regime_label(const ServicePatternDto& p) { return p.name ? *p.name : p.code; }

// The match is exact and case-sensitive. "NoSplit" belongs to duties only and becomes "Balanced"
// here, just as "MinDeadhead" does in `duty_scenario_strategy`.
std::string block_scenario_strategy(std::string_view s) {
    if (s == "Economic" || s == "Social" || s == "MinDeadhead") return std::string(s);
    return "Balanced";
}

std::string duty_scenario_strategy(std::string_view s) {
    if (s == "Economic" || s == "Social" || s == "NoSplit") return std::string(s);
    return "Balanced";
}

// Vehicle blocks.

WriteJob task_save_vehicle_block(Client c, Uuid block, VehicleBlockInput body) {
    return write_job("task_save_vehicle_block", [c = std::move(c), block, body = std::move(body)]() -> Message {
        auto r = api::send_json_no_content(*c, "PUT", "api/vehicle-blocks/" + block.to_string(), body);
        // Success and refusal both carry the block id, so the receiver can tell which block the
        // outcome belongs to.
        if (!r) return VehicleBlockSaved{block, failure(std::move(r).error())};
        return VehicleBlockSaved{block, std::string("Journée véhicule mise à jour")};
    });
}

// Setting and removing the flag use the same request; `forced` changes the value sent and the text
// shown.
WriteJob task_forced_depot_return(Client c, Uuid block, Uuid trip, bool forced) {
    return write_job("task_forced_depot_return", [c = std::move(c), block, trip, forced]() -> Message {
        return done(api::send_json_no_content(*c, "POST", "api/vehicle-blocks/" + block.to_string() + "/force-depot",
                                              ForcedDepotBody{trip, forced}),
                    forced ? "Drapeau rouge activé : retour dépôt forcé" : "Retour dépôt forcé retiré");
    });
}

WriteJob task_create_vehicle_block(Client c, Uuid network, VehicleBlockInput body) {
    return write_job("task_create_vehicle_block", [c = std::move(c), network, body = std::move(body)]() -> Message {
        return done(api::post_json<CreatedId>(*c, network_path(network, "/vehicle-blocks"), body), "Journée véhicule créée");
    });
}

WriteJob task_delete_vehicle_block(Client c, Uuid block) {
    return write_job("task_delete_vehicle_block", [c = std::move(c), block]() -> Message {
        return done(api::send_no_content(*c, "DELETE", "api/vehicle-blocks/" + block.to_string()),
                    "Journée véhicule supprimée");
    });
}

WriteJob task_assign_trips_to_block(Client c, Uuid trip, std::optional<Uuid> block) {
    return write_job("task_assign_trips_to_block", [c = std::move(c), trip, block]() -> Message {
        return done(api::send_json_no_content(*c, "POST", "api/vehicle-blocks/assign", BlockAssignBody{{trip}, block}),
                    "Journée véhicule mise à jour");
    });
}

WriteJob task_generate_vehicle_blocks(Client c, Uuid network, BlockAutoInput body) {
    return write_job("task_generate_vehicle_blocks", [c = std::move(c), network, body = std::move(body)]() -> Message {
        // The whole result goes into the message unconverted, so the receiver handles both the
        // summary and the error.
        return BlocksGenerated{api::post_json<BlockAutoResultDto>(*c, network_path(network, "/vehicle-blocks/auto"), body)};
    });
}

// Sent as a POST but started with `job`, not `write_job`, unlike the generation above. The reply
// repeats the network and the regime it was computed for, since the selection may have changed by
// the time it arrives.
Task task_compare_block_scenarios(Client c, Uuid network, BlockAutoInput body) {
    return job("task_compare_block_scenarios", [c = std::move(c), network, body = std::move(body)]() -> Message {
        return BlockScenariosLoaded{
            network, body.servicePatternId,
            api::post_json<BlockCompareResultDto>(*c, network_path(network, "/vehicle-blocks/compare"), body)};
    });
}

WriteJob task_blocks_from_import(Client c, Uuid network) {
    return write_job("task_blocks_from_import", [c = std::move(c), network]() -> Message {
        return BlocksGenerated{api::post_empty<BlockAutoResultDto>(*c, network_path(network, "/vehicle-blocks/from-import"))};
    });
}

Task task_block_energy(Client c, Uuid network, Uuid pattern, Uuid vehicle) {
    return job("task_block_energy", [c = std::move(c), network, pattern, vehicle]() -> Message {
        return BlockEnergyLoaded{network, api::get_json<EnergyBoardDto>(
                                              *c, network_path(network, "/vehicle-blocks/energy?patternId=" +
                                                                            pattern.to_string() + "&vehicleId=" +
                                                                            vehicle.to_string()))};
    });
}

WriteJob task_road_matrix(Client c, Uuid network, bool refresh) {
    return write_job("task_road_matrix", [c = std::move(c), network, refresh]() -> Message {
        // The first piece is made a `std::string` because two character literals cannot be joined
        // with `+`.
        auto r = api::post_empty<RoadMatrixResultDto>(
            *c, network_path(network, std::string("/road-matrix?refresh=") + (refresh ? "true" : "false")));
        // `done` does not fit here: the text to show comes from the reply itself and is known only
        // after success.
        if (!r) return TaskDone{failure(std::move(r).error())};
        return TaskDone{std::move(r->message)};
    });
}

// Driver duties.

WriteJob task_create_driver_duty(Client c, Uuid network, DutyInput body) {
    return write_job("task_create_driver_duty", [c = std::move(c), network, body = std::move(body)]() -> Message {
        return done(api::post_json<CreatedId>(*c, network_path(network, "/driver-duties"), body), "Service conducteur créé");
    });
}

WriteJob task_save_driver_duty(Client c, Uuid duty, DutyInput body) {
    return write_job("task_save_driver_duty", [c = std::move(c), duty, body = std::move(body)]() -> Message {
        auto r = api::send_json_no_content(*c, "PUT", "api/driver-duties/" + duty.to_string(), body);
        if (!r) return DutyFormSaved{duty, failure(std::move(r).error())};
        return DutyFormSaved{duty, std::string("Service conducteur mis à jour")};
    });
}

WriteJob task_delete_driver_duty(Client c, Uuid duty) {
    return write_job("task_delete_driver_duty", [c = std::move(c), duty]() -> Message {
        return done(api::send_no_content(*c, "DELETE", "api/driver-duties/" + duty.to_string()),
                    "Service conducteur supprimé");
    });
}

WriteJob task_assign_trips_to_duty(Client c, Uuid trip, std::optional<Uuid> duty) {
    return write_job("task_assign_trips_to_duty", [c = std::move(c), trip, duty]() -> Message {
        return done(api::send_json_no_content(*c, "POST", "api/driver-duties/assign", DutyAssignBody{{trip}, duty}),
                    "Habillage mis à jour");
    });
}

Task task_load_reliefs(Client c, Uuid trip) {
    return job("task_load_reliefs", [c = std::move(c), trip]() -> Message {
        return TripReliefsLoaded{trip, api::get_json<TripReliefDto>(*c, "api/driver-duties/reliefs/" + trip.to_string())};
    });
}

// An empty `stop` is sent as null rather than skipping the request. The trip id goes back with the
// result.
WriteJob task_save_relief(Client c, Uuid trip, std::optional<std::int32_t> stop) {
    return write_job("task_save_relief", [c = std::move(c), trip, stop]() -> Message {
        return TripReliefSaved{trip, api::send_json_no_content(*c, "PUT", "api/driver-duties/reliefs/" + trip.to_string(), ReliefBody{stop})};
    });
}

WriteJob task_generate_driver_duties(Client c, Uuid network, DutyAutoInput body) {
    return write_job("task_generate_driver_duties", [c = std::move(c), network, body = std::move(body)]() -> Message {
        return DutiesGenerated{api::post_json<DutyAutoResultDto>(*c, network_path(network, "/driver-duties/auto"), body)};
    });
}

Task task_compare_duty_scenarios(Client c, Uuid network, DutyAutoInput body) {
    return job("task_compare_duty_scenarios", [c = std::move(c), network, body = std::move(body)]() -> Message {
        return DutyScenariosLoaded{
            network, body.servicePatternId,
            api::post_json<DutyCompareResultDto>(*c, network_path(network, "/driver-duties/compare"), body)};
    });
}

WriteJob task_save_work_rules(Client c, WorkRulesDto rules) {
    return write_job("task_save_work_rules", [c = std::move(c), rules]() -> Message {
        auto r = api::put_json<WorkRulesDto>(*c, "api/work-rules", rules);
        // The work rules share the duty form's message; the empty id marks an outcome that
        // concerns no particular duty.
        if (!r) return DutyFormSaved{std::nullopt, failure(std::move(r).error())};
        return DutyFormSaved{std::nullopt, std::string("Règles de travail enregistrées")};
    });
}

}  // namespace melvora::app
