/*
 * Holds the records that become JSON bodies when stops, lines, trips, regimes, drafts or link
 * tracks are changed. Each record pairs its members with a `json_fields` table, from which the
 * codec derives reading and writing; `to_json` then puts the written record into a request.
 * StopMergeGroupInput has no `to_json`, as it travels inside StopMergeInput. An absent optional is
 * written null unless its field is marked `left_out_when_absent`, which drops the key. A new
 * member needs a field in the table, and a new record needs an extern line here and its
 * instantiation in the .cpp file.
 */
#pragma once
/// Request bodies of the network and the timetable: a stop, a line, a set of trips, a regime.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "api/request.hpp"
#include "json/codec.hpp"
#include "util/dates.hpp"
#include "util/uuid.hpp"

namespace melvora {

/// A stop, hub or depot without its identifier; the keys of `MapStopDto`. The members from
/// `isReliefPoint` on are left out when absent.
struct StopInput {
    std::string code;
    std::string name;
    std::int32_t kind = 0;
    // A stop without a position still sends both keys, as null; 0 is a real coordinate and does
    // not mean none.
    std::optional<double> lon;
    std::optional<double> lat;
    std::optional<Uuid> placeId;
    // From here on, absence and a zero value differ in the body: nullopt drops the key, while
    // false or 0 is written.
    std::optional<bool> isReliefPoint;
    std::optional<double> chargerKw;
    std::optional<std::int32_t> dwellSeconds;
    std::optional<std::int32_t> platforms;
    std::optional<std::int32_t> platformLength;
    std::optional<std::int32_t> directionTag;
    std::optional<std::string> referenceName;
    std::optional<bool> wheelchairAccessible;
    std::optional<bool> hasAmenities;
    std::optional<bool> isRegulationPoint;
    std::optional<std::int32_t> maxLayoverMinutes;

    static constexpr std::string_view json_name = "StopInput";
    // Fields stand in the members' declaration order, which the array form follows; moving one
    // shifts the positions there.
    template <class S = StopInput>
    static constexpr auto json_fields() {
        // With only code "A1" and name "Main" set, the body is
        // {"code":"A1","name":"Main","kind":0,"lon":null,"lat":null,"placeId":null}; the eleven
        // marked fields are dropped.
        return json::Fields{
            json::field("code", &S::code),
            json::field("name", &S::name),
            json::field("kind", &S::kind),
            json::field("lon", &S::lon),
            json::field("lat", &S::lat),
            json::field("placeId", &S::placeId),
            json::field("isReliefPoint", &S::isReliefPoint).left_out_when_absent(),
            json::field("chargerKw", &S::chargerKw).left_out_when_absent(),
            json::field("dwellSeconds", &S::dwellSeconds).left_out_when_absent(),
            json::field("platforms", &S::platforms).left_out_when_absent(),
            json::field("platformLength", &S::platformLength).left_out_when_absent(),
            json::field("directionTag", &S::directionTag).left_out_when_absent(),
            json::field("referenceName", &S::referenceName).left_out_when_absent(),
            json::field("wheelchairAccessible", &S::wheelchairAccessible).left_out_when_absent(),
            json::field("hasAmenities", &S::hasAmenities).left_out_when_absent(),
            json::field("isRegulationPoint", &S::isRegulationPoint).left_out_when_absent(),
            json::field("maxLayoverMinutes", &S::maxLayoverMinutes).left_out_when_absent(),
        };
    }
    // Go on with the returned request: `req` is a copy or a moved value, so the caller's own
    // object does not gain the body.
    [[nodiscard]] static api::Request to_json(api::Request req, const StopInput& body);
    // Compares member by member: an absent flag differs from one set to false, and coordinates are
    // compared exactly, without a tolerance.
    friend bool operator==(const StopInput&, const StopInput&) = default;
};

/// A line without its identifier and routes; the keys of `MapLineDto`. `mode` holds a
/// `TransportMode` name.
struct LineInput {
    std::string code;
    std::string shortName;
    std::optional<std::string> longName;
    // Empty until the caller sets it, and written even then.
    std::string mode;
    std::optional<std::string> color;
    std::optional<std::string> textColor;
    // This and the next two lose their key when absent, whereas an absent `longName`, `color` or
    // `textColor` is written null.
    std::optional<std::string> externalCode;
    std::optional<std::string> sector;
    std::optional<Uuid> depotStopId;
    // These three flags are written in every body, so a caller saving an existing line must first
    // copy their current values, or false is sent.
    bool longDistance = false;
    bool hasTicketing = false;
    bool hasAvls = false;

    static constexpr std::string_view json_name = "LineInput";
    template <class S = LineInput>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("code", &S::code),
            json::field("shortName", &S::shortName),
            json::field("longName", &S::longName),
            json::field("mode", &S::mode),
            json::field("color", &S::color),
            json::field("textColor", &S::textColor),
            json::field("externalCode", &S::externalCode).left_out_when_absent(),
            json::field("sector", &S::sector).left_out_when_absent(),
            json::field("depotStopId", &S::depotStopId).left_out_when_absent(),
            json::field("longDistance", &S::longDistance),
            json::field("hasTicketing", &S::hasTicketing),
            json::field("hasAvls", &S::hasAvls),
        };
    }
    [[nodiscard]] static api::Request to_json(api::Request req, const LineInput& body);
    friend bool operator==(const LineInput&, const LineInput&) = default;
};

/// A set of trips named by their identifiers, in the caller's order.
struct TripIdsInput {
    // Duplicates are kept as given, and an empty list is written as [].
    std::vector<Uuid> tripIds;

    static constexpr std::string_view json_name = "TripIdsInput";
    template <class S = TripIdsInput>
    static constexpr auto json_fields() { return json::Fields{json::field("tripIds", &S::tripIds)}; }
    [[nodiscard]] static api::Request to_json(api::Request req, const TripIdsInput& body);
    // Order counts: the trips {a, b} and {b, a} are not equal.
    friend bool operator==(const TripIdsInput&, const TripIdsInput&) = default;
};

/// A regime without its identifier and the counts the server computes; the keys of
/// `ServicePatternDto`. `weekdays` is a `DaySet` text; `weekParity` and `kind` are written back as held.
struct ServicePatternInput {
    std::string name;
    std::string weekdays;
    // A missing start or end is written null, so both keys are present even for a regime without
    // limits.
    std::optional<Date> startDate;
    std::optional<Date> endDate;
    // Here and in `removedDates` there are three states: nullopt drops the key, an empty vector is
    // written as [], and a filled one as its dates. To send a list without dates, set an empty
    // vector rather than nullopt.
    std::optional<std::vector<Date>> addedDates;
    std::optional<std::vector<Date>> removedDates;
    std::optional<std::string> code;
    // This and `kind` start as empty texts and are written even so; a caller editing a regime must
    // carry over the texts it read.
    std::string weekParity;
    std::string kind;

    static constexpr std::string_view json_name = "ServicePatternInput";
    template <class S = ServicePatternInput>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("name", &S::name),
            json::field("weekdays", &S::weekdays),
            json::field("startDate", &S::startDate),
            json::field("endDate", &S::endDate),
            json::field("addedDates", &S::addedDates).left_out_when_absent(),
            json::field("removedDates", &S::removedDates).left_out_when_absent(),
            json::field("code", &S::code).left_out_when_absent(),
            json::field("weekParity", &S::weekParity),
            json::field("kind", &S::kind),
        };
    }
    [[nodiscard]] static api::Request to_json(api::Request req, const ServicePatternInput& body);
    friend bool operator==(const ServicePatternInput&, const ServicePatternInput&) = default;
};

/// One group of a stop merge: the stop kept and the stops merged into it, in order.
struct StopMergeGroupInput {
    Uuid keepId;
    std::vector<Uuid> absorbIds;

    static constexpr std::string_view json_name = "StopMergeGroupInput";
    template <class S = StopMergeGroupInput>
    static constexpr auto json_fields() {
        return json::Fields{json::field("keepId", &S::keepId), json::field("absorbIds", &S::absorbIds)};
    }
    // StopMergeInput's defaulted comparison relies on this one to compare its groups.
    friend bool operator==(const StopMergeGroupInput&, const StopMergeGroupInput&) = default;
};

/// Body of a stop merge: every group, in the order of the proposals.
struct StopMergeInput {
    // To merge B and C into A, and E into D, send two groups: `keepId` A with `absorbIds` [B, C],
    // then `keepId` D with [E].
    std::vector<StopMergeGroupInput> groups;

    static constexpr std::string_view json_name = "StopMergeInput";
    template <class S = StopMergeInput>
    static constexpr auto json_fields() { return json::Fields{json::field("groups", &S::groups)}; }
    [[nodiscard]] static api::Request to_json(api::Request req, const StopMergeInput& body);
    friend bool operator==(const StopMergeInput&, const StopMergeInput&) = default;
};

/// Body of putting a draft into production; `lines` is written null when absent.
struct DraftApplyInput {
    // Null and [] are different bodies, so keep nullopt apart from an empty vector.
    std::optional<std::vector<std::string>> lines;
    // Written in either case; the body asks for overwriting only when the caller sets this.
    bool overwrite = false;

    static constexpr std::string_view json_name = "DraftApplyInput";
    template <class S = DraftApplyInput>
    static constexpr auto json_fields() {
        return json::Fields{json::field("lines", &S::lines), json::field("overwrite", &S::overwrite)};
    }
    [[nodiscard]] static api::Request to_json(api::Request req, const DraftApplyInput& body);
};

/// Body of a link's track infrastructure: both keys always written, null when absent.
struct LinkTracksInput {
    // Two tracks without a headway give {"tracks":2,"headwaySeconds":null}.
    std::optional<std::int32_t> tracks;
    std::optional<std::int32_t> headwaySeconds;

    static constexpr std::string_view json_name = "LinkTracksInput";
    template <class S = LinkTracksInput>
    static constexpr auto json_fields() {
        return json::Fields{json::field("tracks", &S::tracks), json::field("headwaySeconds", &S::headwaySeconds)};
    }
    [[nodiscard]] static api::Request to_json(api::Request req, const LinkTracksInput& body);
};

}  // namespace melvora

MELVORA_JSON_EXTERN(melvora::StopInput)
MELVORA_JSON_EXTERN(melvora::LineInput)
MELVORA_JSON_EXTERN(melvora::TripIdsInput)
MELVORA_JSON_EXTERN(melvora::ServicePatternInput)
MELVORA_JSON_EXTERN(melvora::StopMergeGroupInput)
MELVORA_JSON_EXTERN(melvora::StopMergeInput)
MELVORA_JSON_EXTERN(melvora::DraftApplyInput)
MELVORA_JSON_EXTERN(melvora::LinkTracksInput)
