#include "fake_server/fake_server.hpp"

#include <httplib.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

namespace melvora::testing {
namespace {

bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (std::tolower(x) != std::tolower(y)) return false;
    }
    return true;
}

constexpr std::size_t kWorkers = 32;

/// Pseudo-headers that httplib adds to every request it hands over.
bool is_httplib_header(std::string_view name) {
    return name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT";
}

/// The server's socket of the connection that carried `req`, or -1.
int connection_socket(const httplib::Request& req) {
    if (req.ssl != nullptr) return SSL_get_fd(req.ssl);
    const long open_max = std::min(::sysconf(_SC_OPEN_MAX), 65536L);
    for (int fd = 0; fd < open_max; ++fd) {
        sockaddr_in local{}, peer{};
        socklen_t local_size = sizeof local, peer_size = sizeof peer;
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &local_size) != 0 ||
            ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peer_size) != 0)
            continue;
        if (local.sin_family == AF_INET && ntohs(local.sin_port) == req.local_port &&
            ntohs(peer.sin_port) == req.remote_port)
            return fd;
    }
    return -1;
}

}  // namespace

std::optional<std::string> RecordedRequest::header(std::string_view name) const {
    for (const auto& h : headers)
        if (same_name(h.name, name)) return h.value;
    return std::nullopt;
}

Reply Reply::json(int status, std::string body) {
    Reply r;
    r.status = status;
    r.body = std::move(body);
    r.content_type = "application/json";
    return r;
}

Reply Reply::text(int status, std::string body, std::string content_type) {
    Reply r;
    r.status = status;
    r.body = std::move(body);
    r.content_type = std::move(content_type);
    return r;
}

Reply Reply::empty(int status) {
    Reply r;
    r.status = status;
    return r;
}

Reply Reply::echo(int status) {
    Reply r;
    r.status = status;
    r.content_type = "application/json";
    r.mode = Mode::Echo;
    return r;
}

Reply Reply::redirect(int status, std::string location) {
    Reply r;
    r.status = status;
    r.headers.push_back({"Location", std::move(location)});
    return r;
}

Reply Reply::cut_body(int status, std::string first_part, std::size_t announced_length) {
    Reply r = json(status, std::move(first_part));
    r.mode = Mode::CutBody;
    r.announced_length = announced_length;
    return r;
}

Reply Reply::hang() {
    Reply r;
    r.mode = Mode::Hang;
    return r;
}

Reply Reply::drop() {
    Reply r;
    r.mode = Mode::Drop;
    return r;
}

struct FakeServer::Impl {
    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    int port = 0;
    bool tls = false;
    std::string certificate_pem;

    mutable std::mutex mutex;
    std::condition_variable stopping_cv;
    bool stopping = false;
    bool given_up = false;
    std::deque<Reply> queue;
    std::map<std::pair<std::string, std::string>, Reply> routes;
    std::vector<RecordedRequest> requests;

    void handle(const httplib::Request& req, httplib::Response& res);
};

void FakeServer::Impl::handle(const httplib::Request& req, httplib::Response& res) {
    RecordedRequest rec;
    rec.method = req.method;
    rec.target = req.target;
    rec.path = req.path;
    for (const auto& [name, value] : req.headers)
        if (!is_httplib_header(name)) rec.headers.push_back({name, value});
    rec.body = req.body;
    rec.remote = req.remote_addr + ":" + std::to_string(req.remote_port);

    Reply reply;
    {
        std::unique_lock lock(mutex);
        requests.push_back(rec);
        if (auto it = routes.find({rec.method, rec.path}); it != routes.end()) {
            reply = it->second;
        } else if (!queue.empty()) {
            reply = std::move(queue.front());
            queue.pop_front();
        } else {
            reply = Reply::json(500, R"({"detail":"fake server: no reply for )" + rec.method + " " + rec.target + "\"}");
        }
        if (reply.mode == Reply::Mode::Drop) stopping_cv.wait(lock, [this] { return stopping || given_up; });
        if (reply.mode == Reply::Mode::Hang) {
            stopping_cv.wait(lock, [this] { return stopping; });
            res.status = 503;
            return;
        }
        if (reply.delay.count() > 0) stopping_cv.wait_for(lock, reply.delay, [this] { return stopping; });
    }

    if (reply.mode == Reply::Mode::Drop) {
        // httplib's write of the empty answer then fails, and it closes the socket.
        if (const int sock = connection_socket(req); sock >= 0) ::shutdown(sock, SHUT_RDWR);
        return;
    }

    res.status = reply.status;
    for (const auto& h : reply.headers) res.set_header(h.name, h.value);
    if (reply.mode == Reply::Mode::Echo) reply.body = req.body;
    if (reply.mode == Reply::Mode::CutBody) {
        std::string part = reply.body;
        res.set_content_provider(reply.announced_length, reply.content_type,
                                 [part](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                     if (offset == 0) sink.write(part.data(), part.size());
                                     return false;  // closes the connection mid-body
                                 });
        return;
    }
    if (!reply.content_type.empty() || !reply.body.empty()) res.set_content(reply.body, reply.content_type);
}

FakeServer::FakeServer(Tls tls) : impl_(std::make_unique<Impl>()) {
    impl_->tls = tls == Tls::On;
    if (impl_->tls) {
        TestCertificate made = TestCertificate::make();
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
        if (!ssl->is_valid()) throw std::runtime_error("fake server: TLS set-up failed");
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
    s.Options(".*", handler);
    s.set_keep_alive_max_count(100000);
    s.set_keep_alive_timeout(1);
    s.set_tcp_nodelay(true);
    // A worker stays with its keep-alive connection; enough of them that no client waits.
    s.new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };

    // httplib listens with a backlog of 5: a burst of parallel connects would lose SYNs and wait
    // a second for their retry. Remember the socket to listen again with a longer queue.
    int listening = -1;
    s.set_socket_options([&listening](int sock) {
        httplib::default_socket_options(sock);
        listening = sock;
    });
    impl_->port = s.bind_to_any_port("127.0.0.1");
    if (impl_->port <= 0 || listening < 0) throw std::runtime_error("fake server: cannot listen on 127.0.0.1");
    ::listen(listening, 256);
    impl_->thread = std::thread([&s] {
        // A write to a connection the client (or `Reply::drop`) closed fails instead of raising
        // SIGPIPE; the workers started from this thread inherit the mask.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        s.listen_after_bind();
    });
    while (!s.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FakeServer::~FakeServer() { stop(); }

void FakeServer::give_up() {
    {
        std::lock_guard lock(impl_->mutex);
        impl_->given_up = true;
    }
    impl_->stopping_cv.notify_all();
}

void FakeServer::stop() {
    {
        std::lock_guard lock(impl_->mutex);
        if (impl_->stopping) return;
        impl_->stopping = true;
    }
    impl_->stopping_cv.notify_all();
    impl_->server->stop();
    if (impl_->thread.joinable()) impl_->thread.join();
}

int FakeServer::port() const { return impl_->port; }

std::string FakeServer::url() const {
    return std::string(impl_->tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(impl_->port);
}

std::string FakeServer::url(std::string_view path) const { return url() + std::string(path); }

const std::string& FakeServer::certificate_pem() const { return impl_->certificate_pem; }

void FakeServer::enqueue(Reply reply) {
    std::lock_guard lock(impl_->mutex);
    impl_->queue.push_back(std::move(reply));
}

void FakeServer::on(std::string method, std::string path, Reply reply) {
    std::lock_guard lock(impl_->mutex);
    impl_->routes[{std::move(method), std::move(path)}] = std::move(reply);
}

std::vector<RecordedRequest> FakeServer::requests() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->requests;
}

std::size_t FakeServer::connection_count() const {
    std::lock_guard lock(impl_->mutex);
    std::set<std::string> remotes;
    for (const auto& r : impl_->requests) remotes.insert(r.remote);
    return remotes.size();
}

}  // namespace melvora::testing
