// melvora-demo-server [--port N] [--tls]: serves the demo data set on 127.0.0.1 until stopped.
// The first line written is the server's address.

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "demo_server.hpp"

namespace {

melvora::demo::DemoServer* running = nullptr;

void on_signal(int) {
    if (running) running->stop();
}

int usage() {
    std::cerr << "usage: melvora-demo-server [--port N] [--tls]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    melvora::demo::ServerOptions options;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--tls") == 0) {
            options.tls = true;
        } else if (std::strcmp(argv[i], "--port") == 0 && i + 1 < argc) {
            char* end = nullptr;
            long port = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || port < 0 || port > 65535) return usage();
            options.port = static_cast<int>(port);
        } else {
            return usage();
        }
    }
    try {
        melvora::demo::DemoServer server(options);
        running = &server;
        std::signal(SIGINT, on_signal);
        std::signal(SIGTERM, on_signal);
        std::cout << server.url() << std::endl;
        std::cerr << "demo server ready on " << server.url() << " (accounts demo/demo and consultation/consultation)"
                  << std::endl;
        server.wait();
        running = nullptr;
    } catch (const std::exception& e) {
        std::cerr << "melvora-demo-server: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
