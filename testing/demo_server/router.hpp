#pragma once
// The route table: method and path pattern to a handler over the world, with the helpers the
// handlers share to read requests and write replies.

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "json/codec.hpp"
#include "util/uuid.hpp"
#include "world.hpp"

namespace melvora::demo {

/// One request as the handlers see it.
struct Call {
    std::string method;
    std::string path;                          ///< without the query
    std::vector<std::string> params;           ///< the pattern's "{}" pieces, in order
    std::map<std::string, std::string> query;  ///< decoded query values
    std::string body;
    std::string user;  ///< the logged-in user name; empty before login
    std::optional<Uuid> network;  ///< the "X-Melvora-Network" header
    std::unique_lock<std::mutex>* lock = nullptr;  ///< the world's lock, held during the call

    std::optional<std::string> arg(const std::string& key) const;
    /// The i-th path piece as an id; 404 when it is not one.
    Uuid id(std::size_t i = 0) const;
    /// A query value as a date; 400 when it is missing or not a date.
    Date date_arg(const std::string& key) const;
    std::int32_t int_arg(const std::string& key, std::int32_t fallback) const;
    /// A query value as an id; none when it is missing or not an id.
    std::optional<Uuid> uuid_arg(const std::string& key) const;
};

/// What a handler answers.
struct Answer {
    int status = 200;
    std::string body;
    std::string content_type = "application/json";

    static Answer json(std::string text, int status = 200) { return {status, std::move(text), "application/json"}; }
    static Answer none(int status = 204) { return {status, {}, {}}; }
    static Answer file(std::string bytes, std::string content_type) { return {200, std::move(bytes), std::move(content_type)}; }
    /// A refusal with its JSON detail.
    static Answer error(int status, std::string_view detail);
};

/// Thrown by handlers to refuse a request; the router answers it as `Answer::error`.
struct Refusal {
    int status;
    std::string detail;
};

template <class T>
Answer reply(const T& value, int status = 200) {
    return Answer::json(json::encode(value), status);
}

/// The body read as T; 400 with the reader's text when it is not one.
template <class T>
T body_as(const Call& call) {
    auto value = json::decode<T>(call.body);
    if (!value) throw Refusal{400, "Corps de requête illisible : " + value.error().to_string()};
    return std::move(*value);
}

using Handler = std::function<Answer(World&, const Call&)>;

class Router {
public:
    /// How a route stands towards accounts and the live feed.
    enum class Kind {
        Open,    ///< answered without login
        Read,    ///< needs a login, changes nothing
        Change,  ///< needs a login with write rights; counts as a change
    };

    /// `pattern` is a path with "{}" for one path piece ("api/lines/{}/graph").
    void add(std::string method, std::string_view pattern, Kind kind, Handler handler);
    void get(std::string_view pattern, Handler h) { add("GET", pattern, Kind::Read, std::move(h)); }
    void post(std::string_view pattern, Handler h) { add("POST", pattern, Kind::Change, std::move(h)); }
    void put(std::string_view pattern, Handler h) { add("PUT", pattern, Kind::Change, std::move(h)); }
    void del(std::string_view pattern, Handler h) { add("DELETE", pattern, Kind::Change, std::move(h)); }
    /// A POST that only computes (previews, audits, lookups).
    void compute(std::string_view pattern, Handler h) { add("POST", pattern, Kind::Read, std::move(h)); }

    struct Match {
        const Handler* handler = nullptr;
        Kind kind = Kind::Read;
        std::vector<std::string> params;
    };
    /// The route for the method and path (the path without its leading "/"), if any.
    std::optional<Match> find(std::string_view method, std::string_view path) const;
    std::size_t size() const { return routes_.size(); }

private:
    struct Route {
        std::string method;
        std::string pattern;
        std::regex regex;
        Kind kind;
        Handler handler;
    };
    std::vector<Route> routes_;
};

// The route tables by area.
void add_session_routes(Router& r);
void add_network_routes(Router& r);
void add_offer_routes(Router& r);
void add_scheduling_routes(Router& r);
void add_operations_routes(Router& r);
void add_staff_routes(Router& r);
void add_record_routes(Router& r);
void add_workshop_routes(Router& r);
void add_file_routes(Router& r);

/// Every route of the demo server.
Router make_router();

}  // namespace melvora::demo
