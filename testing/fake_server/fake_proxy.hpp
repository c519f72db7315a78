#pragma once
// Fake proxy: a loopback HTTP proxy that takes CONNECT requests, for tests of the transport
// through a proxy.
//
//   melvora::testing::FakeProxy proxy(FakeProxy::Mode::Tunnel);  // http://127.0.0.1:<random port>
//   ... https_proxy=proxy.url() in the environment, then call the client ...
//   EXPECT_EQ(proxy.connects(), 1u);
//
// Each CONNECT is answered "HTTP/1.1 200 Connection established"; then `Tunnel` carries the bytes
// both ways to the address asked, and `CloseAfterConnect` closes the connection at once: a tunnel
// that goes before the server answered. Only addresses on 127.0.0.1 are reached; any other
// request is answered 403. Stops (and closes its connections) when destroyed.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace melvora::testing {

class FakeProxy {
public:
    enum class Mode { Tunnel, CloseAfterConnect };

    explicit FakeProxy(Mode mode);
    ~FakeProxy();
    FakeProxy(const FakeProxy&) = delete;
    FakeProxy& operator=(const FakeProxy&) = delete;

    /// "http://127.0.0.1:<port>".
    std::string url() const;
    /// The CONNECT requests answered so far.
    std::size_t connects() const;
    /// Their targets ("127.0.0.1:<port>"), in arrival order.
    std::vector<std::string> targets() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace melvora::testing
