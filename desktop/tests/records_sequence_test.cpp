// Seeded sequences of what a user does with every declared form (typing, saves and second saves,
// a new record saved and saved again, another record, deleting a record made in the run, reloads,
// the screen left for another and opened again, its read held, failed or answered, a logout), with
// replies handed over late and out of order, against the demo server, which applies every write.
// Once every reply has landed: the server and the list hold each record as the user last saved
// it, every field the form does not show as it was, the open form still shows what was typed, no
// record was created twice, no write went to a record the user did not act on, and no write waits. Each form runs on the
// screen whose reload loads its collection, found from the screens' own reloads.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "api/calls.hpp"
#include "api/endpoints/lists.hpp"
#include "app/update/declared_forms.hpp"
#include "app/update/record_writes.hpp"
#include "declared_form_cases.hpp"
#include "json/codec.hpp"
#include "sequence_rig.hpp"

namespace melvora::app {
// Named, not anonymous: the unity build puts this file beside others with helpers of the same names.
namespace records_sequence {

enum class Act { Type, Save, Resave, New, Select, Delete, Reload, ReloadNow, Load, Deliver, DeliverNewest, Relogin, Away, Period, SaveThenSelect };

struct Step {
    Act act = Act::Type;
    unsigned n = 0;  ///< the step's draw: which field, record or reply (counted from the oldest)
};

std::string describe(const std::vector<Step>& steps) {
    static const char* names[] = {"type",       "save", "resave",  "new",    "select", "delete",
                                  "reload",     "reload-now", "load", "deliver", "newest", "relogin", "away",
                                  "period",     "save-select"};
    std::string out;
    for (const Step& s : steps) out += std::string(names[static_cast<int>(s.act)]) + "(" + std::to_string(s.n) + ") ";
    return out;
}

std::vector<Step> draw(std::uint32_t seed, std::size_t length) {
    std::mt19937 rng(seed);
    // Typing, saves and handing replies over come most often.
    const Act weighted[] = {Act::Type,    Act::Type,    Act::Type,    Act::Save,          Act::Save,
                            Act::Resave,  Act::Resave,  Act::New,     Act::Select,        Act::Delete,
                            Act::Reload,  Act::ReloadNow, Act::Load,  Act::Deliver,       Act::Deliver,
                            Act::Deliver, Act::DeliverNewest, Act::DeliverNewest, Act::Relogin, Act::Away,
                            Act::Away,    Act::Period,  Act::SaveThenSelect};
    std::vector<Step> steps;
    for (std::size_t i = 0; i < length; ++i)
        steps.push_back({weighted[rng() % std::size(weighted)], static_cast<unsigned>(rng() % 1000)});
    return steps;
}

using test::free_text_keys;

/// The text the form shows of `key` for the record `r`, filled through the declaration.
template <DeclaredForm D>
std::string shown(const App& app, const typename D::Record& r, const std::string& key) {
    typename D::FormType f = D::blank(app);
    for (const auto& field : D::fields())
        if (field.key == key) {
            field.fill(field, Refill(f.edited), f, r);
            return *field.text(field, f);
        }
    return {};
}

template <DeclaredForm D>
bool loads_collection(const Message& m) {
    return []<class... Ls>(const Message& one, const std::tuple<Ls...>*) {
        return ((one.get_if<Ls>() != nullptr) || ...);
    }(m, static_cast<const typename D::Loaded*>(nullptr));
}

/// What each screen's reload loads, asked once of the demo server.
const std::vector<std::pair<Screen, std::vector<Message>>>& screen_loads() {
    static const std::vector<std::pair<Screen, std::vector<Message>>> loads = [] {
        test::SequenceRig r(test::sequence_server(), Screen::ControlStation);
        std::vector<std::pair<Screen, std::vector<Message>>> out;
        for (Screen s : all_screens()) {
            r.h.app.enter_screen(s);
            r.hold(r.h.app.reload_screen());
            out.emplace_back(s, std::move(r.pending));
            r.pending.clear();
        }
        return out;
    }();
    return loads;
}

/// The screen of a form's collection: of the screens whose reload loads it, the one that loads
/// least besides (its own list). The form's selection moves on to its screen where it has one.
template <DeclaredForm D>
Screen screen_of() {
    std::optional<std::pair<Screen, std::size_t>> best;
    for (const auto& [screen, loads] : screen_loads())
        if (std::any_of(loads.begin(), loads.end(), loads_collection<D>) && (!best || loads.size() < best->second))
            best = {screen, loads.size()};
    return best ? best->first : Screen::ControlStation;
}

/// A reply to a save of the form `D` (a record's or the workshop's reply): the id it names once
/// accepted, none when refused.
template <DeclaredForm D>
std::optional<std::optional<Uuid>> save_reply(const Message& m) {
    const ReplyContext* ctx = m.context();
    if (!ctx || !ctx->form || ctx->form->first != D::key) return std::nullopt;
    if (!m.get_if<RecordSaved>() && !m.get_if<WorkshopSaved>()) return std::nullopt;
    const Uuid* id = saved_id(m);
    return std::optional<Uuid>(id ? std::optional<Uuid>(*id) : std::nullopt);
}

/// The text of a read failed by the run: its error toast is not a refusal.
constexpr std::string_view kFailedRead = "Lecture échouée (séquence)";

/// Turns a held load of the collection of `D` into a failure; false for another reply.
template <DeclaredForm D>
bool fail_read(Message& m) {
    return []<class... Ls>(Message& one, const std::tuple<Ls...>*) {
        const auto fail = [&]<class L>(const L* held) {
            if (!held) return false;
            // The reply is the run's own: what it carries may be changed before it is handed over.
            const_cast<L*>(held)->result = Failure<api::ApiError>{api::ApiError::unreachable(std::string(kFailedRead))};
            return true;
        };
        return (fail(one.get_if<Ls>()) || ...);
    }(m, static_cast<const typename D::Loaded*>(nullptr));
}

/// How the screen opened again gets its reads.
enum class Reopened { Held, Failed, Answered };

template <DeclaredForm D>
Message edit(const std::string& key, std::string text) {
    typename D::Edit e;
    e.key = key;
    e.text = std::move(text);
    return Message{std::move(e)};
}

/// One run of a sequence on the form `D`, on a fresh client; `settle` says which invariant broke.
template <DeclaredForm D>
struct FormRun : test::SequenceRig {
    using R = typename D::Record;
    const std::vector<std::string> keys = free_text_keys<D>();
    const std::string path = "/api/" + std::string(D::key);
    /// The records on the server before the run; the two of the demo the user may open.
    std::vector<R> before;
    std::vector<Uuid> listed;
    std::set<Uuid> deleted;
    /// Each record's free text as the server must hold it: as found, then as last sent.
    std::map<Uuid, std::map<std::string, std::string>> expected;
    /// What was typed in the open form since it was filled, and the record it showed last we looked.
    std::map<std::string, std::string> typed;
    std::optional<Uuid> showing;
    /// The form as the user opened it (a new instance each time it is filled whole), and the
    /// creates each instance sent.
    int instance = 0;
    std::map<int, int> creates_of;
    /// A create's reply (by the start of its write) and the texts it sent.
    std::map<std::uint64_t, std::map<std::string, std::string>> creations;
    std::set<Uuid> acted;
    /// Records whose delete the user asked, and how many saves went to one of them since: the
    /// list shows it until the delete is accepted, and a save of it after is refused, named.
    std::set<Uuid> deleting;
    int refusals_due = 0;
    std::size_t seen = 0, posts = 0, deletes = 0;
    std::uint64_t toasts_seen = 0;
    std::string fault;
    /// Typed values differ over all runs: the server keeps what earlier runs saved.
    static inline int value = 0;

    explicit FormRun(demo::DemoServer& s) : SequenceRig(s, screen_of<D>(), OnScreenAtLogin{}) {}

    typename D::FormType& form() { return D::form(h.app); }
    std::optional<Uuid> open() { return form().editing_id; }
    std::string text(const std::string& key) { return *declared_text<D>(form(), key); }

    std::vector<R> on_server() {
        auto list = api::get_list<R>(*h.app.api, D::key);
        return list ? std::move(*list) : std::vector<R>{};
    }
    std::map<std::string, std::string> texts_of(const R& r) const {
        std::map<std::string, std::string> out;
        for (const std::string& k : keys) out[k] = shown<D>(h.app, r, k);
        return out;
    }

    /// `r` with the free text fields of `texts`, read back through the declaration.
    R with_texts_of(R r, const R& texts) const {
        typename D::FormType f = D::blank(h.app);
        FormReader in;
        for (const auto& field : D::fields())
            if (std::find(keys.begin(), keys.end(), field.key) != keys.end()) {
                field.fill(field, Refill(f.edited), f, texts);
                field.read(field, in, f, r);
            }
        return r;
    }

    /// Whether the record was made by this run.
    bool made(const Uuid& id) const {
        return std::none_of(before.begin(), before.end(), [&](const R& r) { return r.id == id; });
    }

    void note(std::string what) {
        if (fault.empty()) fault = std::move(what);
    }

    /// The record a change names ("PUT /api/drivers/<id>"), after `prefix`.
    static std::optional<Uuid> record_of(const std::string& change, const std::string& prefix) {
        auto id = Uuid::parse(std::string_view(change).substr(prefix.size()));
        return id ? std::optional<Uuid>(*id) : std::nullopt;
    }

    /// The changes the server accepted since the last look: each one the user's, and what it carries.
    void track() {
        const std::vector<std::string> all = changes();
        for (; seen < all.size(); ++seen) {
            const std::string& c = all[seen];
            const std::string put = "PUT " + path + "/", del = "DELETE " + path + "/";
            if (c.starts_with(put)) {
                const std::optional<Uuid> id = record_of(c, put);
                if (!id || !acted.contains(*id)) return note("a write the user did not make: " + c);
                if (open() != id) return note("a write of a record whose form is not open: " + c);
                for (const auto& [k, t] : typed) expected[*id][k] = t;
            } else if (c == "POST " + path) {
                ++posts;
                if (++creates_of[instance] > 1) return note("the new record of one form was created twice");
                // The reply of this create waits among the others; the id comes with it.
                std::optional<std::uint64_t> reply;
                for (const Message& m : pending)
                    if (save_reply<D>(m) && !creations.contains(m.context()->started))
                        reply = m.context()->started;
                if (!reply) return note("a create whose reply did not come back");
                creations[*reply] = typed;
            } else if (c.starts_with(del)) {
                const std::optional<Uuid> id = record_of(c, del);
                if (!id || !acted.contains(*id)) return note("a write the user did not make: " + c);
                ++deletes;
                expected.erase(*id);
                deleted.insert(*id);
                // A delete that waited for a save of its record goes with what was typed in it
                // since (the user opened it again from the list, which showed it till then).
                if (showing == id) {
                    typed.clear();
                    ++instance;
                }
            } else {
                return note("a write the user did not make: " + c);
            }
        }
    }

    /// Refusals are faults, but for a save of a record the user asked to delete: the demo server
    /// takes every other write this run can make.
    void watch_toasts() {
        for (const Toast& t : h.app.toasts) {
            if (t.id < toasts_seen) continue;
            toasts_seen = t.id + 1;
            if (t.kind != ToastKind::Error || t.text.find(kFailedRead) != std::string::npos) continue;
            if (refusals_due > 0) --refusals_due;
            else note("a refusal: " + t.text);
        }
    }

    /// Hands over reply `i`; a create's reply names the record it made.
    void hand_over(std::size_t i) {
        if (const auto saved = save_reply<D>(pending[i]); saved && *saved) {
            const Uuid made = **saved;
            auto it = creations.find(pending[i].context()->started);
            // A record the user deleted since (opened from a list reloaded before this reply) is gone.
            if (it != creations.end() && deleted.contains(made)) creations.erase(it);
            else if (it != creations.end()) {
                // What a save sent since (the record opened from the list reloaded at a login)
                // stays; the fields not typed took the form's defaults, as the server holds them.
                auto& want = expected[made];
                for (const auto& [k, t] : it->second) want.try_emplace(k, t);
                for (const R& r : on_server())
                    if (r.id == made)
                        for (const auto& [k, t] : texts_of(r)) want.try_emplace(k, t);
                creations.erase(it);
            }
        }
        deliver(i);
        track();
        watch_toasts();
        showing = open();
    }

    void step(const Step& s) {
        act(s);
        track();
        watch_toasts();
        showing = open();
    }

    void act(const Step& s) {
        App& app = h.app;
        switch (s.act) {
            case Act::Type: {
                const std::string& key = keys[s.n % keys.size()];
                const std::string t = std::string(D::kind) + " " + std::to_string(++value);
                h.send(edit<D>(key, t));
                typed[key] = t;
                return;
            }
            case Act::Save:
                if (open()) acted.insert(*open());
                if (open() && deleting.contains(*open())) ++refusals_due;
                hold(app.update(Message{typename D::Save{}}));
                return;
            case Act::Resave: {
                // A second save before the reload lands: the save on its way is accepted, the
                // reload it starts stays held, and the form, typed in again, is saved again.
                for (std::size_t i = pending.size(); i-- > 0;)
                    if (save_reply<D>(pending[i])) {
                        hand_over(i);
                        break;
                    }
                act({Act::Type, s.n});
                act({Act::Save, s.n});
                return;
            }
            case Act::New:
                typed.clear();
                ++instance;
                h.send(typename D::Select{std::nullopt});
                return;
            case Act::Select: {
                // A record the list shows: of the demo's two, or made by the run.
                std::vector<Uuid> records;
                for (const R& r : D::list(app))
                    if (made(r.id) || std::find(listed.begin(), listed.end(), r.id) != listed.end()) records.push_back(r.id);
                if (records.empty()) return;
                const Uuid id = records[s.n % records.size()];
                if (open() == id) return;
                typed.clear();
                ++instance;
                // One whose delete is out is gone on the server: what its form reads of it is refused.
                if (deleting.contains(id)) ++refusals_due;
                h.send(typename D::Select{id});
                return;
            }
            case Act::Delete: {
                // The form's "Supprimer", on a record this run made.
                const auto id = open();
                if (!id || !made(*id)) return;
                acted.insert(*id);
                hold(app.update(Message{typename D::Delete{*id}}));
                // The form empties for a new record, unless the button waits for another delete.
                if (open() != id) {
                    deleting.insert(*id);
                    typed.clear();
                    ++instance;
                }
                return;
            }
            case Act::Reload: hold(app.reload_screen()); return;
            case Act::ReloadNow: answer_now(app.reload_screen()); return;
            case Act::Load: hold(app.within(D::load(app), Within{})); return;
            case Act::Deliver:
                if (!pending.empty()) hand_over(s.n % pending.size());
                return;
            case Act::DeliverNewest:
                if (!pending.empty()) hand_over(pending.size() - 1);
                return;
            case Act::Away: {
                // Another screen opened, its reads answered, then this one again: its reads
                // held, failed (its collection's) or answered.
                const auto& screens = all_screens();
                Screen other = screens[s.n % screens.size()];
                if (other == screen) other = screens[(s.n + 1) % screens.size()];
                answer_now(app.update(Message{Navigate{other}}));
                const std::size_t older = pending.size();
                hold(app.update(Message{Navigate{screen}}));
                const auto reopened = static_cast<Reopened>(s.n / 32 % 3);
                if (reopened == Reopened::Held) return;
                if (reopened == Reopened::Failed)
                    for (std::size_t i = older; i < pending.size(); ++i) (void)fail_read<D>(pending[i]);
                while (pending.size() > older) hand_over(older);
                return;
            }
            case Act::Period: {
                // The day, the month or the network changed, its reads held.
                const std::size_t networks = app.networks.size();
                switch (s.n % 5) {
                    case 0: hold(app.update(Message{NextDay{}})); return;
                    case 1: hold(app.update(Message{PreviousDay{}})); return;
                    case 2: hold(app.update(Message{NextMonth{}})); return;
                    case 3: hold(app.update(Message{PreviousMonth{}})); return;
                    default:
                        for (std::size_t i = 0; i < networks; ++i)
                            if (const Uuid id = app.networks[(s.n + i) % networks].id; id != *app.selected_network) {
                                hold(app.update(Message{SelectNetwork{id}}));
                                return;
                            }
                        return;
                }
            }
            case Act::SaveThenSelect:
                // Another record clicked while the save is out, typed in and saved while it is
                // still out (its button waits: the typing stays in the form).
                for (const Act one : {Act::Save, Act::Select, Act::Type, Act::Save}) step({one, one == Act::Select ? s.n + 1 : s.n});
                return;
            case Act::Relogin: {
                // The same user logged in again finds the open form as typed. A new record whose
                // create was on its way is the record the server made (the list loaded at the
                // login tells), still in the same form.
                const auto before = open();
                std::optional<Uuid> made;
                for (const Message& m : pending)
                    if (const auto saved = save_reply<D>(m); !before && saved && *saved && creations.contains(m.context()->started))
                        made = **saved;
                relogin();
                if (open() != before && open() != made) {
                    typed.clear();
                    ++instance;
                }
                return;
            }
        }
    }

    /// Every reply handed over in the order they came, then the server read.
    std::string settle() {
        while (!pending.empty() && fault.empty()) hand_over(0);
        if (!fault.empty()) return fault;
        if (h.app.writing(typename D::Save{}.op())) return "the form's save still waits";
        if (h.app.writing(typename D::Delete{}.op())) return "a delete still waits";
        if (!h.app.replies.waiting.empty()) return "a write waits for its record for ever";
        for (const auto& [record, n] : h.app.replies.records_writing)
            if (n > 0) return "record " + record + " still counts a write in flight";
        for (const auto& [k, t] : typed)
            if (text(k) != t) return "the form shows " + k + " \"" + text(k) + "\", typed \"" + t + "\"";
        for (const auto& [id, fields] : expected) {
            const R* shown_now = D::list(h.app).find(id);
            if (!shown_now) return "the list lost " + id.to_string();
            for (const auto& [k, want] : fields)
                if (const std::string held = shown<D>(h.app, *shown_now, k); held != want)
                    return "the list shows " + k + " \"" + held + "\" of " + id.to_string().substr(0, 8) + ", last saved \"" +
                           want + "\"";
        }
        for (const Uuid& id : deleted)
            if (D::list(h.app).find(id)) return "the list still shows the deleted " + id.to_string();
        const std::vector<R> now = on_server();
        if (now.size() != before.size() + posts - deletes)
            return std::to_string(now.size()) + " records on the server, " + std::to_string(before.size()) + " before, " +
                   std::to_string(posts) + " created and " + std::to_string(deletes) + " deleted";
        for (const auto& [id, fields] : expected) {
            const auto it = std::find_if(now.begin(), now.end(), [&](const R& r) { return r.id == id; });
            if (it == now.end()) return "record " + id.to_string() + " is gone";
            for (const auto& [k, want] : fields)
                if (const std::string held = shown<D>(h.app, *it, k); held != want)
                    return "the server holds " + k + " \"" + held + "\" of " + id.to_string().substr(0, 8) + ", last saved \"" +
                           want + "\"";
        }
        // Every other field of every record found on the server is as it was: the user typed in
        // the free text fields alone.
        for (const R& was : before) {
            const auto it = std::find_if(now.begin(), now.end(), [&](const R& r) { return r.id == was.id; });
            if (it == now.end()) return "record " + was.id.to_string() + " is gone";
            const std::string want = json::encode(with_texts_of(was, *it)), held = json::encode(*it);
            if (held != want)
                return "the server holds " + was.id.to_string().substr(0, 8) + " as " + held + ", its fields not typed were " + want;
        }
        return {};
    }
};

/// Runs `steps` on the form `D` of a fresh client, a demo record open; empty when every
/// invariant holds.
template <DeclaredForm D>
std::string run(const std::vector<Step>& steps) {
    FormRun<D> r(test::sequence_server());
    if (r.keys.empty()) return "the form has no free text field";
    r.before = r.on_server();
    for (std::size_t i = 0; i < r.before.size() && r.listed.size() < 2; ++i)
        if (D::list(r.h.app).find(r.before[i].id)) {
            r.listed.push_back(r.before[i].id);
            r.expected[r.before[i].id] = r.texts_of(r.before[i]);
        }
    if (r.listed.empty()) return "the demo lists no record of the form";
    r.h.send(typename D::Select{r.listed[0]});
    // A selection that opens its screen: logged in again, the user comes back there.
    r.screen = r.h.app.screen;
    r.toasts_seen = r.h.app.next_toast_id;
    r.showing = r.open();
    std::string failure;
    for (const Step& s : steps) {
        r.step(s);
        if (!(failure = r.fault).empty()) break;
    }
    if (failure.empty()) failure = r.settle();
    // What the run made goes: the next run finds the demo's records as they were.
    if (r.h.app.api)
        for (const auto& record : r.on_server())
            if (r.made(record.id)) (void)api::api_delete(*r.h.app.api, D::key, record.id);
    return failure;
}

template <class F>
void for_each_form(F&& f) {
    each_declared_form([&]<class D>() {
        SCOPED_TRACE(std::string(D::key));
        f.template operator()<D>();
    });
}

TEST(DeclaredFormSequences, SeededSequencesKeepWhatTheUserSaved) {
    // MELVORA_SEQUENCE_SEEDS runs more seeds by hand; CI runs a fixed few.
    for_each_form([]<class D>() {
        test::run_seeds(
            6, [](std::uint32_t seed) { return draw(seed, 30); }, [](const std::vector<Step>& steps) { return run<D>(steps); },
            [](const std::vector<Step>& steps) { return std::string(D::key) + ": " + describe(steps); });
    });
}

// Sequences that once failed, kept by name, on every declared form (the demo record of the
// form open; "type(n)" types in its nth free text field).
TEST(DeclaredFormSequences, NamedCases) {
    const struct {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"a save accepted, its reload held, then a second save",
         {{Act::Type, 0}, {Act::Save, 0}, {Act::DeliverNewest, 0}, {Act::Type, 1}, {Act::Save, 0}}},
        {"a reload started before the save lands after its acceptance, then a second save",
         {{Act::Type, 0}, {Act::Reload, 0}, {Act::Save, 0}, {Act::DeliverNewest, 0}, {Act::Deliver, 0}, {Act::Type, 1},
          {Act::Save, 0}}},
        {"a new record accepted, saved again before its list reloads",
         {{Act::New, 0}, {Act::Type, 0}, {Act::Type, 1}, {Act::Save, 0}, {Act::Resave, 1}}},
        {"a delete waiting for the save of its record, then typing in the emptied form",
         {{Act::New, 0}, {Act::Type, 0}, {Act::Type, 1}, {Act::Save, 0}, {Act::Resave, 1}, {Act::Delete, 0}, {Act::Type, 0}}},
        // "away(n)": another screen, then this one again, its reads held (n / 32 % 3 == 0),
        // failed (1) or answered (2).
        {"the screen left and opened again, its read held, then a save", {{Act::Type, 0}, {Act::Away, 1}, {Act::Save, 0}}},
        {"the screen left and opened again, its read failed, then a save", {{Act::Type, 0}, {Act::Away, 33}, {Act::Save, 0}}},
        {"the screen opened again answered, then left again with its read held, then a save",
         {{Act::Away, 66}, {Act::Away, 2}, {Act::Type, 1}, {Act::Save, 0}}},
        {"a record made, its delete out, a new one saved, then the deleted one opened from the list, typed in and saved",
         {{Act::New, 0}, {Act::Save, 0}, {Act::DeliverNewest, 0}, {Act::Delete, 0}, {Act::SaveThenSelect, 37}}},
    };
    for_each_form([&]<class D>() {
        for (const auto& c : cases) EXPECT_EQ(run<D>(c.steps), "") << c.name << ": " << describe(c.steps);
    });
}

// A new record saved, the session ended before the reply, then saved again: the form learns from
// its collection loaded at the next login that the server made the record, and updates it.
TEST(DeclaredFormSequences, ACreateWhoseReplyTheLogoutDroppedIsNotMadeTwice) {
    const std::vector<Step> steps{{Act::New, 0},  {Act::Type, 0},    {Act::Type, 1},
                                  {Act::Save, 0}, {Act::Relogin, 0}, {Act::Save, 0}};
    for_each_form([&]<class D>() { EXPECT_EQ(run<D>(steps), "") << describe(steps); });
}

}  // namespace records_sequence
}  // namespace melvora::app
