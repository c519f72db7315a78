#pragma once
/// "Atelier & Stocks": the tab bar over one tab (work orders, due dates, maintenance plans,
/// parts and stock, vehicle checks with the drivers' check list, vehicles to prepare,
/// consumption), and the texts its rows are made of.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "api/endpoints/workshop.hpp"
#include "app/state/app.hpp"
#include "records/operations_replies.hpp"
#include "theme/palette.hpp"
#include "ui/ui.hpp"

namespace melvora::views {

using theme::UiPalette;

[[nodiscard]] ui::Element workshop_screen_view(const app::App& app, const UiPalette& p);
[[nodiscard]] ui::Element workshop_tab_button(std::string label, std::uint32_t index, std::uint32_t selected,
                                              const UiPalette& p);
/// The seven labels of the tab bar, with the lengths of the lists they show.
[[nodiscard]] std::vector<std::string> workshop_tab_labels(const app::App& app);

[[nodiscard]] ui::Element work_orders_tab_view(const app::App& app, const UiPalette& p);
[[nodiscard]] ui::Element maintenance_plans_tab_view(const app::App& app, const UiPalette& p);
[[nodiscard]] ui::Element parts_stock_tab_view(const app::App& app, const UiPalette& p);
[[nodiscard]] ui::Element due_dates_tab_view(const app::App& app, const UiPalette& p);
[[nodiscard]] ui::Element vehicle_checks_tab_view(const app::App& app, const UiPalette& p);
[[nodiscard]] ui::Element to_prepare_tab_view(const app::App& app, const UiPalette& p);
[[nodiscard]] ui::Element consumption_tab_view(const app::App& app, const UiPalette& p);

/// A badge: its text, background and text colour.
struct Badge {
    std::string text;
    ui::Color background;
    ui::Color foreground;
};

// Work orders.
/// "Planifié", "En cours", "Terminé", "Annulé" (ASCII case ignored), "Planifié" otherwise.
[[nodiscard]] std::string_view work_order_status_label(std::string_view status);
/// The state pill: the label, and colours chosen by the exact status name.
[[nodiscard]] Badge work_order_status_badge(std::string_view status, const UiPalette& p);
/// "{vehicle} · {start date} · {nature}".
[[nodiscard]] std::string work_order_second_line(const app::App& app, const WorkOrder& order);
/// "{part} · {quantity} {unit} ({value})".
[[nodiscard]] std::string work_order_part_line(const StockMovementDto& m);

// Maintenance due dates.
[[nodiscard]] Badge due_state_badge(std::string_view state, const UiPalette& p);
/// "Prochain : {date}  ·  {km} km (compteur {odometer} km)".
[[nodiscard]] std::string due_detail_line(const MaintenanceDueDto& due);

// Maintenance plans.
/// The vehicle, "Catégorie {name}" or "Tout le parc".
[[nodiscard]] std::string plan_target_text(const app::App& app, const MaintenancePlan& plan);
/// "Tous les {} km ou {} mois", "Tous les {} km", "Tous les {} mois" or "—".
[[nodiscard]] std::string plan_interval_text(const MaintenancePlan& plan);

// Parts.
/// The stock has fallen to its alert threshold or below.
[[nodiscard]] bool part_is_low(const Part& part);
/// "Emplacement : {} · Fournisseur : {} · PUMP {}".
[[nodiscard]] std::string part_second_line(const Part& part);

// Vehicle checks.
/// "Le {date} · Compteur : {km} km · Énergie : {energy} {unit}".
[[nodiscard]] std::string check_detail_line(const VehicleCheckDto& check);
/// The defects reported, or "RAS — Aucun défaut relevé".
[[nodiscard]] std::string check_defects_line(const VehicleCheckDto& check);

// Vehicles to prepare and consumption.
/// "07:45", "25:30", "-00:15"; "—" when absent.
[[nodiscard]] std::string first_start_text(const std::optional<std::int32_t>& seconds);
/// "{} service(s) · 1er départ {} · Défauts : {}".
[[nodiscard]] std::string prepare_detail_line(const PrepareVehicleDto& v);
/// "{energy} · {readings} relevés · {km} km".
[[nodiscard]] std::string consumption_detail_line(const ConsumptionDto& c);
/// "{per hundred} {unit}/100 km", or "—".
[[nodiscard]] std::string consumption_badge_text(const ConsumptionDto& c);

}  // namespace melvora::views
