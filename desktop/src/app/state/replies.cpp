// Reply contexts: stamping a task's replies and telling a stale reply.
#include "app/state/app.hpp"

#include <algorithm>

#include "app/message/blocks.hpp"
#include "app/message/day_planning.hpp"
#include "app/message/duties.hpp"
#include "app/message/graph.hpp"
#include "app/message/map.hpp"
#include "app/message/records.hpp"
#include "app/message/rosters.hpp"
#include "app/state/graph_state.hpp"
#include "app/message/settings.hpp"
#include "app/runtime/reply_context.hpp"
#include "app/state/laid_reads.hpp"
#include "app/state/rosters_state.hpp"
#include "app/tasks/screen_tasks.hpp"
#include "app/tasks/session_tasks.hpp"
#include "text/format.hpp"

namespace melvora::app {

const char* scope_name(Scope one) {
    switch (one) {
        case Scope::Network: return "network";
        case Scope::Day: return "day";
        case Scope::Month: return "month";
        case Scope::Year: return "year";
        case Scope::GraphLine: return "graph line";
        case Scope::MapLine: return "map line";
        case Scope::MapRoute: return "map route";
        case Scope::Roster: return "roster";
        case Scope::BlockLine: return "block line";
        case Scope::DutyPattern: return "duty pattern";
        case Scope::Screen: return "screen";
        case Scope::Server: return "server";
        case Scope::None: break;
    }
    return "none";
}

std::string unanswered_record(std::string_view form, const SentCreate& c) {
    // Appended, not concatenated: GCC 12 sees the temporaries of `+` out of bounds (-Warray-bounds).
    const std::string id = c.id.to_string();
    std::string record;
    record.reserve(form.size() + 1 + id.size());
    record.append(form).append(1, ':').append(id);
    return record;
}

void ReplyContext::merge(const ReplyContext& more) {
    if (!session) session = more.session;
    for (const auto& v : more.values) {
        bool held = false;
        for (const auto& mine : values) held = held || mine.first == v.first;
        if (!held) values.push_back(v);
    }
    if (!form) {
        form = more.form;
        form_entries = more.form_entries;
    }
    if (!write) write = more.write;
    if (started == 0) started = more.started;
    if (channel.empty()) channel = more.channel;
    if (!sent) sent = more.sent;
    if (what.empty()) what = more.what;
    if (!confirm) confirm = more.confirm;
    if (!sent_records) sent_records = more.sent_records;
    if (records.empty()) records = more.records;
    waited = waited || more.waited;
    deletes = deletes || more.deletes;
}

namespace {

std::string replies_text_of(const std::optional<Uuid>& id) { return id ? id->to_string() : std::string(); }

/// Every job of `task` returns its message with `context` merged into the one it carries.
void stamp(Task& task, const ReplyContext& context) {
    for (Task::Item& item : task.items()) {
        if (item.kind != Task::Item::Kind::Job) continue;
        item.job = [job = std::move(item.job), context]() {
            ui::AnyMessage any = job();
            if (Message* m = any.get_if<Message>()) {
                auto merged = std::make_shared<ReplyContext>(m->context() ? *m->context() : ReplyContext{});
                merged->merge(context);
                m->set_context(std::move(merged));
            }
            return any;
        };
    }
}

}  // namespace

std::string App::scope_value(Scope scope) const {
    switch (scope) {
        case Scope::Network: return replies_text_of(selected_network);
        case Scope::Day: return selected_date->to_string();
        case Scope::Month: return std::to_string(period_year) + "-" + std::to_string(period_month);
        case Scope::Year: return std::to_string(period_year);
        case Scope::GraphLine: return replies_text_of(graph_line);
        case Scope::MapLine: return replies_text_of(selected_line);
        case Scope::MapRoute: return replies_text_of(selected_route);
        case Scope::Roster: return replies_text_of(selected_roster_id);
        case Scope::BlockLine: return replies_text_of(block_line_filter);
        case Scope::DutyPattern: return replies_text_of(duty_pattern);
        case Scope::Screen: return std::to_string(static_cast<int>(screen.get()));
        case Scope::Server: return server_url;
        case Scope::None: break;
    }
    return {};
}

ReplyContext App::capture(const Within& w) {
    ReplyContext context;
    context.session = w.outlives_session ? 0 : replies.session;
    for (Scope one : kScopes)
        if (has_scope(w.scopes, one)) context.values.emplace_back(one, scope_value(one));
    if (!w.form_key.empty()) {
        auto it = replies.forms.find(w.form_key);
        // A form never opened is its first instance.
        if (it == replies.forms.end()) it = replies.forms.emplace(w.form_key, replies.next_token++).first;
        context.form = {w.form_key, it->second};
        for (Scope one : kScopes)
            if (has_scope(w.scopes, one)) context.form_entries.emplace_back(one, entered_[scope_index(one)]);
    }
    return context;
}

Task App::within(Task task, const Within& w) { return launch(std::move(task), w, capture(w)); }

Task App::launch(Task task, const Within& w, ReplyContext context) {
    const bool replies_come = std::any_of(task.items().begin(), task.items().end(),
                                          [](const Task::Item& i) { return i.kind == Task::Item::Kind::Job; });
    // A write with no reply to end it would wait for ever.
    if (!w.write_key.empty() && replies_come) {
        if (writing(w.write_key)) return Task::none();
        const std::uint64_t token = replies.next_token++;
        replies.writes[w.write_key] = token;
        context.write = {w.write_key, token};
        for (const std::string& record : w.records) ++replies.records_writing[record];
        context.records = w.records;
        context.deletes = w.deletes;
    }
    context.sent = w.sent_edits;
    context.what = w.what;
    context.confirm = w.confirm;
    // What the write sends of its records, from their base now: the base of a write that waits
    // on them once it is accepted.
    if (context.write && w.confirm && w.confirm->sends)
        context.sent_records = std::make_shared<const RecordCopies>(w.confirm->sends(*this));
    if (replies_come) context.started = replies.next_token++;
    if (w.screen_load && replies_come)
        screen_reads.started(context.started, screen,
                             std::count_if(task.items().begin(), task.items().end(),
                                           [](const Task::Item& i) { return i.kind == Task::Item::Kind::Job; }));
    context.channel = w.channel;
    stamp(task, context);
    return task;
}

namespace {

/// The write built at the press, sent as it is.
WriteBuild built_at_press(WriteJob job, std::optional<Confirm> confirm) {
    auto held = std::make_shared<std::optional<BuiltWrite>>(BuiltWrite{std::move(job), std::move(confirm)});
    return [held](App&) { return std::exchange(*held, std::nullopt); };
}

/// `key` is `record` or a record inside it ("day:…/item:…" inside "day:…").
/// `record` is "kind:*", every record of its kind ("trip:*": every trip).
bool every_of_kind(std::string_view record) { return record.size() > 2 && record.ends_with(":*"); }

bool inside_record(std::string_view key, std::string_view record) {
    if (every_of_kind(record)) return key.starts_with(record.substr(0, record.size() - 1));
    return key == record || (key.size() > record.size() && key.starts_with(record) && key[record.size()] == '/');
}
bool related_records(std::string_view a, std::string_view b) { return inside_record(a, b) || inside_record(b, a); }

/// The scopes a read of `channel` is made under (`App::read_of`): a write that waits for that read
/// is made under them, so the read its outcome starts, and only a read under the same values,
/// holds its records, whatever is shown when it lands.
Scope read_scopes(std::string_view channel) {
    const auto is = [&]<class T>() { return channel == Message::channel_of<T>(); };
    if (is.template operator()<DayPlanLoaded>()) return Scope::Day;
    if (is.template operator()<NetworkLoaded>() || is.template operator()<CrewPatternsLoaded>()) return Scope::Network;
    if (is.template operator()<LineGraphLoaded>()) return Scope::Network | Scope::GraphLine | Scope::Day;
    if (is.template operator()<VehicleBlocksLoaded>()) return Scope::Network | Scope::Day | Scope::BlockLine;
    if (is.template operator()<DriverDutiesLoaded>()) return Scope::Network | Scope::Day | Scope::DutyPattern;
    return Scope::None;
}

}  // namespace

Task App::start_keyed(WriteJob job, const OpKey& op, Within w) {
    return start_built(op.text(), built_at_press(std::move(job), std::nullopt), std::move(w));
}

Task App::start_write(WriteJob job, const Confirms& op, Confirm confirm, Within w) {
    if (confirm.awaits_read)
        for (const std::string& channel : confirm.channels) w = w.in(read_scopes(channel));
    return start_built(op.text(), built_at_press(std::move(job), std::move(confirm)), std::move(w));
}

Task App::start_write(WriteBuild build, const OpKey& op, Within w) {
    return start_built(op.text(), std::move(build), std::move(w));
}

bool App::waits_behind(const std::vector<std::string>& records) const {
    for (const std::string& record : records) {
        if (record_busy(record)) return true;
        for (const WaitingWrite& waiting : replies.waiting)
            for (const std::string& other : waiting.within.records)
                if (related_records(record, other)) return true;
    }
    return false;
}

Task App::start_built(std::string key, WriteBuild build, Within w) {
    w.write_key = std::move(key);
    // While a write of its key is out, a second start does nothing: its button waits. One asked
    // while a write of its key waits for its records waits behind it (a second drag of a bar).
    if (writing(w.write_key)) return Task::none();
    if (write_waits(w.write_key) && w.records.empty()) return Task::none();
    // A delete asked again while it waits is the same delete.
    if (w.deletes && std::any_of(replies.waiting.begin(), replies.waiting.end(), [&](const WaitingWrite& other) {
            return other.key == w.write_key && other.within.records == w.records;
        }))
        return Task::none();
    if (!write_waits(w.write_key) && !waits_behind(w.records)) {
        ReplyContext now = capture(w);
        return send_built(build, std::move(w), std::move(now));
    }
    // It waits as the press made it: its records, its edits and its context.
    ReplyContext press = capture(w);
    std::string name = !w.what.empty() ? w.what : record_label(w.records.front());
    if (w.what.empty()) w.what = name;
    for (const std::string& record : w.records) tell_awaited_read(record);
    replies.waiting.push_back(WaitingWrite{w.write_key, std::move(build), std::move(w), std::move(press), std::move(name)});
    return Task::none();
}

Task App::send_built(const WriteBuild& build, Within w, ReplyContext press) {
    std::optional<BuiltWrite> built = build(*this);
    if (!built) return Task::none();
    if (built->confirm) w = w.confirming(std::move(*built->confirm));
    Task task = launch(std::move(built->job.task_), w, std::move(press));
    if (built->sent) built->sent(*this);
    return task;
}

std::vector<std::string> App::waiting_names() const {
    std::vector<std::string> names;
    const auto add = [&](std::string name) {
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
    };
    for (const WaitingWrite& w : replies.waiting) add(w.name);
    return names;
}

bool App::write_waits(std::string_view operation) const {
    return std::any_of(replies.waiting.begin(), replies.waiting.end(), [&](const WaitingWrite& w) { return w.key == operation; });
}

std::string App::record_label(std::string_view record) const {
    // The innermost record names it: "day:…/item:…" is the item.
    if (const auto inside = record.rfind('/'); inside != std::string_view::npos) record = record.substr(inside + 1);
    static constexpr std::pair<std::string_view, std::string_view> kNouns[] = {
        {"trip:", "Course"},
        {"regime:", "Régime"},
        {"stop:", "Arrêt"},
        {"link:", "Tronçon"},
        {"route:", "Itinéraire"},
        {"line:", "Ligne"},
        {"day:", "Journée"},
        {"item:", "Affectation"},
        {"vehicle-block:", "Journée véhicule"},
        {"block-trip:", "Course"},
        {"driver-duty:", "Service agent"},
        {"duty-trip:", "Course"},
        {"trip-relief:", "Relève"},
        {"travel-time-rules:", "Règles réseau"},
        {"day-note:", "Main courante"},
        {"allowance-rules", "Règles de paie"},
        {"leave-balances", "Soldes de congés"},
        {"work-rules", "Règles de travail"},
        {"users:", "Compte utilisateur"},
        {"driver-account:", "Compte conducteur"},
        {"driver-app-settings", "Application conducteurs"},
    };
    // The code of a record loaded on the screen: "Course « A11 »".
    const auto coded = [&](std::string_view noun, const std::string& code) {
        return code.empty() ? std::string(noun) : std::string(noun) + " « " + code + " »";
    };
    const auto id_of = [&](std::string_view prefix) { return Uuid::parse(record.substr(prefix.size())); };
    if (record.starts_with("trip:") && line_graph)
        if (const auto id = id_of("trip:"))
            for (const GraphTripDto& t : line_graph->trips)
                if (t.id == *id) return coded("Course", t.code);
    if (record.starts_with("stop:") && network_map)
        if (const auto id = id_of("stop:"))
            for (const MapStopDto& s : network_map->stops)
                if (s.id == *id) return coded("Arrêt", s.name);
    // A day board's item by its service's code: "Affectation « C1 »".
    if (record.starts_with("item:") && day_plan)
        if (const auto id = id_of("item:"))
            for (const CirculationDto& c : day_plan->circulations)
                if (c.segmentId == *id) return coded("Affectation", c.code);
    if (record.starts_with("route:") && network_map)
        if (const auto id = id_of("route:"))
            for (const MapLineDto& l : network_map->lines)
                for (const MapRouteDto& r : l.routes)
                    if (r.id == *id) return coded("Itinéraire", r.name.empty() ? r.code : r.name);
    if (record.starts_with("line:") && network_map)
        if (const auto id = id_of("line:"))
            for (const MapLineDto& l : network_map->lines)
                if (l.id == *id) return coded("Ligne", l.code);
    for (const auto& [prefix, noun] : kNouns)
        if (record.starts_with(prefix)) return std::string(noun);
    return "Modification";
}

bool App::record_busy(std::string_view record) const {
    const auto busy = [&](std::string_view key) {
        auto it = replies.records_writing.find(key);
        return (it != replies.records_writing.end() && it->second > 0) ||
               replies.records_awaiting.find(key) != replies.records_awaiting.end();
    };
    // A record is busy while a record inside it is ("day:…" while an item of the day is written),
    // and every record of a kind ("trip:*") while one of them is.
    const auto inner_busy = [&](std::string_view around) {
        const std::string prefix = every_of_kind(around) ? std::string(around.substr(0, around.size() - 1)) : std::string(around) + "/";
        for (auto it = replies.records_writing.lower_bound(prefix); it != replies.records_writing.end() && it->first.starts_with(prefix); ++it)
            if (it->second > 0) return true;
        auto a = replies.records_awaiting.lower_bound(prefix);
        return a != replies.records_awaiting.end() && a->first.starts_with(prefix);
    };
    if (inner_busy(record)) return true;
    // A record inside another ("day:…/item:…") is busy while the one around it is, and while
    // every record of its kind is.
    for (std::string_view key = record;;) {
        if (busy(key)) return true;
        if (const auto colon = key.find(':'); colon != std::string_view::npos && !every_of_kind(key))
            if (busy(std::string(key.substr(0, colon + 1)) + "*")) return true;
        const auto inside = key.rfind('/');
        if (inside == std::string_view::npos) return false;
        key = key.substr(0, inside);
    }
}

namespace {

constexpr const char* kAwaitsRead =
    "Modification en attente : les données changées par l'enregistrement précédent n'ont pas pu être relues. "
    "Elle sera envoyée dès qu'elles le seront : actualisez (F5).";

}  // namespace

namespace {

/// Whether `read` was made under another value of a scope the awaited write was made under.
bool under_other_values(const ReplyBook::AwaitedRead& awaited, const ReplyContext& read) {
    for (const auto& [scope, value] : awaited.context)
        for (const auto& [read_scope, read_value] : read.values)
            if (read_scope == scope && read_value != value) return true;
    return false;
}

}  // namespace

namespace {

std::optional<std::string> value_in(const ReplyContext& c, Scope scope) {
    for (const auto& [s, v] : c.values)
        if (s == scope) return v;
    return std::nullopt;
}

}  // namespace

bool App::readable_channel(std::string_view channel) {
    static const std::string kReadable[] = {
        Message::channel_of<LineGraphLoaded>(),  Message::channel_of<NetworkLoaded>(),     Message::channel_of<DayPlanLoaded>(),
        Message::channel_of<CrewPatternsLoaded>(), Message::channel_of<InvoicesLoaded>(),  Message::channel_of<VehicleBlocksLoaded>(),
        Message::channel_of<DriverDutiesLoaded>(), Message::channel_of<SettingsDataLoaded>()};
    return std::find(std::begin(kReadable), std::end(kReadable), channel) != std::end(kReadable);
}

bool App::screen_reads_channel(std::string_view channel) const {
    const auto is = [&]<class T>() { return channel == Message::channel_of<T>(); };
    switch (screen.get()) {
        case Screen::ControlStation:
        case Screen::DayPlanning: return is.template operator()<DayPlanLoaded>();
        case Screen::NetworkMap: return is.template operator()<NetworkLoaded>();
        case Screen::Graph: return is.template operator()<LineGraphLoaded>() && graph_line.get().has_value();
        case Screen::VehicleBlocks: return is.template operator()<VehicleBlocksLoaded>();
        case Screen::DriverDuties: return is.template operator()<DriverDutiesLoaded>();
        case Screen::AgentServices: return is.template operator()<CrewPatternsLoaded>();
        case Screen::Invoices: return is.template operator()<InvoicesLoaded>();
        case Screen::Settings: return is.template operator()<SettingsDataLoaded>();
        default: return false;
    }
}

Task App::read_of(const std::string& channel, const ReplyContext& write) {
    if (!api) return Task::none();
    // A scope the write was made under takes its value then; any other, the value now.
    const auto id_of = [&](Scope scope, const std::optional<Uuid>& now) -> std::optional<Uuid> {
        const std::optional<std::string> v = value_in(write, scope);
        if (!v) return now;
        auto id = Uuid::parse(*v);
        if (!id) return std::nullopt;
        return *id;
    };
    const std::optional<Uuid> network = id_of(Scope::Network, selected_network);
    const std::optional<std::string> day_text = value_in(write, Scope::Day);
    Date day = selected_date;
    if (day_text)
        if (auto d = parse_date(*day_text)) day = *d;
    Task read;
    if (channel == Message::channel_of<DayPlanLoaded>()) read = task_load_day_plan(api, day);
    else if (channel == Message::channel_of<InvoicesLoaded>()) read = task_load_invoices(api);
    else if (channel == Message::channel_of<SettingsDataLoaded>()) read = task_load_settings_data(api);
    else if (!network) return Task::none();
    else if (channel == Message::channel_of<NetworkLoaded>()) read = task_load_network_map(api, *network);
    else if (channel == Message::channel_of<CrewPatternsLoaded>())
        read = task_load_network_crew_board(api, *network, rosters_screen->crew_pattern_of(network));
    else if (channel == Message::channel_of<VehicleBlocksLoaded>())
        read = task_load_block_board(api, *network, day, id_of(Scope::BlockLine, block_line_filter));
    else if (channel == Message::channel_of<DriverDutiesLoaded>())
        read = task_load_duty_board(api, *network, day, id_of(Scope::DutyPattern, duty_pattern));
    else if (channel == Message::channel_of<LineGraphLoaded>()) {
        const std::optional<Uuid> line = id_of(Scope::GraphLine, graph_line);
        if (!line) return Task::none();
        read = task_load_line_graph(api, *network, *line, day);
    } else {
        return Task::none();
    }
    return read_under(std::move(read), write);
}

Task App::read_after(const ReplyContext& write) {
    if (write.confirm->read_again) return write.confirm->read_again(*this, write);
    std::vector<Task> reads;
    for (const std::string& channel : write.confirm->channels) reads.push_back(read_of(channel, write));
    return Task::batch(std::move(reads));
}

Task App::read_under(Task read, const ReplyContext& write) {
    ReplyContext context = capture(Within{});
    context.values = write.values;
    return launch(std::move(read), Within{}, std::move(context));
}

bool App::read_elsewhere(const ReplyContext& read, const Message& m) {
    const std::optional<std::string> channel = read.started != 0 && m.succeeded() ? read_channel(read, m) : std::nullopt;
    if (!channel) return false;
    bool freed = false;
    for (auto it = replies.records_awaiting.begin(); it != replies.records_awaiting.end();) {
        const ReplyBook::AwaitedRead& awaited = it->second;
        if (awaited.context.empty() || read.started < awaited.from || under_other_values(awaited, read) ||
            std::find(awaited.channels.begin(), awaited.channels.end(), *channel) == awaited.channels.end()) {
            ++it;
            continue;
        }
        if (awaited.keep_bases) awaited.keep_bases(*this, m);
        else keep_read_copies(*channel, m, read.started);
        it = replies.records_awaiting.erase(it);
        freed = true;
    }
    return freed;
}

void App::keep_read_copies(const std::string& channel, const Message& m, std::uint64_t started) {
    // The records the waiting writes build on, as the read holds them (the keys of the update
    // folders: "trip:<id>", "stop:<id>"…).
    const auto keep = [&](std::string key, std::any record) {
        if (waited_on(key)) keep_copy(std::move(key), std::move(record), started, {channel}, {});
    };
    if (const auto* graph = m.get_if<LineGraphLoaded>(); graph && graph->result) {
        for (const GraphTripDto& t : graph->result->trips) keep("trip:" + t.id.to_string(), t);
    } else if (const auto* blocks = m.get_if<VehicleBlocksLoaded>(); blocks && blocks->result) {
        for (const VehicleBlockDto& b : blocks->result->blocks) keep("vehicle-block:" + b.id.to_string(), b);
    } else if (const auto* duties = m.get_if<DriverDutiesLoaded>(); duties && duties->result) {
        for (const DutyDto& d : duties->result->duties) keep("driver-duty:" + d.id.to_string(), d);
    } else if (const auto* map = m.get_if<NetworkLoaded>(); map && map->result) {
        for (const MapStopDto& s : map->result->stops) keep("stop:" + s.id.to_string(), s);
        for (const MapLinkDto& l : map->result->links) keep("link:" + l.id.to_string(), l);
        for (const MapLineDto& l : map->result->lines) {
            keep("line:" + l.id.to_string(), l);
            for (const MapRouteDto& r : l.routes) keep("route:" + r.id.to_string(), r);
        }
    }
}

Task App::read_failed(const std::string& channel, const ReplyContext& read) {
    bool again = false;
    for (auto& [record, awaited] : replies.records_awaiting) {
        if (read.started < awaited.from || awaited.retried || under_other_values(awaited, read) ||
            std::find(awaited.channels.begin(), awaited.channels.end(), channel) == awaited.channels.end())
            continue;
        awaited.failed = true;
        awaited.retried = again = true;
    }
    // The writes waiting on them say so once, on the screen shown or where another one is.
    if (again)
        for (const WaitingWrite& w : replies.waiting)
            for (const std::string& record : w.within.records) tell_awaited_read(record);
    // Read once more under the same values; a second failure leaves the waiting writes to say so.
    return again ? read_of(channel, read) : Task::none();
}

void App::read_landed(const std::string& channel, const ReplyContext& read, bool succeeded) {
    const std::uint64_t started = read.started;
    bool tell = false;
    for (auto it = replies.records_awaiting.begin(); it != replies.records_awaiting.end();) {
        ReplyBook::AwaitedRead& awaited = it->second;
        if (started < awaited.from || std::find(awaited.channels.begin(), awaited.channels.end(), channel) == awaited.channels.end() ||
            under_other_values(awaited, read)) {
            ++it;
            continue;
        }
        if (succeeded || awaited.any_read) {
            it = replies.records_awaiting.erase(it);
            continue;
        }
        // Read from before the write, the data is no base: what waits for the record waits on.
        awaited.failed = true;
        const bool waits =
            std::any_of(replies.waiting.begin(), replies.waiting.end(),
                        [&](const WaitingWrite& w) {
                            return std::any_of(w.within.records.begin(), w.within.records.end(),
                                               [&](const std::string& r) { return inside_record(r, it->first); });
                        });
        if (waits && !awaited.told) awaited.told = tell = true;
        ++it;
    }
    if (tell) push_toast(ToastKind::Warning, kAwaitsRead);
}

void App::tell_awaited_read(std::string_view record) {
    bool tell = false;
    const auto told = [&](std::string_view key) {
        if (auto it = replies.records_awaiting.find(key); it != replies.records_awaiting.end() && it->second.failed && !it->second.told)
            it->second.told = tell = true;
    };
    for (std::string_view key = record;;) {
        told(key);
        if (const auto colon = key.find(':'); colon != std::string_view::npos && !every_of_kind(key))
            told(std::string(key.substr(0, colon + 1)) + "*");
        const auto inside = key.rfind('/');
        if (inside == std::string_view::npos) break;
        key = key.substr(0, inside);
    }
    if (tell) push_toast(ToastKind::Warning, kAwaitsRead);
}

Task App::ask_waiting_writes() {
    std::vector<Task> asked;
    // In the order asked; one still waiting holds back the later writes of its records.
    std::vector<std::string> held;
    for (std::size_t i = 0; i < replies.waiting.size();) {
        if (drop_if_gone(i)) continue;
        const WaitingWrite& w = replies.waiting[i];
        bool blocked = writing(w.key);
        for (const std::string& record : w.within.records) {
            blocked = blocked || record_busy(record) ||
                      std::any_of(held.begin(), held.end(), [&](const std::string& h) { return related_records(record, h); });
        }
        if (blocked) {
            held.insert(held.end(), w.within.records.begin(), w.within.records.end());
            ++i;
            continue;
        }
        WaitingWrite going = std::move(replies.waiting[i]);
        replies.waiting.erase(replies.waiting.begin() + static_cast<std::ptrdiff_t>(i));
        going.press.waited = true;
        asked.push_back(send_built(going.build, std::move(going.within), std::move(going.press)));
    }
    return asked.empty() ? Task::none() : Task::batch(std::move(asked));
}

void App::note_gone(const ReplyContext& c, const WriteOutcome& o) {
    if (o.error && !o.done_some()) return;
    for (const std::string& record : c.records) {
        if (!o.did(record)) continue;
        if (c.deletes) replies.gone.insert(record);
        // Written since (made again under its id), the record is there.
        else replies.gone.erase(record);
    }
}

bool App::drop_if_gone(std::size_t i) {
    const WaitingWrite& w = replies.waiting[i];
    const bool gone = std::any_of(w.within.records.begin(), w.within.records.end(), [&](const std::string& record) {
        return std::any_of(replies.gone.begin(), replies.gone.end(), [&](const std::string& g) { return inside_record(record, g); });
    });
    if (!gone) return false;
    // A delete of it is done already; anything else would bring the record back or be refused.
    if (!w.within.deletes) push_toast(ToastKind::Warning, w.name + " : modification non enregistrée, la fiche a été supprimée.");
    replies.waiting.erase(replies.waiting.begin() + static_cast<std::ptrdiff_t>(i));
    return true;
}

bool App::waited_on(std::string_view record) const {
    return std::any_of(replies.waiting.begin(), replies.waiting.end(), [&](const WaitingWrite& w) {
        return std::any_of(w.within.records.begin(), w.within.records.end(),
                           [&](const std::string& r) { return related_records(r, record); });
    });
}

std::uint64_t App::loaded_at(std::string_view key, const ReplyBook::KeptCopy& kept) const {
    std::uint64_t at = 0;
    if (const auto it = replies.patched_records.find(key); it != replies.patched_records.end()) at = it->second;
    for (const std::string& channel : kept.channels)
        if (const auto it = replies.read_starts.find(channel); it != replies.read_starts.end()) at = std::max(at, it->second);
    return at;
}

void App::keep_copy(std::string key, std::any record, std::uint64_t at, std::vector<std::string> channels,
                    std::vector<std::pair<Scope, std::string>> values, LayCopy lays) {
    auto it = replies.confirmed.find(key);
    if (it != replies.confirmed.end() && it->second.at > at) return;
    // A record created since the reads still out started is one they lack: a later copy of it is
    // laid on them as a record made, as written last, of the context it was created in.
    if (it != replies.confirmed.end() && !std::any_cast<RecordMade>(&record) && !std::any_cast<RecordGone>(&record) && !lays)
        if (const auto* made = std::any_cast<RecordMade>(&it->second.record)) {
            record = RecordMade{std::move(record), made->around};
            for (const auto& created_in : it->second.values)
                if (std::none_of(values.begin(), values.end(), [&](const auto& v) { return v.first == created_in.first; }))
                    values.push_back(created_in);
        }
    replies.confirmed.insert_or_assign(std::move(key), ReplyBook::KeptCopy{std::move(record), at, std::move(channels), std::move(values),
                                                                           std::move(lays)});
}

namespace {

/// A copy laid by its write (a declared list read by two loads) stays while a read of one of its
/// channels older than it may still land.
bool laid_on_other_reads(const ReplyBook& replies, const ReplyBook::KeptCopy& kept) {
    return kept.lays && std::any_of(kept.channels.begin(), kept.channels.end(), [&](const std::string& channel) {
               const auto it = replies.read_starts.find(channel);
               return it == replies.read_starts.end() || it->second < kept.at;
           });
}

}  // namespace

void App::read_applied(const std::string& channel, const ReplyContext& read) {
    std::uint64_t& start = replies.read_starts[channel];
    start = std::max(start, read.started);
    // A kept copy older than this read of the same context is what the read brought back.
    std::erase_if(replies.confirmed, [&](const auto& kept) {
        const ReplyBook::KeptCopy& k = kept.second;
        if (k.at >= read.started || std::find(k.channels.begin(), k.channels.end(), channel) == k.channels.end()) return false;
        for (const auto& [scope, value] : k.values)
            for (const auto& [read_scope, read_value] : read.values)
                if (read_scope == scope && read_value != value) return false;
        return !waited_on(kept.first) && !laid_on_other_reads(replies, k);
    });
}

namespace {

/// A create's record named before the server gave it an id ("line:<nil>"): its reply names the
/// record it made.
bool named_before_its_id(const std::string& record) {
    static const std::string nil = ":" + Uuid{}.to_string();
    return record.ends_with(nil);
}

/// A create accepted without the id of the record it made: the create its form keeps
/// (`ReplyBook::creates`) is told by the read of its list started from now on, as after a
/// session's end, and a press of its form waits for that read.
void await_unnamed_create(ReplyBook& replies, const ReplyContext& c) {
    if (!c.write) return;
    for (auto& [form, create] : replies.creates) {
        if (create.session != replies.session || create.write != c.write->first || create.token != c.write->second) continue;
        create.unnamed = true;
        create.checking = false;
        create.answered = false;
        create.read_from = replies.next_token;
        replies.records_awaiting[unanswered_record(form, create)] = {.channels = c.confirm->channels,
                                            .from = replies.next_token,
                                            .any_read = true,
                                            .failed = false,
                                            .told = false,
                                            .context = {},
                                            .keep_bases = {}};
    }
}

/// Whether `record` was deleted by a write accepted after `started`: a write of it sent before
/// that went before the delete on the server, and the record stays gone.
bool gone_since(const ReplyBook& replies, const std::string& record, std::uint64_t started) {
    const auto it = replies.confirmed.find(record);
    return it != replies.confirmed.end() && it->second.at > started && std::any_cast<RecordGone>(&it->second.record);
}

}  // namespace

void App::confirm_write(const ReplyContext& c, const Message& m, const WriteOutcome& o) {
    // A batch refused midway is accepted for the records it saved before the refusal.
    const bool accepted = !o.error || o.done_some();
    // When it landed: its records' copies from then on are newer than any read started before.
    const std::uint64_t accepted_at = accepted ? replies.next_token++ : 0;
    // What it sent is its records' newest copy, wherever the user is now: the base of the next
    // writes of them while the loaded copy is older (another line or day still drawn) or gone.
    // Kept once the patch below is made: the patch builds on the copies as they were before it.
    struct KeepOnLeaving {
        App& app;
        const ReplyContext& c;
        const Message& m;
        const WriteOutcome& o;
        std::uint64_t at;
        bool keep;
        ~KeepOnLeaving() {
            if (!keep) return;
            if (c.sent_records)
                for (const auto& [record, sent] : *c.sent_records) {
                    if (!o.did(record) || gone_since(app.replies, record, c.started)) continue;
                    std::any kept = sent;
                    if (c.confirm->accepted) c.confirm->accepted(kept, m);
                    app.keep_copy(record, std::move(kept), at, c.confirm->channels, c.values, c.confirm->lays);
                }
            // The records a create or a delete made or took away, as its reply tells.
            if (c.confirm->made && !o.error)
                for (auto& [record, made] : c.confirm->made(m))
                    app.keep_copy(record, std::move(made), at, c.confirm->channels, c.values, c.confirm->lays);
        }
    } keep_sent{*this, c, m, o, accepted_at, accepted};
    // What only the server knows of the write (refused after part of it was done, or derived from
    // it): the records' next writes wait for a read of them started after now. A write that reads
    // its records under its own context (`Confirm::read_again`: its day) waits for a read under
    // that context, whatever is shown now.
    const auto await_read = [&](bool own_context) {
        for (const std::string& record : c.records)
            replies.records_awaiting[record] = {.channels = c.confirm->channels,
                                                .from = replies.next_token,
                                                .any_read = false,
                                                .failed = false,
                                                .told = false,
                                                .context = own_context ? c.values : decltype(c.values){},
                                                .keep_bases = own_context ? c.confirm->keep_bases : nullptr};
    };
    const bool awaits = o.error ? o.done_in_part : c.confirm->awaits_read;
    // A write whose read it starts itself waits for a read under its own context.
    const bool own_context = static_cast<bool>(c.confirm->read_again) ||
                             (!c.confirm->channels.empty() &&
                              std::all_of(c.confirm->channels.begin(), c.confirm->channels.end(),
                                          [](const std::string& ch) { return readable_channel(ch); }));
    if (awaits && own_context) await_read(true);
    // A create the client cannot name marks no channel: the older reads of its list land record
    // by record, and the read its outcome starts tells the record it made.
    const bool unnamed = accepted && !o.error && c.confirm->made_unnamed(m);
    if (unnamed) await_unnamed_create(replies, c);
    // Loaded data of another network, day or session is not this write's record; the form it
    // was sent from may have moved on: the record is the base all the same.
    ReplyContext here = c;
    here.form.reset();
    if (stale_reason(here)) {
        // The copies of its own context still held take it all the same.
        if (!o.error) lay_on_held(*this, c, m);
        return;
    }
    if (awaits && !own_context) await_read(false);
    if (!accepted) {
        if (c.confirm->refused) c.confirm->refused(*this);
        return;
    }
    // What it can show at once, a patch with it shows (what the server derives comes with the read);
    // the patch of a batch done in part lays only the records it did (`WriteOutcome::did`).
    if (!c.confirm->apply || !c.confirm->apply(*this, m) || unnamed) return;
    // The loaded copies are as new as the kept ones.
    for (const std::string& record : c.records)
        if (o.did(record)) replies.patched_records.insert_or_assign(record, accepted_at);
    if (c.sent_records)
        for (const auto& [record, sent] : *c.sent_records)
            if (o.did(record)) replies.patched_records.insert_or_assign(record, accepted_at);
    // The reads of its channels started before now are laid over it record by record: its
    // records keep the copies kept of them. Where a read is not, it holds the record as it was:
    // it is late.
    const std::uint64_t at = replies.next_token++;
    std::vector<std::string> kept;
    if (c.sent_records)
        for (const auto& [record, sent] : *c.sent_records)
            if (o.did(record)) kept.push_back(record);
    std::vector<std::string> records = c.records;
    // The names its press gave a record it did not write are none of its channels' records.
    if (!c.confirm->named_only.empty()) {
        const auto has = [](const std::vector<std::string>& in, const std::string& r) { return std::find(in.begin(), in.end(), r) != in.end(); };
        std::erase_if(records, [&](const std::string& r) { return has(c.confirm->named_only, r) && !has(kept, r); });
        for (const std::string& r : kept)
            if (!has(records, r)) records.push_back(r);
    }
    if (c.confirm->made && !o.error) {
        const RecordCopies made = c.confirm->made(m);
        if (!made.empty()) std::erase_if(records, named_before_its_id);
        for (const auto& [record, copy] : made) {
            replies.patched_records.insert_or_assign(record, accepted_at);
            records.push_back(record);
            kept.push_back(record);
        }
    }
    if (patch_laid_by_record(c.confirm->channels, records, kept) || copies_laid(*c.confirm, records, kept)) return;
    for (const std::string& channel : c.confirm->channels) {
        std::uint64_t& applied = replies.channels[channel];
        applied = std::max(applied, at);
        // An outcome that reloads the screen refills the channel; one that does not, a read
        // dropped for this mark does.
        if (!o.reload) replies.patched[channel] = at;
    }
}

Task App::settle_write(const WriteOutcome& o, bool stale) {
    Task networks = o.reload_networks && api ? within(task_load_networks(api), Within{}) : Task::none();
    if (o.error) {
        api::ApiError e = *o.error;
        // A batch's refusal names the record refused, and what was saved before it; any other
        // refusal that lands after the user moved on names what it refused.
        if (o.part && !o.part->refused.empty()) e.message = batch_refusal_text(*o.part, e.message);
        else if (stale && !o.what.empty()) e.message = o.what + " : " + e.message;
        handle_api_error(std::move(e));
        // A refusal that ended the session reloads nothing; one after part of the write was done
        // reads again what the server holds.
        if (!api) return Task::none();
        if (o.done_in_part || o.done_some()) return Task::batch({reload_screen(), std::move(networks)});
        return networks;
    }
    if (stale && !o.toast_if_left.empty()) push_toast(ToastKind::Warning, o.toast_if_left);
    else if (!o.toast.empty())
        push_toast(o.kind == WriteOutcome::Toast::Warning ? ToastKind::Warning : ToastKind::Success, o.toast);
    if (!o.reload) return networks;
    return Task::batch({reload_screen(), std::move(networks)});
}

std::string App::batch_refusal_text(const BatchPart& part, std::string_view refusal) const {
    std::string text = (part.refused_name.empty() ? record_label(part.refused) : part.refused_name) + " : " + std::string(refusal);
    if (part.done.empty()) return text;
    if (!text.ends_with('.')) text += '.';
    return text + " Enregistré(s) avant ce refus : " + std::to_string(part.done.size()) + " sur " + std::to_string(part.total) + ".";
}

std::uint64_t App::open_form(std::string_view form) {
    const std::uint64_t instance = replies.next_token++;
    replies.forms.insert_or_assign(std::string(form), instance);
    return instance;
}

bool App::writing(std::string_view operation) const { return replies.writes.find(operation) != replies.writes.end(); }

bool still_out(const App& app, const WriteMark& w) {
    const auto it = app.replies.writes.find(w.first);
    return it != app.replies.writes.end() && it->second == w.second;
}

std::optional<std::string> App::stale_reason(const ReplyContext& c) const {
    if (c.session && *c.session != 0 && *c.session != replies.session) return "its session ended";
    for (const auto& [scope, value] : c.values)
        if (scope_value(scope) != value) return std::string("the ") + scope_name(scope) + " changed";
    if (c.form) {
        auto it = replies.forms.find(c.form->first);
        if (it != replies.forms.end() && it->second != c.form->second) return "form " + c.form->first + " was reopened";
        for (const auto& [scope, entries] : c.form_entries)
            if (entered_[scope_index(scope)] != entries) return "form " + c.form->first + " left with its " + scope_name(scope);
    }
    return std::nullopt;
}

std::optional<std::string> App::read_channel(const ReplyContext& c, const Message& m) {
    // A write's reply is never dropped for its order; it still marks its type's channel.
    if (c.started == 0) return std::nullopt;
    if (!c.channel.empty()) return c.channel;
    return m.read_channel();
}

bool App::dropped_for_a_patch(const ReplyContext& c, const Message& m) {
    if (c.write || c.started == 0) return false;
    const std::optional<std::string> channel = read_channel(c, m);
    if (!channel) return false;
    const auto patched = replies.patched.find(*channel);
    if (patched == replies.patched.end() || c.started >= patched->second) return false;
    // Read again once per patch: the reload started for it is after the mark.
    std::uint64_t& refill = replies.refills[*channel];
    if (refill > patched->second) return false;
    refill = replies.next_token;
    return true;
}

std::optional<std::string> App::order_reason(const ReplyContext& c, const Message& m) const {
    if (c.write) return std::nullopt;
    const std::optional<std::string> channel = read_channel(c, m);
    if (!channel) return std::nullopt;
    auto it = replies.channels.find(*channel);
    if (it != replies.channels.end() && c.started < it->second) return "a later read of " + *channel + " was applied";
    // A failure leaves an older read that succeeded to land, and only an older failure is late.
    if (m.succeeded()) return std::nullopt;
    it = replies.refusals.find(*channel);
    if (it != replies.refusals.end() && c.started < it->second) return "a later read of " + *channel + " failed";
    return std::nullopt;
}

void App::close_session_replies() {
    // A create still on its way stays with the form it was sent from, for a later load to tell;
    // one answered, or whose form moved on, goes.
    for (auto it = replies.creates.begin(); it != replies.creates.end();) {
        SentCreate& c = it->second;
        c.checking = false;
        const auto form = replies.forms.find(it->first);
        const auto write = replies.writes.find(c.write);
        const bool on_its_way = c.session != replies.session || (write != replies.writes.end() && write->second == c.token);
        if (form != replies.forms.end() && form->second == c.instance && on_its_way && !c.answered) ++it;
        else it = replies.creates.erase(it);
    }
    ++replies.session;
    replies.writes.clear();
    replies.forms.clear();
    // Its form goes on as it was: the same instance in the next session.
    for (const auto& [form, c] : replies.creates) replies.forms.emplace(form, c.instance);
    replies.channels.clear();
    replies.records_writing.clear();
    replies.records_awaiting.clear();
    replies.gone.clear();
    replies.waiting.clear();
    replies.confirmed.clear();
    replies.read_starts.clear();
    replies.patched_records.clear();
    replies.refusals.clear();
    replies.patched.clear();
    replies.refills.clear();
    screen_reads.clear();
}

}  // namespace melvora::app
