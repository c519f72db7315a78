/*
 * Builds the jobs that edit a network's trips and service patterns over the HTTP API, and imports
 * trips from files the user picks. Each factory moves its arguments into a lambda that makes the
 * calls when the job runs and returns one message with the result or the error. An edit of several
 * trips can stop partway, so helpers work out which trips changed and cut the undo entry to them;
 * task_undo later sends such an entry back. Imports pass through a file dialog, a size-limited
 * read and a UTF-8 conversion before anything is sent.
 */
#include "app/tasks/graph_tasks.hpp"

#include <algorithm>
#include <limits>
#include <unordered_set>

#include "api/calls.hpp"
#include "app/message/graph.hpp"
#include "app/message/map.hpp"
#include "app/message/results.hpp"
#include "app/tasks/batch_run.hpp"
#include "app/tasks/screen_tasks.hpp"
#include "app/tasks/task_log.hpp"
#include "bem/census.hpp"
#include "bodies/network_bodies.hpp"
#include "text/trip_times.hpp"
#include "text/utf8.hpp"

namespace melvora::app {

namespace {

// Sent with its default by task_duplicate_trip, whose success text says "+15 min": 900 / 60 = 15,
// so the two have to change together.
struct DuplicateBody {
    std::int32_t shiftSeconds = 900;
    static constexpr std::string_view json_name = "DuplicateBody";
    template <class S = DuplicateBody>
    static constexpr auto json_fields() {
        return json::Fields{json::field("shiftSeconds", &S::shiftSeconds)};
    }
};

// Both values go out exactly as task_set_partial_terminus receives them; their order and range are
// not checked before the call.
struct TerminusBody {
    std::int32_t first = 0;
    std::int32_t last = 0;
    static constexpr std::string_view json_name = "TerminusBody";
    template <class S = TerminusBody>
    static constexpr auto json_fields() {
        return json::Fields{json::field("first", &S::first), json::field("last", &S::last)};
    }
};

// Sent with its defaults by task_extend_service_pattern, so these two values decide what every
// extension asks for: one year, French holidays excluded.
struct ExtendBody {
    std::int32_t years = 1;
    bool excludeFrenchHolidays = true;
    static constexpr std::string_view json_name = "ExtendBody";
    template <class S = ExtendBody>
    static constexpr auto json_fields() {
        return json::Fields{json::field("years", &S::years),
                          json::field("excludeFrenchHolidays", &S::excludeFrenchHolidays)};
    }
};

// Wraps a failure found on this machine (dialog, file, unreadable table) as a Server error, so
// that it travels in the same ApiResult as a refused call. The kind alone therefore does not tell
// a local failure from a server's refusal.
api::ApiError local_error(std::string text) { return api::ApiError::of(api::ApiError::Server, std::move(text)); }

// u8string gives UTF-8 whatever the platform's native path encoding, which keeps accented names
// intact in messages. Its characters are char8_t, a type std::string does not accept directly,
// hence the copy through iterators.
std::string display_name(const std::filesystem::path& p) {
    const std::u8string name = p.filename().u8string();
    return std::string(name.begin(), name.end());
}

/// The chosen file's text; none when the dialog was cancelled.
api::ApiResult<std::optional<std::string>> choose_and_read(const OpenFileDialog& open, const std::string& title,
                                                           const std::vector<platform::FileFilter>& filters) {
    // A cancelled dialog is a success holding no value, so callers test twice: first the result
    // for an error, then the optional for a cancellation. An empty file still counts as a value.
    const platform::DialogOutcome chosen = open(title, filters);
    if (chosen.kind == platform::DialogOutcome::Kind::Cancelled) return std::optional<std::string>{};
    if (chosen.kind == platform::DialogOutcome::Kind::Failed)
        return melvora::failure(local_error("Impossible d'ouvrir la sélection de fichier : " + chosen.error));
    auto text = read_import_file(chosen.path);
    if (!text) return melvora::failure(std::move(text).error());
    return std::optional<std::string>(std::move(*text));
}

// The reference points into `e` and lives no longer than it. The lambda's explicit return type
// matters: without it the label would be returned by value and the function would hand back a
// dangling reference. Each kind of undo entry must have a `label` for this to compile.
const std::string& undo_label(const UndoEntry& e) {
    return std::visit([](const auto& x) -> const std::string& { return x.label; }, e);
}

/// A trip as the update step keys it among a write's records.
std::string trip_key(const Uuid& id) { return "trip:" + id.to_string(); }

/// The refused part of a batch of trip saves (several trips), the refused trip named by its code.
std::optional<BatchPart> trips_part(const BatchRun& run, const std::vector<std::pair<Uuid, TripInput>>& trips) {
    // run.done serves both as the number of trips saved and as the index of the refused one: with
    // five trips and done = 2, trips 0 and 1 are saved and trips[2] was refused. The last test
    // keeps that index within the list. A single trip has no part to report, since it was either
    // saved or not.
    if (!run.error || trips.size() < 2 || run.done >= trips.size()) return std::nullopt;
    std::vector<std::string> keys;
    keys.reserve(trips.size());
    for (const auto& t : trips) keys.push_back(trip_key(t.first));
    const std::string& code = trips[run.done].second.code;
    return batch_part(run, std::move(keys), code.empty() ? std::string() : "Course « " + code + " »");
}

/// `undo` cut to the trips `done` of the `all` a batch held, its label telling the part.
UndoEntry undo_part(UndoEntry undo, const std::unordered_set<Uuid>& done, std::size_t all) {
    // Appends for example ", 2 course(s) sur 5". It is called after the lists are cut, so `n` is
    // the number of trips left in the entry.
    const auto label = [&](std::string& l, std::size_t n) {
        l += ", " + std::to_string(n) + " course(s) sur " + std::to_string(all);
    };
    // Only times and shifts are cut; any other kind of entry comes back unchanged. For times both
    // lists must be cut alike, because task_undo sends `bodies` but works out what remains to be
    // undone from `trips`.
    if (auto* times = std::get_if<UndoTimes>(&undo)) {
        std::erase_if(times->trips, [&](const TripTimes& t) { return !done.contains(t.id); });
        std::erase_if(times->bodies, [&](const auto& b) { return !done.contains(b.first); });
        label(times->label, times->trips.size());
    } else if (auto* shift = std::get_if<UndoShift>(&undo)) {
        std::erase_if(shift->trip_ids, [&](const Uuid& id) { return !done.contains(id); });
        label(shift->label, shift->trip_ids.size());
    }
    return undo;
}

/// `v` moved by `seconds`, within the 32-bit range, as the server shifts a time.
std::int32_t shifted(std::int32_t v, std::int32_t seconds) {
    using Limits = std::numeric_limits<std::int32_t>;
    // The sum is made in 64 bits because a signed 32-bit overflow is undefined behaviour.
    // 2147483600 + 900 is thus held at 2147483647 instead of wrapping to a negative time.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{v} + seconds, Limits::min(), Limits::max()));
}

/// Which trips of a refused shift the server moved, read back against their times before (all
/// at once, else one by one when the server refuses that read: a trip is gone): a trip it no
/// longer has or still at its times was not moved. None when one cannot be told (not readable,
/// or at other times), or when none moved.
std::optional<BatchPart> shift_part(const api::ApiClient& c, const std::vector<TripTimes>& before, std::int32_t seconds) {
    std::vector<Uuid> ids;
    for (const TripTimes& t : before) ids.push_back(t.id);
    auto all = api::post_json<std::vector<GraphTripDto>>(c, "api/trips/get", TripIdsInput{ids});
    // Only a server's refusal leads to the reads one by one. After another kind of error, nothing
    // can be said about the trips.
    if (!all && all.error().kind != api::ApiError::Server) return std::nullopt;
    BatchPart part;
    part.total = before.size();
    for (const TripTimes& t : before) {
        std::optional<GraphTripDto> now;
        if (all) {
            for (const GraphTripDto& x : *all)
                if (x.id == t.id) now = x;
        } else {
            // A refusal of this single read leaves `now` empty, which counts below as a trip that
            // is gone and so was not moved. Another kind of error gives up on the whole answer, as
            // one unknown trip would make the part wrong.
            auto read = api::post_json<std::vector<GraphTripDto>>(c, "api/trips/get", TripIdsInput{{t.id}});
            if (!read && read.error().kind != api::ApiError::Server) return std::nullopt;
            if (read && read->size() == 1 && (*read)[0].id == t.id) now = std::move((*read)[0]);
        }
        // The times the trip would have if the shift had reached it: 28800 and 29400 with 300
        // seconds give 29100 and 29700. It goes through `shifted` so that a time held at the
        // 32-bit limit still compares equal.
        std::vector<std::int32_t> moved = t.departures;
        for (std::int32_t& d : moved) d = shifted(d, seconds);
        // The second comparison covers a zero shift or a trip without departures: its times before
        // and after are then identical, and it counts as not moved.
        if (now && now->departures == moved && moved != t.departures) {
            part.done.push_back(trip_key(t.id));
        } else if (!now || now->departures == t.departures) {
            // Several trips may be unmoved, but only the first in the order of `before` is named
            // as the refused one.
            if (part.refused.empty()) {
                part.refused = trip_key(t.id);
                if (!t.code.empty()) part.refused_name = "Course « " + t.code + " »";
            }
        } else {
            return std::nullopt;
        }
    }
    // A part needs at least one moved trip and one that was not. If all of them moved, no refused
    // trip can be named, and the caller reports the error alone.
    if (part.done.empty() || part.refused.empty()) return std::nullopt;
    return part;
}

/// The ids of the first `n` trips of `trips`.
std::unordered_set<Uuid> first_trips(const std::vector<std::pair<Uuid, TripInput>>& trips, std::size_t n) {
    // Stops at the end of the list when `n` is larger, so a count equal to or above the size
    // yields every trip.
    std::unordered_set<Uuid> out;
    for (std::size_t i = 0; i < n && i < trips.size(); ++i) out.insert(trips[i].first);
    return out;
}

}  // namespace

// Whole minutes, cut toward zero by the integer division: 330 seconds count as 5 and -90 as -1.
std::string signed_shift_minutes(std::int32_t seconds) { return text::with_sign(seconds / 60); }

// `before` must hold the trips' times as they were prior to this shift, since a refusal is sorted
// out by comparing against them. With fewer than two entries no part is worked out and a refusal
// offers no undo.
WriteJob task_shift_trips(Client c, std::vector<Uuid> ids, std::int32_t seconds, std::string done_text,
                      std::optional<UndoEntry> undo, std::vector<TripTimes> before) {
    // The lambda is mutable because it moves the undo entry and the text out of its captures, so
    // it can give its full answer only once.
    return write_job("task_shift_trips", [c = std::move(c), ids = std::move(ids), seconds, done_text = std::move(done_text),
                                    undo = std::move(undo), before = std::move(before)]() mutable -> Message {
        auto r = api::api_shift_trips(*c, ids, seconds);
        if (r) return TripEditDone{std::move(undo), std::move(done_text)};
        // Refused over several trips: the ones the server moved before it refused stay moved, and
        // their undo takes back that part.
        std::optional<BatchPart> part = before.size() > 1 ? shift_part(*c, before, seconds) : std::nullopt;
        // Stays empty when it cannot be told which trips moved. An undo of the whole shift would
        // otherwise move back trips that had never been shifted.
        std::optional<UndoEntry> done;
        if (part && undo) {
            // The part names trips by string keys while undo_part works on ids, so each id is
            // found again by rebuilding its key.
            std::unordered_set<Uuid> moved;
            for (const TripTimes& t : before)
                if (std::find(part->done.begin(), part->done.end(), trip_key(t.id)) != part->done.end()) moved.insert(t.id);
            done = undo_part(std::move(*undo), moved, before.size());
        }
        return TripEditDone{std::move(done), melvora::failure(std::move(r).error()), std::nullopt, std::nullopt, std::move(part)};
    });
}

WriteJob task_duplicate_trip(Client c, Uuid id) {
    return write_job("task_duplicate_trip", [c = std::move(c), id]() -> Message {
        // The reply must read as a trip for the job to succeed, although nothing in it is used
        // afterwards.
        auto r = api::post_json<GraphTripDto>(*c, "api/trips/" + id.to_string() + "/duplicate", DuplicateBody{});
        if (!r) return TaskDone{melvora::failure(std::move(r).error())};
        return TaskDone{std::string("Course dupliquée (+15 min)")};
    });
}

WriteJob task_delete_trips(Client c, std::vector<Uuid> ids, std::string label) {
    return write_job("task_delete_trips", [c = std::move(c), ids = std::move(ids), label = std::move(label)]() -> Message {
        // The copy has to be taken before the deletion, while the server still has the trips.
        // Failing to get it does not stop the deletion: the message then carries an empty
        // snapshot. The trips stay raw JSON, so no field is lost by passing through a type of this
        // program.
        std::vector<json::RawValue> snapshot;
        if (auto copy = api::api_get_trips(*c, ids)) snapshot = std::move(*copy);
        auto r = api::api_delete_trips(*c, ids);
        if (!r) return TripsDeleted{melvora::failure(std::move(r).error())};
        return TripsDeleted{DeletedTrips{label, std::move(snapshot)}};
    });
}

WriteJob task_renumber_trips(Client c, TripRenumberInput input, std::string done_text) {
    return write_job("task_renumber_trips",
               [c = std::move(c), input = std::move(input), done_text = std::move(done_text)]() -> Message {
                   auto r = api::api_renumber_trips(*c, input);
                   if (!r) return TaskDone{melvora::failure(std::move(r).error())};
                   return TaskDone{done_text};
               });
}

// `sheet` is handed back untouched on success and on refusal alike, so the receiver can tell which
// sheet the save belongs to.
WriteJob task_save_trips(Client c, std::vector<std::pair<Uuid, TripInput>> trips, std::string done_text,
                     std::optional<UndoEntry> undo, std::optional<Uuid> sheet) {
    return write_job("task_save_trips", [c = std::move(c), trips = std::move(trips), done_text = std::move(done_text),
                                   undo = std::move(undo), sheet]() mutable -> Message {
        BatchRun run = send_each(trips, [&](const auto& t) { return api::api_save_trip(*c, t.first, t.second); });
        if (!run.error) return TripEditDone{std::move(undo), std::move(done_text), sheet};
        // Refused midway: the trips saved before stay saved, and their undo takes back that part.
        std::optional<BatchPart> part = trips_part(run, trips);
        std::optional<UndoEntry> done;
        // With five trips and the third refused, run.done is 2: the undo keeps the first two and
        // its label ends in ", 2 course(s) sur 5". When the very first trip is refused nothing was
        // saved, and no undo is offered.
        if (part && !part->done.empty() && undo) done = undo_part(std::move(*undo), first_trips(trips, run.done), trips.size());
        return TripEditDone{std::move(done), melvora::failure(std::move(*run.error)), sheet, std::nullopt, std::move(part)};
    });
}

WriteJob task_set_partial_terminus(Client c, Uuid id, std::int32_t first, std::int32_t last) {
    return write_job("task_set_partial_terminus", [c = std::move(c), id, first, last]() -> Message {
        auto r = api::put_json<GraphTripDto>(*c, "api/trips/" + id.to_string() + "/terminus", TerminusBody{first, last});
        if (!r) return TripEditDone{std::nullopt, melvora::failure(std::move(r).error())};
        // The trip as the server returned it travels in the message, without any undo entry.
        return TripEditDone{std::nullopt, std::string("Terminus partiel appliqué"), std::nullopt, std::move(*r)};
    });
}

WriteJob task_generate_trips(Client c, Uuid route, TripGenerationInput parameters) {
    return write_job("task_generate_trips", [c = std::move(c), route, parameters = std::move(parameters)]() -> Message {
        return TripCreated{api::api_generate_route_trips(*c, route, parameters, false)};
    });
}

// Makes the same call as task_generate_trips with the last argument true instead of false, and
// keeps only the trips of the reply.
WriteJob task_preview_trips(Client c, Uuid route, TripGenerationInput parameters) {
    return write_job("task_preview_trips", [c = std::move(c), route, parameters = std::move(parameters)]() -> Message {
        auto r = api::api_generate_route_trips(*c, route, parameters, true);
        if (!r) return TripPreviewLoaded{melvora::failure(std::move(r).error())};
        return TripPreviewLoaded{std::move(r->trips)};
    });
}

// Entries of times answer `TripEditDone` with its last field true; the other kinds are undone by
// one call each and answer `TaskDone`.
WriteJob task_undo(Client c, UndoEntry entry) {
    return write_job("task_undo", [c = std::move(c), entry = std::move(entry)]() -> Message {
        const std::string label = undo_label(entry);
        // The times put back trip by trip: refused midway, the trips restored before stay so, and
        // what was not restored goes back to the history.
        if (const auto* times = std::get_if<UndoTimes>(&entry)) {
            BatchRun run = send_each(times->bodies, [&](const auto& b) { return api::api_save_trip(*c, b.first, b.second); });
            if (!run.error) return TripEditDone{std::nullopt, "Annulé : " + label, std::nullopt, std::nullopt, std::nullopt, true};
            std::optional<BatchPart> part = trips_part(run, times->bodies);
            const std::unordered_set<Uuid> restored = first_trips(times->bodies, run.done);
            UndoTimes rest{{}, label, {}};
            for (const TripTimes& t : times->trips)
                if (!restored.contains(t.id)) rest.trips.push_back(t);
            // Of five trips with two restored, three remain and the label gains ", 3 course(s) sur
            // 5". If the first one was refused, nothing was restored and the label stays as it
            // was.
            if (!restored.empty()) rest.label += ", " + std::to_string(rest.trips.size()) + " course(s) sur " + std::to_string(times->trips.size());
            std::optional<UndoEntry> left;
            if (!rest.trips.empty()) left = UndoEntry{std::move(rest)};
            return TripEditDone{std::move(left), melvora::failure(std::move(*run.error)), std::nullopt, std::nullopt, std::move(part), true};
        }
        // The explicit return type is needed because the branches return different things, among
        // them a bare `{}` and a failure.
        api::ApiResult<void> r = std::visit(
            [&](const auto& e) -> api::ApiResult<void> {
                using E = std::decay_t<decltype(e)>;
                if constexpr (std::is_same_v<E, UndoShift>) {
                    // The opposite shift over the same trips: an entry of +300 seconds sends -300.
                    // For an entry cut by undo_part, only the trips that had moved are listed.
                    return api::api_shift_trips(*c, e.trip_ids, -e.shift_seconds);
                } else if constexpr (std::is_same_v<E, UndoDeleted>) {
                    // The reply is taken as raw JSON, so its shape does not matter; only success
                    // or failure is kept.
                    auto rr = api::post_json<json::RawValue>(*c, "api/trips/restore", e.trips);
                    if (!rr) return melvora::failure(std::move(rr).error());
                    return {};
                } else if constexpr (std::is_same_v<E, UndoCreated>) {
                    return api::api_delete_trips(*c, e.trip_ids);
                } else {
                    // Times returned earlier and never get here, but the branch must exist for the
                    // visitor to compile. A new kind of entry would also fall into it and be
                    // reported as undone without any call, so it needs a branch of its own.
                    return {};  // put back above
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
        // The result is passed on whole, its error included, so there is no failure branch;
        // task_load_track_report does the same.
        return OfferAuditLoaded{api::api_audit_network(*c, network, input)};
    });
}

Task task_load_track_report(Client c, Uuid network, Date day) {
    return job("task_load_track_report", [c = std::move(c), network, day]() -> Message {
        return TrackReportLoaded{api::get_json<TrackReportDto>(
            *c, "api/networks/" + network.to_string() + "/track-conflicts?date=" + day.to_string())};
    });
}

WriteJob task_assign_track_platforms(Client c, Uuid network, Date day) {
    return write_job("task_assign_track_platforms", [c = std::move(c), network, day]() -> Message {
        auto r = api::post_empty<PlatformAssignDto>(
            *c, "api/networks/" + network.to_string() + "/track-platforms?date=" + day.to_string());
        if (!r) return TaskDone{melvora::failure(std::move(r).error())};
        // With 12 assigned and 3 left this reads "12 voie(s) attribuée(s) (3 sans quai libre)".
        return TaskDone{std::to_string(r->assigned) + " voie(s) attribuée(s) (" + std::to_string(r->left) +
                        " sans quai libre)"};
    });
}

// `editing` chooses between updating that pattern and creating one in `network`, which is not used
// for an update. The typed name goes back in every answer, failures included.
WriteJob task_save_service_pattern(Client c, std::optional<Uuid> editing, Uuid network, Date day,
                               ServicePatternInput input) {
    return write_job("task_save_service_pattern",
               [c = std::move(c), editing, network, day, input = std::move(input)]() -> Message {
                   const std::string date = "?date=" + day.to_string();
                   if (editing) {
                       auto r = api::put_json<ServicePatternDto>(*c, "api/service-patterns/" + editing->to_string() + date,
                                                                 input);
                       if (!r) return RegimeSaved{melvora::failure(std::move(r).error()), input.name};
                       // The id reported is the one that was edited; the one in the reply is not
                       // looked at.
                       return RegimeSaved{std::string("Régime mis à jour"), input.name, editing};
                   }
                   auto r = api::post_create<ServicePatternDto>(
                       *c, "api/networks/" + network.to_string() + "/service-patterns" + date, input);
                   if (!r) return RegimeSaved{melvora::failure(std::move(r).error()), input.name};
                   // A reply that does not name the regime: the graph read after it does.
                   if (r->id.is_nil()) return RegimeSaved{std::string("Régime créé"), input.name};
                   return RegimeSaved{std::string("Régime créé"), input.name, r->id};
               });
}

WriteJob task_duplicate_service_pattern(Client c, Uuid network, Uuid regime, Date day) {
    return write_job("task_duplicate_service_pattern", [c = std::move(c), network, regime, day]() -> Message {
        auto r = api::post_empty<ServicePatternDto>(*c, "api/networks/" + network.to_string() + "/service-patterns/" +
                                                            regime.to_string() + "/duplicate?date=" + day.to_string());
        if (!r) return TaskDone{melvora::failure(std::move(r).error())};
        // The code stands in for a copy that has no name, so the text still tells which pattern
        // was created.
        return TaskDone{"Régime dupliqué : " + r->name.value_or(r->code)};
    });
}

WriteJob task_extend_service_pattern(Client c, Uuid regime, Date day) {
    return write_job("task_extend_service_pattern", [c = std::move(c), regime, day]() -> Message {
        auto r = api::post_json<ServicePatternDto>(
            *c, "api/service-patterns/" + regime.to_string() + "/extend?date=" + day.to_string(), ExtendBody{});
        return RegimeExtended{std::move(r)};
    });
}

WriteJob task_delete_service_pattern(Client c, Uuid regime) {
    return write_job("task_delete_service_pattern", [c = std::move(c), regime]() -> Message {
        // force=true goes with every call and callers cannot turn it off, so any confirmation has
        // to come before the job is created.
        auto r = api::send_no_content(*c, "DELETE", "api/service-patterns/" + regime.to_string() + "?force=true");
        if (!r) return TaskDone{melvora::failure(std::move(r).error())};
        return TaskDone{std::string("Régime supprimé")};
    });
}

api::ApiResult<std::string> read_import_file(const std::filesystem::path& path) {
    const std::string name = display_name(path);
    std::error_code ec;
    // The size is asked first so that a huge file is not loaded into memory just to be refused. A
    // failure here does not return at once: the read that follows may give a more precise reason.
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (!ec && size > kImportFileLimit)
        return melvora::failure(local_error("Le fichier « " + name + " » dépasse 64 Mio : il n'a pas été lu."));
    std::string why;
    auto bytes = platform::read_whole_file(path, &why);
    // An unknown size refuses the file even if its bytes were read. The reader's own reason is
    // preferred, and the size error's message is used only when there is none.
    if (!bytes || ec) {
        if (why.empty()) why = ec.message();
        return melvora::failure(local_error("Impossible de lire le fichier « " + name + " » : " + why));
    }
    // Checked again on the bytes read, because the file may have grown since its size was asked. A
    // file of exactly the limit is accepted both times.
    if (bytes->size() > kImportFileLimit)
        return melvora::failure(local_error("Le fichier « " + name + " » dépasse 64 Mio : il n'a pas été lu."));
    // The lossy conversion lets a file with invalid UTF-8 through with those bytes replaced,
    // rather than refusing the whole import.
    return text::utf8_lossy(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

// The first and last departures are the ends of the list as given, not its minimum and maximum, so
// the order of the list matters. Both are 0 when it is empty.
TripGenerationInput census_generation(const Uuid& regime, std::vector<std::int32_t> departures, bool return_direction) {
    TripGenerationInput in;
    in.servicePatternId = regime;
    in.firstDeparture = departures.empty() ? 0 : departures.front();
    in.lastDeparture = departures.empty() ? 0 : departures.back();
    in.headwaySeconds = 1800;
    in.explicitDepartures = std::move(departures);
    in.codePrefix = return_direction ? "R" : "A";
    // Steps of 2 from 10 and from 11 keep outbound numbers even and return numbers odd (10, 12, 14
    // against 11, 13, 15), so the two directions never share one.
    in.codeStart = return_direction ? 11 : 10;
    in.codeStep = 2;
    return in;
}

// Fails only before anything is sent, when the table cannot be read or has no departure. A refusal
// by the server comes back inside a successful report, because the outbound trips may already
// exist by then and their count must not be lost.
api::ApiResult<CensusImportReport> import_census_text(const api::ApiClient& client, std::string_view text,
                                                      const CensusRoutes& routes) {
    const auto read = bem::parse_census_table(text);
    if (!read) return melvora::failure(local_error(read.error()));
    const auto& rows = *read;
    if (rows.empty()) return melvora::failure(local_error("Aucune heure de départ reconnue dans ce fichier CSV."));
    // Every row not marked as a return counts as outbound, and each list keeps the order of the
    // rows.
    std::vector<std::int32_t> outbound, inbound;
    for (const auto& r : rows)
        (r.direction == bem::CensusDirection::Return ? inbound : outbound).push_back(r.departure);
    CensusImportReport report;
    // Returns whether the import may go on, not whether something was sent: a direction without
    // departures or without a route also gives true. Eight return departures without an inbound
    // route set return_unrouted to 8 and send nothing.
    auto send = [&](std::vector<std::int32_t> deps, const std::optional<Uuid>& route, bool back) {
        if (deps.empty()) return true;
        if (!route) {
            (back ? report.return_unrouted : report.outbound_unrouted) = deps.size();
            return true;
        }
        (back ? report.return_sent : report.outbound_sent) = true;
        auto r = api::api_generate_route_trips(client, *route, census_generation(routes.regime, std::move(deps), back),
                                               false);
        if (!r) {
            // The direction was marked as sent before the call, so together with the error the
            // report shows which one was refused, its created count left unset.
            report.error = std::move(r).error();
            return false;
        }
        (back ? report.return_created : report.outbound_created) = r->created;
        return true;
    };
    // The return direction is tried only if the outbound one was not refused, so a report holds at
    // most one error.
    if (send(std::move(outbound), routes.outbound, false)) send(std::move(inbound), routes.inbound, true);
    return report;
}

WriteJob task_import_census(Client c, CensusRoutes routes, OpenFileDialog open) {
    return write_job("task_import_census", [c = std::move(c), routes, open = std::move(open)]() -> Message {
        auto text = choose_and_read(open, "Importer un tableau de recensement BEM (Course; H.DEB; Sens)",
                                    {{"Tableau recensement BEM (CSV/TSV)", {"csv", "tsv", "txt"}}});
        if (!text) return CensusImported{melvora::failure(std::move(text).error())};
        if (!*text) {
            // A cancellation is answered as a successful report with its flag set, which keeps it
            // apart from an import that created nothing.
            CensusImportReport cancelled;
            cancelled.cancelled = true;
            return CensusImported{cancelled};
        }
        return CensusImported{import_census_text(*c, **text, routes)};
    });
}

WriteJob task_import_timetable_grid(Client c, Uuid network, std::string line_short_name, Date day, OpenFileDialog open) {
    return write_job("task_import_timetable_grid", [c = std::move(c), network, line = std::move(line_short_name), day,
                                              open = std::move(open)]() -> Message {
        auto text = choose_and_read(open, "Importer une fiche horaire CSV (arrêts en lignes, courses en colonnes)",
                                    {{"Grille horaire CSV", {"csv", "txt"}}});
        if (!text) return NetworkChanged{melvora::failure(std::move(text).error())};
        // The empty text stands for a cancelled dialog: nothing was sent and there is no outcome
        // to announce.
        if (!*text) return NetworkChanged{std::string()};
        TimetableImportInput in;
        in.lineShortName = line;
        in.validFrom = day;
        // The validity ends 365 days after `day`: the same calendar date a year later, or the day
        // before it when a 29 February falls in between.
        in.validTo = add_days(day, 365);
        // The first star opens the result and the second the optional, both tested above. The text
        // is moved since it may be up to 64 MiB and is not used again.
        in.csv = std::move(**text);
        auto r = api::api_import_timetable(*c, network, in);
        if (!r) return NetworkChanged{melvora::failure(std::move(r).error())};
        // The lines and their graph hold the trips imported: the screen is read again too.
        return NetworkChanged{std::to_string(r->trips) + " courses importées sur la ligne " + r->line, false, true};
    });
}

}  // namespace melvora::app
