#pragma once
/// What the map's update arms share: the forms' keys, the loaded records, the record keys of
/// the writes and what an accepted write makes of the loaded map.

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/message/map.hpp"
#include "app/runtime/task.hpp"
#include "app/state/app.hpp"

namespace melvora::app::map_update {

namespace vm = melvora::map;

/// The map's record forms: a save's reply is adopted only by the instance it was sent from, and a
/// refusal that lands after another record was opened names its own.
inline constexpr const char* kStopForm = "map.stop";

inline constexpr const char* kLineForm = "map.line";

inline constexpr const char* kLinkForm = "map.link";

/// The reports listed on the line chosen: a new instance with each line, so a tracing answered
/// after another line was chosen is not listed there.
inline constexpr const char* kLineReports = "map.line-reports";

/// The itinerary being drawn: a route save's answer empties only the draft it was sent from.
inline constexpr const char* kRouteDraftForm = "map.route-draft";

const MapStopDto* loaded_stop(const App& app, const Uuid& id);

const MapLinkDto* loaded_link(const App& app, const std::optional<Uuid>& id);

const MapLineDto* loaded_line(const App& app, const std::optional<Uuid>& id);

/// The route and the line holding it.
std::pair<const MapLineDto*, const MapRouteDto*> loaded_route(const App& app, const std::optional<Uuid>& id);

/// Another line chosen (or none): its route and the reports listed for the one before go.
void enter_line(App& app, const std::optional<Uuid>& id);

/// The stop form emptied: a save still on its way belongs to the stop it was sent for.
void close_stop_form(App& app);

void close_line_form(App& app);

void close_link_form(App& app);

/// A line chosen: the stop, link and line form selections go.
void clear_for_line(App& app);

std::optional<std::string> map_trimmed_or_none(std::string_view s);

/// The record keys of the map's writes: one write of a record at a time, the next built from the
/// accepted one.
std::string stop_record(const Uuid& id);

std::string link_record(const Uuid& id);

std::string route_record(const Uuid& id);

std::string line_record(const Uuid& id);

/// A map save's context: a stop, line or link save belongs to the form instance it was sent from
/// and names `record` in a late refusal, a route save belongs to the drawing, a form's save
/// carries the marks it sent.
Within map_save_within(App& app, MapSave what, std::string record = {});

/// A link named as its panel's title names it.
std::string link_name(const App& app, const MapLinkDto& link);

/// A press that names a record whose form the user left before it could go (it waited for
/// another write of that record): nothing is sent, and the user is told.
void tell_left(App& app, const std::string& what);

/// The open forms after the loaded map changed: the fields the user did not edit from it.
void refresh_map_forms(App& app, bool same_network);

/// An accepted write of the map is the loaded map at once: `put` changes the record it wrote
/// (false: the map no longer holds it), and a map load started before the acceptance is late.
Confirm confirming_map(std::function<bool(NetworkMapDto&, const Message&)> put, std::function<void(App&)> refused = {});
/// The stop, link or route a write builds on: as loaded, else as its last accepted write left it
/// while the write waited (another network shown since).
const MapStopDto* stop_base(const App& app, const Uuid& id);
const MapLinkDto* link_base(const App& app, const Uuid& id);
const MapRouteDto* route_base(const App& app, const Uuid& id);
/// A write's change of one record of the map (`in_map` finds it there), made on the loaded map
/// when it is accepted, and on the copy of its base a write waiting on it builds on.
template <class T>
Confirm confirming_record(const Uuid& id, std::string record, T* (*in_map)(NetworkMapDto&, const Uuid&),
                          const T* (*base)(const App&, const Uuid&), std::function<void(T&, const Message&)> change,
                          std::function<void(App&)> refused = {}) {
    Confirm confirm = confirming_map(
        [id, in_map, change](NetworkMapDto& map, const Message& m) {
            T* r = in_map(map, id);
            if (!r) return false;
            change(*r, m);
            return true;
        },
        std::move(refused));
    return std::move(confirm).sending<T>(
        [id, record = std::move(record), base](const App& a) {
            std::vector<std::pair<std::string, T>> sent;
            if (const T* r = base(a, id)) sent.emplace_back(record, *r);
            return sent;
        },
        std::move(change));
}

template <class T>
T* by_id(std::vector<T>& list, const Uuid& id) {
    for (T& item : list)
        if (item.id == id) return &item;
    return nullptr;
}

/// A road tracing: the links its report holds, as the server drew them.
Confirm confirming_traced();

[[nodiscard]] Task map_saved(App& app, MapSaved& x, const Message& m);

}  // namespace melvora::app::map_update
