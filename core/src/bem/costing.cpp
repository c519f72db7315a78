/*
 * Turns typed unit costs and the quantities of one day into a yearly budget, and prints it as CSV.
 * `parse_costing_hypotheses` reads the texts, `compute_annual_costing` fills the summary in stages
 * (days, daily quantities, yearly quantities, costs), each stage using the fields set before it,
 * and `month_budget` and `export_costing_csv` only read the result. The yearly total rests on
 * `days_per_year` and the months on `monthly_days`; with an audit these come from separate fields,
 * so twelve monthly budgets need not add up to the total.
 */
#include "bem/costing.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "bem/csv.hpp"
#include "util/dates.hpp"

namespace melvora::bem {

namespace {

constexpr std::array<std::string_view, 12> kCostingMonths{"Janvier", "Février", "Mars",      "Avril",   "Mai",      "Juin",
                                                   "Juillet", "Août",    "Septembre", "Octobre", "Novembre", "Décembre"};

}  // namespace

std::optional<double> read_costing_value(std::string_view text) {
    std::string s(trim_unicode_whitespace(text));
    // "1,45" becomes "1.45". A grouped number does not pass: "1.234,5" turns into "1.234.5", where
    // reading stops at the second point, and an inner space stops it as well.
    std::replace(s.begin(), s.end(), ',', '.');
    std::string_view v = s;
    // from_chars takes no "+": a single one is allowed before the number.
    if (v.starts_with('+')) {
        v.remove_prefix(1);
        // Without this check "+-5" would read as -5 once the plus is gone. A plain "-5" is
        // accepted, so a caller that wants no negative cost has to test for it.
        if (v.starts_with('+') || v.starts_with('-')) return std::nullopt;
    }
    if (v.empty() || v.find('(') != std::string_view::npos) return std::nullopt;
    double out = 0;
    // `end` has to reach the end of the text, so "12 EUR" is refused instead of read as 12; a
    // number too large for a double is refused through `ec`.
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), out, std::chars_format::general);
    // "nan", "inf" and "infinity" read with from_chars but are no cost.
    if (ec != std::errc{} || end != v.data() + v.size() || !std::isfinite(out)) return std::nullopt;
    return out;
}

// A typed "0" reads as 0 and is kept; the fallback is only for text that does not read.
double parse_costing_value(std::string_view text, double fallback) { return read_costing_value(text).value_or(fallback); }

CostingHypotheses parse_costing_hypotheses(std::string_view comm_km, std::string_view hlp_km,
                                           std::string_view driver_h, std::string_view veh_year,
                                           std::string_view tolls_day) {
    // A default-built value supplies the fallbacks, so the defaults are written only in the
    // struct. The fields are filled by position, and as all are doubles a swapped pair would still
    // compile.
    const CostingHypotheses d;
    return {parse_costing_value(comm_km, d.comm_km), parse_costing_value(hlp_km, d.hlp_km),
            parse_costing_value(driver_h, d.driver_h), parse_costing_value(veh_year, d.veh_year),
            parse_costing_value(tolls_day, d.tolls_day)};
}

AnnualCostingSummary compute_annual_costing(const std::optional<OfferAuditReportDto>& audit,
                                            const std::optional<BlockBoardDto>& blocks,
                                            const std::optional<DutyBoardDto>& duties, const CostingHypotheses& h) {
    AnnualCostingSummary s;
    if (audit) {
        // A day counts when it has a date and at least one active pattern. January is month 1 and
        // goes to index 0, so the month has to be from 1 to 12.
        for (const CalendarCoverageDayDto& c : audit->coverage)
            if (c.date && c.activePatternCount > 0) ++s.monthly_days[c.date->month - 1u];
        s.days_per_year = std::max(audit->coveredDays, 0);
    } else {
        // Both figures agree: 12 months of 25 days make 300.
        s.monthly_days.fill(25);
        s.days_per_year = 300;
    }
    // Without a block board the distances, commercial hours and vehicles stay 0, and so do the
    // costs built on them.
    if (blocks) {
        for (const VehicleBlockDto& b : blocks->blocks) {
            s.commercial_km_per_day += b.commercialKm;
            s.deadhead_km_per_day += b.deadheadKm;
            // `3600.0` keeps the fraction of an hour: 5400 s gives 1.5.
            s.commercial_hours_per_day += b.commercialSeconds / 3600.0;
        }
        s.vehicle_blocks = blocks->blocks.size();
        // The count is capped before narrowing so that it cannot turn negative.
        const auto count = static_cast<std::int32_t>(std::min<std::size_t>(blocks->blocks.size(), static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())));
        // The larger of the board's peak and its number of blocks: 9 and 12 give 12.
        s.peak_vehicles = std::max(blocks->peakVehicles, count);
    }
    if (duties) {
        for (const DutyDto& d : duties->duties) s.driver_hours_per_day += d.workSeconds / 3600.0;
        s.driver_duties = duties->duties.size();
    } else {
        // Without a duty board, driver hours are estimated at 15 % above commercial hours, so 100
        // h gives 115 h. This has to come after the blocks are summed; `driver_duties` stays 0.
        s.driver_hours_per_day = 1.15 * s.commercial_hours_per_day;
    }
    const double days = s.days_per_year;
    s.annual_commercial_km = s.commercial_km_per_day * days;
    s.annual_deadhead_km = s.deadhead_km_per_day * days;
    s.annual_commercial_hours = s.commercial_hours_per_day * days;
    s.annual_driver_hours = s.driver_hours_per_day * days;
    s.commercial_km_cost = s.annual_commercial_km * h.comm_km;
    s.deadhead_km_cost = s.annual_deadhead_km * h.hlp_km;
    s.driver_cost = s.annual_driver_hours * h.driver_h;
    s.fixed_fleet_cost = s.peak_vehicles * h.veh_year;
    s.tolls_cost = h.tolls_day * days;
    // The parentheses fix the order of the additions; regrouping them can change the last digits
    // of a floating-point sum.
    s.total_cost = s.fixed_fleet_cost + ((s.deadhead_km_cost + s.commercial_km_cost) + s.driver_cost) + s.tolls_cost;
    // No distance, or no hours on the next line, gives a unit cost of 0 instead of a division by
    // zero.
    s.cost_per_km = s.annual_commercial_km > 0 ? s.total_cost / s.annual_commercial_km : 0;
    s.cost_per_hour = s.annual_commercial_hours > 0 ? s.total_cost / s.annual_commercial_hours : 0;
    return s;
}

double month_budget(const AnnualCostingSummary& s, const CostingHypotheses& h, std::size_t m) {
    // An index past December counts as 0 days, which leaves only the fixed share.
    const double d = m < 12 ? s.monthly_days[m] : 0;
    return h.tolls_day * d +
           ((s.deadhead_km_per_day * d * h.hlp_km + s.commercial_km_per_day * d * h.comm_km) +
            s.driver_hours_per_day * d * h.driver_h) +
           s.fixed_fleet_cost / 12;
}

// The view points to static text, so it stays valid; an index past 11 gives an empty one.
std::string_view month_name_fr(std::size_t month_index) { return month_index < 12 ? kCostingMonths[month_index] : ""; }

std::string fixed_decimals(double value, int decimals) {
    // The largest double has 309 digits before the point, so the buffer leaves ample room for a
    // sign and the few decimals used here. If the text did not fit, "0" would be returned.
    char buf[400];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    if (ec != std::errc{}) return "0";
    return std::string(buf, end);
}

std::string export_costing_csv(std::string_view network_name, std::int32_t year, const AnnualCostingSummary& s,
                               const CostingHypotheses& h) {
    std::string out = "\xEF\xBB\xBF";
    auto line = [&](std::string text) {
        out += text;
        out += "\r\n";
    };
    // The cells are ";"-separated for a French spreadsheet, which reads a decimal point as text.
    auto f = [](double value, int decimals) {
        std::string t = fixed_decimals(value, decimals);
        std::replace(t.begin(), t.end(), '.', ',');
        return t;
    };
    line("CHIFFRAGE ANNUEL AOM - " + csv_escape_field(network_name) + " (" + std::to_string(year) + ")");
    line("");
    line("Indicateur;Valeur;Unite");
    line("Jours de fonctionnement couverts;" + std::to_string(s.days_per_year) + ";jours/an");
    line("Pointe vehicules (PVR);" + std::to_string(s.peak_vehicles) + ";vehicules");
    line("Journees vehicules (voitures);" + std::to_string(s.vehicle_blocks) + ";voitures/j");
    line("Journees conducteurs (services);" + std::to_string(s.driver_duties) + ";services/j");
    line("Kilometres commerciaux annuels;" + f(s.annual_commercial_km, 1) + ";km/an");
    line("Kilometres HLP annuels;" + f(s.annual_deadhead_km, 1) + ";km/an");
    line("Heures commerciales annuelles;" + f(s.annual_commercial_hours, 1) + ";h/an");
    line("Heures conducteurs annuelles;" + f(s.annual_driver_hours, 1) + ";h/an");
    line("");
    line("Poste de cout;Hypothese;Montant annuel (EUR HT)");
    line("Kilometres commerciaux;" + f(h.comm_km, 2) + " EUR/km;" + f(s.commercial_km_cost, 2));
    line("Kilometres HLP;" + f(h.hlp_km, 2) + " EUR/km;" + f(s.deadhead_km_cost, 2));
    line("Heures conducteurs;" + f(h.driver_h, 2) + " EUR/h;" + f(s.driver_cost, 2));
    line("Couts fixes vehicules;" + f(h.veh_year, 0) + " EUR/veh./an;" + f(s.fixed_fleet_cost, 2));
    line("Peages & divers;" + f(h.tolls_day, 2) + " EUR/j;" + f(s.tolls_cost, 2));
    // The empty middle cell keeps the amount in the third column, under the same title as the
    // costs above.
    line("TOTAL BUDGET ANNUEL;;" + f(s.total_cost, 2));
    line("Cout de revient au km commercial;;" + f(s.cost_per_km, 2));
    line("Cout de revient a l'heure commerciale;;" + f(s.cost_per_hour, 2));
    line("");
    line("Ventilation mensuelle;Jours;Km comm.;Km HLP;Heures cond.;Budget estime (EUR HT)");
    // The quantities use the same day count as `month_budget`, so each line's budget matches the
    // distances and hours shown beside it.
    for (std::size_t m = 0; m < 12; ++m) {
        const double d = s.monthly_days[m];
        line(std::string(kCostingMonths[m]) + ";" + std::to_string(s.monthly_days[m]) + ";" +
             f(d * s.commercial_km_per_day, 1) + ";" + f(d * s.deadhead_km_per_day, 1) + ";" +
             f(d * s.driver_hours_per_day, 1) + ";" + f(month_budget(s, h, m), 2));
    }
    return out;
}

}  // namespace melvora::bem
