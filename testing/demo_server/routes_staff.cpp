// Staff administration: the drivers' app accounts and settings, payroll with its rules and leave
// balances, and the audit journal.

#include <algorithm>
#include <cctype>
#include <cmath>

#include "api/endpoints/payroll.hpp"
#include "api/endpoints/staff.hpp"
#include "lookup.hpp"
#include "planning.hpp"
#include "records/audit.hpp"
#include "records/operations_replies.hpp"
#include "records/staff.hpp"
#include "router.hpp"
#include "scheduling.hpp"

namespace melvora::demo {
namespace {

std::vector<Uuid> driver_ids(const Call& call) {
    std::vector<Uuid> out;
    auto body = json::decode<json::Value>(call.body);
    if (!body) return out;
    if (auto* o = body->get_if<json::Value::Object>())
        if (auto it = o->find("driverIds"); it != o->end())
            if (auto* a = it->second.get_if<json::Value::Array>())
                for (const auto& v : *a)
                    if (auto* s = v.get_if<std::string>())
                        if (auto id = Uuid::parse(*s)) out.push_back(*id);
    return out;
}

/// Issues an app account with a temporary password to each driver (every active driver without
/// one when `only` is empty).
std::vector<DriverCredentialsDto> issue(World& w, const std::vector<Uuid>& only, bool reset) {
    std::vector<DriverCredentialsDto> out;
    auto& accounts = *w.singletons.at("driver-accounts").get_if<json::Value::Array>();
    for (auto& v : accounts) {
        auto a = *json::decode<DriverAccountDto>(json::encode(v));
        const bool named = std::find(only.begin(), only.end(), a.driverId) != only.end();
        if (only.empty() ? (!a.driverActive || a.userId) : !named) continue;
        if (!reset && a.userId) continue;
        const std::string password = "Brenne-" + w.new_id().to_string().substr(0, 4);
        if (!a.userId) {
            Account acc;
            acc.user.id = w.new_id();
            acc.user.username = "c" + a.employeeNumber.substr(1);
            acc.user.displayName = a.fullName;
            acc.user.role = "Driver";
            acc.user.active = true;
            acc.user.driverId = a.driverId;
            w.accounts.push_back(acc);
            a.userId = acc.user.id;
            a.username = acc.user.username;
        }
        for (auto& acc : w.accounts)
            if (acc.user.id == *a.userId) {
                acc.password = password;
                acc.user.mustChangePassword = true;
                acc.user.temporaryPasswordUntil = w.day(7);
            }
        a.state = "Temporary";
        a.temporaryPasswordUntil = w.day(7);
        v = World::to_value(a);
        out.push_back({*a.userId, a.driverId, a.fullName, *a.username, password, w.day(7)});
    }
    return out;
}

std::vector<Date> holidays(std::int32_t year) {
    std::vector<Date> out;
    static const std::vector<std::pair<int, int>> fixed = {{1, 1}, {5, 1}, {5, 8}, {7, 14}, {8, 15}, {11, 1}, {11, 11}, {12, 25}};
    for (const auto& [m, d] : fixed) out.push_back(*Date::from_ymd(year, m, d));
    return out;
}

PayrollDto payroll(World& w, std::int32_t year, std::int32_t month) {
    PayrollDto out;
    out.year = year;
    out.month = month;
    out.holidays = holidays(year);
    const auto drivers = w.records<Driver>("drivers");
    // One sample week of the current plan stands for the month.
    std::map<Uuid, std::int32_t> week_work, days;
    for (int d = 0; d < 7; ++d) {
        const auto plan = plan_of(w, w.day(d - weekday_of(w.today)));
        for (const auto& item : plan.items)
            if (item.circulation.driverId && !item.circulation.cancelled) {
                week_work[*item.circulation.driverId] += item.work;
                ++days[*item.circulation.driverId];
            }
    }
    const double weeks = month == 0 ? 52 : 4.3;
    for (std::size_t i = 0; i < drivers.size(); ++i) {
        const auto& d = drivers[i];
        if (!d.active) continue;
        PayrollLineDto l;
        l.driverId = d.id;
        l.driver = d.lastName + " " + d.firstName;
        l.employeeNumber = d.employeeNumber;
        l.workSeconds = static_cast<std::int32_t>(week_work[d.id] * weeks);
        l.daysWorked = static_cast<std::int32_t>(days[d.id] * weeks);
        l.overtimeSeconds = std::max(0, l.workSeconds - static_cast<std::int32_t>(35 * 3600 * weeks));
        l.sundaySeconds = static_cast<std::int32_t>(i % 4 == 0 ? 7 * 3600 * weeks / 4.3 : 0);
        l.sundayDays = l.sundaySeconds ? static_cast<std::int32_t>(weeks / 4.3) : 0;
        l.nightSeconds = static_cast<std::int32_t>((i % 3) * 1800 * weeks);
        l.restDays = static_cast<std::int32_t>(2 * weeks);
        if (i == 3) l.absences["Congés payés"] = 5;
        if (i == 8) l.absences["Maladie"] = 3;
        l.meals = l.daysWorked / 2;
        l.splitDays = static_cast<std::int32_t>(i % 5 == 0 ? 4 * weeks / 4.3 : 0);
        l.amplitudeSeconds = l.splitDays * 3600;
        l.amplitudeCompensationSeconds = l.amplitudeSeconds / 2;
        l.majorationSeconds = l.sundaySeconds + l.nightSeconds / 4;
        l.allowanceAmount = std::round((l.meals * 15.9 + l.splitDays * 4.3) * 100) / 100;
        l.actualDeltaSeconds = static_cast<std::int32_t>(i % 7) * 900 - 1800;
        out.lines.push_back(std::move(l));
    }
    return out;
}

LeaveBalancesDto leave_balances(World& w, std::int32_t year) {
    LeaveBalancesDto out;
    out.year = year;
    out.rules = *json::decode<LeaveRulesDto>(json::encode(w.singletons.at("leave-rules")));
    out.from = Date::from_ymd(year - 1, out.rules.startMonth, 1);
    out.to = Date::from_days_since_epoch(Date::from_ymd(year, out.rules.startMonth, 1)->days_since_epoch() - 1);
    if (auto it = w.singletons.find("leave-balances/" + std::to_string(year)); it != w.singletons.end())
        if (auto lines = json::decode<std::vector<LeaveLineDto>>(json::encode(it->second))) {
            out.lines = *lines;
            return out;
        }
    const auto drivers = w.records<Driver>("drivers");
    for (std::size_t i = 0; i < drivers.size(); ++i) {
        const auto& d = drivers[i];
        if (!d.active) continue;
        LeaveLineDto l;
        l.driverId = d.id;
        l.driver = d.lastName + " " + d.firstName;
        l.employeeNumber = d.employeeNumber;
        l.entitled = out.rules.entitlement;
        l.carriedOver = static_cast<double>(i % 4);
        l.taken = static_cast<std::int32_t>(5 + i % 12);
        l.planned = static_cast<std::int32_t>(i % 5);
        l.pending = i % 9 == 0 ? 2 : 0;
        l.balance = l.entitled + l.carriedOver - l.taken - l.planned;
        out.lines.push_back(std::move(l));
    }
    return out;
}

}  // namespace

void add_staff_routes(Router& r) {
    // A message as sent: the server dates it, signs it and counts its recipients.
    r.post("api/messages", [](World& w, const Call& call) {
        // A message to every driver comes with a null driver list.
        auto body = body_as<json::Value>(call);
        if (auto* o = body.get_if<json::Value::Object>())
            if (auto it = o->find("driverIds"); it != o->end() && it->second.is_null()) it->second = json::Value::Array{};
        auto decoded = json::decode<DriverMessageDto>(json::encode(body));
        if (!decoded) throw Refusal{400, "Corps de requête illisible : " + decoded.error().to_string()};
        DriverMessageDto m = std::move(*decoded);
        m.id = w.new_id();
        m.createdAt = DateTime{static_cast<std::int64_t>(std::time(nullptr)), 0};
        if (const Account* a = w.account(call.user)) m.author = a->user.displayName;
        m.readBy.clear();
        m.notReadBy.clear();
        // No driver list: every active driver.
        const bool everyone = m.driverIds.empty();
        for (const auto& d : w.records<Driver>("drivers"))
            if (everyone ? d.active : std::find(m.driverIds.begin(), m.driverIds.end(), d.id) != m.driverIds.end())
                m.notReadBy.push_back(d.firstName + " " + d.lastName);
        m.recipients = static_cast<std::int32_t>(everyone ? m.notReadBy.size() : m.driverIds.size());
        w.add("messages", m);
        return reply(m);
    });
    r.get("api/driver-accounts", [](World& w, const Call&) { return Answer::json(json::encode(w.singletons.at("driver-accounts"))); });
    r.post("api/driver-accounts", [](World& w, const Call& call) { return reply(issue(w, driver_ids(call), false)); });
    r.post("api/driver-accounts/reset", [](World& w, const Call& call) {
        const auto ids = driver_ids(call);
        if (ids.empty()) throw Refusal{400, "Aucun conducteur"};
        return reply(issue(w, ids, true));
    });
    r.get("api/driver-accounts/settings", [](World& w, const Call&) {
        return Answer::json(json::encode(w.singletons.at("driver-app-settings")));
    });
    r.put("api/driver-accounts/settings", [](World& w, const Call& call) {
        w.singletons["driver-app-settings"] = World::to_value(body_as<DriverAppSettings>(call));
        return Answer::json(json::encode(w.singletons.at("driver-app-settings")));
    });

    r.get("api/payroll", [](World& w, const Call& call) {
        return reply(payroll(w, call.int_arg("year", w.today.year), call.int_arg("month", w.today.month)));
    });
    r.get("api/payroll/year", [](World& w, const Call& call) { return reply(payroll(w, call.int_arg("year", w.today.year), 0)); });
    r.get("api/payroll/leaves", [](World& w, const Call& call) { return reply(leave_balances(w, call.int_arg("year", w.today.year))); });
    r.put("api/payroll/leaves", [](World& w, const Call& call) {
        const auto year = call.int_arg("year", w.today.year);
        w.singletons["leave-balances/" + std::to_string(year)] = World::to_value(body_as<std::vector<LeaveLineDto>>(call));
        return reply(leave_balances(w, year));
    });
    r.get("api/payroll/leaves/rules", [](World& w, const Call&) { return Answer::json(json::encode(w.singletons.at("leave-rules"))); });
    r.put("api/payroll/leaves/rules", [](World& w, const Call& call) {
        w.singletons["leave-rules"] = World::to_value(body_as<LeaveRulesDto>(call));
        return Answer::json(json::encode(w.singletons.at("leave-rules")));
    });
    r.get("api/payroll/rules", [](World& w, const Call&) { return Answer::json(json::encode(w.singletons.at("payroll-rules"))); });
    r.put("api/payroll/rules", [](World& w, const Call& call) {
        w.singletons["payroll-rules"] = World::to_value(body_as<AllowanceRulesDto>(call));
        return Answer::json(json::encode(w.singletons.at("payroll-rules")));
    });

    r.get("api/audit", [](World& w, const Call& call) {
        const auto days = call.int_arg("days", 30);
        const auto search = call.arg("search").value_or("");
        std::vector<AuditEntryDto> out;
        const auto journal = json::decode<std::vector<AuditEntryDto>>(json::encode(w.singletons.at("audit")));
        for (const auto& e : *journal) {
            if (e.at && e.at->date().days_since_epoch() < w.today.days_since_epoch() - days) continue;
            if (!search.empty() && !contains_folded(e.subject + " " + e.user + " " + e.entityType, search)) continue;
            out.push_back(e);
        }
        return reply(out);
    });
}

}  // namespace melvora::demo
