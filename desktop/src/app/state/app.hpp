#pragma once
/// The application state record, its start-up and its entry points (update, view, title,
/// theme, subscriptions). Touched only on the UI thread; tasks get copies.
///
/// Sections: services; shell fields; screen fields; entry points; update-step helpers.

#include <any>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "api/api_client.hpp"
#include "app/message/message.hpp"
#include "app/message/op_key.hpp"
#include "app/runtime/reply_context.hpp"
#include "app/runtime/subscription.hpp"
#include "app/state/settings_writer.hpp"
#include "app/runtime/task.hpp"
#include "app/runtime/write_job.hpp"
#include "app/state/context.hpp"
#include "app/state/loaded.hpp"
#include "app/state/record_list.hpp"
#include "app/state/screen_reads.hpp"
#include "app/state/screen_state.hpp"
#include "settings/client_settings.hpp"
#include "ui/core/style.hpp"
#include "ui/core/widget.hpp"

namespace melvora::app {

/// Time, randomness and the outside world as `App` sees them; tests fix them.
struct Services {
    std::function<Date()> today;
    std::function<std::chrono::steady_clock::time_point()> now;
    std::function<Uuid()> new_uuid;
    std::function<ClientSettings()> load_settings;
    /// `MELVORA_SERVER` when set and valid Unicode.
    std::function<std::optional<std::string>()> server_override;
    /// Writes the settings file, on the runtime, one write at a time: none when written, else why
    /// not; tests may count or drop the saves.
    std::function<std::optional<std::string>(const ClientSettings&)> save_settings;
    /// Opens a file or a web address with the system's default handler.
    std::function<void(const std::string&)> open_external;
    /// Transport settings of the clients the application builds (tests shorten time-outs).
    std::optional<api::TransportOptions> transport;

    /// The real clock, UUID source, settings file and environment.
    [[nodiscard]] static Services system();
};

/// A plain form: texts by field key, as typed.
struct Form {
    std::map<std::string, std::string> fields;
    std::optional<Uuid> editing_id;
    EditedFields edited{};
    [[nodiscard]] const std::string& get(const std::string& key) const;
};

struct App : ScreenState {
    /// Copying, moving and destroying the state reach each of its hundreds of members: they are
    /// compiled once, in app.cpp, instead of in every file that copies or holds an application
    /// (some ten seconds of the compiler's time a file that copies one).
    App() = default;
    App(const App&);
    App(App&&) noexcept;
    App& operator=(const App&);
    App& operator=(App&&) noexcept;
    ~App();

    Services services;

    // Settings and appearance.
    ClientSettings settings;
    bool settings_changed = false;
    std::shared_ptr<SettingsWriter> settings_writer = std::make_shared<SettingsWriter>();
    bool light_theme = false;
    bool sidebar_collapsed = false;
    bool focus_mode = false;
    bool shortcut_help_open = false;
    bool palette_open = false;
    std::string palette_query;
    /// The record each declared form was filled from, by the form's key ("customers"): what its
    /// save builds on while its list does not hold the record (see declared_form.hpp).
    std::map<std::string, std::any, std::less<>> form_bases;

    // Login and session.
    ContextValue<std::string> server_url;
    std::string login_username;
    std::string login_password;
    /// The health check of the address typed.
    Scoped<ConnectionTest, Scope::Server> connection_test;
    std::optional<std::string> login_error;
    std::optional<SessionConflictInfo> session_conflict;
    bool login_in_progress = false;
    std::shared_ptr<api::ApiClient> api;
    std::optional<UserDto> user;
    std::optional<ClientControlDto> server_control;
    std::optional<std::string> operator_name;
    std::optional<UpdateInfoDto> update_offer;
    std::optional<std::string> update_badge_dismissed;
    bool update_dialog_open = false;
    bool update_in_progress = false;
    std::optional<std::string> update_status;
    std::uint32_t tick_count = 0;
    std::pair<std::int64_t, std::int64_t> live_cursor{-1, -1};
    std::vector<LivePersonDto> live_people;
    /// Server and user of the last successful login: another pair starts the screens afresh.
    std::optional<std::pair<std::string, std::string>> session_owner;

    // Navigation and working period.
    // Navigation and working period: set by `enter…` only.
    ContextValue<Screen> screen{Screen::ControlStation};
    std::vector<Screen> screen_history;
    std::vector<NetworkSummaryDto> networks;
    ContextValue<std::optional<Uuid>> selected_network;
    ContextValue<Date> selected_date;
    ContextValue<std::int32_t> period_year{1970};
    ContextValue<std::uint32_t> period_month{1};
    /// The line and route selected on the map.
    ContextValue<std::optional<Uuid>> selected_line;
    ContextValue<std::optional<Uuid>> selected_route;
    /// Absent: the first roster of the list.
    ContextValue<std::optional<Uuid>> selected_roster_id;

    // Notifications and dialogs.
    std::vector<Toast> toasts;
    std::uint64_t next_toast_id = 1;
    std::optional<PendingConfirmation> pending_confirmation;

    // Control station and day planning.
    std::optional<DayPlanDto> day_plan;
    std::vector<AlertDto> alerts;
    Scoped<std::map<Uuid, std::vector<ReplacementDto>>, Scope::Day> control_replacements;
    DayPlanningTab day_planning_tab{};
    PlanningBoardMode planning_board_mode = PlanningBoardMode::ByDriver;
    Scoped<RecordList<AdaptedTransportPlanDto>, Scope::Network> adapted_plans;
    Form pta_form;
    std::vector<ActualRowDto> actual_rows;
    std::vector<Unavailability> unavailabilities;
    Form unavailability_form;
    std::vector<LeaveRequestDto> leave_requests;
    std::vector<DutyExchangeDto> exchanges;
    std::optional<UnproducedReportDto> unproduced_report;
    std::vector<DriverMessageDto> driver_messages;
    RecordList<Incident> incidents;

    // Staff and fleet.
    RecordList<Driver> drivers;
    RecordList<Vehicle> vehicles;

    // Network map.
    std::optional<NetworkMapDto> network_map;
    Basemap basemap = Basemap::OsmDark;
    MapTool map_tool = MapTool::Select;
    NetworkPanelTab network_panel_tab = NetworkPanelTab::Lines;
    bool show_all_stop_names = false;
    Scoped<std::optional<TravelTimeRulesDto>, Scope::Network> travel_time_rules;
    std::optional<MapConfigDto> map_config;
    /// The map configuration's load answered this session (its failure included): tiles may be asked.
    bool map_config_known = false;
    /// The map configuration last read and the server it came from: a session on that server whose
    /// read fails keeps its tiles.
    std::optional<std::pair<std::string, MapConfigDto>> map_config_read;
    std::string adoption_date_text;

    // Timetable graph.
    std::vector<LineDto> lines;
    ContextValue<std::optional<Uuid>> graph_line;
    std::optional<TimeDistanceGraphDto> line_graph;

    // Vehicle blocks, duties, rosters, agent services.
    std::optional<BlockBoardDto> block_board;
    ContextValue<std::optional<Uuid>> block_line_filter;
    std::optional<DutyBoardDto> duty_board;
    ContextValue<std::optional<Uuid>> duty_pattern;
    Loaded<std::vector<RosterDto>> rosters;
    std::vector<DutySummaryDto> duty_summaries;
    Scoped<std::optional<CrewBoardDto>, Scope::Network> crew_board;

    // Business records.
    RecordList<Segment> segments;
    RecordList<SegmentChain> segment_chains;
    RecordList<ServiceContract> contracts;
    Form contract_form;
    RecordList<Quote> quotes;
    Form quote_form;
    RecordList<Invoice> invoices;
    RecordList<Subcontractor> subcontractors;
    /// The month's statement: another month shows none of it, also when that month's load fails.
    Scoped<SubcontractingDto, Scope::Month> subcontracting_statement;
    RecordList<Customer> customers;

    // Payroll.
    PayrollTab payroll_tab{};
    Scoped<std::optional<PayrollDto>, Scope::Month> payroll;
    Scoped<std::optional<PayrollDto>, Scope::Year> payroll_year;
    Scoped<std::optional<LeaveBalancesDto>, Scope::Year> leave_balances;
    std::optional<AllowanceRulesDto> allowance_rules;

    // Workshop.
    std::uint32_t workshop_tab = 0;
    RecordList<WorkOrder> work_orders;
    /// The workshop load's other lists: its work orders and parts are `work_orders` and `parts`.
    WorkshopData workshop_lists;
    Form work_order_form;
    RecordList<MaintenancePlan> maintenance_plans;
    /// The spare parts in stock.
    RecordList<Part> parts;
    std::vector<VehicleCheckDto> vehicle_checks;
    Loaded<CheckListDto> check_list;

    // Settings.
    SettingsTab settings_tab{};
    RecordList<Establishment> establishments;
    RecordList<VehicleCategory> vehicle_categories;
    RecordList<UserDto> user_accounts;
    std::vector<DriverAccountDto> driver_accounts;
    std::vector<DriverCredentialsDto> driver_credentials;
    Loaded<DriverAppSettings> driver_app_settings;
    std::string audit_filter;
    std::vector<AuditEntryDto> audit_entries;
    Form user_account_form;
    Form password_form;

    // Reply contexts: the session number, form instances, writes in flight, ordered channels.
    ReplyBook replies;
    /// The reads of the screens' loads still out.
    ScreenReads screen_reads;

    // Entry points.
    /// The initial state and the first task (the health check of the server address).
    [[nodiscard]] static std::pair<App, Task> boot();
    [[nodiscard]] static std::pair<App, Task> boot(Services services);
    [[nodiscard]] Task update(Message message);
    [[nodiscard]] ui::Element view() const;
    [[nodiscard]] std::string title() const;
    [[nodiscard]] ui::Theme theme() const;
    [[nodiscard]] float scale_factor() const;
    [[nodiscard]] Subscription subscription() const;

    // Update-step helpers shared by the group files.
    /// An error toast, or the end of the session for the kinds that make it unusable.
    void handle_api_error(api::ApiError error);
    /// Every load of the current screen, as one batch.
    [[nodiscard]] Task reload_screen();
    /// Whether a read of a load of the screen shown is still out.
    [[nodiscard]] bool loading() const { return screen_reads.out(screen); }
    void push_toast(ToastKind kind, std::string text);
    void expire_toasts();
    /// Ends the session locally: client, user and every secret are dropped at once
    /// (app/update/app_steps.cpp, with the forms and rules it uses).
    void end_session();
    /// The window closes: files holding secrets leave the temporary folder.
    void closing();
    /// The window asks to close: while writes still wait to be sent, the confirmation that says
    /// so, and the window stays; nothing when it may close.
    [[nodiscard]] std::optional<Message> hold_close() const;
    /// The user chose to close with writes still waiting.
    bool close_confirmed = false;
    /// The key a load of the current selection carries.
    [[nodiscard]] LoadKey current_key() const;
    /// Screens back to their start values (login as another user or on another server).
    void reset_screens();
    /// Marks the settings changed: the update step then has them written on the runtime.
    void save_settings() { settings_changed = true; }
    /// The write of the settings marked changed, as a job for the runtime; none when unchanged.
    [[nodiscard]] Task take_settings_write();
    /// The blocking rule of the update offer.
    [[nodiscard]] bool update_is_blocking() const;
    /// The start values of the screen fields (app/update/app_steps.cpp).
    void init_screens();

    // Reply contexts (app/state/replies.cpp).
    /// Whether the reload of the screen shown reads this channel.
    [[nodiscard]] bool screen_reads_channel(std::string_view channel) const;
    /// Whether `read_of` can read this channel under a write's context.
    [[nodiscard]] static bool readable_channel(std::string_view channel);
    /// The read of `channel` under the scope values `write` was made under (its network, line,
    /// day), the others as they are now; none for a channel it cannot read.
    [[nodiscard]] Task read_of(const std::string& channel, const ReplyContext& write);
    /// The read an accepted write whose result only the server knows waits for: its own
    /// (`Confirm::read_again`), else a read of each of its channels under its context.
    [[nodiscard]] Task read_after(const ReplyContext& write);
    /// `read` started now under the scope values of `write` (its day), not those shown.
    [[nodiscard]] Task read_under(Task read, const ReplyContext& write);
    /// The task with every job's reply tied to the current values of `within`: the update step
    /// drops a reply whose context changed since. A write already in flight gives no task.
    [[nodiscard]] Task within(Task task, const Within& within);
    /// A new instance of the form (opened, filled for a record, or "Nouveau …"); a save reply of
    /// an earlier instance is dropped.
    std::uint64_t open_form(std::string_view form);
    /// Whether the write with this operation key is in flight (its button waits).
    [[nodiscard]] bool writing(std::string_view operation) const;
    [[nodiscard]] bool writing(const OpKey& op) const { return writing(std::string_view(op.text())); }
    /// The write as a task whose replies carry `within` and end the write `op`; nothing while a
    /// write with that key is in flight. The only way a `WriteJob` runs. A write that changes a
    /// loaded record says what its acceptance makes of it (`Confirm`); the others cannot.
    [[nodiscard]] Task start_write(WriteJob job, const Confirms& op, Confirm confirm, Within within = {});
    /// A create that changes another loaded record: what its acceptance makes of that record.
    [[nodiscard]] Task start_write(WriteJob job, const CreatesChanging& op, Confirm confirm, Within within = {}) {
        return start_keyed(std::move(job), op, std::move(within).confirming(std::move(confirm)));
    }
    template <Effect E>
        requires(E != Effect::Confirms)
    [[nodiscard]] Task start_write(WriteJob job, const Op<E>& op, Within within = {}) {
        within.deletes = E == Effect::Deletes;
        return start_keyed(std::move(job), op, std::move(within));
    }
    /// A write whose body is built from its records' base when it is sent: `build` captures what
    /// the press asked (the record ids, the typed fields, the shift) and reads nothing of the
    /// selection or the screen. Sent at once when its records are free, else kept as it is and
    /// sent once they are, for the context of its press.
    [[nodiscard]] Task start_write(WriteBuild build, const OpKey& op, Within within = {});
    /// The record `key` a write builds on when it is sent: its newest copy, `loaded` (the record as
    /// loaded now) or the one its last accepted write left, whichever is newer; null when neither.
    template <class T>
    [[nodiscard]] const T* record_base(std::string_view key, const T* loaded) const {
        const auto it = replies.confirmed.find(key);
        if (it == replies.confirmed.end()) return loaded;
        const T* kept = std::any_cast<T>(&it->second.record);
        // A record created, as its create or a later write of it left it.
        if (const auto* made = std::any_cast<RecordMade>(&it->second.record)) kept = std::any_cast<T>(&made->record);
        if (!kept || (loaded && loaded_at(key, it->second) >= it->second.at)) return loaded;
        return kept;
    }
    /// The time of the loaded copy of `key`: its last patch, or the start of the last read applied
    /// of the channels that hold it.
    [[nodiscard]] std::uint64_t loaded_at(std::string_view key, const ReplyBook::KeptCopy& kept) const;
    /// Keeps `record` as the copy of `key` known at `at`, unless a newer one is kept; `lays` lays
    /// it over the reads of `channels` (none: as those reads lay their records).
    void keep_copy(std::string key, std::any record, std::uint64_t at, std::vector<std::string> channels,
                   std::vector<std::pair<Scope, std::string>> values, LayCopy lays = {});
    /// Whether a write of this key waits for its records (its button says it waits).
    [[nodiscard]] bool write_waits(std::string_view operation) const;
    [[nodiscard]] bool write_waits(const OpKey& op) const { return write_waits(std::string_view(op.text())); }
    /// The records the waiting writes are for, each once, in the order asked: the writes waiting
    /// for their records, then the saves waiting for a list.
    [[nodiscard]] std::vector<std::string> waiting_names() const;
    /// How a waiting write names its record when its press did not ("Course", "Journée").
    [[nodiscard]] std::string record_label(std::string_view record) const;
    /// Whether a write of `record` (or of a record around it) is in flight, or its accepted write
    /// waits for a read.
    [[nodiscard]] bool record_busy(std::string_view record) const;
    /// What a write's reply tells the user, shown whatever the screen became: an error toast (the
    /// record named when the reply is `stale`), or the success toast and a reload of the screen.
    [[nodiscard]] Task settle_write(const WriteOutcome& outcome, bool stale);
    /// A batch's refusal: the record refused named, and how many were saved before it.
    [[nodiscard]] std::string batch_refusal_text(const BatchPart& part, std::string_view refusal) const;
    /// The current text of one scope.
    [[nodiscard]] std::string scope_value(Scope scope) const;
    /// An accepted write's `Confirm`: what it sent becomes the loaded record, and older reads of
    /// it are dropped; a refusal takes back what its gesture showed. A batch refused midway is
    /// accepted for the records it saved before the refusal.
    void confirm_write(const ReplyContext& context, const Message& m, const WriteOutcome& outcome);
    /// Why a reply with this context is stale, or nothing when it is current.
    [[nodiscard]] std::optional<std::string> stale_reason(const ReplyContext& context) const;
    /// The read channel of a reply: the one its task named, else its type's (and record's); nothing
    /// for a message no task sent or an unordered reply.
    [[nodiscard]] static std::optional<std::string> read_channel(const ReplyContext& context, const Message& m);
    /// Why a read's reply comes too late (a read of its channel started later was applied), or
    /// nothing. A write's reply is never late.
    [[nodiscard]] std::optional<std::string> order_reason(const ReplyContext& context, const Message& m) const;
    /// A read dropped as older than an accepted write's patch of its channel, the first since that
    /// patch: the screen is read again, so what the read would have brought is not lost.
    [[nodiscard]] bool dropped_for_a_patch(const ReplyContext& context, const Message& m);
    /// Ends every reply of the session: the next one gets a new number.
    void close_session_replies();

    // The working context (app/state/context.cpp). Entering a context with another value than
    // its current one leaves every `Scoped` state it owns empty; the contexts inside it are left
    // too (a network's lines, roster and map selection; a map line's route; a year's months).
    /// Network, GraphLine, MapLine, MapRoute, Roster, BlockLine or DutyPattern.
    void enter(Scope scope, std::optional<Uuid> id);
    void enter_day(const Date& day);
    void enter_month(std::int32_t year, std::uint32_t month);
    void enter_screen(Screen target);
    void enter_server(std::string address);
    /// The contexts as they are now.
    [[nodiscard]] ContextStamp context_stamp() const;

    /// The state when it was put in the contexts current now, else null.
    template <class T, Scope S>
    [[nodiscard]] const T* get(const Scoped<T, S>& slot) const {
        return slot.value_ && slot.stamp_.holds(context_stamp(), S) ? &*slot.value_ : nullptr;
    }
    template <class T, Scope S>
    [[nodiscard]] T* get(Scoped<T, S>& slot) const {
        return slot.value_ && slot.stamp_.holds(context_stamp(), S) ? &*slot.value_ : nullptr;
    }
    /// The state, or its empty value when it belongs to other contexts.
    template <class T, Scope S>
    [[nodiscard]] const T& read(const Scoped<T, S>& slot) const {
        static const T empty{};
        const T* v = get(slot);
        return v ? *v : empty;
    }
    /// The state to change in place: an empty one, stamped now, when it belongs to other contexts.
    template <class T, Scope S>
    T& edit(Scoped<T, S>& slot) {
        if (T* v = get(slot)) return *v;
        return put(slot, T{});
    }
    /// Replaces the state, stamped with the contexts current now.
    template <class T, Scope S>
    T& put(Scoped<T, S>& slot, std::type_identity_t<T> value) {
        slot.value_ = std::move(value);
        slot.stamp_ = context_stamp();
        return *slot.value_;
    }
    template <class T, Scope S>
    void drop(Scoped<T, S>& slot) {
        slot.value_.reset();
    }

private:
    [[nodiscard]] Task start_keyed(WriteJob job, const OpKey& op, Within within);
    [[nodiscard]] Task start_built(std::string key, WriteBuild build, Within within);
    /// Builds the write and starts it with the context of its press.
    [[nodiscard]] Task send_built(const WriteBuild& build, Within within, ReplyContext press);
    /// The context a task started now within `within` carries.
    [[nodiscard]] ReplyContext capture(const Within& within);
    [[nodiscard]] Task launch(Task task, const Within& within, ReplyContext context);
    /// A write of one of `records` is out, awaits a read, or waits already: a new one waits behind.
    [[nodiscard]] bool waits_behind(const std::vector<std::string>& records) const;
    /// A read of `channel` landed: a success frees the records whose accepted writes waited for
    /// it; a failure keeps them waiting, and says so once when a write waits for one of them.
    void read_landed(const std::string& channel, const ReplyContext& read, bool succeeded);
    /// A read of `channel` was applied and succeeded: the loaded copies of its records are from its
    /// start, and the kept copies older than it go.
    void read_applied(const std::string& channel, const ReplyContext& read);
    /// A read dropped as it landed where another context is shown (another day), which the
    /// records of an accepted write made under its context await: it keeps their bases
    /// (`Confirm::keep_bases`) and frees them. Whether it freed one.
    bool read_elsewhere(const ReplyContext& read, const Message& m);
    /// A read of `channel` landed where another context is shown, for records awaiting it: the
    /// records the waiting writes build on are kept as it holds them.
    void keep_read_copies(const std::string& channel, const Message& m, std::uint64_t started);
    /// A read of `channel` failed that records await: it is read once more under the same values.
    [[nodiscard]] Task read_failed(const std::string& channel, const ReplyContext& read);
    /// A write of `record` now waits: the user is told once when the read it waits for failed.
    void tell_awaited_read(std::string_view record);
    /// The waiting writes of the records now free, asked again.
    [[nodiscard]] Task ask_waiting_writes();
    /// A write's outcome: an accepted delete's records are gone, any other accepted write's are there.
    void note_gone(const ReplyContext& context, const WriteOutcome& outcome);
    /// The waiting write `i` is dropped when one of its records was deleted since its press, said
    /// once with its record's name (a delete of it, silently): whether it was.
    bool drop_if_gone(std::size_t i);
    /// Whether a waiting write carries `record` (or a record inside or around it).
    [[nodiscard]] bool waited_on(std::string_view record) const;
    /// How many times each scope was entered with a new value.
    std::array<std::uint64_t, kScopeCount> entered_{};
    void left(Scope scope);
};

/// The keyboard filter: Ctrl+any key, or Escape, F1 and F5 alone.
[[nodiscard]] std::optional<Message> keyboard_event_to_message(const ui::event::KeyPressed& e);

/// "05/03/2026".
[[nodiscard]] std::string format_form_date(const Date& d);

/// The generator's route: the picked one while the loaded graph lists it, else the graph's first;
/// none without a route.
[[nodiscard]] const GraphRouteDto* generator_route_of(const App& app);
/// The generator's regime, chosen like its route.
[[nodiscard]] const ServicePatternDto* generator_pattern_of(const App& app);

}  // namespace melvora::app
