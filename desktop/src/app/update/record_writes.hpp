#pragma once
// Saves and deletes of the record collections (drivers, vehicles, … establishments, users).

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/message/op_key.hpp"
#include "app/runtime/reply_context.hpp"
#include "app/runtime/task.hpp"
#include "app/runtime/write_job.hpp"
#include "util/uuid.hpp"

namespace melvora::app {

struct App;
struct Message;

/// "Client « Lycée Jean Moulin »", or the kind alone for a record with no name yet.
[[nodiscard]] inline std::string named(std::string_view kind, std::string_view name) {
    if (name.find_first_not_of(' ') == std::string_view::npos) return std::string(kind);
    return std::string(kind) + " \u00AB " + std::string(name) + " \u00BB";
}
/// The id the server kept for the record a save answered by `m` sent; null for a refusal or
/// another reply.
[[nodiscard]] const Uuid* saved_id(const Message& m);
/// No session, or the save `op` is in flight or waits for its record (its button waits).
[[nodiscard]] bool save_blocked(const App& app, const OpKey& op);
/// The delete `op` of its record is in flight: this press is not sent, and says so.
[[nodiscard]] bool delete_already_out(App& app, const Deletes& op);
/// Deletes a record whose form was just emptied: a save reply still on its way belongs to the
/// record gone and is dropped. Nothing while the delete `op` is in flight.
[[nodiscard]] Task delete_record(App& app, const Deletes& op, std::string resource, const Uuid& id, std::string text);

/// What a trip's assignment changes: its place `place`, the board row it goes into and the one it
/// leaves (a vehicle block, a duty) as the board's `rows` show them at the press. While an earlier
/// write of its place is out or unread (`place_busy`), the row it leaves when it goes is not the
/// one shown: it holds every row (`every`).
template <class Row, class RecordOf>
[[nodiscard]] std::vector<std::string> assignment_records(std::string place, bool place_busy, const Uuid& trip,
                                                          const std::optional<Uuid>& into, const std::vector<Row>* rows,
                                                          RecordOf record_of, std::string every) {
    std::vector<std::string> records{std::move(place)};
    if (into) records.push_back(record_of(*into));
    if (place_busy) {
        records.push_back(std::move(every));
        return records;
    }
    if (rows)
        for (const Row& r : *rows)
            if (r.id != into && std::any_of(r.trips.begin(), r.trips.end(), [&](const auto& t) { return t.id == trip; }))
                records.push_back(record_of(r.id));
    return records;
}

/// An accepted delete of the board row `id` (a vehicle block, a duty): the row leaves `rows` and
/// its trips join `loose`. False when no row has that id.
template <class Row, class Trip>
bool take_off_board(std::vector<Row>& rows, std::vector<Trip>& loose, const Uuid& id) {
    const auto it = std::find_if(rows.begin(), rows.end(), [&](const Row& r) { return r.id == id; });
    if (it == rows.end()) return false;
    loose.insert(loose.end(), it->trips.begin(), it->trips.end());
    rows.erase(it);
    return true;
}

}  // namespace melvora::app
