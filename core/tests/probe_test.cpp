// The probe tool as a black box: standard input in, "ok" or the failure out.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

struct Run {
    std::string out;
    int code = -1;
};

Run probe(const std::string& args, const std::string& input) {
    static int calls = 0;
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string path = ::testing::TempDir() + "probe_" + test->name() + "_" + std::to_string(getpid()) + "_" +
                       std::to_string(++calls) + ".json";
    std::ofstream(path, std::ios::binary) << input;
    std::string cmd = std::string(MELVORA_PROBE) + " " + args + " < " + path + " 2>&1";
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

TEST(Probe, DecodesRegisteredRecords) {
    struct Case {
        const char* record;
        const char* input;
        const char* out;
        int code;
    };
    const Case cases[] = {
        {"MapStopDto", "{}", "ok\n", 0},
        {"MapStopDto", "", "invalid type: null, expected struct MapStopDto at line 1 column 4\n", 1},
        {"MapStopDto", "{} {}", "trailing characters at line 1 column 4\n", 1},
        {"MapLinkDto[]", "[{},[]]", "ok\n", 0},
        {"MapLinkDto[]", "null", "invalid type: null, expected a sequence at line 1 column 4\n", 1},
    };
    for (const auto& c : cases) {
        auto run = probe(std::string("decode '") + c.record + "'", c.input);
        EXPECT_EQ(run.out, c.out) << c.record << " " << c.input;
        EXPECT_EQ(run.code, c.code) << c.record << " " << c.input;
    }
}

TEST(Probe, RefusesUnknownRecordsAndBadUsage) {
    EXPECT_EQ(probe("decode NoSuchRecord", "{}").code, 2);
    EXPECT_EQ(probe("", "").code, 2);
    auto list = probe("list", "");
    EXPECT_EQ(list.code, 0);
    EXPECT_NE(list.out.find("MapStopDto\n"), std::string::npos);
}

}  // namespace
