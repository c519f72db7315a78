// The probe tool as a black box: standard input in, "ok" or the failure out.

#include <gtest/gtest.h>

#include <string>

#include "probe_runner.hpp"

namespace {

using probe_runner::Run;

Run probe(const std::string& args, const std::string& input) { return probe_runner::run_probe(args, input); }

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
