#pragma once
/// A create whose reply the session's end dropped (`ReplyBook::creates`): the next load of its
/// list by the same user on the same server tells what the server made, and a create pressed
/// again before that load waits for it. One mechanism for every kind of create; a kind `K` names:
/// - `key`: the form it is sent from (its entry in `ReplyBook::creates`, its instance);
/// - `Listed`: the record of its list, with an `id`;
/// - `list(app, c)`: that list in the loaded data for the create `c` (a route: its line's routes),
///   null while it is not loaded;
/// - `moved_on(app, c)`: the form is on another record (or another text) now;
/// - `adopt(app, made, c)`: the form takes the record the create made;
/// - `channels()`, `load(app, c)`: the reads of its list, and one started now;
/// - optionally `filled_by_server`, the JSON keys the server fills on a create (a quote's number);
/// - optionally `adoption_answers = true`: the record taken answers a press that waited for the
///   load (its form emptied, a press asked again would create another record);
/// - optionally `tells(c)`: whether what `c` sent tells its record from another planner's equal
///   one (false: only the id it was given adopts a record).

#include <algorithm>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/runtime/reply_context.hpp"
#include "app/state/app.hpp"
#include "json/codec.hpp"
#include "json/value.hpp"

namespace melvora::app {

/// `v` as a JSON value (a record as its body writes it).
template <class T>
[[nodiscard]] json::Value json_value_of(const T& v) {
    auto value = json::decode<json::Value>(json::encode(v));
    return value ? std::move(*value) : json::Value();
}

/// The members of `v` as JSON but those it leaves empty (null): what a create sent.
template <class T>
[[nodiscard]] json::Value json_sent_of(const T& v) {
    json::Value value = json_value_of(v);
    if (auto* members = value.get_if<json::Value::Object>())
        std::erase_if(*members, [](const auto& m) { return m.second.is_null(); });
    return value;
}

/// Whether `made` (a listed record as JSON) holds every member `sent` carried, but its id, those
/// the server fills and those the list does not show.
[[nodiscard]] bool holds_what_was_sent(const json::Value& sent, const json::Value& made, std::span<const std::string_view> filled);

/// Whether a create sent a `code` (a record coded by the user, not by the server).
[[nodiscard]] bool sent_code(const SentCreate& c);

/// The ids of the records of `list`.
template <class List>
[[nodiscard]] std::vector<Uuid> listed_ids(const List& list) {
    std::vector<Uuid> ids;
    for (const auto& r : list) ids.push_back(r.id);
    return ids;
}

template <class K>
[[nodiscard]] std::span<const std::string_view> filled_keys() {
    if constexpr (requires { K::filled_by_server; }) return K::filled_by_server;
    else if constexpr (requires { K::filled(); }) return K::filled();
    else return {};
}

/// Whether the record `c` made is known only from a read of its list: its reply never came (sent
/// in an earlier session) or did not name it.
[[nodiscard]] inline bool unanswered(const App& app, const SentCreate& c) { return c.session != app.replies.session || c.unnamed; }

/// The create of the kind `K` sent in an earlier session whose reply that session's end dropped
/// (or accepted without the id of what it made):
/// null when there is none, or once the form moved on (another record, a new one, another user).
/// One a press waits on stays for that press, wherever the form went; a press of the form moved
/// on does not wait for it.
template <class K>
[[nodiscard]] SentCreate* unanswered_create(App& app) {
    auto it = app.replies.creates.find(K::key);
    if (it == app.replies.creates.end() || !unanswered(app, it->second)) return nullptr;
    if (it->second.owner != app.session_owner) {
        app.replies.creates.erase(it);
        return nullptr;
    }
    const auto form = app.replies.forms.find(K::key);
    if (form == app.replies.forms.end() || form->second != it->second.instance || K::moved_on(app, it->second)) {
        if (!it->second.checking) app.replies.creates.erase(it);
        return nullptr;
    }
    return &it->second;
}

/// Whether what `c` sent tells its record from another planner's equal one (a block or duty with
/// a code; without one, only the id it was given would).
template <class K>
[[nodiscard]] bool sent_tells(const SentCreate& c) {
    if constexpr (requires { K::tells(c); }) return K::tells(c);
    else return true;
}

/// The list loaded after the session the create was sent in ended tells what it made: the record
/// with the id it sent where the server keeps it, else, when what it sent tells it, the one record
/// not listed when it went (its list read by then) that holds every field sent; the form takes it
/// while it is still on that create. None: the form stays a new record. More than one, or one
/// that what was sent cannot tell from another planner's: none is taken, and the user is told. A
/// list not loaded yet tells nothing. A press waiting for this load learns what it told.
template <class K>
void tell_unanswered_create(App& app) {
    auto it = app.replies.creates.find(K::key);
    if (it == app.replies.creates.end() || !unanswered(app, it->second)) return;
    SentCreate* c = &it->second;
    const bool waits = c->checking;
    if (!waits && !unanswered_create<K>(app)) return;
    // Told already: the press it answers has not gone yet. A read started before it tells nothing.
    if (c->answered || app.replies.applying < c->read_from) return;
    const auto* list = K::list(app, *c);
    if (!list) return;
    std::vector<Uuid> listed = c->listed;
    std::sort(listed.begin(), listed.end());
    const auto new_since = [&](const Uuid& id) { return !std::binary_search(listed.begin(), listed.end(), id); };
    std::vector<const typename K::Listed*> made;
    if (!c->id.is_nil() && new_since(c->id))
        for (const auto& r : *list)
            if (r.id == c->id) made.push_back(&r);
    // Sent before its list was read, a record not listed then may have been there already.
    bool alike = false;
    if (made.empty() && c->listed_known)
        for (const auto& r : *list)
            if (new_since(r.id) && holds_what_was_sent(c->body, json_value_of(r), filled_keys<K>())) made.push_back(&r);
    if (made.size() == 1 && c->id.is_nil() && !sent_tells<K>(*c)) {
        alike = true;
        made.clear();
    }
    const auto form = app.replies.forms.find(K::key);
    const bool form_on = form != app.replies.forms.end() && form->second == c->instance && !K::moved_on(app, *c);
    // A create accepted in this session was told already; the form takes the record quietly.
    const std::string sent = c->unnamed ? "la création (" + c->what + "), dont la réponse ne nommait pas la fiche"
                                        : "l'envoi fait avant la fin de la session (" + c->what + ")";
    if (made.size() == 1) {
        if (form_on) K::adopt(app, *made.front(), *c);
        if (!c->unnamed) app.push_toast(ToastKind::Info, "Enregistré avant la fin de la session : " + c->what);
        c->made = made.front()->id;
    } else if (made.size() > 1) {
        app.push_toast(ToastKind::Warning, "Plusieurs fiches correspondent à " + sent +
                                               " : aucune n'est reprise, la fiche reste nouvelle. Vérifiez la liste avant d'enregistrer.");
        c->several = true;
    } else if (alike) {
        app.push_toast(ToastKind::Warning, (c->unnamed ? "Une fiche semblable à " + sent + ", a été créée par ailleurs"
                                                       : "Une fiche semblable a été créée depuis " + sent) +
                                               " sans qu'on puisse dire si c'est la vôtre : elle n'est pas reprise. Vérifiez la liste "
                                               "avant d'enregistrer.");
        c->several = true;
    }
    // The press waiting for this load goes once it has landed: it learns what was told here.
    if (waits) {
        c->answered = true;
        return;
    }
    app.replies.creates.erase(it);
}

/// A create's press as a value: it builds its write when it goes, given the record an earlier
/// session's create was found to have made (the press then writes that record, or nothing where
/// the record taken answers it) or none (a create).
using CreateBuild = std::function<std::optional<BuiltWrite>(App&, const std::optional<Uuid>& made)>;

/// What a create of the kind `K` sent, kept in case the session ends before its reply: `create`
/// holds the body, its id, parent, listed ids, edits and name; the write `op` started for it from
/// the form's instance `instance`.
template <class K>
void keep_create(App& app, const OpKey& op, SentCreate create, std::uint64_t instance) {
    const auto write = app.replies.writes.find(op.text());
    if (write == app.replies.writes.end()) return;
    create.session = app.replies.session;
    create.write = op.text();
    create.token = write->second;
    create.instance = instance;
    create.owner = app.session_owner;
    const std::vector<std::string> channels = K::channels();
    create.listed_known = std::any_of(channels.begin(), channels.end(),
                                      [&](const std::string& ch) { return app.replies.channels.contains(ch); });
    app.replies.creates.insert_or_assign(std::string(K::key), std::move(create));
}

/// The form instance of the kind `K` now; a form never opened is its first instance, as the
/// write started within it takes it.
template <class K>
[[nodiscard]] std::uint64_t create_form_instance(App& app) {
    auto form = app.replies.forms.find(K::key);
    if (form == app.replies.forms.end()) form = app.replies.forms.emplace(std::string(K::key), app.replies.next_token++).first;
    return form->second;
}

/// The create `built` keeps `create` once it is in flight, for the form instance `instance` of its
/// press (`create_form_instance`, read at the press).
template <class K>
[[nodiscard]] BuiltWrite kept_as_create(BuiltWrite built, const OpKey& op, SentCreate create, std::uint64_t instance) {
    built.sent = [op, create = std::move(create), instance](App& a) mutable { keep_create<K>(a, op, std::move(create), instance); };
    return built;
}

/// The one press of a create of the kind `K`, made a value at the press (`build`) and started
/// within `w`. Not a second create of what an earlier session may have made already: while the
/// list that tells what became of that session's create is not read, the press waits for a read
/// of it started now, and goes once it has landed, as it was pressed: a write of the record found
/// made, nothing when that record answers it or when several could be it, else the create. When
/// that read did not tell (it failed), the press says so and sends nothing. One press waits at a
/// time.
template <class K>
[[nodiscard]] Task start_create(App& app, const OpKey& op, CreateBuild build, Within w) {
    SentCreate* before = unanswered_create<K>(app);
    if (!before) return app.start_write([build = std::move(build)](App& a) { return build(a, std::nullopt); }, op, std::move(w));
    if (app.write_waits(op)) return Task::none();
    const std::string record = unanswered_record(K::key, *before);
    Task load = Task::none();
    // A create accepted without naming its record has its read on its way already.
    before->checking = true;
    before->answered = false;
    if (app.replies.records_awaiting.find(record) == app.replies.records_awaiting.end()) {
        app.replies.records_awaiting[record] = {.channels = K::channels(), .from = app.replies.next_token, .any_read = true,
                                                .failed = false, .told = false, .context = {}, .keep_bases = {}};
        load = K::load(app, *before);
    }
    // The press's records and `record` name the record it creates, or the one found made.
    WriteBuild waited = [build = std::move(build), record, pressed = w.records](App& a) -> std::optional<BuiltWrite> {
        auto it = a.replies.creates.find(K::key);
        if (it == a.replies.creates.end() || !unanswered(a, it->second)) return build(a, std::nullopt);
        SentCreate& c = it->second;
        if (!c.answered) {
            c.checking = false;
            a.push_toast(ToastKind::Warning, c.unnamed ? "Non enregistré : la liste n'a pas pu être rechargée pour retrouver la fiche "
                                                         "créée (" + c.what + "). Réessayez."
                                                       : "Non enregistré : la liste n'a pas pu être rechargée pour vérifier l'envoi fait "
                                                         "avant la fin de la session (" + c.what + "). Réessayez.");
            return std::nullopt;
        }
        const std::optional<Uuid> made = c.made;
        const bool several = c.several;
        a.replies.creates.erase(it);
        if (several) return std::nullopt;
        if constexpr (requires { requires K::adoption_answers; })
            if (made) return std::nullopt;
        std::optional<BuiltWrite> built = build(a, made);
        if (built && built->confirm) {
            std::vector<std::string>& names = built->confirm->named_only;
            names.push_back(record);
            if (made) names.insert(names.end(), pressed.begin(), pressed.end());
        }
        return built;
    };
    Task started = app.start_write(std::move(waited), op, std::move(w).on_record(record));
    return Task::batch({std::move(load), std::move(started)});
}

}  // namespace melvora::app
