// melvora-demo-server [--port N] [--tls] [--hostile SEED [--lists N]]: serves the demo data set on
// 127.0.0.1 until stopped; with --hostile, the replies behind the login mutated from SEED, and with
// --lists, every list of them N items long.
// The first line written is the server's address.

#include <pthread.h>
#include <signal.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "demo_server.hpp"

namespace {

int usage() {
    std::cerr << "usage: melvora-demo-server [--port N] [--tls] [--hostile SEED [--lists N]]\n";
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
        } else if (std::strcmp(argv[i], "--hostile") == 0 && i + 1 < argc) {
            char* end = nullptr;
            errno = 0;
            const unsigned long long seed = std::strtoull(argv[++i], &end, 10);
            if (*end != '\0' || errno != 0 || argv[i][0] == '-' || argv[i][0] == '\0') return usage();
            options.hostile_seed = seed;
        } else if (std::strcmp(argv[i], "--lists") == 0 && i + 1 < argc) {
            char* end = nullptr;
            errno = 0;
            const unsigned long long n = std::strtoull(argv[++i], &end, 10);
            if (*end != '\0' || errno != 0 || argv[i][0] == '-' || argv[i][0] == '\0') return usage();
            options.hostile_list_length = static_cast<std::size_t>(n);
        } else {
            return usage();
        }
    }
    // The server's threads inherit the blocked signals; this thread waits for them and stops it.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    sigaddset(&stop_signals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
    if (options.hostile_list_length > 0 && !options.hostile_seed) return usage();
    try {
        melvora::demo::DemoServer server(options);
        std::cout << server.url() << std::endl;
        std::cerr << "demo server ready on " << server.url() << " (accounts demo/demo and consultation/consultation)"
                  << std::endl;
        int signal_number = 0;
        sigwait(&stop_signals, &signal_number);
        server.stop();
    } catch (const std::exception& e) {
        std::cerr << "melvora-demo-server: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
