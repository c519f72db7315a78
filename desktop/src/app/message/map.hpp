#pragma once
/// Messages of one group; message.hpp says how they become a `Message`.

#include "app/message/message.hpp"
#include "app/message/op_key.hpp"
#include "app/message/payloads.hpp"
#include "ui/core/image_handle.hpp"

namespace melvora::app {

struct NetworkLoaded {
    LoadKey key;
    api::ApiResult<NetworkMapDto> result;
};
struct MapPanned {
    float dx = 0;
    float dy = 0;
    float width = 0;
    float height = 0;
};
struct MapViewChanged {
    double x = 0;
    double y = 0;
    double zoom = 0;
    float width = 0;
    float height = 0;
};
struct MapZoomed {
    float delta = 0;
};
struct MapFitNetwork {};
struct FocusLine {
    Uuid id;
};
struct SelectBasemap {
    Basemap basemap = Basemap::OsmDark;
};
struct SetMapTool {
    MapTool tool = MapTool::Select;
};
struct ToggleAllStopNames {
    bool value = false;
};
struct SetMapArrows {
    bool value = false;
};
struct SelectStop {
    std::optional<Uuid> id;
};
struct SelectLink {
    std::optional<Uuid> id;
};
struct SelectLine {
    std::optional<Uuid> id;
};
struct MoveStop {
    Uuid stop_id;
    double x = 0;
    double y = 0;
    [[nodiscard]] Confirms op() const { return Confirms::of("map.move-stop", stop_id); }
};
/// With a placing tool, creates a stop there; one creation at a time, as the one at an address,
/// since both number the new stop after the loaded map.
struct MapClicked {
    double lon = 0;
    double lat = 0;
    [[nodiscard]] Creates op() const { return Creates::of("map.create-stop"); }
};
struct StopFieldChanged {
    std::string text;
    std::string key;
};
struct StopKindChosen {
    std::string value;
    std::string label;
};
struct ToggleStopReliefPoint {
    bool value = false;
};
/// Saves the open stop form; one save at a time per stop. `id` names the form's stop, so its
/// button waits for that stop's save only (the arm saves the form that is open).
struct SaveStop {
    Uuid id;
    [[nodiscard]] Confirms op() const { return Confirms::of("map.stop", id); }
};
struct DeleteStop {
    Uuid id;
    [[nodiscard]] Deletes op() const { return Deletes::of("map.delete-stop", id); }
};
struct LoadStopUsage {
    Uuid id;
};
/// One stop's usage: its reads are ordered per stop.
struct StopUsageLoaded {
    [[nodiscard]] std::string channel_key() const { return stop_id.to_string(); }
    Uuid stop_id;
    api::ApiResult<StopUsageDto> result;
};
struct LinkTravelTimeChanged {
    std::string text;
};
struct SaveLinkTravelTime {
    /// The link it was pressed on (a press asked again once the link is free goes to it); none:
    /// the selected one.
    std::optional<Uuid> id{};
    [[nodiscard]] Confirms op() const { return id ? Confirms::of("map.link-time", *id) : Confirms::of("map.link-time"); }
};
struct RouteLinkByRoad {
    std::optional<Uuid> id{};  ///< as `SaveLinkTravelTime::id`
    [[nodiscard]] Confirms op() const { return id ? Confirms::of("map.trace-link", *id) : Confirms::of("map.trace-link"); }
};
struct AnalyzeRoute {};
/// A route's gauge analysis: its reads are ordered per route.
struct RouteAnalysisLoaded {
    [[nodiscard]] std::string channel_key() const { return route_id.to_string(); }
    Uuid route_id;
    api::ApiResult<RouteAnalysisDto> result;
};
struct NewLine {};
struct EditLine {};
struct CloseLineForm {};
struct LineFieldChanged {
    std::string text;
    std::string key;
};
struct LineModeChosen {
    std::string text;
};
/// A new line's save creates it (the same key, so its button waits for either).
struct SaveLine {
    /// The line of the form it was pressed on; none: the form open.
    std::optional<Uuid> id{};
    [[nodiscard]] Confirms op() const { return id ? Confirms::of("map.line", *id) : Confirms::of("map.line"); }
};
struct DeleteLine {
    Uuid id;
    [[nodiscard]] Deletes op() const { return Deletes::of("map.delete-line", id); }
};
struct RouteDraftStopClicked {
    Uuid id;
};
struct RouteDraftNameChanged {
    std::string text;
};
struct RouteDraftDirectionChanged {
    std::int32_t direction = 0;
};
/// Saves the drawing: a new route, or the route it redraws (a write of that route, with the same
/// key so the button waits for either).
struct CreateRoute {
    [[nodiscard]] Creates op() const { return Creates::of("map.route"); }
};
struct ClearRouteDraft {};
struct RemoveRouteDraftStop {
    std::uint64_t index = 0;
};
struct RouteRenameChanged {
    std::string text;
};
struct RouteRenameDirectionChanged {
    std::int32_t direction = 0;
};
struct RenameRoute {
    /// The route it was pressed on; none: the selected one.
    std::optional<Uuid> id{};
    [[nodiscard]] Confirms op() const { return id ? Confirms::of("map.route-rename", *id) : Confirms::of("map.route-rename"); }
};
struct EditRouteStops {
    Uuid id;
};
struct TileLoaded {
    static constexpr bool kUnordered = true;  ///< tiles come side by side
    TileKey key;
    api::ApiResult<ui::Pixels> result;  ///< decoded RGBA
};
struct GeocodeQueryChanged {
    std::string text;
};
struct Geocode {};
struct GeocodeLoaded {
    api::ApiResult<std::vector<GeocodeResultDto>> result;
};
struct GeocodeResultChosen {
    GeocodeResultDto value;
};
struct CreateStopAtGeocode {
    [[nodiscard]] Creates op() const { return Creates::of("map.create-stop"); }
};
struct RouteByRoad {
    /// The line it was pressed on; none: the selected one.
    std::optional<Uuid> id{};
    [[nodiscard]] Confirms op() const { return Confirms::of("map.trace-routes"); }
};
struct RouteByRoadDone {
    api::ApiResult<RoutingReportDto> result;
    /// A refusal of a line's tracing, route by route: the routes traced before it and the report
    /// of their links (laid on the map at once; what the server derived comes with the read).
    std::optional<BatchPart> part{};
    std::optional<RoutingReportDto> traced{};
    [[nodiscard]] WriteOutcome outcome() const {
        if (!result) {
            WriteOutcome o = part ? WriteOutcome::failed_in(result.error(), *part) : WriteOutcome::failed(result.error());
            o.done_in_part = o.done_some();
            return o;
        }
        if (result->message && !result->message->empty()) return WriteOutcome::done(*result->message);
        return WriteOutcome::done(std::to_string(result->routed) + " tronçon(s) tracé(s)");
    }
};
struct LoadNetworkHealth {};
struct NetworkHealthLoaded {
    api::ApiResult<NetworkHealthDto> result;
};
struct ExportGtfs {};
struct ImportNetwork {
    [[nodiscard]] Creates op() const { return Creates::of("map.import"); }
};
struct NetworkChanged {
    api::ApiResult<std::string> result;
    /// The change may have happened on the server even when the answer is an error.
    bool may_have_switched = false;
    /// The network's map changed with it (a revision undone): the screen reloads too.
    bool map_changed = false;
    /// The network list reloads, and the screen only when the map changed; an empty text (a
    /// cancelled import) says nothing and reloads nothing.
    [[nodiscard]] WriteOutcome outcome() const {
        if (!result) return WriteOutcome::failed(result.error()).with_networks(may_have_switched);
        WriteOutcome o = WriteOutcome::done(*result, map_changed && !result->empty()).with_networks(!result->empty());
        o.nothing_sent = result->empty();
        return o;
    }
};
struct DraftNameChanged {
    std::string text;
};
struct CreateDraft {
    [[nodiscard]] Creates op() const { return Creates::of("map.create-draft"); }
};
struct LinesLoaded {
    LoadKey key;
    api::ApiResult<std::vector<LineDto>> result;
};
struct SelectNetworkPanelTab {
    NetworkPanelTab tab = NetworkPanelTab::Lines;
};
struct SelectRoute {
    std::optional<Uuid> id;
};
struct SelectVehicleGauge {
    std::string text;
};
struct SetIncludeLowBridges {
    bool value = false;
};
struct StopSearchChanged {
    std::string text;
};
struct SelectStopFilter {
    std::string text;
};
struct FocusStop {
    Uuid id;
};
struct SetStopDirectionTag {
    std::string value;
    std::string label;
};
struct ToggleStopFlag {
    std::string key;
    bool value = false;
};
struct LoadStopMerges {};
struct StopMergesLoaded {
    api::ApiResult<std::vector<StopMergeGroupDto>> result;
};
struct MergeStops {
    [[nodiscard]] Confirms op() const { return Confirms::of("map.merge-stops"); }
};
struct ToggleLineFlag {
    std::string key;
    bool value = false;
};
struct SelectLineDepot {
    std::optional<Uuid> id;
};
struct StartRouteVariant {};
struct DeleteRoute {
    Uuid id;
    [[nodiscard]] Deletes op() const { return Deletes::of("map.delete-route", id); }
};
struct TraceRouteByRoad {
    bool value = false;
    /// The route it was pressed on; none: the selected one.
    std::optional<Uuid> id{};
    [[nodiscard]] Confirms op() const { return Confirms::of("map.trace-routes"); }
};
struct TraceLineRoutesByRoad {
    bool value = false;
    /// The line it was pressed on; none: the selected one.
    std::optional<Uuid> id{};
    [[nodiscard]] Confirms op() const { return Confirms::of("map.trace-routes"); }
};
struct LinkLengthChanged {
    std::string text;
};
struct SaveLinkLength {
    std::optional<Uuid> id{};  ///< as `SaveLinkTravelTime::id`
    [[nodiscard]] Confirms op() const { return id ? Confirms::of("map.link-length", *id) : Confirms::of("map.link-length"); }
};
struct LinkTrackFieldChanged {
    std::string key;
    std::string text;
};
struct SaveLinkTracks {
    std::optional<Uuid> id{};  ///< as `SaveLinkTravelTime::id`
    [[nodiscard]] Confirms op() const { return id ? Confirms::of("map.link-tracks", *id) : Confirms::of("map.link-tracks"); }
};
struct ResetLinkTravelTime {
    std::optional<Uuid> id{};  ///< as `SaveLinkTravelTime::id`
    [[nodiscard]] Confirms op() const { return id ? Confirms::of("map.link-time", *id) : Confirms::of("map.link-time"); }
};
struct AddStreetRetouchPoint {
    double lon = 0;
    double lat = 0;
    [[nodiscard]] TouchesNone op() const { return TouchesNone::of("map.retouch-preview"); }
};
/// A detour preview: nothing is saved, the preview shows by itself.
struct LinkRouteByRoadDone {
    api::ApiResult<RoutingReportDto> result;
    [[nodiscard]] WriteOutcome outcome() const {
        if (!result) return WriteOutcome::failed(result.error());
        return WriteOutcome::done({}, false);
    }
};
struct ApplyStreetRetouch {
    std::optional<Uuid> id{};  ///< as `SaveLinkTravelTime::id`
    [[nodiscard]] Confirms op() const { return id ? Confirms::of("map.trace-link", *id) : Confirms::of("map.trace-link"); }
};
struct TraceLinkByRoad {
    std::optional<Uuid> id{};  ///< as `SaveLinkTravelTime::id`
    [[nodiscard]] Confirms op() const { return id ? Confirms::of("map.trace-link", *id) : Confirms::of("map.trace-link"); }
};
struct CopyReverseGeometry {
    std::optional<Uuid> id{};  ///< as `SaveLinkTravelTime::id`
    [[nodiscard]] Confirms op() const { return id ? Confirms::of("map.copy-reverse", *id) : Confirms::of("map.copy-reverse"); }
};
struct TravelTimeRulesLoaded {
    LoadKey key;
    api::ApiResult<TravelTimeRulesDto> result;
};
struct SelectTravelTimeMode {
    std::string text;
};
struct TravelTimeRuleFieldChanged {
    std::string key;
    std::string text;
};
struct SetOverwriteImportedTimes {
    bool value = false;
};
/// The rules of the network they were pressed on; a save and a recomputation wait for each other.
struct SaveTravelTimeRules {
    std::optional<Uuid> network{};
    [[nodiscard]] Confirms op() const { return network ? Confirms::of("map.travel-times", *network) : Confirms::of("map.travel-times"); }
};
struct RecomputeTravelTimes {
    std::optional<Uuid> network{};  ///< as `SaveTravelTimeRules::network`
    [[nodiscard]] Confirms op() const {
        return network ? Confirms::of("map.recompute-times", *network) : Confirms::of("map.recompute-times");
    }
};
struct LoadOfferDiff {};
struct OfferDiffLoaded {
    api::ApiResult<OfferDiffDto> result;
};
struct LoadOfferCompare {};
struct OfferCompareLoaded {
    api::ApiResult<OfferCompareDto> result;
};
struct ApplyDraft {
    bool value = false;
    [[nodiscard]] TouchesNone op() const { return TouchesNone::of("map.apply-draft"); }
};
struct AdoptionDateChanged {
    std::string text;
};
struct PreviewAdoption {};
struct AdoptionPreviewLoaded {
    api::ApiResult<AdoptionReportDto> result;
};
struct AdoptAtDate {
    [[nodiscard]] TouchesNone op() const { return TouchesNone::of("map.adoption"); }
};
struct CancelAdoption {
    [[nodiscard]] TouchesNone op() const { return TouchesNone::of("map.adoption"); }
};
struct LoadNetworkHistory {};
struct NetworkHistoryLoaded {
    api::ApiResult<NetworkHistoryDto> result;
};
/// Takes the network back to before a revision: its loaded map changes with what only the server
/// knows.
struct UndoRevision {
    Uuid id;
    [[nodiscard]] Confirms op() const { return Confirms::of("map.undo-revision"); }
};
struct ExportNetwork {
    std::string text;
};
struct ExportStopsCsv {};
/// The saves whose form waits for the server's answer.
enum class MapSave : std::uint8_t { Line, Route, RouteRename, TravelTimeRules, Stop, LinkTime, LinkLength, LinkTracks, LinkPath, NewStop };
/// A waiting save came back: its form is emptied on success and kept as typed on a refusal.
struct MapSaved {
    MapSave what = MapSave::Line;
    api::ApiResult<std::string> result;
    /// The stop or link the save of its form was for.
    std::optional<Uuid> record{};
    /// A link's travel time as the server set it (a time put back to the network's rules).
    std::optional<MapLinkDto> link{};
    /// A new line as the server made it.
    std::optional<MapLineDto> line{};
    /// A new stop or route as the server made it.
    std::optional<MapStopDto> stop{};
    std::optional<MapRouteDto> route{};
    [[nodiscard]] WriteOutcome outcome() const {
        if (!result) return WriteOutcome::failed(result.error());
        return WriteOutcome::done(*result);
    }
};

/// The 110 messages of this group, in declaration order.
using MapMessage = std::variant<
    NetworkLoaded,
    MapPanned,
    MapViewChanged,
    MapZoomed,
    MapFitNetwork,
    FocusLine,
    SelectBasemap,
    SetMapTool,
    ToggleAllStopNames,
    SetMapArrows,
    SelectStop,
    SelectLink,
    SelectLine,
    MoveStop,
    MapClicked,
    StopFieldChanged,
    StopKindChosen,
    ToggleStopReliefPoint,
    SaveStop,
    DeleteStop,
    LoadStopUsage,
    StopUsageLoaded,
    LinkTravelTimeChanged,
    SaveLinkTravelTime,
    RouteLinkByRoad,
    AnalyzeRoute,
    RouteAnalysisLoaded,
    NewLine,
    EditLine,
    CloseLineForm,
    LineFieldChanged,
    LineModeChosen,
    SaveLine,
    DeleteLine,
    RouteDraftStopClicked,
    RouteDraftNameChanged,
    RouteDraftDirectionChanged,
    CreateRoute,
    ClearRouteDraft,
    RemoveRouteDraftStop,
    RouteRenameChanged,
    RouteRenameDirectionChanged,
    RenameRoute,
    EditRouteStops,
    TileLoaded,
    GeocodeQueryChanged,
    Geocode,
    GeocodeLoaded,
    GeocodeResultChosen,
    CreateStopAtGeocode,
    RouteByRoad,
    RouteByRoadDone,
    LoadNetworkHealth,
    NetworkHealthLoaded,
    ExportGtfs,
    ImportNetwork,
    NetworkChanged,
    DraftNameChanged,
    CreateDraft,
    LinesLoaded,
    SelectNetworkPanelTab,
    SelectRoute,
    SelectVehicleGauge,
    SetIncludeLowBridges,
    StopSearchChanged,
    SelectStopFilter,
    FocusStop,
    SetStopDirectionTag,
    ToggleStopFlag,
    LoadStopMerges,
    StopMergesLoaded,
    MergeStops,
    ToggleLineFlag,
    SelectLineDepot,
    StartRouteVariant,
    DeleteRoute,
    TraceRouteByRoad,
    TraceLineRoutesByRoad,
    LinkLengthChanged,
    SaveLinkLength,
    LinkTrackFieldChanged,
    SaveLinkTracks,
    ResetLinkTravelTime,
    AddStreetRetouchPoint,
    LinkRouteByRoadDone,
    ApplyStreetRetouch,
    TraceLinkByRoad,
    CopyReverseGeometry,
    TravelTimeRulesLoaded,
    SelectTravelTimeMode,
    TravelTimeRuleFieldChanged,
    SetOverwriteImportedTimes,
    SaveTravelTimeRules,
    RecomputeTravelTimes,
    LoadOfferDiff,
    OfferDiffLoaded,
    LoadOfferCompare,
    OfferCompareLoaded,
    ApplyDraft,
    AdoptionDateChanged,
    PreviewAdoption,
    AdoptionPreviewLoaded,
    AdoptAtDate,
    CancelAdoption,
    LoadNetworkHistory,
    NetworkHistoryLoaded,
    UndoRevision,
    ExportNetwork,
    ExportStopsCsv,
    MapSaved>;

template <class T>
    requires is_alternative_v<T, MapMessage>
struct message_group_of<T> : group_member<T, MapMessage, MessageGroup::Map> {};

struct App;
class Task;
/// The update step of this group, in `app/update/map/map.cpp`.
Task update_map(App& app, Message m);

}  // namespace melvora::app
