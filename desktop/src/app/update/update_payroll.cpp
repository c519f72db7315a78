// Payroll.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "app/chrome/form_fields.hpp"
#include "app/state/app.hpp"
#include "app/update/form_text.hpp"
#include "app/message/payroll.hpp"
#include "app/message/results.hpp"
#include "app/tasks/record_tasks.hpp"
#include "app/update/overloaded.hpp"
#include "util/dates.hpp"

namespace melvora::app {

namespace {

// Loads payroll data into App, lets it be edited as text and sends the parsed values back. A
// successful load stores the month, year, leave balances and allowance rules, then rebuilds
// pay_rules_form from them. Typing changes only that form or the per-driver leave_balance_edits,
// and parsing waits until a save. Saving rules overlays the form on copies of the loaded rules,
// while saving leave sends just the drivers with an edit. The CSV export is built from the loaded
// month and passed on as a FileDownloaded message.
void fill_pay_rules_form(App& app) {
    PayRulesForm f;
    if (app.allowance_rules) {
        const AllowanceRulesDto& r = *app.allowance_rules;
        f.meal = fixed_text(r.mealAmount, 2);
        f.split = fixed_text(r.splitAmount, 2);
        // The threshold is held in seconds but edited in hours: 45000 shows as 12.5, and
        // save_pay_rules multiplies by 3600 to get back.
        f.amp_h = fixed_text(r.amplitudeThreshold / 3600.0, 1);
        f.amp_rate = std::to_string(r.amplitudeRate);
        f.sunday = std::to_string(r.sundayRate);
        f.holiday = std::to_string(r.holidayRate);
        f.night = std::to_string(r.nightRate);
    }
    if (app.leave_balances) {
        f.leave_entitlement = fixed_text(app.leave_balances->rules.entitlement, 1);
        f.count_saturdays = app.leave_balances->rules.countSaturdays;
    }
    app.pay_rules_form = std::move(f);
}

// Returns a pointer into the form so the caller can overwrite the text in place; an unknown key
// gives null, which the caller must check. The Saturday flag has no key here because it is a bool
// with its own message.
std::string* pay_rule_field(PayRulesForm& f, std::string_view key) {
    if (key == "meal") return &f.meal;
    if (key == "split") return &f.split;
    if (key == "amp_h") return &f.amp_h;
    if (key == "amp_rate") return &f.amp_rate;
    if (key == "sunday") return &f.sunday;
    if (key == "holiday") return &f.holiday;
    if (key == "night") return &f.night;
    if (key == "leave_entitlement") return &f.leave_entitlement;
    return nullptr;
}

/// A cell holding ";", a quote or a line break is quoted, its quotes doubled, so rows never shift.
std::string csv_cell(const std::string& text) {
    if (text.find_first_of(";\"\r\n") == std::string::npos) return text;
    std::string out = "\"";
    for (char c : text) {
        // The extra quote goes in before the original: a"b comes out as "a""b".
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

}  // namespace

// Seconds become hours with two decimals, so 27000 prints as 7.50. Columns are split by
// semicolons, so a decimal comma from the C locale would not shift them.
std::string prepayroll_csv(const PayrollDto& payroll) {
    std::string out = "Matricule;Conducteur;Jours;Travail(h);HSup(h);Primes(EUR)\n";
    for (const PayrollLineDto& l : payroll.lines) {
        // Only the numbers pass through the fixed buffer; the employee number and driver name can
        // be of any length and are joined as strings.
        char figures[128];
        std::snprintf(figures, sizeof figures, ";%d;%.2f;%.2f;%.2f\n", static_cast<int>(l.daysWorked),
                      l.workSeconds / 3600.0, l.overtimeSeconds / 3600.0, l.allowanceAmount);
        out += csv_cell(l.employeeNumber) + ";" + csv_cell(l.driver) + figures;
    }
    return out;
}

namespace {

Task save_pay_rules(App& app) {
    // Only rules that were loaded are written back: defaults never overwrite the server's.
    if (!app.api || !app.allowance_rules || !app.leave_balances) return Task::none();
    const PayRulesForm& f = app.pay_rules_form;
    // Working on a copy keeps the loaded rules unchanged, and a field whose text does not parse
    // keeps its loaded value instead of stopping the save.
    AllowanceRulesDto a = *app.allowance_rules;
    a.mealAmount = read_decimal(f.meal).value_or(a.mealAmount);
    a.splitAmount = read_decimal(f.split).value_or(a.splitAmount);
    if (auto h = read_decimal(f.amp_h)) {
        // Rounding comes before the cast, which would otherwise drop a whole second when the
        // product lands just below an integer.
        const double s = std::round(*h * 3600.0);
        // Casting NaN or an out-of-range double to an integer is undefined. NaN is handled first
        // because clamp would let it through; 1000000 hours is capped at 2147483647 seconds.
        a.amplitudeThreshold = std::isnan(s) ? 0
                                             : static_cast<std::int32_t>(std::clamp(
                                                   s, double(std::numeric_limits<std::int32_t>::min()),
                                                   double(std::numeric_limits<std::int32_t>::max())));
    }
    a.amplitudeRate = read_whole(f.amp_rate).value_or(a.amplitudeRate);
    a.sundayRate = read_whole(f.sunday).value_or(a.sundayRate);
    a.holidayRate = read_whole(f.holiday).value_or(a.holidayRate);
    a.nightRate = read_whole(f.night).value_or(a.nightRate);
    LeaveRulesDto l = app.leave_balances->rules;
    l.entitlement = read_decimal(f.leave_entitlement).value_or(l.entitlement);
    l.countSaturdays = f.count_saturdays;
    return app.within(task_save_payroll_rules(app.api, std::move(a), std::move(l)), Within{}.write("payroll.rules"));
}

Task save_leave_balances(App& app) {
    if (!app.api || !app.leave_balances) return Task::none();
    std::vector<LeaveBalanceInput> rows;
    // Walking the loaded lines, not the edits, keeps their order and leaves out an edit whose
    // driver is no longer listed.
    for (const LeaveLineDto& line : app.leave_balances->lines) {
        auto it = app.leave_balance_edits.find(line.driverId);
        if (it == app.leave_balance_edits.end()) continue;
        auto entitled = read_decimal(std::string(trim_unicode_whitespace(it->second.entitled)));
        auto carried = read_decimal(std::string(trim_unicode_whitespace(it->second.carried_over)));
        // Text that does not parse is treated differently in the two columns: the entitlement is
        // sent as absent, the carried-over days as 0.
        rows.push_back({line.driverId, entitled, carried.value_or(0.0)});
    }
    if (rows.empty()) {
        app.push_toast(ToastKind::Info, "Aucune modification à enregistrer.");
        return Task::none();
    }
    // The parsed values are already in rows, so the edits are emptied as the request is built, not
    // when its answer arrives.
    app.leave_balance_edits.clear();
    return app.within(task_save_leave_balances(app.api, std::move(rows), app.period_year),
                      Within{}.in(Scope::Year).write("payroll.leave-balances"));
}

}  // namespace

Task update_payroll(App& app, Message m) {
    return m.visit<PayrollMessage>(
        Arms{
            [&](PayrollRulesLoaded& x) {
                // Cleared before the result is checked, so a failed load also ends the loading
                // state.
                app.loading = false;
                if (!x.result) {
                    app.handle_api_error(std::move(x.result).error());
                    return Task::none();
                }
                app.payroll = std::move(x.result->month);
                app.payroll_year = std::move(x.result->year);
                app.leave_balances = std::move(x.result->leave_balances);
                app.allowance_rules = std::move(x.result->allowance_rules);
                // Must follow the assignments above, since it reads the rules from app. Any
                // unsaved text in the form is replaced.
                fill_pay_rules_form(app);
                return Task::none();
            },
            [&](SelectPayrollTab& x) { app.payroll_tab = x.tab; return Task::none(); },
            [&](PayrollRuleFieldChanged& x) {
                // The text is stored as typed, so a half-finished number can stay in the field; an
                // unknown key is ignored.
                if (std::string* f = pay_rule_field(app.pay_rules_form, x.key)) *f = std::move(x.text);
                return Task::none();
            },
            [&](SetLeaveCountSaturdays& x) { app.pay_rules_form.count_saturdays = x.value; return Task::none(); },
            [&](SavePayrollRules&) { return save_pay_rules(app); },
            [&](LeaveBalanceChanged& x) {
                if (!app.leave_balances) return Task::none();
                auto line = std::find_if(app.leave_balances->lines.begin(), app.leave_balances->lines.end(),
                                         [&](const LeaveLineDto& l) { return l.driverId == x.driver_id; });
                // An edit needs a loaded line to take its starting values from, so a driver
                // without one is ignored.
                if (line == app.leave_balances->lines.end()) return Task::none();
                // An existing edit is kept, and fresh is true only for a driver's first change.
                // Both texts are then seeded because a save sends both: changing the entitlement
                // from 25.0 to 27 still sends a carried-over 2.0, not 0.
                auto [it, fresh] = app.leave_balance_edits.try_emplace(x.driver_id);
                if (fresh) {
                    it->second.entitled = fixed_text(line->entitled, 1);
                    it->second.carried_over = fixed_text(line->carriedOver, 1);
                }
                (x.carried_over ? it->second.carried_over : it->second.entitled) = std::move(x.text);
                return Task::none();
            },
            [&](SaveLeaveBalances&) { return save_leave_balances(app); },
            [&](ExportPayrollCsv&) {
                if (!app.payroll) return Task::none();
                const std::string csv = prepayroll_csv(*app.payroll);
                char name[64];
                // The month is padded to two digits: March 2024 gives prepaie-2024-03.csv.
                std::snprintf(name, sizeof name, "prepaie-%d-%02d.csv", static_cast<int>(app.payroll->year),
                              static_cast<int>(app.payroll->month));
                return app.update(Message{FileDownloaded{DownloadedFile{name, std::vector<std::uint8_t>(csv.begin(), csv.end())}}});
            },
            no_arm,
        });
}

}  // namespace melvora::app
