#pragma once
/// Messages of one group; message.hpp says how they become a `Message`.

#include "app/message/message.hpp"
#include "app/message/op_key.hpp"
#include "app/message/payloads.hpp"

namespace melvora::app {

struct VehicleBlocksLoaded {
    LoadKey key;
    api::ApiResult<BlockBoardDto> result;
};
struct SelectVehicleBlock {
    std::optional<Uuid> id;
};
/// Rebuilds the blocks of one regime: one build per regime at a time. It replaces the regime's
/// loaded blocks with what only the server knows.
struct GenerateVehicleBlocks {
    std::string strategy;
    Uuid regime_id;
    [[nodiscard]] Confirms op() const { return Confirms::of("blocks.generate", regime_id); }
};
struct CompareBlockScenarios {
    Uuid id;
};
/// The comparison asked for `regime` of `network`; kept with the regime it compares.
struct BlockScenariosLoaded {
    Uuid network;
    Uuid regime;
    api::ApiResult<BlockCompareResultDto> result;
};
/// A build of the blocks answered (an optimisation, a scenario applied or a GTFS rebuild).
struct BlocksGenerated {
    api::ApiResult<BlockAutoResultDto> result;
    [[nodiscard]] WriteOutcome outcome() const {
        if (!result) return WriteOutcome::failed(result.error());
        return WriteOutcome::done(result->message);
    }
};
struct SelectBlockLineFilter {
    std::optional<Uuid> id;
};
struct VehicleBlockFieldChanged {
    std::string key;
    std::string text;
};
struct SelectBlockDepot {
    std::optional<Uuid> id;
};
struct SelectBlockCategory {
    std::optional<Uuid> id;
};
struct SaveVehicleBlock {
    /// The block of the sheet it was pressed on; none: the block selected.
    std::optional<Uuid> id{};
    [[nodiscard]] Confirms op() const { return id ? Confirms::of("blocks.save", *id) : Confirms::of("blocks.save"); }
};
/// A save of the block sheet answered: the sheet's edits go only when the server took them.
struct VehicleBlockSaved {
    Uuid block;
    api::ApiResult<std::string> result;
    [[nodiscard]] WriteOutcome outcome() const {
        if (!result) return WriteOutcome::failed(result.error());
        return WriteOutcome::done(*result);
    }
};
/// The forced depot return after one trip: one change per trip at a time.
struct ToggleForcedDepotReturn {
    bool forced = false;
    Uuid block_id;
    Uuid trip_id;
    [[nodiscard]] Confirms op() const { return Confirms::of("blocks.depot", trip_id); }
};
struct BlockBoardZoom {
    float factor = 1.0f;
};
struct BlockBoardZoomAt {
    float factor = 1.0f;
    float anchor = 0;
};
struct BlockBoardPan {
    float delta = 0;
};
struct BlockBoardResetView {};
struct NewBlockCodeChanged {
    std::string text;
};
struct CreateVehicleBlock {
    [[nodiscard]] Creates op() const { return Creates::of("blocks.create"); }
};
struct DeleteVehicleBlock {
    Uuid id;
    [[nodiscard]] Deletes op() const { return Deletes::of("blocks.delete", id); }
};
/// Puts the trip in the block, or none: takes it out; one move per trip at a time.
struct AssignTripToBlock {
    Uuid trip_id;
    std::optional<Uuid> block_id;
    [[nodiscard]] Confirms op() const { return Confirms::of("blocks.assign", trip_id); }
};
struct ComputeRoadMatrix {
    bool value = false;
    [[nodiscard]] TouchesNone op() const { return TouchesNone::of("blocks.road-matrix"); }
};
/// Rebuilds the network's blocks from its import: the loaded blocks change.
struct BlocksFromImport {
    [[nodiscard]] Confirms op() const { return Confirms::of("blocks.from-import"); }
};
struct CheckBlockEnergy {
    Uuid id;
};
struct BlockEnergyLoaded {
    Uuid network;
    api::ApiResult<EnergyBoardDto> result;
};

/// The 25 messages of this group, in declaration order.
using BlocksMessage = std::variant<
    VehicleBlocksLoaded,
    SelectVehicleBlock,
    GenerateVehicleBlocks,
    CompareBlockScenarios,
    BlockScenariosLoaded,
    BlocksGenerated,
    SelectBlockLineFilter,
    VehicleBlockFieldChanged,
    SelectBlockDepot,
    SelectBlockCategory,
    SaveVehicleBlock,
    VehicleBlockSaved,
    ToggleForcedDepotReturn,
    BlockBoardZoom,
    BlockBoardZoomAt,
    BlockBoardPan,
    BlockBoardResetView,
    NewBlockCodeChanged,
    CreateVehicleBlock,
    DeleteVehicleBlock,
    AssignTripToBlock,
    ComputeRoadMatrix,
    BlocksFromImport,
    CheckBlockEnergy,
    BlockEnergyLoaded>;

template <class T>
    requires is_alternative_v<T, BlocksMessage>
struct message_group_of<T> : group_member<T, BlocksMessage, MessageGroup::Blocks> {};

struct App;
class Task;
/// The update step of this group, in `app/update/blocks/blocks.cpp`.
Task update_blocks(App& app, Message m);

}  // namespace melvora::app
