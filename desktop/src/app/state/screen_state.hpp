#pragma once
/// The screens' own part of the application record: selections, view windows, edit buffers and
/// forms of every screen, with their start values. `App` derives from `ScreenState`; starting
/// the screens afresh is assigning a default `ScreenState` (the date-dependent start values are
/// set by `App::init_screens`).
///
/// Forms hold their texts exactly as typed, one member per field key.

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include "app/state/edited_fields.hpp"
#include "app/state/map_framing.hpp"
#include "app/message/payloads.hpp"
#include "app/state/context.hpp"
#include "app/state/screen_box.hpp"
#include "map/scene.hpp"
#include "map/tiles.hpp"
#include "ui/core/geometry.hpp"
#include "ui/core/image_handle.hpp"

namespace melvora::app {

// Network map.

struct MapScreenState;
struct DayScreenState;
struct RecordsScreenState;
struct GraphScreenState;
struct BlocksScreenState;
struct SettingsScreenState;
struct RostersScreenState;

// The map's geometry and tiles, from the map module.
using MapCamera = map::MapCamera;
using MapScenePoint = map::MapScenePoint;
using MapSegment = map::MapSegment;
using MapScene = map::MapScene;
using TileKeyHash = map::TileKeyHash;
using TileCache = map::TileCache;
using LonLat = map::LonLat;

/// The travel-time rules as typed.
struct TravelTimeForm {
    std::string mode = "PercentOfMapTime";
    std::string percent = "110";
    std::string avg_speed = "22";
    std::string max_speed = "50";
    bool overwrite_imported_times = false;
    /// Fields edited since the rules were loaded.
    EditedFields edited;
};

/// The line form; no id for a new line.
struct LineForm {
    std::optional<Uuid> id;
    std::string code;
    std::string short_name;
    std::string long_name;
    std::string mode;  ///< a `TransportMode` name
    std::string color;
    std::string text_color;
    std::string external_code;
    std::string sector;
    std::optional<Uuid> depot;
    bool long_distance = false;
    bool ticketing = false;
    bool avls = false;
    EditedFields edited{};
};

// Control station and day planning.

/// Realised hours of one row as typed.
struct ActualEdit {
    std::string start;
    std::string end;
    std::string reason;
    /// The fields typed ("start", "end", "reason"): a reload refreshes the others from the row.
    EditedFields edited{};
};

struct DriverMessageForm {
    std::string title;
    std::string body;
    bool important = false;
    EditedFields edited{};
};

// Staff, fleet and customers.

struct DriverForm {
    std::string employee_number;
    std::string last_name;
    std::string first_name;
    std::string phone;
    std::string email;
    std::string hire_date;
    std::string licence_number;
    std::string driver_card_number;
    std::string licence_expiry;
    std::string fco_expiry;
    std::string card_expiry;
    std::string notes;
    std::optional<Uuid> establishment;
    std::optional<Uuid> default_vehicle;
    bool active = true;
    std::optional<Uuid> editing_id;
    EditedFields edited{};
};

struct VehicleForm {
    std::string fleet_number;
    std::string registration;
    std::string make;
    std::string model;
    std::string seats;
    std::string standing;
    std::string wheelchair;
    std::string battery_kwh;
    std::string conso_kwh;
    std::string first_reg;
    std::string odometer;
    std::string ct_due;
    std::string tacho_due;
    std::string insurance_due;
    std::string notes;
    std::string energy = "Diesel";  ///< a `VehicleEnergy` name
    std::string status = "InService";
    std::optional<Uuid> category;
    std::optional<Uuid> editing_id;
    EditedFields edited{};
};

struct CustomerForm {
    std::string code;
    std::string name;
    std::string contact_name;
    std::string phone;
    std::string email;
    std::string city;
    std::string siret;
    std::string notes;
    std::optional<Uuid> editing_id;
    EditedFields edited{};
};

// Business records.

struct SubcontractorForm {
    std::string name;
    std::string contact_name;
    std::string phone;
    std::string email;
    std::string licence;
    std::string licence_expiry;
    std::string insurance_expiry;
    std::string notes;
    bool active = true;
    std::optional<Uuid> editing_id;
    EditedFields edited{};
};

struct SegmentForm {
    std::string code;
    std::string label;
    std::string activity = "School";
    std::string dep_time;
    std::string arr_time;
    std::string dep_loc;
    std::string arr_loc;
    std::string weekdays = "MondayToFriday";
    std::string min_before = "10";
    std::string min_after = "10";
    std::string added_dates;
    std::string excluded_dates;
    std::string passengers;
    std::string price;
    std::string notes;
    std::optional<Uuid> customer;
    std::optional<Uuid> contract;
    std::optional<Uuid> subcontractor;
    std::optional<Uuid> category;
    std::optional<Uuid> driver;
    std::optional<Uuid> vehicle;
    bool collective_ticket = false;
    std::optional<Uuid> editing_id;
    EditedFields edited{};
};

/// A segment chain being edited; `deadhead` is the deadhead of the next step added.
struct ChainForm {
    std::string code;
    std::string label;
    std::string paid_wait = "60";
    std::string notes;
    std::string deadhead = "10";
    std::vector<ChainStep> steps;
    /// The fields changed since the chain was chosen ("steps" for its segments).
    EditedFields edited{};
};

// Timetable graph.


/// The regime form: a new regime, or the one `editing`.
struct RegimeForm {
    std::string name;
    std::string weekdays = "MondayToFriday";  ///< a `DaySet` text
    std::string start;
    std::string end;
    std::string added;
    std::string removed;
    /// Monday first.
    std::array<bool, 7> days{true, true, true, true, true, false, false};
    std::optional<Uuid> editing;
    /// Week parity and kind of the regime loaded: its update sends them back.
    std::string week_parity = "All";
    std::string kind = "Regular";
    /// Fields typed since the form was filled ("days" for the weekdays).
    EditedFields edited{};
};

// Vehicle blocks and driver duties.

/// Work rules as typed: hours, minutes or days as each key says.
struct WorkRulesForm {
    std::string max_amplitude_h;
    std::string max_work_h;
    std::string max_driving_h;
    std::string min_break_m;
    std::string sign_on_m;
    std::string sign_off_m;
    std::string min_daily_rest_h;
    std::string max_consecutive_days;
    EditedFields edited{};
};

// Payroll.

struct PayRulesForm {
    std::string meal;
    std::string split;
    std::string amp_h;
    std::string amp_rate;
    std::string sunday;
    std::string holiday;
    std::string night;
    std::string leave_entitlement;
    bool count_saturdays = false;
    EditedFields edited{};
};

/// Leave balance of one driver as typed: days entitled and days carried over, and which of the
/// two (`entitled`, `carried`) the user edited.
struct LeaveBalanceEdit {
    std::string entitled;
    std::string carried_over;
    EditedFields edited{};
};

// Workshop.

/// A point of the check list by its identity: its text and which of the points with that text
/// it is, 0 for the first; taking off one of two equal points leaves the other.
struct CheckPoint {
    std::string text;
    std::size_t nth = 0;
    CheckPoint() = default;
    CheckPoint(std::string t, std::size_t n = 0) : text(std::move(t)), nth(n) {}  // NOLINT(google-explicit-constructor)
    CheckPoint(const char* t) : text(t) {}                                        // NOLINT(google-explicit-constructor)
    friend auto operator<=>(const CheckPoint&, const CheckPoint&) = default;
    friend bool operator==(const CheckPoint&, const CheckPoint&) = default;
};

struct PartForm {
    std::string reference;
    std::string name;
    std::string unit = "u";
    std::string stock = "0";
    std::string min_stock;
    std::string unit_cost;
    std::string location;
    std::string supplier;
    std::string receipt_qty = "1";
    std::optional<Uuid> editing_id;
    EditedFields edited{};
};

/// At most one of `vehicle` and `category` is set.
struct MaintenancePlanForm {
    std::string name;
    std::string kind = "Preventive";  ///< a `MaintenanceKind` name
    std::string km;
    std::string months;
    std::string notes;
    std::optional<Uuid> vehicle;
    std::optional<Uuid> category;
    bool immobilizes = true;
    std::optional<Uuid> editing_id;
    EditedFields edited{};
};

// Settings.

/// `email` is not edited: it comes from the selected record.
struct EstablishmentForm {
    std::string name;
    std::string address;
    std::string postal_code;
    std::string city;
    std::string phone;
    std::string email;
    std::string siret;
    std::string licence;
    std::string dispatch_phone;
    std::string footer;
    std::optional<Uuid> editing_id;
    EditedFields edited{};
};

struct VehicleCategoryForm {
    std::string code;
    std::string name;
    std::string seats;
    std::string length;
    std::string price_km;
    std::string price_hour;
    std::string min_price;
    std::optional<Uuid> editing_id;
    EditedFields edited{};
};

/// Screen fields of `App` with constant start values; the rest of the screens' state is
/// declared in `App` itself. A screen's newer state lives in its own header as one struct held in
/// a `ScreenBox` member (declared here by name only, instantiated in `screen_state.cpp`).
struct ScreenState {
    // Control station and day planning.
    /// Visible window of the planning board, seconds from midnight.
    std::pair<float, float> planning_window{18000.0f, 79200.0f};
    std::string planning_filter;
    /// Segment id of the circulation selected on the board.
    std::optional<Uuid> planning_item;
    /// Positions in the day plan's driver and vehicle lists.
    std::optional<std::uint64_t> item_driver;
    std::optional<std::uint64_t> item_vehicle;
    std::string item_notes;
    std::string item_reason = "None";  ///< a `CancellationReason` name
    bool item_cancelled = false;
    bool item_billable = false;
    bool item_paid = false;
    std::vector<ReplacementDto> item_replacements;
    /// Fields of the item panel edited since it was filled.
    EditedFields item_edited;
    std::string vehicle_assign_strategy;  ///< a `VehicleAssignStrategy` name; empty: the server's choice
    Scoped<std::string, Scope::Day> day_note_text;
    std::optional<Uuid> pta_editing_id;
    /// Realised-hours rows edited since the last load, by row id.
    Scoped<std::map<Uuid, ActualEdit>, Scope::Day> actual_edits;
    DriverMessageForm message_form;
    /// Absent: every driver.
    std::optional<Uuid> message_recipient_id;
    ScreenBox<DayScreenState> day_screen;

    // Staff.
    DriverForm driver_form;

    // Network map.
    MapScene map_scene;
    MapCamera map_camera;
    TileCache tile_cache;
    bool map_arrows = true;
    bool include_low_bridges = false;
    std::string vehicle_gauge = "Standard";
    std::optional<Uuid> selected_stop;
    std::optional<Uuid> selected_link;
    std::optional<StopFormValues> stop_form;
    /// Fields of the stop form edited since it was filled (the position as "position").
    EditedFields stop_form_edited;
    std::optional<LineForm> line_form;
    std::string stop_search;
    std::string stop_filter = "all";
    /// The usage asked for each stop since one was chosen, by stop.
    Scoped<std::unordered_map<Uuid, StopUsageDto>, Scope::Network> stop_usage;
    Scoped<std::vector<StopMergeGroupDto>, Scope::Network> stop_merge_proposals;
    std::string link_travel_time_text;
    std::string link_length_text;
    std::string link_tracks_text;
    std::string link_headway_text;
    /// Fields of the link panel edited since it was filled.
    EditedFields link_form_edited;
    /// Via points of the street retouch of the selected link.
    Scoped<std::vector<LonLat>, Scope::Network> retouch_points;
    std::string retouch_deviation;
    /// Previewed geometry of the retouched link, in map coordinates.
    Scoped<std::optional<std::vector<MapPoint>>, Scope::Network> retouch_preview;
    std::vector<Uuid> route_draft_stops;
    std::string route_draft_name;
    std::int32_t route_draft_direction = 0;
    /// The route whose drawing was started from it; taken when the drawn route is created.
    Scoped<std::optional<Uuid>, Scope::Network | Scope::MapLine> route_draft_source;
    std::string route_rename;
    std::int32_t route_rename_direction = 0;
    Scoped<std::vector<RouteRiskDto>, Scope::Network | Scope::MapLine> route_risks;
    /// Each route's last gauge analysis, shown when its route is.
    Scoped<std::map<Uuid, std::vector<RouteRiskDto>>, Scope::Network | Scope::MapLine> route_analyses;
    Scoped<std::vector<RoutingIssueDto>, Scope::Network | Scope::MapLine> routing_issues;
    std::string geocode_query;
    std::vector<GeocodeResultDto> geocode_results;
    std::optional<GeocodeResultDto> geocode_choice;
    std::string draft_name;
    Scoped<TravelTimeForm, Scope::Network> travel_time_form;
    Scoped<std::optional<NetworkHealthDto>, Scope::Network> network_health;
    Scoped<std::optional<OfferDiffDto>, Scope::Network> offer_diff;
    Scoped<std::optional<OfferCompareDto>, Scope::Network> offer_compare;
    Scoped<std::optional<AdoptionReportDto>, Scope::Network> adoption_preview;
    Scoped<std::optional<NetworkHistoryDto>, Scope::Network> network_history;
    ScreenBox<MapScreenState> map_screen;

    // Timetable graph.
    /// Visible time window, seconds from midnight.
    float graph_view_start = 18000.0f;
    float graph_view_end = 79200.0f;
    /// -1: no direction chosen.
    std::int32_t graph_direction = -1;
    /// Graph, timetable grid, 365-day calendar, costing.
    std::uint32_t graph_tab = 0;
    bool graph_grid_mode = false;
    bool graph_per_vehicle = false;
    bool graph_flat_vehicles = false;
    std::optional<Uuid> selected_trip;
    /// In selection order.
    std::vector<Uuid> selected_trips;
    Scoped<std::vector<GraphTripDto>, Scope::Network | Scope::GraphLine | Scope::Day> trip_preview;
    std::string running_time_percent = "115";
    std::string shift_minutes = "5";
    std::string trip_form_code;
    std::string trip_form_headsign;
    std::string trip_form_notes;
    std::string trip_form_min_capacity;
    /// One "HH:MM" text per stop of the selected trip.
    std::vector<std::string> trip_form_stop_times;
    std::string trip_form_term_first = "1";
    std::string trip_form_term_last = "1";
    bool trip_form_duplicate = false;
    std::optional<Uuid> trip_form_regime_id;
    /// Fields of the trip sheet edited since it was filled (stops as "stop:{index}").
    EditedFields trip_form_edited;
    std::string renumber_prefix = "A";
    std::string renumber_start = "10";
    std::string renumber_step = "2";
    std::string generator_first_departure = "06:30";
    std::string generator_last_departure = "20:00";
    std::string generator_interval = "30";
    std::string generator_free_departures;
    std::string generator_prefix;
    std::string generator_number_start = "10";
    std::string generator_number_step = "2";
    std::string generator_slices;
    /// The route and regime picked for the generator, by id (see `generator_route_of`).
    std::optional<Uuid> generator_route;
    std::optional<Uuid> generator_pattern;
    /// Regimes are the network's: another line keeps the form.
    Scoped<RegimeForm, Scope::Network> regime_form;
    /// Oldest first, at most 30.
    Scoped<std::vector<UndoEntry>, Scope::Network | Scope::GraphLine | Scope::Day> undo_history;
    /// The working year's audit of the network, whatever the day.
    Scoped<std::optional<OfferAuditReportDto>, Scope::Network | Scope::Year> offer_audit;
    Scoped<std::optional<TrackReportDto>, Scope::Network | Scope::Day> track_report;
    std::string costing_comm_km = "1.45";
    std::string costing_hlp_km = "1.15";
    std::string costing_driver_h = "34.0";
    std::string costing_veh_year = "24000";
    std::string costing_tolls_day = "0";
    ScreenBox<GraphScreenState> graph_screen;

    // Vehicle blocks and driver duties.
    Scoped<std::optional<BlockCompareResultDto>, Scope::Network> block_scenarios;
    Scoped<std::optional<EnergyBoardDto>, Scope::Network> energy_board;
    std::optional<Uuid> energy_vehicle_id;
    /// Visible windows of the boards, seconds from midnight (04:00 to 25:00).
    float block_view_start = 14400.0f;
    float block_view_end = 90000.0f;
    std::optional<Uuid> selected_block;
    std::string block_form_code;
    std::string block_form_notes;
    std::optional<Uuid> block_form_depot;
    std::optional<Uuid> block_form_category;
    EditedFields block_form_edited;
    /// "Code voiture…", of the network shown.
    Scoped<std::string, Scope::Network> new_block_code;
    Scoped<std::optional<DutyCompareResultDto>, Scope::Network> duty_scenarios;
    float duty_view_start = 14400.0f;
    float duty_view_end = 90000.0f;
    std::optional<Uuid> selected_duty;
    std::string duty_form_code;
    std::string duty_form_notes;
    EditedFields duty_form_edited;
    /// "Code service…", of the network shown.
    Scoped<std::string, Scope::Network> new_duty_code;
    /// The work rules typed, of the network shown.
    Scoped<WorkRulesForm, Scope::Network> work_rules_form;
    bool work_rules_open = false;
    /// The open relief-stop choice: the trip and its reliefs.
    Scoped<std::optional<std::pair<Uuid, TripReliefDto>>, Scope::Network | Scope::Day> relief_choice;
    /// The trip whose reliefs were asked last: another trip's answer, late, does not replace them.
    std::optional<Uuid> relief_asked;
    ScreenBox<BlocksScreenState> blocks_screen;

    // Rosters and agent services.
    /// The duty painted into cells; absent paints rest days.
    Scoped<std::optional<Uuid>, Scope::Network> roster_brush;
    std::string roster_form_name;
    std::string roster_form_weeks = "4";
    std::string new_roster_name;
    std::string new_roster_weeks = "4";
    Scoped<std::optional<RosterDayDto>, Scope::Network | Scope::Roster | Scope::Day> roster_day;
    /// Agent service codes typed since the last load, by trip id.
    Scoped<Edits<Uuid, std::string>, Scope::Network> crew_edits;
    /// Search text of the current screen (agent-services filter, master lists).
    std::string list_search;
    ScreenBox<RostersScreenState> rosters_screen;

    // Business records.
    ScreenBox<RecordsScreenState> records_screen;
    SegmentForm segment_form;
    ChainForm chain_form;
    std::optional<Uuid> chain_editing_id;
    std::optional<Uuid> chain_assign_driver_id;
    std::optional<Uuid> chain_assign_vehicle_id;
    SubcontractorForm subcontractor_form;
    CustomerForm customer_form;
    VehicleForm vehicle_form;

    // Payroll.
    PayRulesForm pay_rules_form;
    /// Balances typed and not yet saved, by driver id.
    Scoped<std::map<Uuid, LeaveBalanceEdit>, Scope::Year> leave_balance_edits;

    // Workshop.
    std::optional<WorkOrderPartsDto> work_order_parts;
    std::optional<Uuid> issue_part;
    std::string issue_quantity = "1";
    PartForm part_form;
    MaintenancePlanForm maintenance_plan_form;
    std::string new_check_item;
    /// Points added (true) or taken off (false) the loaded check list and not saved yet.
    Edits<CheckPoint, bool> check_list_edits;
    /// Drivers'-app switches turned and not saved yet, by key.
    Edits<std::string, bool> driver_app_switches;

    // Settings.
    EstablishmentForm establishment_form;
    VehicleCategoryForm vehicle_category_form;
    ScreenBox<SettingsScreenState> settings_screen;
};

}  // namespace melvora::app
