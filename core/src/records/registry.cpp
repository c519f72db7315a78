#include "records/registry.hpp"

namespace melvora::records {

void RecordRegistry::add_decoder(std::string name, DecodeCheck check) { checks_[std::move(name)] = check; }

DecodeCheck RecordRegistry::find(std::string_view name) const {
    auto it = checks_.find(name);
    return it == checks_.end() ? nullptr : it->second;
}

std::vector<std::string> RecordRegistry::names() const {
    std::vector<std::string> out;
    for (const auto& [name, check] : checks_) out.push_back(name);
    return out;
}

const RecordRegistry& all_records() {
    static const RecordRegistry registry = [] {
        RecordRegistry r;
        register_network_records(r);
        register_day_ops_records(r);
        register_fleet_records(r);
        register_workshop_records(r);
        register_commerce_records(r);
        register_regular_services_records(r);
        register_staff_records(r);
        register_timetable_master_records(r);
        register_audit_records(r);
        register_live_records(r);
        register_offer_compare_records(r);
        register_network_tools_records(r);
        register_timetable_records(r);
        register_scheduling_records(r);
        register_scheduling_studies_records(r);
        register_crew_records(r);
        register_operating_day_records(r);
        register_work_order_parts_records(r);
        register_server_control_records(r);
        register_endpoint_records(r);
        register_operations_reply_records(r);
        register_network_reply_records(r);
        register_scheduling_reply_records(r);
        register_session_records(r);
        return r;
    }();
    return registry;
}

}  // namespace melvora::records
