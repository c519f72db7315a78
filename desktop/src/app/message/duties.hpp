#pragma once
/// Messages of one group; message.hpp says how they become a `Message`.

#include "app/message/message.hpp"
#include "app/message/op_key.hpp"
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
/// Rebuilds the duties of one regime: one build per regime at a time. It replaces the regime's
/// loaded duties with what only the server knows.
struct GenerateDriverDuties {
    std::string strategy;
    Uuid regime_id;
    [[nodiscard]] Confirms op() const { return Confirms::of("duties.generate", regime_id); }
};
struct CompareDutyScenarios {
    Uuid id;
};
/// The comparison asked for `regime` of `network`; kept with the regime it compares.
struct DutyScenariosLoaded {
    Uuid network;
    Uuid regime;
    api::ApiResult<DutyCompareResultDto> result;
};
struct DutiesGenerated {
    api::ApiResult<DutyAutoResultDto> result;
    [[nodiscard]] WriteOutcome outcome() const {
        if (!result) return WriteOutcome::failed(result.error());
        return WriteOutcome::done(result->message);
    }
};
struct ToggleWorkRulesPanel {};
struct WorkRuleFieldChanged {
    std::string key;
    std::string text;
};
struct SaveWorkRules {
    [[nodiscard]] Confirms op() const { return Confirms::of("duties.rules"); }
};
/// A save of the work rules (`duty` none) or of one duty's form answered: the form's edits go
/// only when the server took them.
struct DutyFormSaved {
    std::optional<Uuid> duty;
    api::ApiResult<std::string> result;
    [[nodiscard]] WriteOutcome outcome() const {
        if (!result) return WriteOutcome::failed(result.error());
        return WriteOutcome::done(*result);
    }
};
struct NewDutyCodeChanged {
    std::string text;
};
struct CreateDriverDuty {
    [[nodiscard]] Creates op() const { return Creates::of("duties.create"); }
};
struct DeleteDriverDuty {
    Uuid id;
    [[nodiscard]] Deletes op() const { return Deletes::of("duties.delete", id); }
};
/// Puts the trip in the duty, or none: takes it out; one move per trip at a time.
struct AssignTripToDuty {
    Uuid trip_id;
    std::optional<Uuid> duty_id;
    [[nodiscard]] Confirms op() const { return Confirms::of("duties.assign", trip_id); }
};
struct LoadTripReliefs {
    Uuid id;
};
/// The relief places of `trip_id`.
struct TripReliefsLoaded {
    Uuid trip_id;
    api::ApiResult<TripReliefDto> result;
    /// Each trip's reliefs are read on their own.
    [[nodiscard]] std::string channel_key() const { return trip_id.to_string(); }
};
/// The relief stop of `trip_id`, or none to remove it.
struct SaveTripRelief {
    Uuid trip_id;
    std::optional<std::int32_t> stop;
    [[nodiscard]] Confirms op() const { return Confirms::of("duties.relief", trip_id); }
};
/// The save of `trip_id`'s relief answered.
struct TripReliefSaved {
    static constexpr bool kUnordered = true;
    Uuid trip_id;
    api::ApiResult<void> result;
    [[nodiscard]] WriteOutcome outcome() const { return WriteOutcome::of(result, "Relève en cours de course enregistrée"); }
};
struct DutyFieldChanged {
    std::string key;
    std::string text;
};
struct SaveDriverDuty {
    /// The duty of the sheet it was pressed on; none: the duty selected.
    std::optional<Uuid> id{};
    [[nodiscard]] Confirms op() const { return id ? Confirms::of("duties.save", *id) : Confirms::of("duties.save"); }
};

/// The 24 messages of this group, in declaration order.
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
    DutyFormSaved,
    NewDutyCodeChanged,
    CreateDriverDuty,
    DeleteDriverDuty,
    AssignTripToDuty,
    LoadTripReliefs,
    TripReliefsLoaded,
    SaveTripRelief,
    TripReliefSaved,
    DutyFieldChanged,
    SaveDriverDuty>;

template <class T>
    requires is_alternative_v<T, DutiesMessage>
struct message_group_of<T> : group_member<T, DutiesMessage, MessageGroup::Duties> {};

struct App;
class Task;
/// The update step of this group, in `app/update/duties/duties.cpp`.
Task update_duties(App& app, Message m);

}  // namespace melvora::app
