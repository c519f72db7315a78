#pragma once
/// Messages of one group; message.hpp says how they become a `Message`.

#include "app/message/message.hpp"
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
};
struct MapClicked {
    double lon = 0;
    double lat = 0;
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
struct SaveStop {};
struct DeleteStop {
    Uuid id;
};
struct LoadStopUsage {
    Uuid id;
};
struct StopUsageLoaded {
    api::ApiResult<StopUsageDto> result;
};
struct LinkTravelTimeChanged {
    std::string text;
};
struct SaveLinkTravelTime {};
struct RouteLinkByRoad {};
struct AnalyzeRoute {};
struct RouteAnalysisLoaded {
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
struct SaveLine {};
struct DeleteLine {
    Uuid id;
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
struct CreateRoute {};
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
struct RenameRoute {};
struct EditRouteStops {
    Uuid id;
};
struct TileLoaded {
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
struct CreateStopAtGeocode {};
struct RouteByRoad {};
struct RouteByRoadDone {
    api::ApiResult<RoutingReportDto> result;
};
struct LoadNetworkHealth {};
struct NetworkHealthLoaded {
    api::ApiResult<NetworkHealthDto> result;
};
struct ExportGtfs {};
struct ImportNetwork {};
struct NetworkChanged {
    api::ApiResult<std::string> result;
    /// The change may have happened on the server even when the answer is an error.
    bool may_have_switched = false;
};
struct DraftNameChanged {
    std::string text;
};
struct CreateDraft {};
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
struct MergeStops {};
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
};
struct TraceRouteByRoad {
    bool value = false;
};
struct TraceLineRoutesByRoad {
    bool value = false;
};
struct LinkLengthChanged {
    std::string text;
};
struct SaveLinkLength {};
struct LinkTrackFieldChanged {
    std::string key;
    std::string text;
};
struct SaveLinkTracks {};
struct ResetLinkTravelTime {};
struct AddStreetRetouchPoint {
    double lon = 0;
    double lat = 0;
};
struct LinkRouteByRoadDone {
    api::ApiResult<RoutingReportDto> result;
};
struct ApplyStreetRetouch {};
struct TraceLinkByRoad {};
struct CopyReverseGeometry {};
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
struct SaveTravelTimeRules {};
struct RecomputeTravelTimes {};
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
};
struct AdoptionDateChanged {
    std::string text;
};
struct PreviewAdoption {};
struct AdoptionPreviewLoaded {
    api::ApiResult<AdoptionReportDto> result;
};
struct AdoptAtDate {};
struct CancelAdoption {};
struct LoadNetworkHistory {};
struct NetworkHistoryLoaded {
    api::ApiResult<NetworkHistoryDto> result;
};
struct UndoRevision {
    Uuid id;
};
struct ExportNetwork {
    std::string text;
};
struct ExportStopsCsv {};
/// The saves whose form waits for the server's answer.
enum class MapSave : std::uint8_t { Line, Route, RouteRename, TravelTimeRules, Stop, LinkTime, LinkLength, LinkTracks };
/// A waiting save came back: its form is emptied on success and kept as typed on a refusal.
struct MapSaved {
    MapSave what = MapSave::Line;
    api::ApiResult<std::string> result;
    /// The stop or link the save of its form was for.
    std::optional<Uuid> record{};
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
/// The update step of this group, in `app/update/update_map.cpp`.
Task update_map(App& app, Message m);

}  // namespace melvora::app
