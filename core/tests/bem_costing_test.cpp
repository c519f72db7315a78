// The annual costing and its CSV export.

#include <gtest/gtest.h>


#include "bem/costing.hpp"
#include "text/format.hpp"

namespace melvora::bem {
namespace {

// The narrow no-break space that format_euros puts between thousands; the CSV export writes its
// numbers without it.
const std::string nnbsp = "\u202F";

// Each block adds 100 commercial km, 10 deadhead km and 2 commercial hours a day. The peak is set
// apart from the number of blocks, so that tests can make the two disagree.
BlockBoardDto board(int blocks, std::int32_t peak) {
    BlockBoardDto b;
    b.peakVehicles = peak;
    for (int i = 0; i < blocks; ++i) {
        VehicleBlockDto v;
        v.commercialKm = 100;
        v.deadheadKm = 10;
        v.commercialSeconds = 7200;
        b.blocks.push_back(v);
    }
    return b;
}

// A comma or a dot may mark the decimals, but not both in one text, and blanks are accepted around
// a number but not inside it. Words for infinity or not-a-number, and a value too large for a
// double such as 1e400, count as unreadable.
TEST(Costing, HypothesisTexts) {
    struct Case {
        const char* text;
        double value;
    } cases[] = {{" 1,45 ", 1.45}, {"1.45", 1.45}, {"", 9}, {"abc", 9}, {"1.000,50", 9}, {"-2", -2}, {"+3", 3},
                 {"++3", 9}, {".5", 0.5}, {"5.", 5}, {"1e3", 1000}, {"12,5\u00a0", 12.5}, {"1 000", 9},
                 {"nan", 9}, {"NaN", 9}, {"inf", 9}, {"-Infinity", 9}, {"infinity", 9}, {"1e400", 9}};
    for (const auto& c : cases) {
        EXPECT_EQ(parse_costing_value(c.text, 9), c.value) << c.text;
        // 9 stands for a text that does not read, blank included.
        EXPECT_EQ(read_costing_value(c.text), c.value == 9 ? std::nullopt : std::optional<double>(c.value)) << c.text;
    }
    // Each unreadable text falls back to the default of its own field, and the readable ones
    // beside it are kept.
    const CostingHypotheses h = parse_costing_hypotheses("x", "", "40", "", "0,5");
    EXPECT_EQ(h.comm_km, 1.45);
    EXPECT_EQ(h.hlp_km, 1.15);
    EXPECT_EQ(h.driver_h, 40);
    EXPECT_EQ(h.veh_year, 24000);
    EXPECT_EQ(h.tolls_day, 0.5);
}

// With no audit the year has 300 days, 25 in each month. Without distance or hours the unit costs
// are 0 instead of the result of a division by zero.
TEST(Costing, WithoutAnySource) {
    const AnnualCostingSummary s = compute_annual_costing(std::nullopt, std::nullopt, std::nullopt, {});
    EXPECT_EQ(s.days_per_year, 300);
    for (std::int32_t d : s.monthly_days) EXPECT_EQ(d, 25);
    EXPECT_EQ(s.total_cost, 0);
    EXPECT_EQ(s.cost_per_km, 0);
    EXPECT_EQ(s.cost_per_hour, 0);
    EXPECT_EQ(s.peak_vehicles, 0);
    EXPECT_EQ(month_budget(s, {}, 0), 0);
    EXPECT_EQ(text::format_euros(s.total_cost), "0,00 €");
}

TEST(Costing, DaysBlocksAndDuties) {
    OfferAuditReportDto audit;
    // The yearly total comes from this figure and not from the days listed below, which is why 250
    // and February's 24 can stand together.
    audit.coveredDays = 250;
    for (int d = 1; d <= 28; ++d) {
        CalendarCoverageDayDto c;
        c.date = Date{2027, 2, static_cast<std::uint8_t>(d)};
        // Days 7, 14, 21 and 28 have no active pattern, leaving 24 of 28. A day with two or three
        // patterns still counts once.
        c.activePatternCount = d % 7 == 0 ? 0 : 1 + d % 3;
        audit.coverage.push_back(c);
    }
    audit.coverage.push_back({});  // no date: counted nowhere
    const auto s = compute_annual_costing(audit, board(15, 12), std::nullopt, {});
    EXPECT_EQ(s.monthly_days[1], 24);
    EXPECT_EQ(s.monthly_days[0], 0);
    EXPECT_EQ(s.days_per_year, 250);
    // The larger of the stated peak and the number of blocks: 15 blocks beat a peak of 12 here,
    // and further down a peak of 12 beats 9 blocks.
    EXPECT_EQ(s.peak_vehicles, 15);
    EXPECT_EQ(s.vehicle_blocks, 15u);
    EXPECT_DOUBLE_EQ(s.commercial_hours_per_day, 30);
    EXPECT_DOUBLE_EQ(s.driver_hours_per_day, 34.5);  // 1.15 × commercial hours without a duty board
    EXPECT_EQ(s.driver_duties, 0u);
    // 15 vehicles at the default 24000 a year.
    EXPECT_EQ(text::format_euros(s.fixed_fleet_cost), "360" + nnbsp + "000,00 €");
    EXPECT_DOUBLE_EQ(s.annual_commercial_km, 1500.0 * 250);
    EXPECT_DOUBLE_EQ(s.total_cost, s.fixed_fleet_cost + s.deadhead_km_cost + s.commercial_km_cost + s.driver_cost);
    EXPECT_DOUBLE_EQ(s.cost_per_km, s.total_cost / s.annual_commercial_km);
    // 360000 / 12 = 30000.
    EXPECT_DOUBLE_EQ(month_budget(s, {}, 0), 30000);  // no day in January: the fixed twelfth alone

    EXPECT_EQ(compute_annual_costing(std::nullopt, board(9, 12), std::nullopt, {}).peak_vehicles, 12);
    EXPECT_EQ(compute_annual_costing(std::nullopt, board(0, 0), DutyBoardDto{}, {}).driver_hours_per_day, 0);
    // A negative count is taken as 0 days and does not fall back to 300. Only the fleet cost
    // remains, and with no annual distance the cost per km is 0.
    audit.coveredDays = -3;
    const auto none = compute_annual_costing(audit, board(2, 0), std::nullopt, {});
    EXPECT_EQ(none.days_per_year, 0);
    EXPECT_EQ(none.total_cost, none.fixed_fleet_cost);
    EXPECT_EQ(none.cost_per_km, 0);
}

// With a duty board, driver hours come from the duties: 27000 + 25200 seconds is 14.5 hours a day,
// 4350 over 300 days, and 147900 at 34 an hour. The five items add up to 222600, which gives 7,42
// over 30000 km and 371,00 over 600 hours.
TEST(Costing, CsvLines) {
    DutyBoardDto duties;
    duties.duties.resize(2);
    duties.duties[0].workSeconds = 27000;
    duties.duties[1].workSeconds = 25200;
    CostingHypotheses h;
    h.tolls_day = 12.5;
    // A stated peak of 0 with one block still costs one vehicle.
    const auto s = compute_annual_costing(std::nullopt, board(1, 0), duties, h);
    const std::string csv = export_costing_csv("Réseau; Sud", 2027, s, h);
    const std::string expected =
        "\xEF\xBB\xBF"
        "CHIFFRAGE ANNUEL AOM - \"Réseau; Sud\" (2027)\r\n"
        "\r\n"
        "Indicateur;Valeur;Unite\r\n"
        "Jours de fonctionnement couverts;300;jours/an\r\n"
        "Pointe vehicules (PVR);1;vehicules\r\n"
        "Journees vehicules (voitures);1;voitures/j\r\n"
        "Journees conducteurs (services);2;services/j\r\n"
        "Kilometres commerciaux annuels;30000,0;km/an\r\n"
        "Kilometres HLP annuels;3000,0;km/an\r\n"
        "Heures commerciales annuelles;600,0;h/an\r\n"
        "Heures conducteurs annuelles;4350,0;h/an\r\n"
        "\r\n"
        "Poste de cout;Hypothese;Montant annuel (EUR HT)\r\n"
        "Kilometres commerciaux;1,45 EUR/km;43500,00\r\n"
        "Kilometres HLP;1,15 EUR/km;3450,00\r\n"
        "Heures conducteurs;34,00 EUR/h;147900,00\r\n"
        "Couts fixes vehicules;24000 EUR/veh./an;24000,00\r\n"
        "Peages & divers;12,50 EUR/j;3750,00\r\n"
        "TOTAL BUDGET ANNUEL;;222600,00\r\n"
        "Cout de revient au km commercial;;7,42\r\n"
        "Cout de revient a l'heure commerciale;;371,00\r\n"
        "\r\n"
        "Ventilation mensuelle;Jours;Km comm.;Km HLP;Heures cond.;Budget estime (EUR HT)\r\n";
    // Checks the length-limited prefix first, so that what remains is just the monthly lines.
    ASSERT_EQ(csv.substr(0, expected.size()), expected);
    const std::string months = csv.substr(expected.size());
    // One month is 25 days: 25 × 14.5 = 362,5 driver hours, and a budget of 222600 / 12 = 18550
    // because the months are equal.
    EXPECT_TRUE(months.starts_with("Janvier;25;2500,0;250,0;362,5;18550,00\r\n")) << months;
    EXPECT_NE(months.find("Février;25;"), std::string::npos);
    EXPECT_TRUE(months.ends_with("Décembre;25;2500,0;250,0;362,5;18550,00\r\n"));
    EXPECT_EQ(std::count(months.begin(), months.end(), '\n'), 12);
    // 0.125 is exact in binary, so this is a true tie and not a rounding artefact.
    EXPECT_EQ(fixed_decimals(0.125, 2), "0.12");  // an exact tie goes to the even digit
}

}  // namespace
}  // namespace melvora::bem
