// The confirming writes' cases: found on the screens' views (their buttons and clickable rows,
// also once a row is selected) and among the requests that need no payload, and checked one by one
// on copies of a client logged in on the demo server.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/message/blocks.hpp"
#include "app/message/duties.hpp"
#include "app/message/map.hpp"
#include "app/message/results.hpp"
#include "confirming_writes.hpp"
#include "theme/palette.hpp"
#include "ui/testing/view_tester.hpp"
#include "views/screens/screen_content.hpp"

namespace melvora::app {
namespace confirming_writes {

using ui::testing::Found;
using ui::testing::ViewTester;

constexpr ui::Size kWindow{1360, 820};

ui::Element screen_view(const App& app) { return views::screen_content(app, theme::ui_palette(app.light_theme)); }

bool in_sight(const Found& b) { return b.visible.width > 0 && b.visible.height > 0; }

/// Every button and clickable area of the screen's view, clicked at what the window shows of it;
/// those scrolled out of sight, once the panel above them is scrolled to its end (the wheel over
/// the nearest one in sight above them).
template <class F>
void press_all(const App& app, F&& f) {
    const auto kinds = {"button", "mouse_area"};
    std::vector<std::pair<const char*, Found>> hidden;
    std::vector<Found> shown;
    {
        ViewTester t(screen_view(app), kWindow, ViewTester::Undrawn{});
        for (const char* kind : kinds)
            for (const Found& b : t.find_all(kind)) {
                if (!b.enabled) continue;
                if (!in_sight(b)) {
                    if (b.bounds.width > 0 && b.bounds.height > 0) hidden.emplace_back(kind, b);
                    continue;
                }
                shown.push_back(b);
                f(b, ViewTester::of<Message>(t.click(b.visible.center())));
            }
    }
    // The nearest in sight above each hidden one, in its column: the wheel over it scrolls its panel.
    std::map<std::size_t, std::vector<std::pair<const char*, Found>>> by_anchor;
    for (const auto& [kind, b] : hidden) {
        std::optional<std::size_t> anchor;
        for (std::size_t i = 0; i < shown.size(); ++i) {
            const Found& a = shown[i];
            const bool column = a.visible.x < b.bounds.x + b.bounds.width && b.bounds.x < a.visible.x + a.visible.width;
            if (column && a.bounds.y < b.bounds.y && (!anchor || a.bounds.y > shown[*anchor].bounds.y)) anchor = i;
        }
        if (anchor) by_anchor[*anchor].emplace_back(kind, b);
    }
    for (const auto& [anchor, under] : by_anchor) {
        ViewTester t(screen_view(app), kWindow, ViewTester::Undrawn{});
        for (int i = 0; i < 20; ++i) (void)t.scroll(shown[anchor].visible.center(), 0, -1000);
        for (const auto& [kind, b] : under)
            for (const Found& now : t.find_all(kind))
                if (now.enabled && in_sight(now) && now.text == b.text && now.bounds.x == b.bounds.x &&
                    now.bounds.y == b.bounds.y) {
                    f(now, ViewTester::of<Message>(t.click(now.visible.center())));
                    break;
                }
    }
}

/// What the screen's view shows, widget by widget.
std::vector<std::string> shown(const App& app) {
    ViewTester t(screen_view(app), kWindow, ViewTester::Undrawn{});
    std::vector<std::string> out;
    for (const char* kind : {"text", "text_input", "pick_list", "checkbox"})
        for (const Found& f : t.find_all(kind)) out.push_back(std::string(kind) + ": " + f.text);
    return out;
}

std::string describe(Screen s, const Case& c) {
    return std::string(screen_title(s)) + " / " + c.what.type + " (" + c.what.key + ") / " + c.button;
}

/// What a click on a record drawn on a canvas sends, with its label: the view tester presses
/// buttons and areas, not what a canvas draws. The map's link that has its opposite way (its
/// panel copies it), else its first; the first block or duty of a board (its panel's trips).
std::vector<std::pair<Message, std::string>> drawn_records(Screen screen, const App& app) {
    if (screen == Screen::VehicleBlocks && app.block_board && !app.block_board->blocks.empty())
        return {{SelectVehicleBlock{app.block_board->blocks.front().id}, "clic sur une voiture du tableau puis "}};
    if (screen == Screen::DriverDuties && app.duty_board && !app.duty_board->duties.empty())
        return {{SelectDriverDuty{app.duty_board->duties.front().id}, "clic sur un service du tableau puis "}};
    if (screen != Screen::NetworkMap || !app.network_map || app.network_map->links.empty()) return {};
    const auto& links = app.network_map->links;
    const MapLinkDto* chosen = &links.front();
    for (const MapLinkDto& l : links)
        if (std::any_of(links.begin(), links.end(), [&](const MapLinkDto& o) { return o.from == l.to && o.to == l.from; })) {
            chosen = &l;
            break;
        }
    return {{SelectLink{chosen->id}, "clic sur un tronçon de la carte puis "}};
}

/// The session's messages stay out of a harvest: the copies share one session on the server.
/// The confirming requests of a screen: what its view sends, and again once each other thing it
/// sends (a row selected, a tab opened) has been applied; one case per message type and key. The
/// session's messages stay out: the copies share one session on the server.
Harvest harvest(Screen screen, const std::shared_ptr<const App>& base) {
    Harvest found;
    std::vector<Case>& out = found.cases;
    std::set<std::pair<std::string, std::string>> seen;
    std::set<std::pair<int, std::size_t>> tried;
    std::vector<std::pair<Message, std::string>> others;
    std::set<std::string> asked;
    auto collect = [&](const std::shared_ptr<const App>& on, const std::string& where, bool keep_others) {
        press_all(*on, [&](const Found& b, const std::vector<Message>& pressed) {
            // A request behind a confirmation is what its confirm sends.
            std::vector<Message> sent;
            for (const Message& m : pressed) {
                if (const AskConfirm* ask = m.get_if<AskConfirm>()) {
                    sent.push_back(*ask->request.on_confirm);
                    if (keep_others && asked.insert(b.text).second) found.asks.emplace_back(m, "« " + b.text + " »");
                } else {
                    sent.push_back(m);
                }
            }
            for (const Message& m : sent) {
                if (auto c = confirming(m)) {
                    if (seen.emplace(c->type, c->key).second)
                        out.push_back(Case{m, *c, where + "« " + b.text + " »", on});
                } else if (auto r = requesting(m)) {
                    if (seen.emplace(r->type, r->key).second)
                        found.requests.push_back(Case{m, *r, where + "« " + b.text + " »", on});
                } else if (keep_others && !m.is_request() && m.group() != MessageGroup::Navigation &&
                           m.group() != MessageGroup::Session &&
                           tried.emplace(static_cast<int>(m.group()), m.index()).second) {
                    others.emplace_back(m, "« " + b.text + " » puis ");
                }
            }
        });
    };
    collect(base, "", true);
    for (auto& drawn : drawn_records(screen, *base)) others.push_back(std::move(drawn));
    // A click found after another (a route of the line chosen) is tried after it.
    std::vector<std::vector<Message>> paths;
    for (const auto& [m, label] : others) paths.push_back({m});
    const std::size_t first_clicks = others.size();
    for (std::size_t i = 0; i < paths.size(); ++i) {
        Client c(*base);
        for (const Message& m : paths[i]) {
            c.ask(m);
            c.deliver_all();
        }
        if (!c.app.user || c.app.screen != screen) continue;
        const std::size_t known = others.size();
        const std::string label = others[i].second + "(" + name_of(paths[i].back()) + ") ";
        collect(std::make_shared<const App>(c.app), label, i < first_clicks);
        for (std::size_t k = known; k < others.size(); ++k) {
            std::vector<Message> deeper = paths[i];
            deeper.push_back(others[k].first);
            paths.push_back(std::move(deeper));
            others[k].second = label + others[k].second;
        }
    }
    // The clicks of the screen as it opens change what it shows between a press and its reply.
    others.erase(others.begin() + static_cast<std::ptrdiff_t>(first_clicks), others.end());
    for (auto& [m, label] : others) {
        found.clicks.push_back(std::move(m));
        found.click_labels.push_back(label.substr(0, label.size() - std::string(" puis ").size()));
    }
    return found;
}

/// The read channels a screen's reload reads.
std::set<std::string> reload_channels(const App& base) {
    Client c(base);
    c.hold(c.app.reload_screen());
    std::set<std::string> out;
    for (const Message& m : c.pending)
        if (auto channel = m.read_channel()) out.insert(*channel);
    return out;
}

/// One whose key names a blank id needs its payload; the screen chosen is the first where it starts
/// a write unless a later one's reload reads what its acceptance confirms.
/// The confirming requests built without a payload that no view sent, each a case on the screen
/// whose reload reads what its acceptance confirms (else the first where it starts a write). One
/// whose key names a blank id needs its payload.
std::vector<std::pair<Screen, Case>> payload_free(const std::map<Screen, std::shared_ptr<const App>>& clients,
                                                  const std::set<std::string>& from_views) {
    std::map<Screen, std::set<std::string>> reads;
    for (const auto& [s, base] : clients) reads[s] = reload_channels(*base);
    std::vector<std::pair<Screen, Case>> out;
    for (const Message& m : payload_free_requests()) {
        const auto c = confirming(m);
        if (!c || from_views.count(c->type) || c->key.find(Uuid{}.to_string()) != std::string::npos) continue;
        std::optional<Screen> chosen;
        for (Screen s : all_screens()) {
            Client probe(*clients.at(s));
            if (probe.ask(m) == 0) continue;
            const ReplyContext* context = probe.pending[*probe.write_reply()].context();
            const bool reads_it = context->confirm &&
                                  std::any_of(context->confirm->channels.begin(), context->confirm->channels.end(),
                                              [&](const std::string& ch) { return reads[s].count(ch) > 0; });
            if (!chosen || reads_it) chosen = s;
            if (reads_it) break;
        }
        if (chosen) out.emplace_back(*chosen, Case{m, *c, "(sans contenu)", clients.at(*chosen)});
    }
    return out;
}

/// Where two views differ (what lies between their common start and end), or nothing.
std::optional<std::string> difference(const std::vector<std::string>& held, const std::vector<std::string>& reloaded) {
    std::size_t from = 0, back = 0;
    while (from < held.size() && from < reloaded.size() && held[from] == reloaded[from]) ++from;
    if (from == held.size() && from == reloaded.size()) return std::nullopt;
    while (back < held.size() - from && back < reloaded.size() - from &&
           held[held.size() - 1 - back] == reloaded[reloaded.size() - 1 - back])
        ++back;
    auto lines = [&](const std::vector<std::string>& v) {
        std::string out;
        const std::size_t end = v.size() - back;
        for (std::size_t i = from; i < end && i < from + 6; ++i) out += "\n      « " + v[i] + " »";
        if (end > from + 6) out += "\n      …";
        return out.empty() ? std::string("\n      (rien)") : out;
    };
    return "shows" + lines(held) + "\n    where the reloaded client shows" + lines(reloaded);
}

void run_case(Screen screen, const Case& c, Notes& notes, std::set<Screen>& writing) {
    const std::string where = describe(screen, c);
    Client fresh = Client::reloaded(*c.client);

    Client first(fresh);
    if (first.ask(c.request) == 0) {
        notes.no_write.push_back(where);
        return;
    }
    writing.insert(screen);
    const std::optional<std::size_t> reply = first.write_reply();
    ASSERT_TRUE(reply);
    const ReplyContext context = *first.pending[*reply].context();
    EXPECT_FALSE(context.records.empty()) << where << ": the write names no record, so no other write of it waits";
    ASSERT_TRUE(context.confirm) << where << ": the write says nothing of what its acceptance confirms";

    {
        // Asked again while the first is out, nothing goes (its button waits); once the first has
        // landed it goes once: by itself if it waited, else when asked again.
        Client twice(first);
        EXPECT_EQ(twice.ask(c.request), 0u) << where << ": asked again while the first is out, it was sent";
        std::size_t later = twice.deliver(*twice.write_reply());
        later += twice.deliver_all();
        EXPECT_LE(later, 1u) << where << ": asked again while the first was out, it went " << later << " times after";
        if (later == 0) {
            // Not kept: asked again, it goes once, or not at all when what it saved is closed
            // (a new line's form closes with its save).
            later = twice.ask(c.request);
            twice.deliver_all();
            EXPECT_LE(later, 1u) << where << ": asked again, it went " << later << " times once the first landed";
        }
    }

    Client accepted(first);
    const Message answer = accepted.pending[*reply];
    accepted.deliver(*reply);
    if (const auto outcome = answer.write_outcome(); outcome && outcome->error) {
        notes.refused.push_back(where + ": " + outcome->error->message);
        return;
    }
    if (context.confirm->awaits_read) {
        EXPECT_EQ(accepted.ask(c.request), 0u) << where << ": the next write went before a read after the acceptance";
        const std::size_t later = accepted.deliver_all();
        EXPECT_EQ(later, 1u) << where << ": the next write went " << later << " time(s) once the read landed";
    } else {
        // What the acceptance confirmed stays unread; the other reads it started (figures the
        // server derives from it: a statement, due dates, a total) land.
        const auto& confirmed = context.confirm->channels;
        for (bool more = true; more;) {
            more = false;
            for (std::size_t i = 0; i < accepted.pending.size(); ++i) {
                const Message& m = accepted.pending[i];
                const std::optional<std::string> channel = m.context() ? App::read_channel(*m.context(), m) : std::nullopt;
                if (channel && std::find(confirmed.begin(), confirmed.end(), *channel) == confirmed.end()) {
                    accepted.deliver(i);
                    more = true;
                    break;
                }
            }
        }
        Client reloaded(accepted);
        reloaded.deliver_all();
        if (const auto diff = difference(shown(accepted.app), shown(reloaded.app)))
            ADD_FAILURE() << where << ": accepted with the reload held, the screen " << *diff;
    }
}

}  // namespace confirming_writes
}  // namespace melvora::app
