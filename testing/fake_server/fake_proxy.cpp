#include "fake_server/fake_proxy.hpp"

#include <cstdint>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string_view>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace melvora::testing {
namespace {

constexpr std::size_t kLongestHead = 16 * 1024;

bool send_all(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (n <= 0) return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

/// The request head up to its blank line; what came after it is left in `rest`.
bool read_head(int fd, std::string& head, std::string& rest) {
    char buf[4096];
    while (head.size() < kLongestHead) {
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) return false;
        head.append(buf, static_cast<std::size_t>(n));
        if (const auto end = head.find("\r\n\r\n"); end != std::string::npos) {
            rest = head.substr(end + 4);
            head.resize(end + 4);
            return true;
        }
    }
    return false;
}

/// The port of a CONNECT target on 127.0.0.1, or 0.
int loopback_port(std::string_view target) {
    constexpr std::string_view host = "127.0.0.1:";
    if (!target.starts_with(host)) return 0;
    int port = 0;
    for (char c : target.substr(host.size())) {
        if (c < '0' || c > '9' || port > 65535) return 0;
        port = port * 10 + (c - '0');
    }
    return port <= 65535 ? port : 0;
}

int connect_loopback(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

/// Copies bytes both ways until either side closes.
void relay(int a, int b) {
    char buf[16 * 1024];
    pollfd fds[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
    for (;;) {
        if (::poll(fds, 2, -1) <= 0) return;
        for (int i = 0; i < 2; ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            const ssize_t n = ::recv(fds[i].fd, buf, sizeof buf, 0);
            if (n <= 0 || !send_all(fds[1 - i].fd, std::string_view(buf, static_cast<std::size_t>(n)))) return;
        }
    }
}

}  // namespace

struct FakeProxy::Impl {
    Mode mode;
    int listening = -1;
    int port = 0;
    std::thread acceptor;

    mutable std::mutex mutex;
    bool stopping = false;
    std::set<int> open;  ///< sockets of the connections being served
    std::vector<std::thread> served;
    std::vector<std::string> targets;

    /// Registers a socket of a connection; false once the proxy stops (the socket is closed).
    bool hold(int fd) {
        std::lock_guard lock(mutex);
        if (stopping) {
            ::close(fd);
            return false;
        }
        open.insert(fd);
        return true;
    }
    void release(int fd) {
        {
            std::lock_guard lock(mutex);
            open.erase(fd);
        }
        ::close(fd);
    }

    void serve(int client) {
        std::string head, rest;
        if (!read_head(client, head, rest)) return release(client);
        // "CONNECT 127.0.0.1:port HTTP/1.1"
        std::string_view line(head.data(), head.find("\r\n"));
        std::string target;
        if (line.starts_with("CONNECT ")) {
            line.remove_prefix(8);
            target = std::string(line.substr(0, line.find(' ')));
        }
        const int port_asked = loopback_port(target);
        if (port_asked == 0) {
            send_all(client, "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            return release(client);
        }
        {
            std::lock_guard lock(mutex);
            targets.push_back(target);
        }
        if (mode == Mode::CloseAfterConnect) {
            send_all(client, "HTTP/1.1 200 Connection established\r\n\r\n");
            ::shutdown(client, SHUT_RDWR);
            return release(client);
        }
        const int server = connect_loopback(port_asked);
        if (server < 0) {
            send_all(client, "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            return release(client);
        }
        if (!hold(server)) return release(client);
        if (send_all(client, "HTTP/1.1 200 Connection established\r\n\r\n") && send_all(server, rest))
            relay(client, server);
        release(server);
        release(client);
    }
};

FakeProxy::FakeProxy(Mode mode) : impl_(std::make_unique<Impl>()) {
    impl_->mode = mode;
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) throw std::runtime_error("fake proxy: no socket");
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = 0;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof addr;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 64) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &size) != 0) {
        ::close(fd);
        throw std::runtime_error("fake proxy: cannot listen on 127.0.0.1");
    }
    impl_->listening = fd;
    impl_->port = ntohs(addr.sin_port);
    impl_->acceptor = std::thread([impl = impl_.get()] {
        for (;;) {
            const int client = ::accept(impl->listening, nullptr, nullptr);
            if (client < 0) return;  // the listening socket was shut down
            std::lock_guard lock(impl->mutex);
            if (impl->stopping) {
                ::close(client);
                return;
            }
            impl->open.insert(client);
            impl->served.emplace_back([impl, client] { impl->serve(client); });
        }
    });
}

FakeProxy::~FakeProxy() {
    {
        std::lock_guard lock(impl_->mutex);
        impl_->stopping = true;
        for (int fd : impl_->open) ::shutdown(fd, SHUT_RDWR);
    }
    ::shutdown(impl_->listening, SHUT_RDWR);
    impl_->acceptor.join();
    ::close(impl_->listening);
    // No thread is added once the acceptor ended.
    for (std::thread& t : impl_->served) t.join();
}

std::string FakeProxy::url() const { return "http://127.0.0.1:" + std::to_string(impl_->port); }

std::size_t FakeProxy::connects() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->targets.size();
}

std::vector<std::string> FakeProxy::targets() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->targets;
}

}  // namespace melvora::testing
