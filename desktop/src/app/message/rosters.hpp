#pragma once
/// Messages of one group; message.hpp says how they become a `Message`.

#include "app/message/message.hpp"
#include "app/message/payloads.hpp"

namespace melvora::app {

struct RostersLoaded {
    LoadKey key;
    api::ApiResult<api::RostersData> result;  // rosters, then duty summaries
};
struct SelectRoster {
    Uuid id;
};
struct SelectRosterBrush {
    std::optional<Uuid> id;
};
struct PaintRosterCell {
    std::uint64_t index = 0;
};
struct ProposeRoster {};
/// Carries the roster it was asked for: a reply for another roster is dropped.
struct RosterProposalLoaded {
    Uuid roster;
    api::ApiResult<RosterProposalDto> result;
};
struct SaveRoster {};
/// `creation`: the answer of "+ Créer le roulement" rather than of a save.
struct RosterSaved {
    api::ApiResult<RosterDto> result;
    bool creation = false;
};
struct CrewPatternsLoaded {
    LoadKey key;
    api::ApiResult<CrewBoardDto> result;
};
struct SelectCrewPattern {
    Uuid id;
};
struct CrewServiceChanged {
    std::string text;
    Uuid trip_id;
};
struct SaveCrewServices {};
struct AgentServicesAssigned {
    api::ApiResult<CrewReportDto> result;
};
struct ListSearchChanged {
    std::string text;
};
struct NewRosterNameChanged {
    std::string text;
};
struct NewRosterWeeksChanged {
    std::string text;
};
struct CreateRoster {};
struct DeleteRoster {
    Uuid id;
};
struct AddRosterMember {
    Uuid id;
};
struct RemoveRosterMember {
    Uuid id;
};
/// Carries the roster and the day asked for: a reply for another pair is dropped.
struct RosterDayLoaded {
    Uuid roster;
    Date day;
    api::ApiResult<RosterDayDto> result;
};
struct DownloadCrewTemplate {};
struct ImportCrewWorkbook {};
struct RosterNameChanged {
    std::string text;
};
struct RosterWeeksChanged {
    std::string text;
};
struct CycleRosterMemberWeek {
    Uuid id;
};

/// The 26 messages of this group, in declaration order.
using RostersMessage = std::variant<
    RostersLoaded,
    SelectRoster,
    SelectRosterBrush,
    PaintRosterCell,
    ProposeRoster,
    RosterProposalLoaded,
    SaveRoster,
    RosterSaved,
    CrewPatternsLoaded,
    SelectCrewPattern,
    CrewServiceChanged,
    SaveCrewServices,
    AgentServicesAssigned,
    ListSearchChanged,
    NewRosterNameChanged,
    NewRosterWeeksChanged,
    CreateRoster,
    DeleteRoster,
    AddRosterMember,
    RemoveRosterMember,
    RosterDayLoaded,
    DownloadCrewTemplate,
    ImportCrewWorkbook,
    RosterNameChanged,
    RosterWeeksChanged,
    CycleRosterMemberWeek>;

template <class T>
    requires is_alternative_v<T, RostersMessage>
struct message_group_of<T> : group_member<T, RostersMessage, MessageGroup::Rosters> {};

struct App;
class Task;
/// The update step of this group, in `app/update/update_rosters.cpp`.
Task update_rosters(App& app, Message m);

}  // namespace melvora::app
