// The settings record: reading rules, the exact file text, and the retired-server migration.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "settings/client_settings.hpp"

using namespace melvora;

namespace {

// Checks how a settings record is read from JSON text and written back, without touching the disk.
// The helpers turn a read into a record or one comparable error string, and the two long texts fix
// the key order, layout and number format of to_json(). The migration tests build records in
// memory instead, call migrate_retired_server() and compare its return value as well as the
// changed record. The last test applies the same kind of reading checks to LegacySettings, whose
// rules differ.
std::string replace_all(std::string text, std::string_view from, std::string_view to) {
    // The search resumes after the inserted text, so a replacement containing the searched text is
    // not replaced again: "ab" for "a" in "aa" gives "abab". The searched text must not be empty,
    // or the loop would not end.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

std::string settings_file_failure_of(std::string_view text) {
    auto r = ClientSettings::from_json(text);
    return r ? "ok" : r.error().to_string();
}

// A failed read is reported with its text and error, then a default record is returned so the
// caller's other checks still run. ASSERT_TRUE cannot be used here, because it returns without a
// value.
ClientSettings read_ok(std::string_view text) {
    auto r = ClientSettings::from_json(text);
    EXPECT_TRUE(r) << text << "\n" << (r ? "" : r.error().to_string());
    return r ? *r : ClientSettings{};
}

Uuid uuid(std::string_view text) { return *Uuid::parse(text); }

// Equal apart from the identity, which every default record draws anew.
void expect_defaults_except_device(ClientSettings s) {
    ClientSettings d;
    s.deviceId = d.deviceId;
    EXPECT_TRUE(s == d);
}

// The layout to match: two-space indentation, this key order, an empty map as {} on one line,
// whole floats with ".0" and no newline at the end. The test fills in the server and the identity,
// which differs for each record.
const char* const kDefaultsText = R"({
  "server": "@SERVER@",
  "username": "",
  "theme": "dark",
  "basemapId": "osm-dark",
  "mapArrows": "Selection",
  "showAllStopNames": false,
  "sidebarCollapsed": false,
  "lastNetworks": {},
  "deviceId": "@DEVICE@",
  "uiScale": 1.0,
  "compactMode": false,
  "sidebarWidth": 228.0,
  "mapLeftWidth": 278.0,
  "mapRightWidth": 335.0,
  "mapLeftOpen": true,
  "graphRightWidth": 355.0,
  "graphRightOpen": true,
  "planningRightWidth": 365.0,
  "planningLeftColW": 215.0,
  "blocksRightWidth": 355.0,
  "dutiesRightWidth": 355.0,
  "rostersRightWidth": 320.0,
  "rostersRightOpen": true,
  "masterListRatio": 0.42,
  "masterListOpen": true
})";

// Every key away from its default; map entries in key order, so the text reads back byte for byte.
const char* const kFullText = R"({
  "server": "https://ops.other.example/",
  "username": "jeanne",
  "theme": "light",
  "basemapId": "osm",
  "mapArrows": "All",
  "showAllStopNames": true,
  "sidebarCollapsed": true,
  "lastNetworks": {
    "https://a.example|jeanne": "0191e2a4-6f3b-7c2d-9e8f-1a2b3c4d5e6f",
    "https://b.example|paul": "6f1d3c7e-2b4a-4e8f-9c0d-112233445566"
  },
  "deviceId": "not a uuid",
  "uiScale": 1.25,
  "compactMode": true,
  "sidebarWidth": 301.5,
  "mapLeftWidth": 210.0,
  "mapRightWidth": 580.0,
  "mapLeftOpen": false,
  "graphRightWidth": 400.0,
  "graphRightOpen": false,
  "planningRightWidth": 333.25,
  "planningLeftColW": 140.0,
  "blocksRightWidth": 579.0,
  "dutiesRightWidth": 261.0,
  "rostersRightWidth": 519.5,
  "rostersRightOpen": false,
  "masterListRatio": 0.3,
  "masterListOpen": false
})";

TEST(SettingsFile, DefaultsTextByteForByte) {
    ClientSettings s = ClientSettings::defaults();
    std::string expected = replace_all(replace_all(kDefaultsText, "@SERVER@", kDefaultServerAddress), "@DEVICE@",
                                       s.deviceId);
    EXPECT_EQ(s.to_json(), expected);
}

TEST(SettingsFile, DefaultsDrawANewVersion4Identity) {
    ClientSettings a = ClientSettings::defaults();
    ClientSettings b = ClientSettings::defaults();
    EXPECT_NE(a.deviceId, b.deviceId);
    // The length comes first because a shorter text would make the next index invalid. The version
    // digit follows 8 digits, a hyphen, 4 digits and a hyphen, hence index 14.
    ASSERT_EQ(a.deviceId.size(), 36u);
    EXPECT_EQ(a.deviceId[14], '4');
    EXPECT_EQ(Uuid::parse(a.deviceId)->to_string(), a.deviceId);  // hyphenated lower case
}

TEST(SettingsFile, FullFileRoundTrip) {
    ClientSettings s = read_ok(kFullText);
    EXPECT_EQ(s.server, "https://ops.other.example/");
    // The identity is kept as plain text and need not be a UUID, unlike the values of
    // lastNetworks.
    EXPECT_EQ(s.deviceId, "not a uuid");
    EXPECT_EQ(s.lastNetworks.at("https://b.example|paul"), uuid("6f1d3c7e-2b4a-4e8f-9c0d-112233445566"));
    EXPECT_FLOAT_EQ(s.masterListRatio, 0.3f);
    EXPECT_FALSE(s.masterListOpen);
    // Since no value equals its default, a key dropped by reading or by writing would show as a
    // difference here.
    EXPECT_EQ(s.to_json(), kFullText);
}

TEST(SettingsFile, EmptyObjectReadsAsDefaultsWithNewIdentity) {
    ClientSettings a = read_ok("{}");
    ClientSettings b = read_ok("{}");
    expect_defaults_except_device(a);
    EXPECT_NE(a.deviceId, b.deviceId);
    EXPECT_TRUE(Uuid::parse(a.deviceId));
}

TEST(SettingsFile, ReadingRules) {
    struct Case {
        const char* text;
        const char* expected;
    };
    // For a wrong type, the column counts from 1 and points at the last character of the value: in
    // {"uiScale": null} the null fills columns 13 to 16, so the error is at 16. A repeated key is
    // reported at its closing quote, ahead of its value. For a bad UUID the first position counts
    // inside the string, the second in the line.
    const Case cases[] = {
        // Keys outside the table are skipped, whatever they hold; keys are compared with case.
        {R"({"addedLater": {"x": [1, null]}, "theme": "light"})", "ok"},
        {R"({"UiScale": "big", "THEME": null})", "ok"},
        // Wrong types fail the whole file.
        {R"({"uiScale": null})", "invalid type: null, expected f32 at line 1 column 16"},
        {R"({"uiScale": "1.0"})", "invalid type: string \"1.0\", expected f32 at line 1 column 17"},
        {R"({"compactMode": 1})", "invalid type: integer `1`, expected a boolean at line 1 column 17"},
        {R"({"lastNetworks": null})", "invalid type: null, expected a map at line 1 column 21"},
        {R"({"server": null})", "invalid type: null, expected a string at line 1 column 15"},
        {R"({"lastNetworks": {"k": "nope"}})",
         "UUID parsing failed: invalid character: found `n` at 1 at line 1 column 29"},
        {R"({"theme": "a", "theme": "b"})", "duplicate field `theme` at line 1 column 22"},
        {"[]", "ok"},
        {R"("dark")", "invalid type: string \"dark\", expected struct ClientSettings at line 1 column 6"},
        {"", "EOF while parsing a value at line 1 column 0"},
        // Only white space may follow.
        {"{}\n \r\t", "ok"},
        {"{} {}", "trailing characters at line 1 column 4"},
        {"{}x", "trailing characters at line 1 column 3"},
        // A byte-order mark is not skipped; bytes that are not UTF-8 fail even in a skipped value.
        {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
        {"{\"x\": \"\xC3\x28\"}", "invalid unicode code point at line 1 column 8"},
    };
    for (const auto& c : cases) EXPECT_EQ(settings_file_failure_of(c.text), c.expected) << c.text;
}

TEST(SettingsFile, ArrayForm) {
    // Values are assigned by position, in the key order of the written file, and fields past the
    // end of the array keep their defaults.
    ClientSettings s = read_ok(R"(["https://x.example", "ana", "light"])");
    EXPECT_EQ(s.server, "https://x.example");
    EXPECT_EQ(s.username, "ana");
    EXPECT_EQ(s.theme, "light");
    EXPECT_EQ(s.basemapId, "osm-dark");
    EXPECT_TRUE(s.masterListOpen);

    // One value beyond the 25 fields.
    std::string full = "[\"s\",\"u\",\"t\",\"b\",\"m\",false,false,{},\"d\",1,false,1,1,1,true,1,true,1,1,1,1,1,true,"
                       "0.5,true";
    // Without its bracket the text has 89 characters; the comma takes column 90, so the extra
    // value starts at column 91, where the error points.
    EXPECT_EQ(settings_file_failure_of(full + "]"), "ok");
    EXPECT_EQ(settings_file_failure_of(full + ",true]"), "trailing characters at line 1 column 91");
}

TEST(SettingsFile, NumbersAndMapValues) {
    // Reading applies no limits: -0.5 stays as it is here, while load() would raise mapLeftWidth
    // to 210. Float fields also accept whole numbers and exponents.
    ClientSettings s = read_ok(R"({"uiScale": 2, "sidebarWidth": 1e2, "mapLeftWidth": -0.5,
        "lastNetworks": {"a|b": "0191E2A4-6F3B-7C2D-9E8F-1A2B3C4D5E6F",
                         "c|d": "{0191e2a4-6f3b-7c2d-9e8f-1a2b3c4d5e6f}",
                         "e|f": "urn:uuid:0191e2a4-6f3b-7c2d-9e8f-1a2b3c4d5e6f",
                         "g|h": "0191e2a46f3b7c2d9e8f1a2b3c4d5e6f",
                         "a|b": "6f1d3c7e-2b4a-4e8f-9c0d-112233445566"}})");
    EXPECT_EQ(s.uiScale, 2.0f);
    EXPECT_EQ(s.sidebarWidth, 100.0f);
    EXPECT_EQ(s.mapLeftWidth, -0.5f);
    Uuid id = uuid("0191e2a4-6f3b-7c2d-9e8f-1a2b3c4d5e6f");
    // Five members give four keys: a repeated key inside the map replaces the earlier value,
    // whereas a repeated settings key fails the whole read.
    EXPECT_EQ(s.lastNetworks.size(), 4u);
    EXPECT_EQ(s.lastNetworks.at("a|b"), uuid("6f1d3c7e-2b4a-4e8f-9c0d-112233445566"));  // the later value
    EXPECT_EQ(s.lastNetworks.at("c|d"), id);
    EXPECT_EQ(s.lastNetworks.at("e|f"), id);
    EXPECT_EQ(s.lastNetworks.at("g|h"), id);
}

TEST(SettingsFile, FloatTexts) {
    struct Case {
        float value;
        const char* text;
    };
    // No more digits are written than it takes to read back the same float: a third needs
    // 0.33333334, but 0.42 needs two digits. Whole values keep ".0", and an exponent has a sign
    // and at least two digits, as in 3e-07.
    const Case cases[] = {
        {228.0f, "228.0"}, {0.42f, "0.42"},   {0.75f, "0.75"},   {0.24f, "0.24"},  {339.99f, "339.99"},
        {1.0f / 3, "0.33333334"}, {0.0f, "0.0"}, {-0.0f, "-0.0"}, {-12.5f, "-12.5"}, {1e20f, "1e+20"},
        {3e-7f, "3e-07"}, {std::numeric_limits<float>::max(), "3.4028235e+38"},
    };
    for (const auto& c : cases) {
        ClientSettings s;
        s.sidebarWidth = c.value;
        std::string text = s.to_json();
        // Matching from the key through the comma and newline pins the whole value; a shorter
        // search for 0.4 would also accept 0.42.
        std::string member = std::string("\"sidebarWidth\": ") + c.text + ",\n";
        EXPECT_NE(text.find(member), std::string::npos) << c.text << "\n" << text;
        // Compared as bits, because == treats -0.0f and 0.0f as equal and would miss a lost sign.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(read_ok(text).sidebarWidth), std::bit_cast<std::uint32_t>(c.value))
            << c.text;
    }
}

TEST(SettingsFile, NonFiniteFloatsAreWrittenAsTheirDefaults) {
    ClientSettings s;
    // JSON has no number for infinity or NaN, and a null in a float field would make the next read
    // fail as a whole. Writing the field's default keeps the file readable, and the finite
    // sidebarWidth shows that other fields are not reset with it.
    s.uiScale = std::numeric_limits<float>::infinity();
    s.masterListRatio = std::numeric_limits<float>::quiet_NaN();
    s.rostersRightWidth = -std::numeric_limits<float>::infinity();
    s.sidebarWidth = 300.0f;
    std::string text = s.to_json();
    EXPECT_EQ(text.find("null"), std::string::npos) << text;
    ClientSettings back = read_ok(text);
    EXPECT_EQ(back.uiScale, 1.0f);
    EXPECT_EQ(back.masterListRatio, 0.42f);
    EXPECT_EQ(back.rostersRightWidth, 320.0f);
    EXPECT_EQ(back.sidebarWidth, 300.0f);
    EXPECT_TRUE(std::isinf(s.uiScale));  // the record in memory is left as it is
}

TEST(SettingsFile, TextEscapes) {
    ClientSettings s;
    s.username = "a\"b\\c\td\xC3\xA9\x01";
    std::string text = s.to_json();
    EXPECT_NE(text.find(R"("username": "a\"b\\c\td)" "\xC3\xA9" R"(\u0001",)"), std::string::npos) << text;
    EXPECT_EQ(read_ok(text).username, s.username);
}

// ---- Retired server address ----

std::string upper(std::string_view text) {
    std::string out(text);
    // Changes ASCII letters alone, so the result does not depend on the locale and the bytes of
    // other characters stay intact.
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

const std::string kRetired(kRetiredServerAddress);
const std::string kDefault(kDefaultServerAddress);

TEST(SettingsMigration, RetiredServerAddress) {
    struct Case {
        std::string server;
        std::string expected;
        bool changed;
    };
    // The address is compared without regard to case, white space around it or slashes at its end,
    // and a match replaces the whole value. A path or one more letter makes it another address.
    // Whatever does not match is kept byte for byte, even the spaces around the current default.
    const Case cases[] = {
        {kRetired, kDefault, true},
        {"  " + upper(kRetired) + "//  ", kDefault, true},
        {"\xC2\xA0" + kRetired + "/\xE3\x80\x80", kDefault, true},  // Unicode spaces
        {kRetired + "/api", kRetired + "/api", false},
        {kRetired + "x", kRetired + "x", false},
        {" " + kDefault + "/", " " + kDefault + "/", false},  // only the retired address is rewritten
        {"", "", false},
    };
    for (const auto& c : cases) {
        ClientSettings s;
        s.server = c.server;
        EXPECT_EQ(s.migrate_retired_server(), c.changed) << c.server;
        EXPECT_EQ(s.server, c.expected) << c.server;
    }
}

TEST(SettingsMigration, RememberedNetworkKeys) {
    Uuid kept = uuid("11111111-1111-4111-8111-111111111111");
    Uuid moved = uuid("22222222-2222-4222-8222-222222222222");
    Uuid other = uuid("33333333-3333-4333-8333-333333333333");

    ClientSettings s;
    s.server = "https://elsewhere.example";
    // A key joins a server address and a user name with a bar. Keys are matched more strictly than
    // the server field: upper case or a slash before the bar leaves the entry alone. For bob both
    // addresses have an entry, so the one under the default address wins and the retired one is
    // dropped; five entries become four.
    s.lastNetworks = {
        {kRetired + "|ana", moved},
        {kRetired + "|bob", moved},
        {kDefault + "|bob", kept},
        {upper(kRetired) + "|carl", other},
        {kRetired + "/|dan", other},
    };
    // A rewritten key counts as a change even though the server itself stays.
    EXPECT_TRUE(s.migrate_retired_server());
    EXPECT_EQ(s.server, "https://elsewhere.example");
    std::map<std::string, Uuid> expected{
        {kDefault + "|ana", moved},
        {kDefault + "|bob", kept},
        {upper(kRetired) + "|carl", other},
        {kRetired + "/|dan", other},
    };
    EXPECT_EQ(s.lastNetworks, expected);
    // A second run finds nothing to rewrite and must say so.
    EXPECT_FALSE(s.migrate_retired_server());
}

TEST(LegacySettingsFile, ReadingRules) {
    struct Case {
        const char* text;
        const char* expected;
    };
    // Keys are capitalised and compared with case, so "server" is an unknown key and its number is
    // ignored. Null is accepted in each of the three places, but the array form must fill all
    // three, unlike ClientSettings: two values fail at the closing bracket, column 10, and a
    // fourth fails at its own column, 18.
    const Case cases[] = {
        {R"({"Server": null, "Username": "u", "Other": [1]})", "ok"},
        {R"([null, null, null])", "ok"},
        {R"(["s", "u"])", "invalid length 2, expected struct LegacySettings with 3 elements at line 1 column 10"},
        {R"(["s", "u", null, 1])", "trailing characters at line 1 column 18"},
        {R"({"server": 1})", "ok"},
        {R"({"Server": 1})", "invalid type: integer `1`, expected a string at line 1 column 12"},
        {R"({"Username": "a", "Username": "b"})", "duplicate field `Username` at line 1 column 28"},
        {R"({"LastNetworks": {"k": 5}})", "invalid type: integer `5`, expected a formatted UUID string at line 1 column 24"},
        {R"({} x)", "trailing characters at line 1 column 4"},
    };
    for (const auto& c : cases) {
        auto r = LegacySettings::from_json(c.text);
        EXPECT_EQ(r ? "ok" : r.error().to_string(), c.expected) << c.text;
    }
    // The address keeps its spaces, a key left out stays unset, and a map that is present but
    // empty reads as an empty map.
    auto r = LegacySettings::from_json(R"({"Server": " s ", "LastNetworks": {}})");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Server, " s ");
    EXPECT_FALSE(r->Username);
    EXPECT_EQ(r->LastNetworks, (std::map<std::string, Uuid>{}));
}

}  // namespace
