#pragma once
/// Every record the program reads, by name, for black-box checks of the readers.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/codec.hpp"

namespace melvora::records {

/// Decodes a reply body; nothing on success, the failure otherwise.
using DecodeCheck = std::optional<json::Error> (*)(std::string_view body);

template <class T>
std::optional<json::Error> decode_check(std::string_view body) {
    auto r = json::decode<T>(body);
    if (r) return std::nullopt;
    return std::move(r).error();
}

class RecordRegistry {
public:
    /// Registers "Name" (one record, read by its field table, even when its own reader reads a
    /// list) and "Name[]" (a list of them).
    template <class T>
    void add(std::string name) {
        add_decoder(name + "[]", &decode_check<std::vector<T>>);
        add_decoder(std::move(name), &decode_check<T>);
    }
    void add_decoder(std::string name, DecodeCheck check);
    DecodeCheck find(std::string_view name) const;
    std::vector<std::string> names() const;

private:
    std::map<std::string, DecodeCheck, std::less<>> checks_;
};

/// The registry of every record of the core library.
const RecordRegistry& all_records();

// One registration function per record domain.
void register_network_records(RecordRegistry& r);
void register_day_ops_records(RecordRegistry& r);
void register_fleet_records(RecordRegistry& r);
void register_workshop_records(RecordRegistry& r);
void register_commerce_records(RecordRegistry& r);
void register_regular_services_records(RecordRegistry& r);
void register_staff_records(RecordRegistry& r);
void register_timetable_master_records(RecordRegistry& r);
void register_audit_records(RecordRegistry& r);
void register_live_records(RecordRegistry& r);
void register_offer_compare_records(RecordRegistry& r);
void register_network_tools_records(RecordRegistry& r);
void register_timetable_records(RecordRegistry& r);
void register_scheduling_records(RecordRegistry& r);
void register_scheduling_studies_records(RecordRegistry& r);
void register_crew_records(RecordRegistry& r);
void register_operating_day_records(RecordRegistry& r);
void register_work_order_parts_records(RecordRegistry& r);
void register_server_control_records(RecordRegistry& r);
void register_endpoint_records(RecordRegistry& r);
void register_operations_reply_records(RecordRegistry& r);
void register_network_reply_records(RecordRegistry& r);
void register_scheduling_reply_records(RecordRegistry& r);
void register_session_records(RecordRegistry& r);

}  // namespace melvora::records
