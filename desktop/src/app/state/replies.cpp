// Reply contexts: stamping a task's replies and telling a stale reply.
#include "app/state/app.hpp"

#include <algorithm>

#include "app/runtime/reply_context.hpp"
#include "app/state/rosters_state.hpp"
#include "app/tasks/session_tasks.hpp"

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
    if (records.empty()) records = more.records;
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

Task App::within(Task task, const Within& w) {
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
    const bool replies_come = std::any_of(task.items().begin(), task.items().end(),
                                          [](const Task::Item& i) { return i.kind == Task::Item::Kind::Job; });
    // A write with no reply to end it would wait for ever.
    if (!w.write_key.empty() && replies_come) {
        if (writing(w.write_key)) return Task::none();
        // Another write of one of its records is out: this one is asked again once it has landed.
        for (const std::string& record : w.records)
            if (record_busy(record)) {
                replies.deferred_record = record;
                return Task::none();
            }
        const std::uint64_t token = replies.next_token++;
        replies.writes[w.write_key] = token;
        context.write = {w.write_key, token};
        for (const std::string& record : w.records) ++replies.records_writing[record];
        context.records = w.records;
    }
    context.sent = w.sent_edits;
    context.what = w.what;
    context.confirm = w.confirm;
    if (replies_come) context.started = replies.next_token++;
    if (w.screen_load && replies_come)
        screen_reads.started(context.started, screen,
                             std::count_if(task.items().begin(), task.items().end(),
                                           [](const Task::Item& i) { return i.kind == Task::Item::Kind::Job; }));
    context.channel = w.channel;
    stamp(task, context);
    return task;
}

Task App::start_keyed(WriteJob job, const OpKey& op, Within w) {
    w.write_key = op.text();
    return within(std::move(job.task_), w);
}

Task App::start_write(WriteJob job, const Confirms& op, Confirm confirm, Within w) {
    return start_keyed(std::move(job), op, w.confirming(std::move(confirm)));
}

bool App::record_busy(std::string_view record) const {
    // A record inside another ("day:…/item:…") is busy while the one around it is.
    for (std::string_view key = record;;) {
        auto it = replies.records_writing.find(key);
        if ((it != replies.records_writing.end() && it->second > 0) ||
            replies.records_awaiting.find(key) != replies.records_awaiting.end())
            return true;
        const auto inside = key.rfind('/');
        if (inside == std::string_view::npos) return false;
        key = key.substr(0, inside);
    }
}

namespace {

/// `key` is `record` or a record inside it ("day:…/item:…" inside "day:…").
bool inside_record(std::string_view key, std::string_view record) {
    return key == record || (key.size() > record.size() && key.starts_with(record) && key[record.size()] == '/');
}

constexpr const char* kAwaitsRead =
    "Modification en attente : les données changées par l'enregistrement précédent n'ont pas pu être relues. "
    "Elle sera envoyée dès qu'elles le seront : actualisez (F5).";

}  // namespace

void App::read_landed(const std::string& channel, std::uint64_t started, bool succeeded) {
    bool tell = false;
    for (auto it = replies.records_awaiting.begin(); it != replies.records_awaiting.end();) {
        ReplyBook::AwaitedRead& awaited = it->second;
        if (started < awaited.from || std::find(awaited.channels.begin(), awaited.channels.end(), channel) == awaited.channels.end()) {
            ++it;
            continue;
        }
        if (succeeded || awaited.any_read) {
            it = replies.records_awaiting.erase(it);
            continue;
        }
        // Read from before the write, the data is no base: what waits for the record waits on.
        awaited.failed = true;
        const bool waits = std::any_of(replies.waiting.begin(), replies.waiting.end(),
                                       [&](const auto& w) { return !w.second.empty() && inside_record(w.first, it->first); });
        if (waits && !awaited.told) awaited.told = tell = true;
        ++it;
    }
    if (tell) push_toast(ToastKind::Warning, kAwaitsRead);
}

void App::tell_awaited_read(std::string_view record) {
    bool tell = false;
    for (std::string_view key = record;;) {
        if (auto it = replies.records_awaiting.find(key); it != replies.records_awaiting.end() && it->second.failed && !it->second.told)
            it->second.told = tell = true;
        const auto inside = key.rfind('/');
        if (inside == std::string_view::npos) break;
        key = key.substr(0, inside);
    }
    if (tell) push_toast(ToastKind::Warning, kAwaitsRead);
}

Task App::ask_waiting_writes() {
    std::vector<Task> asked;
    for (auto it = replies.waiting.begin(); it != replies.waiting.end();) {
        if (record_busy(it->first)) {
            ++it;
            continue;
        }
        std::vector<std::shared_ptr<const Message>> requests = std::move(it->second);
        it = replies.waiting.erase(it);
        for (const auto& m : requests) asked.push_back(update(Message(*m)));
    }
    return asked.empty() ? Task::none() : Task::batch(std::move(asked));
}

void App::confirm_write(const ReplyContext& c, const Message& m, const WriteOutcome& o) {
    // Loaded data of another network, day or session is not this write's record; the form it
    // was sent from may have moved on: the record is the base all the same.
    ReplyContext here = c;
    here.form.reset();
    if (stale_reason(here)) return;
    if (o.error) {
        if (c.confirm->refused) c.confirm->refused(*this);
        return;
    }
    // The record's next writes wait for a read started after now; what it can show at once, a
    // patch with it shows (what the server derives comes with the read).
    if (c.confirm->awaits_read)
        for (const std::string& record : c.records) replies.records_awaiting[record] = {c.confirm->channels, replies.next_token};
    if (!c.confirm->apply || !c.confirm->apply(*this, m)) return;
    // The reads of the record started before now hold it as it was: they are late.
    const std::uint64_t at = replies.next_token++;
    for (const std::string& channel : c.confirm->channels) {
        std::uint64_t& applied = replies.channels[channel];
        applied = std::max(applied, at);
    }
}

Task App::settle_write(const WriteOutcome& o, bool stale) {
    Task networks = o.reload_networks && api ? within(task_load_networks(api), Within{}) : Task::none();
    if (o.error) {
        api::ApiError e = *o.error;
        // A refusal that lands after the user moved on names what it refused.
        if (stale && !o.what.empty()) e.message = o.what + " : " + e.message;
        handle_api_error(std::move(e));
        // A refusal that ended the session reloads nothing.
        return api ? std::move(networks) : Task::none();
    }
    if (stale && !o.toast_if_left.empty()) push_toast(ToastKind::Warning, o.toast_if_left);
    else if (!o.toast.empty())
        push_toast(o.kind == WriteOutcome::Toast::Warning ? ToastKind::Warning : ToastKind::Success, o.toast);
    if (!o.reload) return networks;
    return Task::batch({reload_screen(), std::move(networks)});
}

std::uint64_t App::open_form(std::string_view form) {
    const std::uint64_t instance = replies.next_token++;
    replies.forms.insert_or_assign(std::string(form), instance);
    return instance;
}

bool App::writing(std::string_view operation) const { return replies.writes.find(operation) != replies.writes.end(); }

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
        if (form != replies.forms.end() && form->second == c.instance && on_its_way) ++it;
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
    replies.deferred_record.clear();
    replies.waiting.clear();
    replies.refusals.clear();
    screen_reads.clear();
}

}  // namespace melvora::app
