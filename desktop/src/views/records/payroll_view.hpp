#pragma once
/// The "Prépaie & Congés" screen: the tab bar with the month switch, the pre-payroll table,
/// the leave balances and the pay and leave rules.

#include <optional>

#include "api/endpoints/payroll.hpp"
#include "app/state/app.hpp"
#include "theme/palette.hpp"
#include "ui/ui.hpp"

namespace melvora::views {

[[nodiscard]] ui::Element payroll_screen_view(const app::App& app, const theme::UiPalette& p);
/// One row card per driver of the period, or the empty state when nothing is loaded.
[[nodiscard]] ui::Element payroll_month_table_view(const std::optional<PayrollDto>& payroll, const theme::UiPalette& p);
/// "0 min / 1h": Sunday and holiday time.
[[nodiscard]] std::string sunday_holiday_cell(const PayrollLineDto& line);
/// "18 / 3": meals and split shifts.
[[nodiscard]] std::string meals_split_cell(const PayrollLineDto& line);
/// "11:30–14:00  ·  18:30–21:30".
[[nodiscard]] std::string meal_windows_text(const AllowanceRulesDto& rules);

}  // namespace melvora::views
