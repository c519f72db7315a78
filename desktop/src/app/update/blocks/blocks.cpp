// Vehicle blocks.
#include <algorithm>

#include "app/state/app.hpp"
#include "app/state/blocks_state.hpp"
#include "app/message/blocks.hpp"
#include "app/tasks/block_tasks.hpp"
#include "app/update/create_forms.hpp"
#include "app/update/graph_edits.hpp"
#include "app/update/load_helpers.hpp"
#include "app/message/overloaded.hpp"
#include "app/update/record_writes.hpp"
#include "app/update/unanswered_create.hpp"

namespace melvora::app {

namespace {

constexpr std::int32_t kMinLayover = 300;
/// The block sheet's form: opened anew each time it is filled for a block or emptied.
constexpr const char* kBlockForm = "blocks.block";

const VehicleBlockDto* loaded_block(const App& app, const std::optional<Uuid>& id) {
    if (!id || !app.block_board) return nullptr;
    for (const auto& b : app.block_board->blocks)
        if (b.id == *id) return &b;
    return nullptr;
}

/// The block as loaded, for an accepted write to confirm into.
VehicleBlockDto* confirmed_block(App& a, const Uuid& id) {
    if (!a.block_board) return nullptr;
    for (auto& b : a.block_board->blocks)
        if (b.id == id) return &b;
    return nullptr;
}

/// The writes of one block wait for each other (its sheet, its forced returns, its deletion); so
/// do those of one trip's place in a block.
std::string block_record(const Uuid& id) { return "vehicle-block:" + id.to_string(); }
std::string block_trip_record(const Uuid& trip) { return "block-trip:" + trip.to_string(); }

/// The block a write builds on: as loaded, else as its last accepted write left it while the
/// write waited (the board of another line shown since).
const VehicleBlockDto* block_base(const App& app, const Uuid& id) { return app.record_base(block_record(id), loaded_block(app, id)); }

std::vector<std::string> board_channel() { return {Message::channel_of<VehicleBlocksLoaded>()}; }

/// What a trip's assignment changes: its place, the block it goes into and the one it leaves.
std::vector<std::string> block_assignment_records(const App& app, const Uuid& trip, const std::optional<Uuid>& into) {
    return assignment_records(block_trip_record(trip), app.record_busy(block_trip_record(trip)), trip, into,
                              app.block_board ? &app.block_board->blocks : nullptr, block_record, "vehicle-block:*");
}

/// What the sheet's save sent, as the block on the board.
void confirm_sheet(VehicleBlockDto& b, const VehicleBlockInput& sent, const std::vector<DepotDto>& depots) {
    if (sent.code) b.code = *sent.code;
    b.notes = sent.notes;
    b.categoryId = sent.categoryId;
    if (b.depotStopId != sent.depotStopId) {
        b.depotStopId = sent.depotStopId;
        b.depotName.reset();
        for (const DepotDto& d : depots)
            if (sent.depotStopId == d.id) b.depotName = d.name;
    }
}

/// The forced return after `trip` set or cleared, on the link and in the block's list.
void confirm_forced_return(VehicleBlockDto& b, const Uuid& trip, bool forced) {
    auto& listed = b.forcedDepotReturnAfterTripIds;
    std::erase(listed, trip);
    if (forced) listed.push_back(trip);
    for (std::size_t k = 0; k < b.trips.size() && k < b.links.size(); ++k)
        if (b.trips[k].id == trip) b.links[k].forcedDepotReturn = forced;
}

/// A rebuild of the blocks: only the board read after it tells what it made.
Confirm rebuilt() { return Confirm::after_read(board_channel()); }

BoardWindow block_window(const App& app) { return {app.block_view_start, app.block_view_end}; }

Task set_window(App& app, BoardWindow w) {
    app.block_view_start = w.start;
    app.block_view_end = w.end;
    return Task::none();
}

/// The block form from the selected block: over the fields the user did not edit.
void fill_block_form(App& app) {
    const VehicleBlockDto* b = loaded_block(app, app.selected_block);
    if (!b) return;
    const Refill put(app.block_form_edited);
    put("code", app.block_form_code, b->code);
    put("depot", app.block_form_depot, b->depotStopId);
    put("category", app.block_form_category, b->categoryId);
    put("notes", app.block_form_notes, b->notes.value_or(""));
}

BlockAutoInput auto_input(const Uuid& regime, std::optional<std::string> strategy) {
    BlockAutoInput in;
    in.servicePatternId = regime;
    in.minLayoverSeconds = kMinLayover;
    in.strategy = std::move(strategy);
    return in;
}

std::string new_block_named(const App& app) { return named("Voiture", trimmed(app.read(app.new_block_code))); }

/// "+ Voiture" as a kind of create (unanswered_create.hpp): the network's board; the server gives
/// the id, and the code when none is typed (then not sent).
struct BlockCreate {
    using Listed = VehicleBlockDto;
    static constexpr std::string_view key = kNewBlockForm;
    static constexpr bool adoption_answers = true;
    [[nodiscard]] static const std::vector<VehicleBlockDto>* list(App& app, const SentCreate& c) {
        return app.block_board && app.selected_network.get() == c.parent ? &app.block_board->blocks : nullptr;
    }
    [[nodiscard]] static bool moved_on(App& app, const SentCreate& c) { return new_block_named(app) != c.what; }
    /// Without a code, a block made by another planner meanwhile holds all it sent.
    [[nodiscard]] static bool tells(const SentCreate& c) { return sent_code(c); }
    /// The sheet opens on the block made; the code field is emptied as the create's reply does.
    static void adopt(App& app, const VehicleBlockDto& made, const SentCreate&) {
        app.drop(app.new_block_code);
        if (select_record(app.selected_block, app.block_form_edited, std::optional<Uuid>(made.id))) app.open_form(kBlockForm);
        fill_block_form(app);
    }
    [[nodiscard]] static std::vector<std::string> channels() { return board_channel(); }
    [[nodiscard]] static Task load(App& app, const SentCreate&) { return app.reload_screen(); }
};

}  // namespace

Task update_blocks(App& app, Message m) {
    const bool networked = app.api && app.selected_network;
    return m.visit<BlocksMessage>(Arms{
        [&](VehicleBlocksLoaded& x) {
            store(app, x.result, app.block_board, OnError::Report);
            if (x.result) {
                fill_block_form(app);
                tell_unanswered_create<BlockCreate>(app);
            }
            return Task::none();
        },
        [&](SelectVehicleBlock& x) {
            if (!select_record(app.selected_block, app.block_form_edited, x.id)) return Task::none();
            app.open_form(kBlockForm);
            fill_block_form(app);
            return Task::none();
        },
        [&](GenerateVehicleBlocks& x) {
            if (!networked) return Task::none();
            return app.start_write(task_generate_vehicle_blocks(app.api, *app.selected_network, auto_input(x.regime_id, x.strategy)),
                                   x.op(), rebuilt(),
                                   Within{}.on_records({"vehicle-blocks:" + x.regime_id.to_string(), "vehicle-block:*", "block-trip:*"}));
        },
        [&](CompareBlockScenarios& x) {
            if (!networked) return Task::none();
            return app.within(task_compare_block_scenarios(app.api, *app.selected_network, auto_input(x.id, std::nullopt)),
                              Within{}.in(Scope::Network));
        },
        [&](BlockScenariosLoaded& x) {
            if (!x.result) {
                app.handle_api_error(std::move(x.result).error());
                return Task::none();
            }
            app.put(app.block_scenarios, std::move(*x.result));
            app.blocks_screen->block_scenarios_regime = x.regime;
            return Task::none();
        },
        [&](BlocksGenerated& x) {
            if (!x.result) return Task::none();
            // The blocks compared are gone: the toast and the reload came with the outcome.
            app.drop(app.block_scenarios);
            app.blocks_screen->block_scenarios_regime.reset();
            return Task::none();
        },
        [&](SelectBlockLineFilter& x) {
            app.enter(Scope::BlockLine, x.id);
            app.open_form(kBlockForm);
            app.selected_block.reset();
            return app.reload_screen();
        },
        [&](VehicleBlockFieldChanged& x) {
            if (x.key == "code") app.block_form_code = std::move(x.text);
            else if (x.key == "notes") app.block_form_notes = std::move(x.text);
            else return Task::none();
            app.block_form_edited.mark(x.key);
            return Task::none();
        },
        [&](SelectBlockDepot& x) {
            app.block_form_depot = x.id;
            app.block_form_edited.mark("depot");
            return Task::none();
        },
        [&](SelectBlockCategory& x) {
            app.block_form_category = x.id;
            app.block_form_edited.mark("category");
            return Task::none();
        },
        [&](SaveVehicleBlock&) {
            const VehicleBlockDto* b = app.api ? loaded_block(app, app.selected_block) : nullptr;
            if (!b) return Task::none();
            // One save of a block at a time, keyed by the block of the sheet.
            const Confirms op = SaveVehicleBlock{b->id}.op();
            // The sheet as pressed, read over the block as loaded when the save goes (a "⚑" or
            // another write of it accepted since included), whatever block is selected by then.
            WriteBuild build = [id = b->id, code = app.block_form_code, depot = app.block_form_depot,
                                notes = app.block_form_notes, category = app.block_form_category,
                                edited = app.block_form_edited](App& a) -> std::optional<BuiltWrite> {
                const VehicleBlockDto* now = block_base(a, id);
                if (!now) {
                    a.push_toast(ToastKind::Warning, "Voiture non enregistrée : elle n'est plus dans le tableau chargé.");
                    return std::nullopt;
                }
                VehicleBlockInput in;
                in.servicePatternId = now->servicePatternId;
                in.code = now->code;
                in.depotStopId = now->depotStopId;
                in.notes = now->notes;
                in.categoryId = now->categoryId;
                FormReader r(edited, true);
                r.choice("code", trimmed_opt_string(code), in.code);
                r.choice("depot", depot, in.depotStopId);
                r.choice("notes", trimmed_opt_string(notes), in.notes);
                r.choice("category", category, in.categoryId);
                in.units = now->units;
                // Accepted, the block on the board is what was sent: the next body starts from it.
                Confirm confirm = Confirm::patch(board_channel(), [id, in](App& to, const Message&) {
                    VehicleBlockDto* kept = confirmed_block(to, id);
                    if (!kept) return false;
                    confirm_sheet(*kept, in, to.block_board->depots);
                    return true;
                });
                VehicleBlockDto sent = *now;
                confirm_sheet(sent, in, a.block_board ? a.block_board->depots : std::vector<DepotDto>{});
                confirm = std::move(confirm).sending(block_record(id), std::move(sent));
                return BuiltWrite{task_save_vehicle_block(a.api, id, std::move(in)), std::move(confirm)};
            };
            // The edits stay marked until the server took them: a refusal, then a reload, keeps them.
            return app.start_write(std::move(build), op,
                                   Within{}
                                       .form(kBlockForm)
                                       .sending(app.block_form_edited.sent())
                                       .naming(named("Voiture", b->code))
                                       .on_record(block_record(b->id)));
        },
        [&](VehicleBlockSaved& x) {
            // The sheet still open on the block settles what the save sent.
            if (x.result && app.selected_block == x.block) settle_sent(app.block_form_edited, m);
            return Task::none();
        },
        [&](ToggleForcedDepotReturn& x) {
            if (!app.api) return Task::none();
            Confirm confirm = Confirm::patch(board_channel(), [x](App& a, const Message&) {
                VehicleBlockDto* b = confirmed_block(a, x.block_id);
                if (!b) return false;
                confirm_forced_return(*b, x.trip_id, x.forced);
                return true;
            });
            confirm = std::move(confirm).sending<VehicleBlockDto>([x](const App& a) {
                std::vector<std::pair<std::string, VehicleBlockDto>> sent;
                if (const VehicleBlockDto* b = block_base(a, x.block_id)) {
                    sent.emplace_back(block_record(x.block_id), *b);
                    confirm_forced_return(sent.back().second, x.trip_id, x.forced);
                }
                return sent;
            });
            return app.start_write(task_forced_depot_return(app.api, x.block_id, x.trip_id, x.forced), x.op(), std::move(confirm),
                                   Within{}.on_record(block_record(x.block_id)));
        },
        [&](BlockBoardZoom& x) { return set_window(app, board_zoom(block_window(app), x.factor, 50400.0f)); },
        [&](BlockBoardZoomAt& x) { return set_window(app, block_board_zoom_at(block_window(app), x.factor, x.anchor)); },
        [&](BlockBoardPan& x) { return set_window(app, board_pan(block_window(app), x.delta)); },
        [&](BlockBoardResetView&) { return set_window(app, kBoardDay); },
        [&](NewBlockCodeChanged& x) {
            app.put(app.new_block_code, std::move(x.text));
            return Task::none();
        },
        [&](CreateVehicleBlock& x) {
            if (!networked || app.writing(x.op())) return Task::none();
            // Pressed before the board of an earlier session's create is read again: its regime and
            // depot are the board's when the press goes.
            if (!app.block_board && !unanswered_create<BlockCreate>(app)) return Task::none();
            VehicleBlockInput typed;
            typed.code = trimmed_opt_string(app.read(app.new_block_code));
            const auto made_of = [typed](const App& a) -> std::optional<VehicleBlockInput> {
                if (!a.block_board) return std::nullopt;
                const ServicePatternDto* regime = board_regime(a.block_board->patterns);
                if (!regime) return std::nullopt;
                VehicleBlockInput in = typed;
                in.servicePatternId = regime->id;
                if (!a.block_board->depots.empty()) in.depotStopId = a.block_board->depots.front().id;
                return in;
            };
            const std::optional<VehicleBlockInput> now = made_of(app);
            if (app.block_board && !now) return Task::none();
            SentCreate create{.body = now ? json_sent_of(*now) : json::Value(), .parent = app.selected_network.get(),
                              .listed = app.block_board ? listed_ids(app.block_board->blocks) : std::vector<Uuid>{},
                              .what = new_block_named(app)};
            // The block as pressed, on the network of the press, whatever the board shows when it goes.
            CreateBuild build = [now, made_of, create, network = *app.selected_network, op = OpKey(x.op()),
                                 instance = create_form_instance<BlockCreate>(app)](App& a, const std::optional<Uuid>&) mutable
                -> std::optional<BuiltWrite> {
                const bool same_board = a.block_board && a.selected_network.get() == network;
                std::optional<VehicleBlockInput> in = now ? now : same_board ? made_of(a) : std::nullopt;
                if (!in) return std::nullopt;
                create.body = json_sent_of(*in);
                if (same_board) create.listed = listed_ids(a.block_board->blocks);
                BuiltWrite built{task_create_vehicle_block(a.api, network, std::move(*in)), std::nullopt};
                return kept_as_create<BlockCreate>(std::move(built), op, std::move(create), instance);
            };
            // The code stays typed until the server took it.
            return start_create<BlockCreate>(app, x.op(), std::move(build), creating(app, kNewBlockForm).in(Scope::Network));
        },
        [&](DeleteVehicleBlock& x) {
            if (!app.api || delete_already_out(app, x.op())) return Task::none();
            app.open_form(kBlockForm);
            app.selected_block.reset();
            // Accepted, the block leaves the board and its trips wait to be placed again.
            Confirm gone = Confirm::patch(board_channel(), [id = x.id](App& a, const Message&) {
                return a.block_board && take_off_board(a.block_board->blocks, a.block_board->unassigned, id);
            });
            return app.start_write(task_delete_vehicle_block(app.api, x.id), x.op(),
                                   Within{}.on_record(block_record(x.id)).confirming(std::move(gone)));
        },
        [&](AssignTripToBlock& x) {
            if (!app.api) return Task::none();
            // The links, times and distances of the blocks it changed come only with the board read after it.
            return app.start_write(task_assign_trips_to_block(app.api, x.trip_id, x.block_id), x.op(),
                                   Confirm::after_read(board_channel()), Within{}.on_records(block_assignment_records(app, x.trip_id, x.block_id)));
        },
        [&](ComputeRoadMatrix& x) {
            if (!networked || app.writing(x.op())) return Task::none();
            app.push_toast(ToastKind::Info, "Calcul de la matrice routière haut-le-pied…");
            return app.start_write(task_road_matrix(app.api, *app.selected_network, x.value), x.op());
        },
        [&](BlocksFromImport& x) {
            if (!networked) return Task::none();
            return app.start_write(task_blocks_from_import(app.api, *app.selected_network), x.op(), rebuilt(),
                                   Within{}.on_records({"vehicle-blocks:" + app.selected_network->to_string(), "vehicle-block:*", "block-trip:*"}));
        },
        [&](CheckBlockEnergy& x) {
            app.energy_vehicle_id = x.id;
            if (!networked || !app.block_board) return Task::none();
            const ServicePatternDto* regime = board_regime(app.block_board->patterns);
            if (!regime) return Task::none();
            return app.within(task_block_energy(app.api, *app.selected_network, regime->id, x.id),
                              Within{}.in(Scope::Network));
        },
        [&](BlockEnergyLoaded& x) {
            if (!x.result) {
                app.handle_api_error(std::move(x.result).error());
                return Task::none();
            }
            app.put(app.energy_board, std::move(*x.result));
            return Task::none();
        },
    });
}

}  // namespace melvora::app
