#pragma once
/// Reads laid over the held copies record by record: a record written after the read started
/// keeps its newer copy (the one its accepted write left), the rest of the read applies. The
/// plan of a day (its items, its note), a line's graph (its trips and regimes), a network's map
/// (its stops, links, lines and routes), its travel-time rules and a day's vehicle blocks and
/// driver duties are read this way, a record created since added where the read lacks it and one
/// deleted since left out (a regime with its trips); a read of any other channel that started
/// before an accepted write's patch of it is late as a whole (`App::order_reason`), unless its
/// write says how its records are laid (`Confirm::lays`: the declared lists, the user accounts).

#include <string>
#include <string_view>
#include <vector>

#include "app/message/message.hpp"
#include "app/runtime/reply_context.hpp"

namespace melvora::app {

struct App;

/// Whether a read of `channel` is laid record by record, and holds the record `key`.
[[nodiscard]] bool laid_by_record(std::string_view channel, std::string_view key);
/// Whether an accepted write's patch leaves the older reads of its channels to land: every
/// channel is laid record by record, and every record it writes is held by one of them and kept
/// as it sent it.
[[nodiscard]] bool patch_laid_by_record(const std::vector<std::string>& channels, const std::vector<std::string>& records,
                                        const std::vector<std::string>& kept);
/// Whether an accepted write's patch leaves the older reads of its channels to land because each
/// record it writes is kept as it sent it and laid over them by its own `Confirm::lays` (a
/// declared list's record).
[[nodiscard]] bool copies_laid(const Confirm& confirm, const std::vector<std::string>& records, const std::vector<std::string>& kept);
/// The read `m` of `channel`, about to be applied, with the newer copy of each of its records
/// laid over the one it holds: a copy kept since the read started, under the read's context.
[[nodiscard]] Message lay_newer_copies(const App& app, const std::string& channel, Message m);
/// An accepted write whose reply `reply` landed where another context is shown: the graph still
/// held of its own line and day (drawn while the graph asked since is on its way) takes its
/// records as it left them.
void lay_on_held(App& app, const ReplyContext& write, const Message& reply);

}  // namespace melvora::app
