#pragma once
/// Tasks of the "Roulements" and "Services agents" screens: the day of a roster, the assisted
/// proposal, roster saves, the agent services typed on the crew board and the crew workbook
/// import. Each ends with exactly one message.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/runtime/write_job.hpp"
#include "app/tasks/session_tasks.hpp"
#include "bodies/roster_bodies.hpp"
#include "bodies/scheduling_bodies.hpp"
#include "platform/platform.hpp"
#include "util/dates.hpp"

namespace melvora::app {

/// GET "api/rosters/{id}/day?date={day}"; answers `RosterDayLoaded` with the roster and the day.
[[nodiscard]] Task task_roster_day(Client c, Uuid roster, Date day);
/// POST "api/rosters/{id}/propose"; answers `RosterProposalLoaded` with the roster.
[[nodiscard]] Task task_propose_roster(Client c, Uuid roster, RosterProposalInput body);
/// PUT "api/rosters/{id}"; answers `RosterSaved` with the roster.
[[nodiscard]] WriteJob task_save_roster(Client c, Uuid roster, RosterInput body);
/// POST "api/rosters"; answers `RosterSaved` marked as a creation, with the name sent.
[[nodiscard]] WriteJob task_create_roster(Client c, RosterInput body);

/// PUT "api/networks/{id}/crew" with the edited rows; answers `AgentServicesAssigned`.
[[nodiscard]] WriteJob task_assign_crew_services(Client c, Uuid network, std::vector<CrewServiceInput> rows);

/// How the import asks for its workbook; the native open dialog in the program.
using WorkbookChooser = std::function<platform::DialogOutcome()>;
/// The native dialog "Importer un classeur de services agents" for one ".xlsx" workbook.
[[nodiscard]] platform::DialogOutcome choose_crew_workbook();
/// Asks for a workbook, reads it and POSTs its bytes to "api/networks/{id}/crew/import?file={name}";
/// answers `NetworkChanged` with "{} courses affectées ({} services)", an empty text when the
/// dialog was closed, or an error (nothing is sent when the workbook cannot be read).
[[nodiscard]] WriteJob task_import_crew(Client c, Uuid network, WorkbookChooser choose);

/// The last component of the path as UTF-8 text; empty when there is none.
[[nodiscard]] std::string workbook_file_name(const std::filesystem::path& path);

}  // namespace melvora::app
