#pragma once
/// The network's drafts, adoption and revisions, and its imports and exports.

#include <string_view>

#include "app/update/create_forms.hpp"
#include "app/update/map/common.hpp"
#include "app/update/unanswered_create.hpp"

namespace melvora::app::map_update {

/// A new draft of a network as a kind of create (unanswered_create.hpp): the network list, the
/// draft's name field, emptied once the draft made is found.
struct DraftCreate {
    using Listed = NetworkSummaryDto;
    static constexpr std::string_view key = kNewDraftForm;
    static constexpr bool adoption_answers = true;
    /// Told on a load of the list that succeeded: the list held is that one.
    [[nodiscard]] static const std::vector<NetworkSummaryDto>* list(App& app, const SentCreate&) { return &app.networks; }
    [[nodiscard]] static bool moved_on(App& app, const SentCreate& c);
    static void adopt(App& app, const NetworkSummaryDto& made, const SentCreate& c);
    [[nodiscard]] static std::vector<std::string> channels();
    [[nodiscard]] static Task load(App& app, const SentCreate& c);
};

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
