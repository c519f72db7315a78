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
///   load (its form emptied, a press asked again would create another record).

#include <algorithm>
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

/// The create of the kind `K` sent in an earlier session whose reply that session's end dropped:
/// null when there is none, or once the form moved on (another record, a new one, another user).
template <class K>
[[nodiscard]] SentCreate* unanswered_create(App& app) {
    auto it = app.replies.creates.find(K::key);
    if (it == app.replies.creates.end() || it->second.session == app.replies.session) return nullptr;
    // Taken by the form (which may have opened anew): the waiting press, asked again, finds it.
    if (it->second.answered) return &it->second;
    const auto form = app.replies.forms.find(K::key);
    if (form == app.replies.forms.end() || form->second != it->second.instance || it->second.owner != app.session_owner ||
        (!it->second.answered && K::moved_on(app, it->second))) {
        app.replies.creates.erase(it);
        return nullptr;
    }
    return &it->second;
}

/// The list loaded after the session the create was sent in ended tells what it made: the record
/// with the id it sent where the server keeps it, else the one record not listed when it went
/// (its list read by then) that holds every field sent; the form takes it. None: the form stays a new record. More than
/// one: none is taken, and the user is told. A list not loaded yet tells nothing.
template <class K>
void tell_unanswered_create(App& app) {
    SentCreate* c = unanswered_create<K>(app);
    // Told already: the press it answers has not been asked again yet.
    if (!c || c->answered) return;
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
    if (made.empty() && c->listed_known)
        for (const auto& r : *list)
            if (new_since(r.id) && holds_what_was_sent(c->body, json_value_of(r), filled_keys<K>())) made.push_back(&r);
    if (made.size() == 1) {
        K::adopt(app, *made.front(), *c);
        app.push_toast(ToastKind::Info, "Enregistré avant la fin de la session : " + c->what);
        if constexpr (requires { requires K::adoption_answers; }) {
            // The press waiting for this load is asked again: it finds its answer here.
            if (c->checking) {
                c->answered = true;
                return;
            }
        }
    } else if (made.size() > 1) {
        app.push_toast(ToastKind::Warning, "Plusieurs fiches correspondent à l'envoi fait avant la fin de la session (" + c->what +
                                               ") : aucune n'est reprise, la fiche reste nouvelle. Vérifiez la liste avant d'enregistrer.");
    }
    app.replies.creates.erase(app.replies.creates.find(K::key));
}

/// The record key a create pressed again waits on while its list is read.
[[nodiscard]] std::string unanswered_record(std::string_view key, const SentCreate& c);

/// A create pressed again before a load told what became of the one sent in an earlier session:
/// it waits for a load of the list started now, and is asked again once it has landed. When that
/// load did not tell (it failed), the press says so and sends nothing.
template <class K>
[[nodiscard]] Task await_unanswered_create(App& app, SentCreate& c) {
    const std::string record = unanswered_record(K::key, c);
    if (app.replies.records_awaiting.find(record) != app.replies.records_awaiting.end()) {
        app.replies.deferred_record = record;
        return Task::none();
    }
    if (c.answered) {
        app.replies.creates.erase(app.replies.creates.find(K::key));
        return Task::none();
    }
    if (c.checking) {
        c.checking = false;
        app.push_toast(ToastKind::Warning, "Non enregistré : la liste n'a pas pu être rechargée pour vérifier l'envoi fait "
                                           "avant la fin de la session (" + c.what + "). Réessayez.");
        return Task::none();
    }
    c.checking = true;
    // The press asked again tells whether the load did.
    app.replies.records_awaiting[record] = {.channels = K::channels(), .from = app.replies.next_token, .any_read = true, .failed = false, .told = false, .context = {}, .keep_bases = {}};
    app.replies.deferred_record = record;
    return K::load(app, c);
}

/// What a create of the kind `K` sent, kept in case the session ends before its reply: `create`
/// holds the body, its id, parent, listed ids, edits and name; the write `op` started for it (one
/// still waiting for its records keeps nothing).
template <class K>
void keep_create(App& app, const OpKey& op, SentCreate create) {
    const auto write = app.replies.writes.find(op.text());
    const auto form = app.replies.forms.find(K::key);
    if (write == app.replies.writes.end() || form == app.replies.forms.end()) return;
    create.session = app.replies.session;
    create.write = op.text();
    create.token = write->second;
    create.instance = form->second;
    create.owner = app.session_owner;
    const std::vector<std::string> channels = K::channels();
    create.listed_known = std::any_of(channels.begin(), channels.end(),
                                      [&](const std::string& ch) { return app.replies.channels.contains(ch); });
    app.replies.creates.insert_or_assign(std::string(K::key), std::move(create));
}

}  // namespace melvora::app
