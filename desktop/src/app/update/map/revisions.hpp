#pragma once
/// The network's drafts, adoption and revisions, and its imports and exports.

#include "app/update/map/common.hpp"

namespace melvora::app::map_update {

[[nodiscard]] Task create_draft(App& app, CreateDraft& x);
[[nodiscard]] Task load_offer_diff(App& app);
[[nodiscard]] Task load_offer_compare(App& app);
[[nodiscard]] Task apply_draft(App& app, ApplyDraft& x);
[[nodiscard]] Task preview_adoption(App& app);
[[nodiscard]] Task adopt_at_date(App& app, AdoptAtDate& x);
[[nodiscard]] Task cancel_adoption(App& app, CancelAdoption& x);
[[nodiscard]] Task load_network_history(App& app);
[[nodiscard]] Task undo_revision(App& app, UndoRevision& x);
[[nodiscard]] Task import_network(App& app, ImportNetwork& x);
[[nodiscard]] Task export_gtfs(App& app);
[[nodiscard]] Task export_network(App& app, ExportNetwork& x);
[[nodiscard]] Task export_stops_csv(App& app);

}  // namespace melvora::app::map_update
