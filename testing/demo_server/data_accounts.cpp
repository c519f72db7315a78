// Accounts and rules: the user accounts (with the two demo logins), the drivers' app accounts
// and settings, working-time, leave and allowance rules.

#include "api/endpoints/payroll.hpp"
#include "api/endpoints/staff.hpp"
#include "records/staff.hpp"
#include "world.hpp"

namespace melvora::demo {

void build_accounts(World& w) {
    auto user = [&](const char* name, const char* display, const char* role, const char* password) -> UserDto& {
        Account a;
        a.user.id = w.new_id();
        a.user.username = name;
        a.user.displayName = display;
        a.user.role = role;
        a.user.active = true;
        a.user.createdAt = w.at(-300, 9 * 3600);
        a.user.lastLoginAt = w.at(-1, 7 * 3600);
        a.password = password;
        w.accounts.push_back(std::move(a));
        return w.accounts.back().user;
    };
    user("demo", "Compte de démonstration", "Admin", "demo");
    user("consultation", "Consultation (lecture seule)", "Demo", "consultation");
    auto& planner = user("s.marcillac", "Sylvie Marcillac — Régulation", "Operator", "regulation");
    planner.modules = std::vector<std::string>{"planning", "network", "staff", "fleet"};
    planner.readOnlyModules = std::vector<std::string>{"billing"};
    auto& scheduler = user("r.teissier", "Romain Teissier — Méthodes", "Operator", "methodes");
    scheduler.modules = std::vector<std::string>{"network", "timetable", "blocks", "duties", "rosters"};
    auto& former = user("b.malzac", "Bernard Malzac", "Operator", "ancien");
    former.active = false;
    former.expiresOn = w.day(-30);

    const auto drivers = w.records<Driver>("drivers");
    json::Value::Array accounts;
    for (std::size_t i = 0; i < drivers.size(); ++i) {
        const Driver& d = drivers[i];
        DriverAccountDto a;
        a.driverId = d.id;
        a.fullName = d.firstName + " " + d.lastName;
        a.employeeNumber = d.employeeNumber;
        a.driverActive = d.active;
        if (i < 30) {
            auto& u = user(("c" + d.employeeNumber.substr(1)).c_str(), a.fullName.c_str(), "Driver", "conducteur");
            u.driverId = d.id;
            a.userId = u.id;
            a.username = u.username;
            a.state = i % 9 == 4 ? "Temporary" : "Active";
            if (a.state == "Temporary") {
                a.temporaryPasswordUntil = w.day(5);
                u.mustChangePassword = true;
                u.temporaryPasswordUntil = a.temporaryPasswordUntil;
            } else {
                a.lastLoginAt = w.at(-static_cast<int>(i % 6), 5 * 3600 + static_cast<int>(i) * 60);
            }
        } else {
            a.state = "None";
        }
        accounts.push_back(World::to_value(a));
    }
    w.singletons["driver-accounts"] = std::move(accounts);

    DriverAppSettings app;
    app.id = 1;
    app.planningDaysAhead = 14;
    app.counters = true;
    app.leaveRequests = true;
    app.leaveBalance = true;
    app.exchanges = true;
    app.availabilities = true;
    app.incidents = true;
    app.vehicleReports = true;
    app.vehicleChecks = true;
    app.validities = true;
    app.roadSheet = true;
    app.payroll = false;
    app.helpContact = "Régulation : 04 66 10 20 39";
    app.varonquelleCode = "VDB-4810";
    w.singletons["driver-app-settings"] = World::to_value(app);

    WorkRulesDto rules;
    rules.maxAmplitude = 13 * 3600;
    rules.maxWork = 10 * 3600;
    rules.maxContinuousDriving = 4 * 3600 + 1800;
    rules.minBreak = 2700;
    rules.breakRequiredAfter = 6 * 3600;
    rules.signOn = 900;
    rules.signOff = 600;
    rules.minSplit = 3600;
    rules.minDailyRest = 11 * 3600;
    rules.maxConsecutiveDays = 6;
    rules.maxWeekWork = 48 * 3600;
    rules.fortnightBase = 70 * 3600;
    w.singletons["work-rules"] = World::to_value(rules);

    LeaveRulesDto leave;
    leave.startMonth = 6;
    leave.entitlement = 25;
    leave.countSaturdays = false;
    w.singletons["leave-rules"] = World::to_value(leave);

    AllowanceRulesDto allowance;
    allowance.lunchStart = 11 * 3600 + 1800;
    allowance.lunchEnd = 14 * 3600 + 1800;
    allowance.dinnerStart = 18 * 3600 + 1800;
    allowance.dinnerEnd = 22 * 3600;
    allowance.mealAmount = 15.9;
    allowance.splitAmount = 4.3;
    allowance.amplitudeThreshold = 11 * 3600;
    allowance.amplitudeRate = 50;
    allowance.sundayRate = 100;
    allowance.holidayRate = 100;
    allowance.nightRate = 25;
    allowance.equippedSplitRate = 25;
    allowance.unequippedSplitRate = 50;
    w.singletons["payroll-rules"] = World::to_value(allowance);
}

}  // namespace melvora::demo
