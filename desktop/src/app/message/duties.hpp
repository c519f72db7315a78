#pragma once
/// Messages of one group; message.hpp says how they become a `Message`.

#include "app/message/message.hpp"
#include "app/message/payloads.hpp"

namespace melvora::app {

struct DutyBoardZoom {
    float factor = 1.0f;
};
struct DutyBoardZoomAt {
    float factor = 1.0f;
    float anchor = 0;
};
struct DutyBoardPan {
    float delta = 0;
};
struct DutyBoardResetView {};
struct DriverDutiesLoaded {
    LoadKey key;
    api::ApiResult<DutyBoardDto> result;
};
struct SelectDriverDuty {
    std::optional<Uuid> id;
};
struct GenerateDriverDuties {
    std::string strategy;
    Uuid regime_id;
};
struct CompareDutyScenarios {
    Uuid id;
};
struct DutyScenariosLoaded {
    api::ApiResult<DutyCompareResultDto> result;
};
struct DutiesGenerated {
    api::ApiResult<DutyAutoResultDto> result;
};
struct ToggleWorkRulesPanel {};
struct WorkRuleFieldChanged {
    std::string key;
    std::string text;
};
struct SaveWorkRules {};
struct NewDutyCodeChanged {
    std::string text;
};
struct CreateDriverDuty {};
struct DeleteDriverDuty {
    Uuid id;
};
struct AssignTripToDuty {
    Uuid trip_id;
    std::optional<Uuid> duty_id;
};
struct LoadTripReliefs {
    Uuid id;
};
struct TripReliefsLoaded {
    api::ApiResult<TripReliefDto> result;
};
struct SaveTripRelief {
    Uuid trip_id;
    std::optional<std::uint64_t> stop;
};
struct DutyFieldChanged {
    std::string key;
    std::string text;
};
struct SaveDriverDuty {};

/// The 22 messages of this group, in declaration order.
using DutiesMessage = std::variant<
    DutyBoardZoom,
    DutyBoardZoomAt,
    DutyBoardPan,
    DutyBoardResetView,
    DriverDutiesLoaded,
    SelectDriverDuty,
    GenerateDriverDuties,
    CompareDutyScenarios,
    DutyScenariosLoaded,
    DutiesGenerated,
    ToggleWorkRulesPanel,
    WorkRuleFieldChanged,
    SaveWorkRules,
    NewDutyCodeChanged,
    CreateDriverDuty,
    DeleteDriverDuty,
    AssignTripToDuty,
    LoadTripReliefs,
    TripReliefsLoaded,
    SaveTripRelief,
    DutyFieldChanged,
    SaveDriverDuty>;

template <class T>
    requires is_alternative_v<T, DutiesMessage>
struct message_group_of<T> : group_member<T, DutiesMessage, MessageGroup::Duties> {};

struct App;
class Task;
/// The update step of this group, in `app/update/update_duties.cpp`.
Task update_duties(App& app, Message m);

}  // namespace melvora::app
