// Every write that confirms a record, taken from the code: the requests each screen's view sends
// (its buttons and clickable rows, also once a row is selected) and the requests that need no
// payload, kept when their `op()` says `Confirms`. Each is sent on a copy of a client logged in on
// the demo server (which applies the writes): the write names its record, the same request asked
// while it is out sends nothing and goes once after it has landed, and once accepted with the reload held the
// screen shows what a reload would (a patch), or the record's next write waits for a read started
// after the acceptance. With it out, another request that writes its record waits, through drawn
// steps that change the screen (confirming_writes_waiting.cpp).
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "confirming_writes.hpp"

namespace melvora::app {
namespace confirming_writes {

// Every confirming write found on every screen: it names its record, a second ask sends nothing
// while it is out and at most once after, and its acceptance is the base at once (or its record's next write waits for
// a read started after it).
TEST(ConfirmingWrites, EveryConfirmingWriteIsTheBaseOfTheNextOnItsRecord) {
    // A request that opens a file dialog fails at once instead of waiting for a user.
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    // The other tests of the server's program find the data as this one found them.
    demo::DemoServer& server = test::sequence_server();
    struct Restore {
        demo::DemoServer& server;
        std::shared_ptr<const demo::DemoServer::Saved> saved;
        ~Restore() { server.restore(*saved); }
    } const restore{server, server.save()};
    Screens screens;
    Notes notes;
    std::set<Screen> writing;
    std::size_t cases = 0;
    std::vector<std::pair<Screen, Harvest>> found;
    std::set<std::string> from_views;
    for (Screen s : all_screens()) {
        found.emplace_back(s, harvest(s, screens.clients.at(s)));
        for (const Case& c : found.back().second.cases) from_views.insert(c.what.type);
    }
    for (auto& [s, c] : payload_free(screens.clients, from_views))
        for (auto& [on, on_screen] : found)
            if (on == s) on_screen.cases.push_back(std::move(c));
    std::size_t waited = 0;
    std::vector<std::string> alone;
    for (const auto& [s, on_screen] : found) {
        // The second write of a record: of the screen's, then of the others'.
        std::vector<const Case*> every;
        for (const Case& c : on_screen.cases) every.push_back(&c);
        for (const Case& c : on_screen.requests) every.push_back(&c);
        for (const auto& [other, there] : found)
            if (other != s) {
                for (const Case& c : there.cases) every.push_back(&c);
                for (const Case& c : there.requests) every.push_back(&c);
            }
        for (const Case& c : on_screen.cases) {
            ++cases;
            run_case(s, c, notes, writing);
            // MELVORA_SEQUENCE_SEEDS draws more than CI's two sequences for each.
            if (run_waiting(s, c, on_screen, every, 2)) ++waited;
            else alone.push_back(describe(s, c));
        }
    }
    for (const std::string& n : notes.no_write) std::cout << "no write started: " << n << "\n";
    for (const std::string& n : notes.refused) std::cout << "refused: " << n << "\n";
    for (const std::string& n : alone) std::cout << "no second write of its record found: " << n << "\n";
    std::cout << cases << " confirming requests, writes started on " << writing.size() << " screens, " << waited
              << " with a second write of their record waiting\n";
    // Not a count to reach: the harvest finds the screens' writes at all.
    EXPECT_GE(writing.size(), 3u) << "the views' confirming requests start writes on few screens";
}

}  // namespace confirming_writes
}  // namespace melvora::app
