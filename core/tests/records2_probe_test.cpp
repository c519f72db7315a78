// The probe as a black box on the operations, staff and commerce records.

#include <gtest/gtest.h>

#include <string>

#include "probe_runner.hpp"

namespace {

using probe_runner::Run;

// The input is passed apart from the command text, so JSON quotes in it need no escaping there.
Run probe2(const std::string& record, const std::string& input) {
    return probe_runner::run_probe("decode '" + record + "'", input);
}

TEST(Records2Probe, Acceptance) {
    struct Case {
        const char* record;
        const char* input;
        const char* out;
    };
    // Empty input gives the same error as the text null: it ends at column 4, the last letter of
    // null. In the last case the list bracket takes column 1, so the closing quote of the
    // date-time falls at 28, where the bare record would give 27.
    const Case cases[] = {
        {"PlanResourceDto", R"({"unavailable":null,"unavailable":"x"})",
         "duplicate field `unavailable` at line 1 column 33\n"},
        {"CirculationDto", R"({"start":27000.0})", "invalid type: floating point `27000.0`, expected i32 at line 1 column 16\n"},
        {"Quote", R"({"vatRate":null})", "invalid type: null, expected f64 at line 1 column 15\n"},
        {"Quote[]", R"([{"vatRate":10},[]])", "ok\n"},
        {"Incident", "", "invalid type: null, expected struct Incident at line 1 column 4\n"},
        {"DriverCountersDto", "null", "ok\n"},
        {"ChainStep[]", R"([["00000000-0000-0000-0000-000000000001",5]])", "ok\n"},
        {"ChainStep", R"(["00000000-0000-0000-0000-000000000001",5])", "ok\n"},
        {"ChainStep[]", "{}", "invalid type: map, expected a sequence at line 1 column 0\n"},
        {"AuditEntryDto[]", R"([{"at":"2025-03-14T08:30:00"}])", "premature end of input at line 1 column 28\n"},
    };
    for (const auto& c : cases) {
        auto run = probe2(c.record, c.input);
        EXPECT_EQ(run.out, c.out) << c.record << " " << c.input;
        // The exit code must be 0 for "ok" and 1 for any message. Wrapping c.out in std::string
        // makes == compare the text; two char pointers would compare addresses.
        EXPECT_EQ(run.code, std::string(c.out) == "ok\n" ? 0 : 1) << c.record << " " << c.input;
    }
}

}  // namespace
