// The status reply, the control block, banners and the update offer.

#include <gtest/gtest.h>

#include <string>

#include "settings/server_control.hpp"

using namespace melvora;

namespace {

// Checks how the server's status reply, its control block and the update offer are read from a
// JSON body. Two templates run json::decode for a chosen record type and hand back either an error
// string or the decoded value. Tables of bodies and expected messages cover the failures, while
// field comparisons cover defaults, null, unknown keys and the array form. The tests share no
// state, so their order does not matter.
template <class T>
std::string settings_server_control_failure_of(std::string_view body) {
    auto r = json::decode<T>(body);
    return r ? "ok" : r.error().to_string();
}

template <class T>
T decoded(std::string_view body) {
    // A failed decode is recorded but does not stop the test; the caller then goes on with a
    // default value, so its later checks may fail as well.
    auto r = json::decode<T>(body);
    EXPECT_TRUE(r) << body << "\n" << (r ? "" : r.error().to_string());
    return r ? *r : T{};
}

struct SettingsServerControlCase {
    const char* body;
    const char* expected;
};

TEST(SettingsServerControl, EmptyStatusIsAllDefaults) {
    ClientStatusDto s = decoded<ClientStatusDto>("{}");
    EXPECT_TRUE(s.control == ClientControlDto{});
    EXPECT_FALSE(s.update);
    EXPECT_FALSE(s.control.maintenanceEnabled);
    EXPECT_FALSE(s.control.sessionId);
    // A null update or operator counts as absent, the same as a missing key. The control block is
    // stricter: it may be missing, but null in its place fails the reply.
    EXPECT_FALSE(decoded<ClientStatusDto>(R"({"update": null})").update);
    EXPECT_FALSE(s.operator_);
    EXPECT_FALSE(decoded<ClientStatusDto>(R"({"operator": null})").operator_);
}

TEST(SettingsServerControl, StatusNamesTheOperator) {
    // The member has a trailing underscore because operator is a C++ keyword; the JSON key has
    // none. The unknown "id" is skipped.
    ClientStatusDto s = decoded<ClientStatusDto>(R"({"operator": {"name": "Transports du Val", "id": 4}})");
    ASSERT_TRUE(s.operator_);
    EXPECT_EQ(s.operator_->name, "Transports du Val");
    // An empty object still yields an operator, with a default name, where null yields none.
    EXPECT_EQ(decoded<ClientStatusDto>(R"({"operator": {}})").operator_, OperatorRef{});
    // By position a status holds the control block, the update and the operator, and a nested
    // record may be an array too.
    EXPECT_EQ(decoded<ClientStatusDto>(R"([{}, null, ["Régie"]])").operator_, OperatorRef{"Régie"});
    const SettingsServerControlCase cases[] = {
        {R"({"operator": "Val"})", "invalid type: string \"Val\", expected struct OperatorRef at line 1 column 18"},
        {R"({"operator": {"name": null}})", "invalid type: null, expected a string at line 1 column 26"},
    };
    for (const auto& c : cases) EXPECT_EQ(settings_server_control_failure_of<ClientStatusDto>(c.body), c.expected) << c.body;
}

TEST(SettingsServerControl, FullStatus) {
    ClientStatusDto s = decoded<ClientStatusDto>(R"({
      "control": {"maintenanceEnabled": true, "maintenanceMessage": "Coupure",
                  "maintenanceEndsAt": "2024-05-02T18:30:00+02:00",
                  "banners": [{"text": "Bonjour", "severity": "warning", "scope": "operator"}, {"text": "x"}],
                  "disabledFeatures": ["payroll", "quotes"], "minimumClientVersion": "2.0.0",
                  "updateRequired": true, "sessionId": "0191E2A4-6F3B-7C2D-9E8F-1A2B3C4D5E6F", "extra": {}},
      "update": {"version": "2.3.0", "files": [{"name": "melvora.exe", "url": "/dl/m.exe", "size": 12}]}})");
    const ClientControlDto& c = s.control;
    EXPECT_TRUE(c.maintenanceEnabled);
    EXPECT_EQ(c.maintenanceMessage, "Coupure");
    ASSERT_TRUE(c.maintenanceEndsAt);
    // The time is held as an instant and printed in UTC, so 18:30 at +02:00 comes out as 16:30.
    EXPECT_EQ(format_rfc3339(*c.maintenanceEndsAt), "2024-05-02T16:30:00Z");
    ASSERT_EQ(c.banners.size(), 2u);
    EXPECT_TRUE((c.banners[0] == ClientBannerDto{"Bonjour", "warning", "operator"}));
    // A banner's missing severity and scope read as empty strings, not as an error.
    EXPECT_TRUE((c.banners[1] == ClientBannerDto{"x", "", ""}));
    EXPECT_EQ(c.disabledFeatures, (std::vector<std::string>{"payroll", "quotes"}));
    EXPECT_EQ(c.minimumClientVersion, "2.0.0");
    EXPECT_TRUE(c.updateRequired);
    // The id was sent in upper case; its text form is lower case.
    EXPECT_EQ(c.sessionId->to_string(), "0191e2a4-6f3b-7c2d-9e8f-1a2b3c4d5e6f");
    ASSERT_TRUE(s.update);
    EXPECT_EQ(s.update->version, "2.3.0");
    EXPECT_TRUE((s.update->files.at(0) == UpdateFileDto{"melvora.exe", "/dl/m.exe", 12, std::nullopt}));
}

TEST(SettingsServerControl, StatusAndControlFailures) {
    // An empty or blank body is read as if it were null, so the error sits at column 4, the end of
    // that word; a settings file reports an end of file instead. The control block, its banner
    // list and a banner's text all refuse null. By position the control block has eight places, so
    // the ninth value, at column 59, counts as trailing.
    const SettingsServerControlCase cases[] = {
        {R"({"control": null})", "invalid type: null, expected struct ClientControlDto at line 1 column 16"},
        {"", "invalid type: null, expected struct ClientStatusDto at line 1 column 4"},
        {" \n", "invalid type: null, expected struct ClientStatusDto at line 1 column 4"},
        {R"({"control": "on"})", "invalid type: string \"on\", expected struct ClientControlDto at line 1 column 16"},
        {R"({"control": {"banners": null}})", "invalid type: null, expected a sequence at line 1 column 28"},
        {R"({"control": {"banners": ["hi"]}})",
         "invalid type: string \"hi\", expected struct ClientBannerDto at line 1 column 29"},
        {R"({"control": {"banners": [{"text": null}]}})", "invalid type: null, expected a string at line 1 column 38"},
        {R"({"control": {"maintenanceEndsAt": 5}})", "invalid type: integer `5`, expected a string at line 1 column 35"},
        {R"({"control": {"sessionId": ""}})", "UUID parsing failed: invalid length: found 0 at line 1 column 28"},
        {R"({"control": {"sessionId": 1}})", "invalid type: integer `1`, expected a formatted UUID string at line 1 column 27"},
        {R"({"control": {"updateRequired": "true"}})", "invalid type: string \"true\", expected a boolean at line 1 column 37"},
        {R"({"control": {"disabledFeatures": [1]}})", "invalid type: integer `1`, expected a string at line 1 column 35"},
        {R"({"control": {"banners": [], "banners": []}})", "duplicate field `banners` at line 1 column 37"},
        {R"({"control": [true, null, null, [], [], null, false, null, 1]})", "trailing characters at line 1 column 59"},
        {R"({"update": {"files": [1]}})", "invalid type: integer `1`, expected struct UpdateFileDto at line 1 column 23"},
        {R"({} {})", "trailing characters at line 1 column 4"},
    };
    for (const auto& c : cases) EXPECT_EQ(settings_server_control_failure_of<ClientStatusDto>(c.body), c.expected) << c.body;
}

TEST(SettingsServerControl, ControlEdgeCases) {
    // Text that is no date leaves the end time unset instead of failing the whole reply, while a
    // number in its place does fail it. An unknown key may even repeat, which a known one such as
    // banners may not.
    ClientControlDto c = decoded<ClientControlDto>(
        R"({"banners": [], "maintenanceEndsAt": "soon", "maintenanceMessage": null, "x": 1, "x": [2]})");
    EXPECT_TRUE(c.banners.empty());
    EXPECT_FALSE(c.maintenanceEndsAt);
    EXPECT_FALSE(c.maintenanceMessage);
    EXPECT_FALSE(decoded<ClientControlDto>(R"({"maintenanceEndsAt": "  "})").maintenanceEndsAt);

    // One value by position sets the first field, and the others keep their defaults.
    ClientControlDto arr = decoded<ClientControlDto>("[true]");
    ClientControlDto expected;
    expected.maintenanceEnabled = true;
    EXPECT_TRUE(arr == expected);
}

TEST(SettingsServerControl, UpdateOffer) {
    UpdateInfoDto empty = decoded<UpdateInfoDto>("{}");
    EXPECT_TRUE(empty == UpdateInfoDto{});
    EXPECT_TRUE(decoded<UpdateInfoDto>(R"({"files": []})").files.empty());

    UpdateInfoDto full = decoded<UpdateInfoDto>(R"({"version": "2.3.0", "title": "Printemps", "notes": "n",
        "files": [{"name": "a", "url": "/a", "size": -1, "sha256": "ab"}, ["b", "/b"]],
        "mandatory": true, "channel": "beta", "publishedOn": "2024-02-29"})");
    EXPECT_EQ(full.title, "Printemps");
    EXPECT_EQ(full.notes, "n");
    // A negative size is passed through as sent; reading checks the type and the 64-bit range, not
    // the sign. The second file is in array form and stops after the address, so its size is 0 and
    // its hash is unset.
    EXPECT_TRUE((full.files.at(0) == UpdateFileDto{"a", "/a", -1, "ab"}));
    EXPECT_TRUE((full.files.at(1) == UpdateFileDto{"b", "/b", 0, std::nullopt}));
    EXPECT_TRUE(full.mandatory);
    EXPECT_EQ(full.channel, "beta");
    // 29 February is accepted because 2024 is a leap year; the failure table has the 30th, which
    // is not.
    EXPECT_EQ(full.publishedOn->to_string(), "2024-02-29");

    UpdateInfoDto arr = decoded<UpdateInfoDto>(R"(["9.9"])");
    UpdateInfoDto expected;
    expected.version = "9.9";
    EXPECT_TRUE(arr == expected);
    EXPECT_FALSE(decoded<UpdateInfoDto>(R"({"publishedOn": null})").publishedOn);
    EXPECT_FALSE(decoded<UpdateFileDto>(R"({"sha256": null})").sha256);
}

TEST(SettingsServerControl, UpdateOfferFailures) {
    // Two sizes are too large in different ways: 9223372036854775808 is one above the largest i64
    // but still read as an integer, while 18446744073709551616 is 2 to the power 64 and is
    // reported as floating point. A fraction or exponent is refused even for a whole value such as
    // 1e3. A date must exist and stand alone, so a time after it is trailing input. By position
    // the offer has seven places, and notes and the date accept null there.
    const SettingsServerControlCase cases[] = {
        // The offer body itself: a 204 never reaches the reader, an empty or null body fails.
        {"", "invalid type: null, expected struct UpdateInfoDto at line 1 column 4"},
        {"null", "invalid type: null, expected struct UpdateInfoDto at line 1 column 4"},
        {R"({"publishedOn": "2024-02-30"})", "input is out of range at line 1 column 28"},
        {R"({"publishedOn": "2024-02-03T10:00"})", "trailing input at line 1 column 34"},
        {R"({"publishedOn": 20240203})", "invalid type: integer `20240203`, expected a formatted date string at line 1 column 24"},
        {R"({"files": null})", "invalid type: null, expected a sequence at line 1 column 14"},
        {R"({"files": ["a.exe"]})", "invalid type: string \"a.exe\", expected struct UpdateFileDto at line 1 column 18"},
        {R"({"mandatory": true, "mandatory": false})", "duplicate field `mandatory` at line 1 column 31"},
        {R"({"mandatory": 1})", "invalid type: integer `1`, expected a boolean at line 1 column 15"},
        {R"({"title": null})", "invalid type: null, expected a string at line 1 column 14"},
        {R"(["v", "t", null, [], false, "c", null, 0])", "trailing characters at line 1 column 40"},
        {R"({"files": [{"size": 9223372036854775808}]})",
         "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 39"},
        {R"({"files": [{"size": 18446744073709551616}]})",
         "invalid type: floating point `1.8446744073709552e19`, expected i64 at line 1 column 40"},
        {R"({"files": [{"size": 1.0}]})", "invalid type: floating point `1.0`, expected i64 at line 1 column 23"},
        {R"({"files": [{"size": 1e3}]})", "invalid type: floating point `1000.0`, expected i64 at line 1 column 23"},
        {R"({"files": [{"size": "1"}]})", "invalid type: string \"1\", expected i64 at line 1 column 23"},
    };
    for (const auto& c : cases) EXPECT_EQ(settings_server_control_failure_of<UpdateInfoDto>(c.body), c.expected) << c.body;
    // Both ends of the signed 64-bit range are accepted; the larger is one below the first size
    // refused above.
    EXPECT_EQ(decoded<UpdateFileDto>(R"({"size": -9223372036854775808})").size, INT64_MIN);
    EXPECT_EQ(decoded<UpdateFileDto>(R"({"size": 9223372036854775807})").size, INT64_MAX);
}

}  // namespace
