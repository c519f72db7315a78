#include "demo_server.hpp"

#include <httplib.h>
#include <openssl/pem.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <iostream>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string_view>
#include <thread>

#include <sys/socket.h>

#include "fake_server/fake_server.hpp"
#include "hostile.hpp"
#include "router.hpp"
#include "world.hpp"

namespace melvora::demo {
namespace {

constexpr std::size_t kWorkers = 32;

std::optional<std::string> bearer(const httplib::Request& req) {
    auto value = req.get_header_value("Authorization");
    constexpr std::string_view prefix = "Bearer ";
    if (value.size() <= prefix.size() || value.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    return value.substr(prefix.size());
}

/// Every record of the world by its place (see `DemoServer::records`).
std::map<std::string, std::string> records_of(const World& w, const std::set<std::string>* named = nullptr);

}  // namespace

struct DemoServer::Impl {
    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    int port = 0;
    bool tls = false;
    std::string certificate_pem;
    std::ostream* log = &std::cerr;
    std::optional<std::uint64_t> hostile_seed;
    std::size_t hostile_list_length = 0;

    Router router = make_router();
    mutable std::mutex mutex;
    World world;
    std::vector<std::string> unknown;
    std::vector<std::string> seen;
    std::vector<std::string> accepted;
    std::function<void(const ArrivingWrite&)> observer;
    // The data's version: a fresh one at each change, a saved one's on its restore; the reads'
    // answers kept by version when asked to.
    std::uint64_t version = 0, versions = 0;
    bool cache_reads = false;
    std::map<std::string, Answer> read_answers;
    std::map<std::string, std::uint64_t> changes_made;

    // Held requests (a test control): prefixes held, and the requests waiting in them.
    mutable std::mutex hold_mutex;
    std::condition_variable hold_cv;
    struct Hold {
        std::string path;
        bool exact = false;
    };
    std::vector<Hold> holds;
    std::size_t holding = 0;
    std::atomic<std::size_t> handling{0};

    explicit Impl(Date today) : world(today) { build_world(world); }
    /// Waits while the path is held.
    void wait_if_held(const std::string& path);
    void handle(const httplib::Request& req, httplib::Response& res);
};

void DemoServer::Impl::wait_if_held(const std::string& path) {
    std::unique_lock lock(hold_mutex);
    auto held = [&] {
        for (const Hold& h : holds)
            if (h.exact ? path == h.path : path.starts_with(h.path)) return true;
        return false;
    };
    if (!held()) return;
    ++holding;
    hold_cv.wait(lock, [&] { return !held(); });
    --holding;
}

void DemoServer::Impl::handle(const httplib::Request& req, httplib::Response& res) {
    ++handling;
    struct Done {
        std::atomic<std::size_t>& n;
        ~Done() { --n; }
    } done{handling};
    wait_if_held(req.path);
    std::string_view path = req.path;
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);

    Answer answer;
    std::unique_lock lock(mutex);
    seen.push_back(req.method + " " + req.target);
    auto match = router.find(req.method, path);
    if (!match) {
        unknown.push_back(req.method + " " + req.path);
        *log << "unknown route: " << req.method << " " << req.path << std::endl;
        answer = Answer::error(404, "Route inconnue : " + req.method + " " + req.path);
    } else {
        Call call;
        call.method = req.method;
        call.path = std::string(path);
        call.params = std::move(match->params);
        for (const auto& [k, v] : req.params) call.query[k] = v;
        call.body = req.body;
        call.lock = &lock;
        if (auto token = bearer(req)) {
            auto it = world.tokens.find(*token);
            if (it != world.tokens.end()) call.user = it->second;
        }
        if (auto net = req.get_header_value("X-Melvora-Network"); !net.empty())
            if (auto id = Uuid::parse(net)) call.network = *id;

        const Account* account = world.account(call.user);
        if (match->kind != Router::Kind::Open && call.user.empty()) {
            answer = Answer::error(401, "Session expirée, reconnectez-vous");
        } else if (match->kind == Router::Kind::Change && account && account->user.role == "Demo") {
            answer = Answer::error(403, "Compte de consultation : modification refusée");
        } else if (const std::string read_key = cache_reads && match->kind == Router::Kind::Read && !call.path.starts_with("api/live")
                                                    ? std::to_string(version) + " " + call.user + " " + req.get_header_value("X-Melvora-Network") +
                                                          " " + req.method + " " + req.target + " " + req.body
                                                    : std::string();
                   !read_key.empty() && read_answers.count(read_key)) {
            answer = read_answers.at(read_key);
        } else {
            if (match->kind == Router::Kind::Change) {
                // The same change of the same data makes the same data again.
                const std::string change = std::to_string(version) + " " + call.user + " " +
                                           req.get_header_value("X-Melvora-Network") + " " + req.method + " " + req.target + " " + req.body;
                const auto known = cache_reads ? changes_made.find(change) : changes_made.end();
                version = known != changes_made.end() ? known->second : ++versions;
                if (cache_reads) changes_made.emplace(change, version);
            }
            try {
                if (observer && match->kind == Router::Kind::Change)
                    observer(ArrivingWrite{call.method, call.path, call.body,
                                           [this](const std::set<std::string>& named) { return records_of(world, &named); }});
                answer = (*match->handler)(world, call);
                if (match->kind == Router::Kind::Change && answer.status >= 200 && answer.status < 300) {
                    std::string what = req.method == "DELETE" ? "deleted" : req.method == "POST" ? "created" : "updated";
                    std::string type = call.path.substr(4, call.path.find('/', 4) - 4);
                    std::optional<Uuid> id;
                    if (!call.params.empty())
                        if (auto parsed = Uuid::parse(call.params.back())) id = *parsed;
                    world.changed(type, id, what, call.user);
                    accepted.push_back(req.method + " " + req.path);
                }
                if (!read_key.empty() && answer.status == 200) {
                    if (read_answers.size() > 4000) read_answers.clear();
                    read_answers[read_key] = answer;
                }
            } catch (const Refusal& r) {
                answer = Answer::error(r.status, r.detail);
            } catch (const std::exception& e) {
                *log << "demo server: " << req.method << " " << req.path << " failed: " << e.what() << std::endl;
                answer = Answer::error(500, "Erreur interne du serveur de démonstration");
            }
        }
    }
    lock.unlock();

    const bool hostile = hostile_seed && match && match->kind != Router::Kind::Open && answer.content_type == "application/json";
    if (auto streamed = hostile && answer.status == 200
                            ? hostile_streamed(req.method + " " + req.target, answer.body, hostile_list_length)
                            : std::nullopt) {
        // Written as it is sent: the reply is never held whole.
        res.status = answer.status;
        const auto reply = std::make_shared<const StreamedReply>(std::move(*streamed));
        res.set_content_provider(static_cast<std::size_t>(reply->length()), answer.content_type,
                                 [reply](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                     std::string chunk(std::min<std::size_t>(length, std::size_t{1} << 16), '\0');
                                     reply->write(offset, chunk.data(), chunk.size());
                                     return sink.write(chunk.data(), chunk.size());
                                 });
        return;
    }
    if (hostile) answer.body = hostile_reply(answer.body, *hostile_seed, req.method + " " + req.target, hostile_list_length);
    res.status = answer.status;
    if (!answer.content_type.empty()) res.set_content(answer.body, answer.content_type);
}

DemoServer::DemoServer(ServerOptions options) : impl_(std::make_unique<Impl>(options.today.value_or(today_local()))) {
    if (options.log) impl_->log = options.log;
    impl_->hostile_seed = options.hostile_seed;
    impl_->hostile_list_length = options.hostile_list_length;
    impl_->tls = options.tls;
    if (impl_->tls) {
        auto made = melvora::testing::TestCertificate::make();
        impl_->certificate_pem = made.certificate_pem;
        BIO* cb = BIO_new_mem_buf(made.certificate_pem.data(), static_cast<int>(made.certificate_pem.size()));
        BIO* kb = BIO_new_mem_buf(made.private_key_pem.data(), static_cast<int>(made.private_key_pem.size()));
        X509* cert = PEM_read_bio_X509(cb, nullptr, nullptr, nullptr);
        EVP_PKEY* key = PEM_read_bio_PrivateKey(kb, nullptr, nullptr, nullptr);
        BIO_free(cb);
        BIO_free(kb);
        auto ssl = std::make_unique<httplib::SSLServer>(cert, key);
        X509_free(cert);
        EVP_PKEY_free(key);
        if (!ssl->is_valid()) throw std::runtime_error("demo server: TLS set-up failed");
        impl_->server = std::move(ssl);
    } else {
        impl_->server = std::make_unique<httplib::Server>();
    }

    auto& s = *impl_->server;
    auto handler = [impl = impl_.get()](const httplib::Request& req, httplib::Response& res) { impl->handle(req, res); };
    s.Get(".*", handler);
    s.Post(".*", handler);
    s.Put(".*", handler);
    s.Delete(".*", handler);
    s.Patch(".*", handler);
    s.set_keep_alive_max_count(100000);
    s.set_tcp_nodelay(true);
    s.set_payload_max_length(64 * 1024 * 1024);
    s.new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };

    // httplib listens with a backlog of 5: the dozen loads a screen starts side by side would lose
    // SYNs and wait a second for their retry. The socket listens again with a longer queue.
    int listening = -1;
    s.set_socket_options([&listening](int sock) {
        httplib::default_socket_options(sock);
        listening = sock;
    });
    if (options.port == 0) {
        impl_->port = s.bind_to_any_port("127.0.0.1");
    } else if (s.bind_to_port("127.0.0.1", options.port)) {
        impl_->port = options.port;
    }
    if (impl_->port <= 0 || listening < 0) throw std::runtime_error("demo server: cannot listen on 127.0.0.1");
    ::listen(listening, 256);
    impl_->thread = std::thread([&s] { s.listen_after_bind(); });
    while (!s.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

DemoServer::~DemoServer() { stop(); }

namespace {

/// The records by their place; with `named`, only those whose place ends with one of its names.
class RecordsOut {
public:
    explicit RecordsOut(const std::set<std::string>* named) : named_(named) {}
    /// The record `name` under `folder` ("networks/<id>/stops", "<stop's id>"); its place is
    /// written out only when it is kept.
    template <class F>
    void put(std::string_view folder, const std::string& name, F&& text) {
        if (named_ && !named_->count(name)) return;
        std::string place;
        place.reserve(folder.size() + 1 + name.size());
        place.append(folder).append(folder.empty() ? "" : "/").append(name);
        out_[std::move(place)] = text();
    }
    template <class T>
    void put_each(const std::string& folder, const std::vector<T>& items) {
        for (std::size_t i = 0; i < items.size(); ++i) {
            std::string name;
            if constexpr (requires { items[i].id; }) name = items[i].id.to_string();
            else name = std::to_string(i);
            put(folder, name, [&] { return json::encode(items[i]); });
        }
    }
    std::map<std::string, std::string> take() { return std::move(out_); }

private:
    const std::set<std::string>* named_;
    std::map<std::string, std::string> out_;
};

std::map<std::string, std::string> records_of(const World& w, const std::set<std::string>* named) {
    RecordsOut out(named);
    for (const Network& n : w.networks) {
        const std::string id = n.summary.id.to_string();
        const std::string at = "networks/" + id;
        out.put("networks", id, [&] { return json::encode(n.summary); });
        out.put_each(at + "/stops", n.stops);
        out.put_each(at + "/links", n.links);
        out.put_each(at + "/lines", n.lines);
        out.put_each(at + "/patterns", n.patterns);
        for (const TripRecord& t : n.trips)
            out.put(at + "/trips", t.trip.id.to_string(),
                    [&] { return t.lineId.to_string() + " " + t.routeId.to_string() + " " + json::encode(t.trip); });
        out.put_each(at + "/blocks", n.blocks);
        out.put_each(at + "/duties", n.duties);
        out.put_each(at + "/rosters", n.rosters);
        out.put_each(at + "/ptas", n.ptas);
        out.put(at, "rules", [&] { return json::encode(n.rules); });
    }
    for (const auto& [name, c] : w.collections) {
        const std::string folder = "collections/" + name;
        for (std::size_t i = 0; i < c.items.size(); ++i) {
            const Uuid id = id_of(c.items[i]);
            out.put(folder, id == Uuid{} ? std::to_string(i) : id.to_string(), [&] { return json::encode(c.items[i]); });
        }
    }
    // A single record's name may hold a slash ("day-note/2026-03-05"): its last piece names it.
    for (const auto& [name, v] : w.singletons) {
        const std::size_t slash = name.rfind('/');
        const std::string folder = "singletons" + (slash == std::string::npos ? std::string() : "/" + name.substr(0, slash));
        out.put(folder, name.substr(slash == std::string::npos ? 0 : slash + 1), [&] { return json::encode(v); });
    }
    for (const Account& a : w.accounts) {
        // Named by the last piece of its user name, as any place.
        const std::size_t slash = a.user.username.rfind('/');
        const std::string folder =
            "accounts" + (slash == std::string::npos ? std::string() : "/" + a.user.username.substr(0, slash));
        out.put(folder, a.user.username.substr(slash == std::string::npos ? 0 : slash + 1), [&] { return json::encode(a.user); });
    }
    return out.take();
}

}  // namespace

std::map<std::string, std::string> DemoServer::records() const {
    std::lock_guard lock(impl_->mutex);
    return records_of(impl_->world);
}

void DemoServer::observe_writes(std::function<void(const ArrivingWrite&)> observer) {
    std::lock_guard lock(impl_->mutex);
    impl_->observer = std::move(observer);
}

struct DemoServer::Saved {
    World world;
    std::uint64_t version;
};

std::shared_ptr<const DemoServer::Saved> DemoServer::save() const {
    std::lock_guard lock(impl_->mutex);
    return std::make_shared<const Saved>(Saved{impl_->world, impl_->version});
}

void DemoServer::cache_reads(bool on) {
    std::lock_guard lock(impl_->mutex);
    impl_->cache_reads = on;
    impl_->read_answers.clear();
    impl_->changes_made.clear();
}

void DemoServer::restore(const Saved& saved) {
    std::lock_guard lock(impl_->mutex);
    World& w = impl_->world;
    // The logins and the live feed go on.
    auto tokens = std::move(w.tokens);
    auto changes = std::move(w.changes);
    const std::int64_t seq = w.seq;
    w = saved.world;
    w.tokens = std::move(tokens);
    w.changes = std::move(changes);
    w.seq = seq;
    impl_->version = saved.version;
}

std::uint64_t DemoServer::data_version() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->version;
}

void DemoServer::hold(std::string prefix) {
    std::lock_guard lock(impl_->hold_mutex);
    impl_->holds.push_back({std::move(prefix), false});
}

void DemoServer::hold_path(std::string path) {
    std::lock_guard lock(impl_->hold_mutex);
    impl_->holds.push_back({std::move(path), true});
}

void DemoServer::release() {
    {
        std::lock_guard lock(impl_->hold_mutex);
        impl_->holds.clear();
    }
    impl_->hold_cv.notify_all();
}

void DemoServer::release(const std::string& prefix) {
    {
        std::lock_guard lock(impl_->hold_mutex);
        std::erase_if(impl_->holds, [&](const Impl::Hold& h) { return h.path == prefix; });
    }
    impl_->hold_cv.notify_all();
}

std::size_t DemoServer::held() const {
    std::lock_guard lock(impl_->hold_mutex);
    return impl_->holding;
}

std::size_t DemoServer::in_flight() const { return impl_->handling; }

void DemoServer::stop() {
    release();
    impl_->server->stop();
    if (impl_->thread.joinable()) impl_->thread.join();
}

void DemoServer::wait() {
    if (impl_->thread.joinable()) impl_->thread.join();
}

int DemoServer::port() const { return impl_->port; }

std::string DemoServer::url() const {
    return std::string(impl_->tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(impl_->port);
}

const std::string& DemoServer::certificate_pem() const { return impl_->certificate_pem; }

std::size_t DemoServer::unknown_route_count() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->unknown.size();
}

std::vector<std::string> DemoServer::requests() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->seen;
}

std::vector<std::string> DemoServer::accepted_changes() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->accepted;
}

std::vector<std::string> DemoServer::accepted_changes(std::size_t from) const {
    std::lock_guard lock(impl_->mutex);
    const auto& all = impl_->accepted;
    return {all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())), all.end()};
}

std::size_t DemoServer::accepted_count() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->accepted.size();
}

std::vector<std::string> DemoServer::unknown_routes() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->unknown;
}

void DemoServer::set_announcements(std::vector<std::string> texts) {
    std::lock_guard lock(impl_->mutex);
    impl_->world.announcements = std::move(texts);
}

std::int64_t DemoServer::seq() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->world.seq;
}

}  // namespace melvora::demo
