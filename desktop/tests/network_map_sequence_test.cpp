// Seeded sequences of what a user does with the stop form (typing, saves, drags, reloads,
// another stop or line, a logout), with replies handed over late and out of order, against the
// demo server, which applies every write. Once every reply has landed: the server holds each
// field as last saved or dragged, the open form still shows what was typed, no write went to a
// stop the user did not act on, and no save button waits.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "app/message/map.hpp"
#include "sequence_rig.hpp"

namespace melvora::app {
// Named, not anonymous: the unity build puts this file beside others with helpers of the same names.
namespace network_map_sequence {

enum class Act { Type, Save, Drag, Reload, Deliver, Select, Line, Relogin, DeliverNewest, Network };

struct Step {
    Act act = Act::Type;
    unsigned n = 0;  ///< the step's draw: which field, stop or reply (counted from the oldest)
};

std::string describe(const std::vector<Step>& steps) {
    static const char* names[] = {"type", "save", "drag", "reload", "deliver", "select", "line", "relogin", "newest", "network"};
    std::string out;
    for (const Step& s : steps) out += std::string(names[static_cast<int>(s.act)]) + "(" + std::to_string(s.n) + ") ";
    return out;
}

std::vector<Step> draw(std::uint32_t seed, std::size_t length) {
    std::mt19937 rng(seed);
    // Typing, saves and handing replies over come most often.
    const Act weighted[] = {Act::Type, Act::Type, Act::Type, Act::Save, Act::Save, Act::Drag, Act::Reload,
                            Act::Deliver, Act::Deliver, Act::Deliver, Act::Deliver, Act::Select, Act::Line, Act::Relogin, Act::Network};
    std::vector<Step> steps;
    for (std::size_t i = 0; i < length; ++i)
        steps.push_back({weighted[rng() % std::size(weighted)], static_cast<unsigned>(rng() % 1000)});
    return steps;
}

constexpr const char* kKeys[] = {"name", "charger_kw", "dwell_seconds"};

/// One run of a sequence on a fresh client; `settle` says which invariant broke.
struct Run : test::SequenceRig {
    std::vector<Uuid> stops;
    std::optional<Uuid> line;
    Uuid home, other;
    std::map<Uuid, Uuid> network_of;
    /// The user's intent for each stop: every field as last sent, typed or dragged.
    std::map<Uuid, std::map<std::string, std::string>> expected;
    /// What was typed in the open form since it was opened.
    std::map<std::string, std::string> typed;
    std::set<Uuid> acted;
    /// Stops whose form save waits for their drag, with what was typed when it was pressed: it
    /// goes, with that, once the drag has landed.
    std::map<Uuid, std::map<std::string, std::string>> waiting;
    /// Typed values differ over all runs: the server keeps what earlier runs saved.
    static inline int value = 0;

    explicit Run(demo::DemoServer& s) : SequenceRig(s, Screen::NetworkMap) {}

    std::size_t puts() const {
        std::size_t n = 0;
        for (const std::string& c : server.accepted_changes()) n += c.starts_with("PUT /api/stops/");
        return n;
    }
    bool save_waits(const Uuid& id) const {
        const std::string record = "stop:" + id.to_string();
        return std::any_of(h.app.replies.waiting.begin(), h.app.replies.waiting.end(), [&](const WaitingWrite& w) {
            return std::find(w.within.records.begin(), w.within.records.end(), record) != w.within.records.end();
        });
    }
    /// Hands the `i`th reply over; a save that waited and went then sent what was typed when it
    /// was pressed, whatever the form holds by then.
    void hand_over(std::size_t i) {
        std::map<Uuid, std::size_t> before;
        for (const auto& entry : waiting) before[entry.first] = puts_to(entry.first);
        deliver(i);
        for (const auto& [id, n] : before) {
            if (save_waits(id)) continue;
            const std::map<std::string, std::string> typed_then = waiting[id];
            waiting.erase(id);
            if (puts_to(id) == n) continue;
            for (const auto& [key, text] : typed_then) expected[id][key] = text;
        }
    }
    std::size_t puts_to(const Uuid& id) const {
        std::size_t n = 0;
        for (const std::string& c : server.accepted_changes()) n += c == "PUT /api/stops/" + id.to_string();
        return n;
    }
    const MapStopDto* stop(const Uuid& id) const {
        if (!h.app.network_map) return nullptr;
        for (const MapStopDto& s : h.app.network_map->stops)
            if (s.id == id) return &s;
        return nullptr;
    }
    static std::string field_of(const MapStopDto& s, const std::string& key) {
        if (key == "name") return s.name;
        if (key == "charger_kw") return s.chargerKw ? std::to_string(static_cast<long>(*s.chargerKw)) : "";
        if (key == "dwell_seconds") return s.dwellSeconds ? std::to_string(*s.dwellSeconds) : "";
        if (key == "lon") return s.lon ? std::to_string(*s.lon) : "";
        return s.lat ? std::to_string(*s.lat) : "";
    }
    static std::string form_of(const StopFormValues& f, const std::string& key) {
        if (key == "name") return f.name;
        if (key == "charger_kw") return f.charger_kw;
        return f.dwell_seconds;
    }

    void step(const Step& s) {
        App& app = h.app;
        switch (s.act) {
            case Act::Type: {
                if (!app.stop_form) return;
                const std::string key = kKeys[s.n % 3];
                const std::string text = key == "name" ? "Arrêt " + std::to_string(++value) : std::to_string(10 + (++value));
                h.send(StopFieldChanged{text, key});
                typed[key] = text;
                return;
            }
            case Act::Save: {
                if (!app.stop_form) return;
                const Uuid id = app.stop_form->id;
                const std::size_t before = puts();
                hold(app.update(SaveStop{id}));
                if (puts() == before) {
                    // Its drag is out: the save goes once it landed.
                    if (save_waits(id)) {
                        waiting[id] = typed;
                        acted.insert(id);
                    }
                    return;
                }
                acted.insert(id);
                for (const auto& [key, text] : typed) expected[id][key] = text;
                return;
            }
            case Act::Drag: {
                const Uuid id = stops[s.n % stops.size()];
                const MapStopDto* loaded = stop(id);
                if (!loaded || !loaded->lon || !loaded->lat) return;
                const double lon = *loaded->lon + 0.001 * (1 + s.n % 5), lat = *loaded->lat - 0.001 * (1 + s.n % 3);
                const std::size_t before = puts();
                hold(app.update(MoveStop{id, lon, lat}));
                if (puts() == before) return;
                acted.insert(id);
                expected[id]["lon"] = std::to_string(lon);
                expected[id]["lat"] = std::to_string(lat);
                return;
            }
            case Act::Reload: hold(app.reload_screen()); return;
            case Act::Deliver:
                if (!pending.empty()) hand_over(s.n % pending.size());
                return;
            case Act::DeliverNewest:
                if (!pending.empty()) hand_over(pending.size() - 1);
                return;
            case Act::Select: {
                // Choosing another stop fills its form afresh: what was typed goes. The open one,
                // or a stop the loaded map does not hold, leaves the form as typed.
                const Uuid id = stops[s.n % stops.size()];
                if (stop(id) && (!app.stop_form || app.stop_form->id != id)) typed.clear();
                h.send(SelectStop{id});
                return;
            }
            case Act::Network:
                // The form closes with its network.
                typed.clear();
                hold(app.update(SelectNetwork{app.selected_network == home ? other : home}));
                return;
            case Act::Line:
                // Another line closes the stop form; the line already chosen keeps it.
                if (app.selected_line.get() != line) typed.clear();
                h.send(SelectLine{line});
                return;
            case Act::Relogin: {
                // The same user logged in again finds the open form as typed; a save still waiting
                // ended with the session.
                const std::optional<Uuid> open = app.stop_form ? std::optional<Uuid>(app.stop_form->id) : std::nullopt;
                relogin();
                waiting.clear();
                if (!app.stop_form || app.stop_form->id != open) typed.clear();
                return;
            }
        }
    }

    /// Every reply handed over in the order they came, then a reload answered.
    std::string settle() {
        while (!pending.empty()) hand_over(0);
        for (const Uuid& id : stops) {
            if (h.app.writing(SaveStop{id}.op())) return "the stop form's save still waits";
            if (h.app.writing(MoveStop{id}.op())) return "a drag still waits";
        }
        if (h.app.stop_form) {
            for (const auto& [key, text] : typed)
                if (form_of(*h.app.stop_form, key) != text)
                    return "the form shows " + key + " \"" + form_of(*h.app.stop_form, key) + "\", typed \"" + text + "\"";
        }
        // Each network's map as the server holds it now.
        for (const Uuid& network : {other, home}) {
            if (h.app.selected_network == network) h.drive(h.app.reload_screen());
            else h.send(SelectNetwork{network});
            for (const auto& [id, fields] : expected)
                for (const auto& [key, want] : fields) {
                    if (network_of.at(id) != network) continue;
                    const MapStopDto* s = stop(id);
                    if (!s) return "stop " + id.to_string() + " is gone";
                    if (field_of(*s, key) != want)
                        return "the server holds " + key + " \"" + field_of(*s, key) + "\", last saved \"" + want + "\"";
                }
        }
        for (const std::string& c : changes()) {
            const bool ours = std::any_of(acted.begin(), acted.end(),
                                          [&](const Uuid& id) { return c == "PUT /api/stops/" + id.to_string(); });
            if (!ours) return "a write the user did not make: " + c;
        }
        return {};
    }
};

/// Runs `steps` on a fresh client; empty when every invariant holds.
std::string run(const std::vector<Step>& steps) {
    Run r(test::sequence_server());
    if (!r.h.app.network_map || r.h.app.network_map->stops.size() < 2 || r.h.app.network_map->lines.empty())
        return "the demo map did not load";
    r.line = r.h.app.network_map->lines[0].id;
    r.home = *r.h.app.selected_network;
    for (const NetworkSummaryDto& n : r.h.app.networks)
        if (n.id != r.home) r.other = n.id;
    if (r.other.is_nil()) return "the demo has one network";
    // Two stops of each network; a stop of the network not shown opens no form.
    for (const Uuid& network : {r.home, r.other}) {
        if (r.h.app.selected_network != network) r.h.send(SelectNetwork{network});
        if (!r.h.app.network_map || r.h.app.network_map->stops.size() < 2) return "a demo map did not load";
        for (std::size_t i = 0; i < 2; ++i) {
            r.stops.push_back(r.h.app.network_map->stops[i].id);
            r.network_of[r.stops.back()] = network;
        }
    }
    r.h.send(SelectNetwork{r.home});
    for (const Step& s : steps) r.step(s);
    return r.settle();
}

TEST(StopFormSequences, SeededSequencesKeepWhatTheUserSaved) {
    // MELVORA_SEQUENCE_SEEDS runs more seeds by hand; CI runs a fixed few.
    test::run_seeds(12, [](std::uint32_t seed) { return draw(seed, 30); }, run, describe);
}

// Sequences that once failed, kept by name.
TEST(StopFormSequences, NamedCases) {
    const struct {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"save a name, then the charger before the reload",
         {{Act::Select, 0}, {Act::Type, 0}, {Act::Save, 0}, {Act::DeliverNewest, 0}, {Act::Type, 1}, {Act::Save, 0}}},
        {"save a name, then a drag before the reload",
         {{Act::Select, 0}, {Act::Type, 0}, {Act::Save, 0}, {Act::DeliverNewest, 0}, {Act::Drag, 0}}},
        {"a drag on its way, then the stop's form opened and saved", {{Act::Drag, 1}, {Act::Select, 1}, {Act::Save, 0}}},
        {"a drag on its way, then the stop's form typed and saved, typed again before the drag landed",
         {{Act::Select, 0}, {Act::Drag, 0}, {Act::Type, 0}, {Act::Save, 0}, {Act::Type, 1}, {Act::Deliver, 0}}},
        {"the map of a reload started before the save lands after its acceptance, then the charger saved",
         {{Act::Select, 0}, {Act::Type, 0}, {Act::Reload, 0}, {Act::Save, 0}, {Act::DeliverNewest, 0}, {Act::Deliver, 0},
          {Act::Type, 1}, {Act::Save, 0}}},
    };
    for (const auto& c : cases) EXPECT_EQ(run(c.steps), "") << c.name << ": " << describe(c.steps);
}

}  // namespace network_map_sequence
}  // namespace melvora::app
