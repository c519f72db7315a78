#pragma once
// Runs the built probe tool with arguments and a standard input; its output and exit code.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

namespace probe_runner {

struct Run {
    std::string out;
    int code = -1;
};

inline Run run_probe(const std::string& args, const std::string& input) {
    static int calls = 0;
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string path = ::testing::TempDir() + "probe_" + test->name() + "_" + std::to_string(getpid()) + "_" +
                       std::to_string(++calls) + ".json";
    std::ofstream(path, std::ios::binary) << input;
    // Appended piece by piece: g++ 12 at -O2 takes `std::string(literal) + ...` for an overflow.
    std::string cmd = MELVORA_PROBE;
    cmd.append(" ").append(args).append(" < ").append(path).append(" 2>&1");
    Run run;
    FILE* pipe = popen(cmd.c_str(), "r");
    if (!pipe) return run;
    char buf[512];
    while (std::fgets(buf, sizeof buf, pipe)) run.out += buf;
    int status = pclose(pipe);
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::remove(path.c_str());
    return run;
}

}  // namespace probe_runner
