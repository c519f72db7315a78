#pragma once
/// Messages of one group; message.hpp says how they become a `Message`.

#include "app/message/message.hpp"
#include "app/message/op_key.hpp"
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
/// Carries the roster it was asked for: a reply for another roster is dropped. Ordered per
/// roster: only a proposal of it asked later and applied makes it late; one answered after a
/// save of its roster lands under what was painted since it was asked.
struct RosterProposalLoaded {
    Uuid roster;
    api::ApiResult<RosterProposalDto> result;
    [[nodiscard]] std::string channel_key() const { return roster.to_string(); }
};
/// The write of a roster's grid, name, weeks and members (none: the current roster's). One save
/// per roster at a time.
struct SaveRoster {
    std::optional<Uuid> roster;
    [[nodiscard]] Confirms op() const { return roster ? Confirms::of("rosters.save", *roster) : Confirms::of("rosters.save"); }
};
/// `creation`: the answer of "+ Créer le roulement" rather than of a save. `roster`: the roster a
/// save was for; `name`: the name a creation sent.
struct RosterSaved {
    api::ApiResult<RosterDto> result;
    bool creation = false;
    Uuid roster{};
    std::string name;
    /// A save's arm reloads itself, unless a change made meanwhile is sent first.
    [[nodiscard]] WriteOutcome outcome() const {
        return WriteOutcome::of(result, "Grille de roulement enregistrée", creation);
    }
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
struct SaveCrewServices {
    [[nodiscard]] Confirms op() const { return Confirms::of("crews.save"); }
};
struct AgentServicesAssigned {
    api::ApiResult<CrewReportDto> result;
    [[nodiscard]] WriteOutcome outcome() const {
        if (!result) return WriteOutcome::failed(result.error());
        return WriteOutcome::done(std::to_string(result->assigned) + " affectée(s), " +
                                  std::to_string(result->cleared) + " retirée(s)");
    }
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
struct CreateRoster {
    [[nodiscard]] Creates op() const { return Creates::of("rosters.create"); }
};
struct DeleteRoster {
    Uuid id;
    [[nodiscard]] Deletes op() const { return Deletes::of("rosters.delete", id); }
};
/// A member change of the current roster is saved at once, with the roster (`SaveRoster`).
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
/// Assigns the workbook's services to the network's trips.
struct ImportCrewWorkbook {
    [[nodiscard]] Confirms op() const { return Confirms::of("crews.import"); }
};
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
/// The update step of this group, in `app/update/rosters/rosters.cpp`.
Task update_rosters(App& app, Message m);

}  // namespace melvora::app
