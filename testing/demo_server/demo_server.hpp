#pragma once
// The demo server: a loopback HTTP or HTTPS server answering the client's whole API from an
// in-memory data set of a fictional operator.
//
//   melvora::demo::DemoServer server;                   // http://127.0.0.1:<free port>, today's data
//   ... point a client at server.url(), log in as "demo" / "demo" ...
//   server.unknown_route_count();                       // requests no route answered
//
// Listens on 127.0.0.1 only and runs on its own threads until destroyed. Requests that no route
// answers get 404 with a JSON detail and a line "unknown route: METHOD /path" on the log.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "util/dates.hpp"

namespace melvora::demo {

struct ServerOptions {
    int port = 0;  ///< 0: a free port
    bool tls = false;
    /// The demo's today; the local date when absent.
    std::optional<Date> today;
    /// Where the unknown routes and failures are logged; standard error when null.
    std::ostream* log = nullptr;
    /// Replies of the routes behind the login mutated from this seed (see hostile.hpp).
    std::optional<std::uint64_t> hostile_seed;
    /// With a hostile seed: every list of those replies this many items long (see hostile.hpp).
    std::size_t hostile_list_length = 0;
};

class DemoServer {
public:
    explicit DemoServer(ServerOptions options = {});
    ~DemoServer();
    DemoServer(const DemoServer&) = delete;
    DemoServer& operator=(const DemoServer&) = delete;

    int port() const;
    /// "http://127.0.0.1:<port>" (or https), no trailing "/".
    std::string url() const;
    /// The self-signed certificate of the HTTPS server (empty over HTTP).
    const std::string& certificate_pem() const;
    /// How many requests no route answered, and which ("GET /api/x").
    std::size_t unknown_route_count() const;
    std::vector<std::string> unknown_routes() const;
    /// Every request received, in order: "GET /api/x?y=1".
    std::vector<std::string> requests() const;
    /// The changes (creates, replaces, deletes, actions) the server accepted, in order
    /// ("PUT /api/invoices/<id>").
    std::vector<std::string> accepted_changes() const;
    /// The same from the `from`th on, and how many there are.
    std::vector<std::string> accepted_changes(std::size_t from) const;
    std::size_t accepted_count() const;
    /// The live feed's change counter.
    std::int64_t seq() const;

    /// Test control: requests whose path starts with `prefix` ("/api/day-plan") wait unanswered
    /// until `release`, so a test can change what the client shows while a reply is on its way.
    void hold(std::string prefix);
    /// The same for requests of exactly this path ("/api/planning/2026-03-05": the day's plan, not
    /// the writes under it).
    void hold_path(std::string path);
    /// Lets every held request go on to its answer, and holds no more.
    void release();
    /// The same for one prefix given to `hold` (or path given to `hold_path`).
    void release(const std::string& prefix);
    /// How many requests wait in a hold now.
    std::size_t held() const;
    /// How many requests are being handled now, held ones included.
    std::size_t in_flight() const;

    /// Test control: the announcements the login and the status poll carry from now on (the
    /// demo's own at first).
    void set_announcements(std::vector<std::string> texts);

    /// Test control: every record the server holds (each network's stops, lines, trips, blocks…,
    /// every collection's records, every single record, the accounts' users), each as its JSON
    /// text by its place ("collections/drivers/<id>"). Not the logins nor the live feed.
    std::map<std::string, std::string> records() const;
    /// Test control: the data as it is now, to go back to with `restore`; the logins, the live
    /// feed and the requests seen stay as they are when it is restored.
    struct Saved;
    std::shared_ptr<const Saved> save() const;
    void restore(const Saved& saved);
    /// Test control: the data's version, a new one at each change and the saved one's at its
    /// restore: while it is the same, so are the data (the logins and the live feed aside).
    std::uint64_t data_version() const;

    /// Test control: the answers of reads kept by the data they read (a change makes new data, a
    /// restore brings back the saved data's), so that runs going back to the same saved data read
    /// it again at once. The live feed is read each time.
    void cache_reads(bool on);

    /// A change request as it arrives, before the server applies it.
    struct ArrivingWrite {
        std::string method;
        std::string path;  ///< without the query
        std::string body;
        /// What `records()` answers now of the records whose place ends with one of the names
        /// (an id, "2026-03-05"); to be called during the observer's call only.
        std::function<std::map<std::string, std::string>(const std::set<std::string>& names)> records;
    };
    /// Test control: `observer` sees every change request (a route that writes) before its handler
    /// runs, on the server's thread with the data locked; none when empty.
    void observe_writes(std::function<void(const ArrivingWrite&)> observer);

    /// Blocks until the server stops (main program).
    void wait();
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace melvora::demo
