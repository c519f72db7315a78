// Staff and payroll replies: issued credentials, leave balances, allowance rules, the payroll
// read, the drivers' app settings and portal accounts; driver and vehicle labels.

#include <gtest/gtest.h>

#include "api/endpoints/labels.hpp"
#include "api/endpoints/paths.hpp"
#include "api/endpoints/payroll.hpp"
#include "api/endpoints/staff.hpp"
#include "endpoints_support.hpp"

using namespace melvora;
using namespace melvora::api;
using namespace ep;

namespace {
const std::string kEndpointsStaffPayrollA(kIdA), kEndpointsStaffPayrollB(kIdB);
std::time_t fixed_now() { return 1767268800; }  // 2026-01-01T12:00:00Z
}  // namespace

TEST(EndpointsStaff, DriverCredentials) {
    using List = std::vector<DriverCredentialsDto>;
    auto dc = &failure_of<List>;
    run_reads({
        {dc, "[]", "ok"},
        {dc, "", "invalid type: null, expected a sequence at line 1 column 4"},
        {dc, "null", "invalid type: null, expected a sequence at line 1 column 4"},
        {dc, "[{}]", "ok"},
        {dc, R"([{"expiresOn":null}])", "ok"},
        {dc, R"([{"expiresOn":""}])", "premature end of input at line 1 column 16"},
        {dc, R"([{"expiresOn":"30/02/2026"}])", "input contains invalid characters at line 1 column 26"},
        {dc, R"([{"expiresOn":"2026-02-30"}])", "input is out of range at line 1 column 26"},
        {dc, R"([{"password":null}])", "invalid type: null, expected a string at line 1 column 17"},
        {dc, R"([{"password":""},{"q":[{}]}])", "ok"},
        {dc, R"([{},{"username":"a","username":"b"}])", "duplicate field `username` at line 1 column 30"},
        {dc, "[1]", "invalid type: integer `1`, expected struct DriverCredentialsDto at line 1 column 2"},
    });
    auto list = decoded<List>(R"([{"userId":")" + kEndpointsStaffPayrollA + R"(","username":"lmartin","password":"x7!","expiresOn":"2026-01-15"},{"fullName":"B"}])");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].expiresOn, date(2026, 1, 15));
    EXPECT_EQ(list[1].fullName, "B");
    // Sent back for the welcome sheets: same keys in order, an absent expiry as today's date.
    set_clock_for_tests(&fixed_now);
    EXPECT_EQ(json::encode(list[1]),
              R"({"userId":"00000000-0000-0000-0000-000000000000","driverId":"00000000-0000-0000-0000-000000000000","fullName":"B","username":"","password":"","expiresOn":")" +
                  today_local().to_string() + R"("})");
    set_clock_for_tests(nullptr);
    EXPECT_EQ(json::encode(list[0]).find(R"("expiresOn":"2026-01-15")") != std::string::npos, true);
}

TEST(EndpointsPayroll, LeaveBalances) {
    auto lb = &failure_of<LeaveBalancesDto>;
    run_reads({
        {lb, "{}", "ok"},
        {lb, R"({"lines":[]})", "ok"},
        {lb, R"({"lines":null})", "invalid type: null, expected a sequence at line 1 column 13"},
        {lb, R"({"rules":null})", "invalid type: null, expected struct LeaveRulesDto at line 1 column 13"},
        {lb, R"({"from":null,"to":null})", "ok"},
        {lb, R"({"from":"01/06/2025"})", "input contains invalid characters at line 1 column 20"},
        {lb, R"({"year":2025.0})", "invalid type: floating point `2025.0`, expected i32 at line 1 column 14"},
        {lb, R"({"year":2.025e3})", "invalid type: floating point `2025.0`, expected i32 at line 1 column 15"},
        {lb, R"({"year":2147483648})", "invalid value: integer `2147483648`, expected i32 at line 1 column 18"},
        {lb, R"({"year":-5,"n":{"a":[1]}})", "ok"},
        {lb, R"({"year":1,"year":2})", "duplicate field `year` at line 1 column 16"},
        {lb, R"([2025,"2025-06-01"])", "ok"},
        {lb, R"([2025,null,null,{},[],0])", "trailing characters at line 1 column 23"},
        {lb, R"({"lines":[{},{"driverId":7},{}]})", "invalid type: integer `7`, expected a formatted UUID string at line 1 column 26"},
        {lb, "", "invalid type: null, expected struct LeaveBalancesDto at line 1 column 4"},
    });
    auto empty = decoded<LeaveBalancesDto>(R"({"rules":{}})");
    EXPECT_EQ(empty, LeaveBalancesDto{});
    EXPECT_EQ(decoded<LeaveBalancesDto>(R"([2025,"2025-06-01","2026-05-31",{"startMonth":6},[{}]])"),
              decoded<LeaveBalancesDto>(R"({"year":2025,"from":"2025-06-01","to":"2026-05-31","rules":{"startMonth":6},"lines":[{}]})"));
    auto two = decoded<LeaveBalancesDto>(R"([2025,"2025-06-01"])");
    EXPECT_EQ(two.from, date(2025, 6, 1));
    EXPECT_EQ(two.to, std::nullopt);
}

TEST(EndpointsPayroll, AllowanceRules) {
    auto ar = &failure_of<AllowanceRulesDto>;
    run_reads({
        {ar, "{}", "ok"},
        {ar, R"({"mealAmount":15})", "ok"},
        {ar, R"({"mealAmount":1.52e1})", "ok"},
        {ar, R"({"mealAmount":"15"})", "invalid type: string \"15\", expected f64 at line 1 column 18"},
        {ar, R"({"sundayRate":25.0})", "invalid type: floating point `25.0`, expected i32 at line 1 column 18"},
        {ar, R"({"sundayRate":2.5e1})", "invalid type: floating point `25.0`, expected i32 at line 1 column 19"},
        {ar, R"({"nightRate":null})", "invalid type: null, expected i32 at line 1 column 17"},
        {ar, R"({"lunchStart":50400,"lunchEnd":-10})", "ok"},
        {ar, R"({"amplitudeThreshold":1,"amplitudeThreshold":1})", "duplicate field `amplitudeThreshold` at line 1 column 44"},
        {ar, "[1,2,3,4,5.5,6,7,8,9,10,11,12,13]", "ok"},
        {ar, "[1,2,3,4,5.5,6,7,8,9,10,11,12,13,14]", "trailing characters at line 1 column 34"},
        {ar, "", "invalid type: null, expected struct AllowanceRulesDto at line 1 column 4"},
    });
    EXPECT_EQ(decoded<AllowanceRulesDto>(R"({"mealAmount":15})").mealAmount, 15.0);
    EXPECT_EQ(decoded<AllowanceRulesDto>(R"({"sundayRate":25})").sundayRate, 25);
    auto four = decoded<AllowanceRulesDto>("[41400,50400,68400,77400]");
    EXPECT_EQ(four.dinnerEnd, 77400);
    EXPECT_EQ(four.mealAmount, 0.0);
    EXPECT_EQ(decoded<AllowanceRulesDto>("[1,2,3,4,5.5,6,7,8,9,10,11,12,13]"),
              decoded<AllowanceRulesDto>(R"({"lunchStart":1,"lunchEnd":2,"dinnerStart":3,"dinnerEnd":4,"mealAmount":5.5,"splitAmount":6,)"
                                         R"("amplitudeThreshold":7,"amplitudeRate":8,"sundayRate":9,"holidayRate":10,"nightRate":11,)"
                                         R"("equippedSplitRate":12,"unequippedSplitRate":13})"));
    // The save writes the same thirteen keys in the same order.
    EXPECT_EQ(json::encode(four),
              R"({"lunchStart":41400,"lunchEnd":50400,"dinnerStart":68400,"dinnerEnd":77400,"mealAmount":0.0,"splitAmount":0.0,"amplitudeThreshold":0,"amplitudeRate":0,"sundayRate":0,"holidayRate":0,"nightRate":0,"equippedSplitRate":0,"unequippedSplitRate":0})");
}

TEST(EndpointsPayroll, PayrollRead) {
    auto read = [](std::string path) {
        return [=](const ApiClient& c) {
            auto r = api_get_payroll(c, path);
            ASSERT_TRUE(r) << outcome(r);
            EXPECT_EQ(r->year, 2025);
            EXPECT_EQ(r->month, 0);
            EXPECT_EQ(r->holidays, (std::vector<Date>{date(2025, 5, 1), date(2025, 5, 8)}));
            EXPECT_EQ(r->lines.size(), 1u);
        };
    };
    const std::string reply = R"({"year":2025,"holidays":["2025-05-01","2025-05-08"],"lines":[{}],"x":{"y":1}})";
    run_calls({
        {"month", read(payroll_month_path(2025, 5)), "GET", "api/payroll?year=2025&month=5", std::nullopt,
         Reply::json(200, reply)},
        {"year", read(payroll_year_path(2025)), "GET", "api/payroll/year?year=2025", std::nullopt, Reply::json(200, reply)},
    });
    auto call = [](const ApiClient& c) { return outcome(api_get_payroll(c, payroll_month_path(2025, 12))); };
    run_outcomes({
        {"holidays with null", call, Reply::json(200, R"({"holidays":[null]})"),
         bad_json("invalid type: null, expected a formatted date string at line 1 column 17")},
        {"holidays null", call, Reply::json(200, R"({"holidays":null})"),
         bad_json("invalid type: null, expected a sequence at line 1 column 16")},
        {"month as text", call, Reply::json(200, R"({"month":"5"})"),
         bad_json("invalid type: string \"5\", expected i32 at line 1 column 12")},
        {"month 5.0", call, Reply::json(200, R"({"month":5.0})"),
         bad_json("invalid type: floating point `5.0`, expected i32 at line 1 column 12")},
        {"lines twice", call, Reply::json(200, R"({"lines":[],"lines":[]})"),
         bad_json("duplicate field `lines` at line 1 column 19")},
        {"empty body", call, Reply::empty(200), bad_json("invalid type: null, expected struct PayrollDto at line 1 column 4")},
    });
}

TEST(EndpointsStaff, DriverAppSettings) {
    auto ds = &failure_of<DriverAppSettings>;
    run_reads({
        {ds, "{}", "ok"},
        {ds, R"({"planningDaysAhead":null})", "ok"},
        {ds, R"({"planningDaysAhead":"14"})", "invalid type: string \"14\", expected i32 at line 1 column 25"},
        {ds, R"({"counters":null})", "invalid type: null, expected a boolean at line 1 column 16"},
        {ds, R"({"counters":1})", "invalid type: integer `1`, expected a boolean at line 1 column 13"},
        {ds, R"({"varonquelleCode":5})", "invalid type: integer `5`, expected a string at line 1 column 20"},
        {ds, R"({"o":{"a":{}},"id":-2})", "ok"},
        {ds, R"({"payroll":true,"payroll":true})", "duplicate field `payroll` at line 1 column 25"},
        {ds, "{}\n", "ok"},
        {ds, "{}a", "trailing characters at line 1 column 3"},
        {ds, "", "invalid type: null, expected struct DriverAppSettings at line 1 column 4"},
    });
    EXPECT_EQ(decoded<DriverAppSettings>("{}"), DriverAppSettings{});
    auto s = decoded<DriverAppSettings>(R"({"planningDaysAhead":14,"helpContact":"","payroll":true})");
    EXPECT_EQ(s.planningDaysAhead, 14);
    EXPECT_EQ(s.helpContact, std::optional<std::string>(""));
    EXPECT_TRUE(s.payroll);
    EXPECT_EQ(s.varonquelleCode, std::nullopt);
}

TEST(EndpointsStaff, DriverPortalAccounts) {
    using List = std::vector<DriverAccountDto>;
    auto da = &failure_of<List>;
    run_reads({
        {da, "[{}]", "ok"},
        {da, R"([{"state":null}])", "invalid type: null, expected a string at line 1 column 14"},
        {da, R"([{"temporaryPasswordUntil":"bientôt"}])", "input contains invalid characters at line 1 column 37"},
        {da, R"([{"lastLoginAt":"hier"}])", "ok"},
        {da, R"([{"lastLoginAt":5}])", "invalid type: integer `5`, expected a string at line 1 column 17"},
        {da, R"([{"x":[{}],"state":"Active","state":"Active"}])", "duplicate field `state` at line 1 column 35"},
        {da, R"([["a1b2c3d4-0000-4000-8000-000000000001","A","M1",true,null,null,"None",null,null,0]])",
         "trailing characters at line 1 column 83"},
        {da, "[] x", "trailing characters at line 1 column 4"},
    });
    auto list = decoded<List>(R"([{"driverId":")" + kEndpointsStaffPayrollA + R"("},["a1b2c3d4-0000-4000-8000-000000000001","Léa MARTIN","M042"],)"
                              R"({"lastLoginAt":"2026-01-02 08:30:00","temporaryPasswordUntil":"2026-01-31","userId":null}])");
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].driverId, uuid(kIdA));
    EXPECT_EQ(list[0].fullName, "");
    EXPECT_FALSE(list[0].driverActive);
    EXPECT_EQ(list[0].username, std::nullopt);
    EXPECT_EQ(list[1].employeeNumber, "M042");
    EXPECT_EQ(list[1].state, "");
    EXPECT_EQ(list[2].lastLoginAt, DateTime::from_parts(date(2026, 1, 2), 8 * 3600 + 30 * 60));
    EXPECT_EQ(list[2].temporaryPasswordUntil, date(2026, 1, 31));
}

TEST(EndpointsLabels, DriverAndVehicleLabels) {
    struct Name {
        const char* last;
        const char* first;
        const char* label;
    };
    const Name names[] = {
        {"dupré", "Léa", "DUPRÉ Léa"},
        {"Straße", "Jörg", "STRASSE Jörg"},
        {"", "Léa", "Léa"},
        {"martin", "", "MARTIN"},
        {"", "", ""},
        {"martin ", "Léa", "MARTIN  Léa"},
        {"martin", " Léa", "MARTIN  Léa"},
        {"\u00A0ißa\u2003", "\tAnn\u3000", "ISSA\u2003 \tAnn"},
        {"van der berg", "Anne Marie", "VAN DER BERG Anne Marie"},
    };
    for (const auto& n : names) {
        Driver d;
        d.lastName = n.last;
        d.firstName = n.first;
        EXPECT_EQ(full_name(d), n.label) << n.last << "|" << n.first;
    }
    struct Plate {
        std::optional<std::string> registration;
        const char* label;
    };
    const Plate plates[] = {
        {"AB-123-CD", "112 · AB-123-CD"},
        {std::nullopt, "112"},
        {"", "112"},
        {" \t\u00A0", "112"},
        {" AB ", "112 ·  AB "},
    };
    for (const auto& p : plates) {
        Vehicle v;
        v.fleetNumber = "112";
        v.registration = p.registration;
        EXPECT_EQ(label_with_detail(v), p.label);
    }
}

TEST(EndpointsLabels, RememberedNetworkKey) {
    struct Case {
        const char* server;
        const char* user;
        const char* key;
    };
    const Case cases[] = {
        {"https://ops.example", "lea", "https://ops.example|lea"},
        {"https://ops.example/", "lea", "https://ops.example|lea"},
        {"  https://ops.example/// \n", " lea\t", "https://ops.example|lea"},
        {"https://ops.example", "Lea", "https://ops.example|Lea"},
        {"\u2003http://10.0.0.2:8080/\u00A0", "a b", "http://10.0.0.2:8080|a b"},
        {"", "", "|"},
    };
    for (const auto& c : cases) EXPECT_EQ(remembered_network_key(c.server, c.user), c.key) << c.server;
}

TEST(EndpointsLabels, QueryValueEncoding) {
    struct Case {
        const char* text;
        const char* encoded;
    };
    const Case cases[] = {
        {"Standard", "Standard"},
        {"12 m", "12%20m"},
        {"AZaz09-._~", "AZaz09-._~"},
        {"a/b?c&d=e+f%", "a%2Fb%3Fc%26d%3De%2Bf%25"},
        {"é", "%C3%A9"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(percent_encode(c.text), c.encoded) << c.text;
    EXPECT_EQ(network_export_path(uuid(kIdA), "netex"), "api/networks/" + kEndpointsStaffPayrollA + "/export/netex");
    EXPECT_EQ(network_export_path(uuid(kIdA), "../x"), "api/networks/" + kEndpointsStaffPayrollA + "/export/..%2Fx");
}
