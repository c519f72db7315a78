#pragma once
// Replies assembled from the core's reply records, and the one-object writer for the few small
// replies that have no record of their own.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/codec.hpp"
#include "records/commerce.hpp"
#include "records/day_ops.hpp"
#include "records/live.hpp"
#include "records/network_replies.hpp"
#include "records/operations_replies.hpp"
#include "records/scheduling_replies.hpp"
#include "records/session.hpp"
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
    std::string done() {
        w_.end_object();
        return w_.take();
    }

private:
    json::Writer w_;
};

MapConfigDto map_config();
/// The stops whose name holds the text, as geocoding answers.
std::vector<GeocodeResultDto> geocode(const World& w, const std::string& text);
/// The report with its counts made from the items.
UnproducedReportDto unproduced_report(const Date& from, const Date& to, std::vector<UnproducedItemDto> items);
/// {"message": ...}: the outcome of an action whose reply the client does not read.
std::string write_message(const std::string& message);

}  // namespace melvora::demo
