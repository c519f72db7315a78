#pragma once
/// The small value types shared by the state, the messages and the views: screens, panels,
/// connection test, login conflict, network picker entry, map tools and the screens' tabs.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "map/tiles.hpp"
#include "util/uuid.hpp"

namespace melvora::app {

/// The 19 screens in sidebar order.
enum class Screen : std::uint8_t {
    ControlStation, DayPlanning, Staff, NetworkMap, Graph, VehicleBlocks, DriverDuties, Rosters, AgentServices,
    RegularServices, Contracts, Quotes, Invoices, Subcontracting, Customers, Payroll, Fleet, Workshop, Settings,
};
inline constexpr std::size_t screen_count = 19;
/// Every screen, in sidebar order.
[[nodiscard]] const std::array<Screen, screen_count>& all_screens();
/// French title of the screen ("Poste de contrôle").
[[nodiscard]] std::string_view screen_title(Screen s);
[[nodiscard]] std::string_view screen_subtitle(Screen s);
/// Name of the screen's icon in the icon set ("activity").
[[nodiscard]] std::string_view screen_icon_name(Screen s);
/// Sidebar group 1 to 4; none for the bottom entry (Settings).
[[nodiscard]] std::optional<int> screen_group(Screen s);
/// Whether the screen's data belongs to a network (nothing loads without one).
[[nodiscard]] bool screen_needs_network(Screen s);

/// The resizable panels.
enum class PanelId : std::uint8_t {
    Sidebar, MapLeft, MapRight, GraphRight, PlanningRight, PlanningLabels, BlocksRight, DutiesRight, RostersRight,
    MasterList,
};
struct PanelBounds {
    std::string_view width_key;
    double default_width;
    double min;
    double max;
    std::string_view open_key;  ///< empty: the panel has no open flag
};
[[nodiscard]] const PanelBounds& panel_bounds(PanelId p);

/// Outcome of the last health check of the server address.
struct ConnectionTest {
    enum class State : std::uint8_t { Untested, Online, Failed };
    State state = State::Untested;
    std::string text;  ///< the server version (Online) or the error text (Failed)

    static ConnectionTest online(std::string v) { return {State::Online, std::move(v)}; }
    static ConnectionTest failed(std::string e) { return {State::Failed, std::move(e)}; }
    friend bool operator==(const ConnectionTest&, const ConnectionTest&) = default;
};

/// A login refused because another device holds the account's session.
struct SessionConflictInfo {
    std::string message;
    std::optional<std::string> active_device;
    bool can_takeover = false;
    friend bool operator==(const SessionConflictInfo&, const SessionConflictInfo&) = default;
};

/// One entry of the title bar's network picker.
struct NetworkChoice {
    std::string label;
    Uuid id;
    friend bool operator==(const NetworkChoice&, const NetworkChoice&) = default;
};

enum class MapTool : std::uint8_t { Select, AddStop, AddDepot, DrawRoute, RetouchPath };
enum class NetworkPanelTab : std::uint8_t { Lines, Stops, Times, Scenarios };
enum class PlanningBoardMode : std::uint8_t { ByDriver, ByVehicle };
/// Tabs of the day-planning, pre-payroll and settings screens; the first is the start value.
enum class DayPlanningTab : std::uint8_t { Board, Counters, Actuals, Incidents, Chains, Unavailabilities, Requests, Pta, Messages };
enum class PayrollTab : std::uint8_t { Month, Year, LeaveBalances, Rules };
enum class SettingsTab : std::uint8_t { General, Establishments, VehicleCategories, Accounts, DriverApp, AuditLog, Password };

using Basemap = map::Basemap;
/// The base map of a settings `basemapId` (any other text: OsmDark).
[[nodiscard]] Basemap basemap_from_id(std::string_view id);

using TileKey = map::TileKey;

}  // namespace melvora::app
