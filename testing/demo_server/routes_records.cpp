// The back-office collections: list, read, create, replace and delete of each, plus the user
// accounts, which are stored with their passwords.

#include "bodies/staff_bodies.hpp"
#include "router.hpp"

namespace melvora::demo {
namespace {

// Each name serves both as the path under api/ and as the key in the world's collections, so the
// two must stay identical. Adding a name here is enough to get the five routes, provided the world
// holds a collection under it.
const std::vector<std::string> kCollections = {
    "establishments", "customers", "subcontractors", "contracts", "vehicle-categories", "vehicles", "drivers",
    "segments", "segment-chains", "quotes", "invoices", "work-orders", "parts", "maintenance-plans",
    "unavailabilities", "incidents", "messages", "leave-requests", "exchanges"};

// Looks the name up with find, so an unknown one gives a 404 and does not create an empty
// collection. The result refers to the stored collection, and changes through it last.
Collection& collection(World& w, const std::string& name) {
    auto it = w.collections.find(name);
    if (it == w.collections.end()) throw Refusal{404, "Collection inconnue"};
    return it->second;
}

// Writes the records one after the other into a single writer. An empty list gives an empty JSON
// array.
std::string write_list(const std::vector<json::Value>& items) {
    json::Writer w;
    w.begin_array();
    for (const auto& v : items) v.write(w);
    w.end_array();
    return w.take();
}

/// Whether a stored request is still waiting for a decision (an exchange also waits on the colleague).
bool pending(const json::Value& v) {
    // A record that is not an object, or has no status held as text, counts as not pending.
    if (auto* o = v.get_if<json::Value::Object>()) {
        auto it = o->find("status");
        if (it != o->end())
            if (auto* s = it->second.get_if<std::string>())
                return *s == "Pending" || *s == "PendingOperator" || *s == "PendingColleague" ||
                       *s == "AcceptedByColleague";
    }
    return false;
}

// Passes the raw body through the collection's own normalize before anything is stored. Creation
// and replacement both go through here, so a body it rejects ends in a 400 with its error text and
// leaves the list untouched.
json::Value normalized(Collection& c, const Call& call) {
    json::Value out;
    std::string error;
    if (!c.normalize(call.body, out, error)) throw Refusal{400, "Fiche illisible : " + error};
    return out;
}

// Registers the five routes of one collection. Each handler captures the name by copy, because it
// runs long after this call has returned, and looks the collection up again at each request.
void add_collection(Router& r, const std::string& name) {
    r.get("api/" + name, [name](World& w, const Call& call) {
        const auto& items = collection(w, name).items;
        // Only the exact value "true" filters the list. For collections whose records have no
        // status, the filtered list is empty.
        if (call.arg("pending") == "true") {
            std::vector<json::Value> open;
            for (const auto& v : items)
                if (pending(v)) open.push_back(v);
            return Answer::json(write_list(open));
        }
        return Answer::json(write_list(items));
    });
    r.get("api/" + name + "/{}", [name](World& w, const Call& call) {
        const Uuid id = call.id();
        for (const auto& v : collection(w, name).items)
            if (id_of(v) == id) return Answer::json(json::encode(v));
        throw Refusal{404, "Fiche introuvable"};
    });
    r.post("api/" + name, [name](World& w, const Call& call) {
        Collection& c = collection(w, name);
        json::Value record = normalized(c, call);
        // An id sent by the client is kept when it is set and still unused. If a record already
        // has it, the local id is reset to nil, which leads to the same branch as a missing id: a
        // new one is generated, so creation does not put two records under one id.
        Uuid id = id_of(record);
        for (const auto& v : c.items)
            if (id_of(v) == id) id = Uuid{};
        if (id.is_nil()) set_id(record, w.new_id());
        c.items.push_back(record);
        return Answer::json(json::encode(record));
    });
    r.put("api/" + name + "/{}", [name](World& w, const Call& call) {
        const Uuid id = call.id();
        Collection& c = collection(w, name);
        json::Value record = normalized(c, call);
        // The id in the path prevails over any id in the body, so a replacement cannot move a
        // record to another id.
        set_id(record, id);
        for (auto& v : c.items)
            if (id_of(v) == id) {
                // Replaces the whole record but keeps its place in the list. An unknown id is
                // refused, not created.
                v = record;
                return Answer::json(json::encode(record));
            }
        throw Refusal{404, "Fiche introuvable : elle a peut-être été supprimée"};
    });
    r.del("api/" + name + "/{}", [name](World& w, const Call& call) {
        const Uuid id = call.id();
        auto& items = collection(w, name).items;
        for (auto it = items.begin(); it != items.end(); ++it)
            if (id_of(*it) == id) {
                // Erasing invalidates the iterator, so the handler must return at once and not go
                // on with the loop.
                items.erase(it);
                return Answer::none();
            }
        throw Refusal{404, "Fiche introuvable"};
    });
}

// Copies the fields an administrator may edit, for creation and update alike. The id, the creation
// time, the password and mustChangePassword are not among them; the callers deal with those.
void apply(UserDto& u, const UserInput& in) {
    u.username = in.username;
    u.displayName = in.displayName;
    u.role = in.role;
    u.active = in.active;
    u.expiresOn = in.expiresOn;
    u.modules = in.modules;
    u.readOnlyModules = in.readOnlyModules;
    u.driverId = in.driverId;
}

// Refers to the stored account, so edits take effect directly. The reference must not be kept
// across an addition to or removal from w.accounts.
Account& account_by_id(World& w, const Uuid& id) {
    for (auto& a : w.accounts)
        if (a.user.id == id) return a;
    throw Refusal{404, "Compte introuvable"};
}

void add_user_routes(Router& r) {
    r.get("api/users", [](World& w, const Call&) {
        std::vector<UserDto> users;
        // Driver accounts are left out of this list. Only the user part of each account is copied,
        // so the password, which sits beside it in Account, does not go into the reply.
        for (const auto& a : w.accounts)
            if (a.user.role != "Driver") users.push_back(a.user);
        return reply(users);
    });
    r.post("api/users", [](World& w, const Call& call) {
        auto in = body_as<UserInput>(call);
        // Both checks come before the account is built, so a refused request uses up no id and
        // stores nothing.
        if (in.username.empty()) throw Refusal{400, "L'identifiant est obligatoire"};
        if (w.account(in.username)) throw Refusal{409, "Cet identifiant existe déjà"};
        Account a;
        a.user.id = w.new_id();
        apply(a.user, in);
        a.user.createdAt = DateTime{static_cast<std::int64_t>(std::time(nullptr)), 0};
        a.password = in.password.value_or("changeme");
        a.user.mustChangePassword = true;
        w.accounts.push_back(a);
        return reply(a.user);
    });
    r.put("api/users/{}", [](World& w, const Call& call) {
        auto in = body_as<UserInput>(call);
        Account& a = account_by_id(w, call.id());
        apply(a.user, in);
        // Without a password in the body the current one stays, so a profile can be edited without
        // resending it.
        if (in.password) a.password = *in.password;
        return reply(a.user);
    });
    r.put("api/users/{}/password", [](World& w, const Call& call) {
        Account& a = account_by_id(w, call.id());
        auto body = body_as<json::Value>(call);
        if (auto* o = body.get_if<json::Value::Object>())
            for (const char* key : {"password", "newPassword"})
                if (auto it = o->find(key); it != o->end())
                    if (auto* s = it->second.get_if<std::string>()) a.password = *s;
        a.user.mustChangePassword = true;
        return Answer::none();
    });
    r.del("api/users/{}", [](World& w, const Call& call) {
        const Uuid id = call.id();
        for (auto it = w.accounts.begin(); it != w.accounts.end(); ++it)
            if (it->user.id == id) {
                // Compares with the name of the caller, before the erase, so that users cannot
                // remove the account they are working with.
                if (it->user.username == call.user) throw Refusal{400, "Impossible de supprimer son propre compte"};
                w.accounts.erase(it);
                return Answer::none();
            }
        throw Refusal{404, "Compte introuvable"};
    });
}

/// A decision on a leave request or an exchange: the stored status changes.
void add_decision(Router& r, const std::string& name) {
    r.post("api/" + name + "/{}/decision", [name](World& w, const Call& call) {
        const Uuid id = call.id();
        auto decision = body_as<json::Value>(call);
        // Refusal is the default: a body without "accept", or where it is not a boolean, refuses
        // the request.
        bool accept = false;
        std::optional<std::string> answer;
        if (auto* o = decision.get_if<json::Value::Object>()) {
            if (auto it = o->find("accept"); it != o->end())
                if (auto* b = it->second.get_if<bool>()) accept = *b;
            if (auto it = o->find("answer"); it != o->end())
                if (auto* s = it->second.get_if<std::string>()) answer = *s;
        }
        for (auto& v : collection(w, name).items)
            if (id_of(v) == id) {
                auto& o = *v.get_if<json::Value::Object>();
                // Neither value is among those pending() accepts, so the record drops out of the
                // list asked for with pending=true once decided.
                o["status"] = accept ? "Accepted" : "Refused";
                // Written in both cases: a decision without an answer stores a null, which also
                // clears the answer of an earlier decision.
                o["answer"] = answer ? json::Value(*answer) : json::Value();
                return Answer::json(json::encode(v));
            }
        throw Refusal{404, "Demande introuvable"};
    });
}

}  // namespace

// The two collections that take decisions get that route on top of the five common ones, since
// their names also appear in kCollections.
void add_record_routes(Router& r) {
    add_user_routes(r);
    add_decision(r, "leave-requests");
    add_decision(r, "exchanges");
    for (const auto& name : kCollections) add_collection(r, name);
}

}  // namespace melvora::demo
