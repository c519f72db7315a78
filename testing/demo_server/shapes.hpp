#pragma once
// Replies whose records the core does not declare yet, written member by member in their
// declared order; one function a record, to be replaced by the record's own writer once it lands.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "records/commerce.hpp"
#include "records/day_ops.hpp"
#include "records/live.hpp"
#include "records/staff.hpp"
#include "settings/server_control.hpp"
#include "world.hpp"

namespace melvora::demo {

/// One JSON object written member by member, in the order the members are given.
class Obj {
public:
    Obj() { w_.begin_object(); }
    template <class T>
    Obj& set(std::string_view key, const T& value) {
        w_.key(key);
        json::Codec<T>::write(w_, value);
        return *this;
    }
    Obj& set(std::string_view key, const char* text) { return set(key, std::string(text)); }
    /// A member already written as JSON text.
    Obj& raw(std::string_view key, std::string_view json_text) {
        w_.key(key);
        w_.raw(json_text);
        return *this;
    }
    std::string done() {
        w_.end_object();
        return w_.take();
    }

private:
    json::Writer w_;
};

/// LoginResponse: token, expiresAt, user, update, control, operator.
std::string write_login(const std::string& token, const DateTime& expires, const UserDto& user,
                        const ClientControlDto& control, const std::string& operator_name);
/// LiveStateDto: seq, peopleVersion, changes, people.
std::string write_live_state(std::int64_t seq, std::int64_t people_version, const std::vector<LiveChangeDto>& changes,
                             const std::vector<LivePersonDto>& people);
/// HealthResponse: status, version.
std::string write_health(const std::string& status, const std::string& version);
/// MapConfigDto: provider, routingEngine, geocodingEngine.
std::string write_map_config();
/// A list of GeocodeResultDto (label, lat, lon): the stops whose name holds the text.
std::string write_geocode(const World& w, const std::string& text);

/// One AlertDto: category, subjectId, subject, item, due, daysLeft.
struct Alert {
    std::string category;
    Uuid subjectId;
    std::string subject;
    std::string item;
    Date due;
    std::int32_t daysLeft = 0;
};
std::string write_alerts(const std::vector<Alert>& alerts);

/// UnproducedReportDto: from, to, totalCount, billableCount, paidCount, items.
std::string write_unproduced(const Date& from, const Date& to, const std::vector<UnproducedItemDto>& items);
/// SubcontractingDto: year, month, totals.
std::string write_subcontracting(std::int32_t year, std::int32_t month, const std::vector<SubcontractTotalDto>& totals);
/// A created record's id: {"id": ...} (CreatedId).
std::string write_created_id(const Uuid& id);
/// A plain result message {"message": ...} of the server-side computations without a record.
std::string write_message(const std::string& message);

}  // namespace melvora::demo
