#pragma once
// The day plan of one date: the regular services and the line duties running that day, each with
// its driver and vehicle after the planner's changes, and what is wrong with them.

#include <map>
#include <string>
#include <vector>

#include "api/endpoints/operations.hpp"
#include "records/commerce.hpp"
#include "records/fleet.hpp"
#include "records/regular_services.hpp"
#include "records/staff.hpp"
#include "world.hpp"

namespace melvora::demo {

/// One thing to staff on the day: a regular service (segment) or a line duty.
struct PlanItem {
    CirculationDto circulation;
    bool duty = false;
    std::int32_t work = 0;  ///< planned working seconds
};

struct DayPlan {
    Date day;
    std::vector<PlanItem> items;
    std::map<Uuid, std::string> unavailable_drivers;  ///< driver → why
    std::map<Uuid, std::string> unavailable_vehicles;
};

/// The back-office records a day plan is made of, read once for the plans of several days.
struct PlanRecords {
    std::vector<Driver> drivers;
    std::vector<Vehicle> vehicles;
    std::vector<Customer> customers;
    std::vector<Subcontractor> subcontractors;
    std::vector<Unavailability> unavailabilities;
    std::vector<Segment> segments;
    static PlanRecords of(const World& w);
};

DayPlan plan_of(World& w, const Date& day);
DayPlan plan_of(World& w, const Date& day, const PlanRecords& records);
DayPlanDto plan_reply(World& w, const DayPlan& plan);
/// The key under which the planner's change of one item on one day is kept.
std::string override_key(const Date& day, const Uuid& item);
/// Applies an adapted transport plan to a day: the services it cancels.
PtaApplyResultDto apply_pta(World& w, const AdaptedTransportPlanDto& plan, const Date& day);
PtaApplyResultDto revert_pta(World& w, const Date& day);

}  // namespace melvora::demo
