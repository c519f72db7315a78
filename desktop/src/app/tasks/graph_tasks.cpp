#include "app/tasks/graph_tasks.hpp"

#include "api/calls.hpp"
#include "app/message/graph.hpp"
#include "app/message/results.hpp"
#include "app/tasks/task_log.hpp"
#include "text/trip_times.hpp"

namespace melvora::app {

namespace {

struct DuplicateBody {
    std::int32_t shiftSeconds = 900;
    static constexpr std::string_view json_name = "DuplicateBody";
    template <class S = DuplicateBody>
    static constexpr auto json_fields() {
        return std::tuple{json::field("shiftSeconds", &S::shiftSeconds)};
    }
};

struct TerminusBody {
    std::int32_t first = 0;
    std::int32_t last = 0;
    static constexpr std::string_view json_name = "TerminusBody";
    template <class S = TerminusBody>
    static constexpr auto json_fields() {
        return std::tuple{json::field("first", &S::first), json::field("last", &S::last)};
    }
};

const std::string& undo_label(const UndoEntry& e) {
    return std::visit([](const auto& x) -> const std::string& { return x.label; }, e);
}

}  // namespace

std::string signed_shift_minutes(std::int32_t seconds) { return text::with_sign(seconds / 60); }

Task task_shift_trips(Client c, std::vector<Uuid> ids, std::int32_t seconds, std::string done_text,
                      std::optional<UndoEntry> undo) {
    return job("task_shift_trips", [c = std::move(c), ids = std::move(ids), seconds, done_text = std::move(done_text),
                                    undo = std::move(undo)]() mutable -> Message {
        auto r = api::api_shift_trips(*c, ids, seconds);
        if (!r) return TripEditDone{std::nullopt, melvora::failure(std::move(r).error())};
        return TripEditDone{std::move(undo), std::move(done_text)};
    });
}

Task task_duplicate_trip(Client c, Uuid id) {
    return job("task_duplicate_trip", [c = std::move(c), id]() -> Message {
        auto r = api::post_json<GraphTripDto>(*c, "api/trips/" + id.to_string() + "/duplicate", DuplicateBody{});
        if (!r) return TaskDone{melvora::failure(std::move(r).error())};
        return TaskDone{std::string("Course dupliquée (+15 min)")};
    });
}

Task task_delete_trips(Client c, std::vector<Uuid> ids, std::string label) {
    return job("task_delete_trips", [c = std::move(c), ids = std::move(ids), label = std::move(label)]() -> Message {
        std::vector<json::RawValue> snapshot;
        if (auto copy = api::api_get_trips(*c, ids)) snapshot = std::move(*copy);
        auto r = api::api_delete_trips(*c, ids);
        if (!r) return TripsDeleted{melvora::failure(std::move(r).error())};
        return TripsDeleted{DeletedTrips{label, std::move(snapshot)}};
    });
}

Task task_renumber_trips(Client c, TripRenumberInput input, std::string done_text) {
    return job("task_renumber_trips",
               [c = std::move(c), input = std::move(input), done_text = std::move(done_text)]() -> Message {
                   auto r = api::api_renumber_trips(*c, input);
                   if (!r) return TaskDone{melvora::failure(std::move(r).error())};
                   return TaskDone{done_text};
               });
}

Task task_save_trips(Client c, std::vector<std::pair<Uuid, TripInput>> trips, std::string done_text,
                     std::optional<UndoEntry> undo) {
    return job("task_save_trips", [c = std::move(c), trips = std::move(trips), done_text = std::move(done_text),
                                   undo = std::move(undo)]() mutable -> Message {
        for (const auto& [id, body] : trips) {
            auto r = api::api_save_trip(*c, id, body);
            if (!r) return TripEditDone{std::nullopt, melvora::failure(std::move(r).error())};
        }
        return TripEditDone{std::move(undo), std::move(done_text)};
    });
}

Task task_set_partial_terminus(Client c, Uuid id, std::int32_t first, std::int32_t last) {
    return job("task_set_partial_terminus", [c = std::move(c), id, first, last]() -> Message {
        auto r = api::put_json<GraphTripDto>(*c, "api/trips/" + id.to_string() + "/terminus", TerminusBody{first, last});
        if (!r) return TaskDone{melvora::failure(std::move(r).error())};
        return TaskDone{std::string("Terminus partiel appliqué")};
    });
}

Task task_generate_trips(Client c, Uuid route, TripGenerationInput parameters) {
    return job("task_generate_trips", [c = std::move(c), route, parameters = std::move(parameters)]() -> Message {
        return TripCreated{api::api_generate_route_trips(*c, route, parameters, false)};
    });
}

Task task_preview_trips(Client c, Uuid route, TripGenerationInput parameters) {
    return job("task_preview_trips", [c = std::move(c), route, parameters = std::move(parameters)]() -> Message {
        auto r = api::api_generate_route_trips(*c, route, parameters, true);
        if (!r) return TripPreviewLoaded{melvora::failure(std::move(r).error())};
        return TripPreviewLoaded{std::move(r->trips)};
    });
}

Task task_undo(Client c, UndoEntry entry) {
    return job("task_undo", [c = std::move(c), entry = std::move(entry)]() -> Message {
        const std::string label = undo_label(entry);
        api::ApiResult<void> r = std::visit(
            [&](const auto& e) -> api::ApiResult<void> {
                using E = std::decay_t<decltype(e)>;
                if constexpr (std::is_same_v<E, UndoShift>) {
                    return api::api_shift_trips(*c, e.trip_ids, -e.shift_seconds);
                } else if constexpr (std::is_same_v<E, UndoDeleted>) {
                    auto rr = api::post_json<json::RawValue>(*c, "api/trips/restore", e.trips);
                    if (!rr) return melvora::failure(std::move(rr).error());
                    return {};
                } else if constexpr (std::is_same_v<E, UndoCreated>) {
                    return api::api_delete_trips(*c, e.trip_ids);
                } else {
                    for (const auto& [id, body] : e.trips) {
                        auto rr = api::api_save_trip(*c, id, body);
                        if (!rr) return melvora::failure(std::move(rr).error());
                    }
                    return {};
                }
            },
            entry);
        if (!r) return TaskDone{melvora::failure(std::move(r).error())};
        if (std::holds_alternative<UndoDeleted>(entry)) return TaskDone{"Course restaurée (" + label + ")"};
        return TaskDone{"Annulé : " + label};
    });
}

Task task_offer_audit(Client c, Uuid network, OfferAuditInput input) {
    return job("task_offer_audit", [c = std::move(c), network, input = std::move(input)]() -> Message {
        return OfferAuditLoaded{api::api_audit_network(*c, network, input)};
    });
}

Task task_load_track_report(Client c, Uuid network, Date day) {
    return job("task_load_track_report", [c = std::move(c), network, day]() -> Message {
        return TrackReportLoaded{api::get_json<TrackReportDto>(
            *c, "api/networks/" + network.to_string() + "/track-conflicts?date=" + day.to_string())};
    });
}

Task task_assign_track_platforms(Client c, Uuid network, Date day) {
    return job("task_assign_track_platforms", [c = std::move(c), network, day]() -> Message {
        auto r = api::post_empty<PlatformAssignDto>(
            *c, "api/networks/" + network.to_string() + "/track-platforms?date=" + day.to_string());
        if (!r) return TaskDone{melvora::failure(std::move(r).error())};
        return TaskDone{std::to_string(r->assigned) + " voie(s) attribuée(s) (" + std::to_string(r->left) +
                        " sans quai libre)"};
    });
}

}  // namespace melvora::app
