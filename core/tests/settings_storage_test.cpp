// Saving, loading, legacy migration and tile-cache purge, on a temporary data folder.

#include <gtest/gtest.h>

#include <chrono>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "settings/app_dirs.hpp"
#include "settings/client_settings.hpp"

using namespace melvora;
namespace fs = std::filesystem;

namespace {

// Runs saving, loading, the legacy file, migrations and the tile purge against real files in a
// temporary folder. The fixture redirects the environment variables that decide the data folder,
// so save() and load() need no path and each test starts without a settings file. Tests of loading
// write a file by hand, call load(), then compare both the record and the file, which shows
// whether a change was also saved. The rename step of save() can be replaced to provoke failures
// or interleave two saves, and must be put back afterwards.
const std::string kSettingsStorageRetired(kRetiredServerAddress);
const std::string kSettingsStorageDefault(kDefaultServerAddress);

// Uses the parse result unchecked, so the text must be a valid UUID.
Uuid settings_storage_uuid(std::string_view text) { return *Uuid::parse(text); }

// Points HOME and XDG_DATA_HOME into a fresh temporary folder for the test's duration.
class SettingsStorage : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "melvora-settings-XXXXXX").string();
        // mkdtemp replaces the six X in place, so it needs a writable buffer, and the folder's
        // name is known after the call.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        // The old values must be kept before setenv overwrites them, or TearDown would restore the
        // temporary paths.
        keep("HOME", home_);
        keep("XDG_DATA_HOME", xdg_);
        setenv("HOME", (root_ / "home").c_str(), 1);
        setenv("XDG_DATA_HOME", (root_ / "share").c_str(), 1);
        // Stops the test before its body if the redirection did not take effect; otherwise the
        // test would write into the user's own data folder.
        ASSERT_EQ(app_data_dir(), root_ / "share" / "Melvora" / "data");
    }
    void TearDown() override {
        // The replaced rename outlives the test that set it, so it is reset here even when a
        // failed assertion ended the test early.
        set_settings_rename_for_tests(nullptr);
        restore("HOME", home_);
        restore("XDG_DATA_HOME", xdg_);
        // With an error code, a failed clean-up does not throw out of TearDown.
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    // Copies the value, because the pointer from getenv may not survive a later setenv. An unset
    // variable leaves the slot empty, which differs from one set to an empty string.
    static void keep(const char* name, std::optional<std::string>& slot) {
        if (const char* v = getenv(name)) slot = v;
    }
    static void restore(const char* name, const std::optional<std::string>& slot) {
        if (slot) setenv(name, slot->c_str(), 1);
        else unsetenv(name);
    }

    // Spells the path out instead of calling app_data_dir(), so the tests compare the code with an
    // independent value.
    fs::path data() const { return root_ / "share" / "Melvora" / "data"; }
    fs::path file() const { return data() / kSettingsFileName; }

    static void write(const fs::path& path, std::string_view text) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    // A missing file reads as an empty string, so a check for exact text also fails when nothing
    // was written.
    static std::string read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Parses the file directly, without the limits, migrations and saves of load(), so it shows
    // what is really on disk. The file must exist and be valid, since the result is not checked.
    ClientSettings saved() const { return *ClientSettings::from_json(read(file())); }

    fs::path root_;
    std::optional<std::string> home_, xdg_;
};

// ---- Folders ----

TEST_F(SettingsStorage, DataFolderLookup) {
    // The lookup takes XDG_DATA_HOME if it is absolute, then .local/share under HOME, then the
    // current folder. The steps below remove one source at a time; TearDown puts both variables
    // back.
    EXPECT_EQ(settings_file_path(), file());
    setenv("XDG_DATA_HOME", "relative/share", 1);  // ignored: not absolute
    EXPECT_EQ(app_data_dir(), root_ / "home" / ".local" / "share" / "Melvora" / "data");
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(app_data_dir(), root_ / "home" / ".local" / "share" / "Melvora" / "data");
    unsetenv("HOME");
    EXPECT_EQ(app_data_dir(), fs::path("."));
    EXPECT_FALSE(user_local_data_folder());
}

// ---- Saving ----

TEST_F(SettingsStorage, SaveCreatesTheFoldersAndWritesTheWholeText) {
    ClientSettings s;
    s.username = "ana";
    s.save();
    EXPECT_EQ(read(file()), s.to_json());
    s.theme = "light";
    s.save();
    EXPECT_EQ(read(file()), s.to_json());
    EXPECT_EQ(std::distance(fs::directory_iterator(data()), fs::directory_iterator()), 1);  // no temporary left
}

// A copy that ended between its write and its rename left its temporary file: the next start
// removes it, and keeps one another copy is writing now, and the other files of the folder.
TEST_F(SettingsStorage, TheNextStartRemovesALeftoverTemporaryFile) {
    ClientSettings s;
    s.username = "ana";
    s.save();
    const fs::path left = data() / (std::string(kSettingsFileName) + ".tmp-4242-00000000deadbeef");
    const fs::path writing = data() / (std::string(kSettingsFileName) + ".tmp-4343-00000000cafef00d");
    const fs::path other = data() / "notes.tmp-1";
    // Removal needs both the settings file's temporary name and sufficient age. The first file has
    // both and goes. The second has the name but was just written, so another copy may still need
    // it. The third is two hours old but has another name.
    for (const fs::path& p : {left, writing, other}) write(p, "{\"username\":\"half");
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(2);
    fs::last_write_time(left, old);
    fs::last_write_time(other, old);
    EXPECT_EQ(ClientSettings::load().username, "ana");
    EXPECT_FALSE(fs::exists(left));
    EXPECT_TRUE(fs::exists(writing));
    EXPECT_TRUE(fs::exists(other));
    EXPECT_EQ(read(file()), s.to_json());
}

TEST_F(SettingsStorage, FailedRenameLeavesThePreviousFile) {
    ClientSettings s;
    s.username = "before";
    s.save();
    const std::string before = read(file());

    set_settings_rename_for_tests([](const fs::path&, const fs::path&) { return RenameOutcome::failed("refusé"); });
    s.username = "after";
    // save() hands back the reason of the failed rename. The file count below shows that it also
    // removed its temporary file.
    EXPECT_EQ(s.save(), "refusé");
    EXPECT_EQ(read(file()), before);
    EXPECT_EQ(std::distance(fs::directory_iterator(data()), fs::directory_iterator()), 1);

    set_settings_rename_for_tests(nullptr);
    s.save();
    EXPECT_EQ(saved().username, "after");
}

// Another running copy saves between this copy's write of its temporary file and its rename:
// each renames its own text, beside the file, and the last rename leaves one whole text.
namespace two_copies {
// The hook is a plain function and cannot capture anything, so the record to save and what it
// observes go through these variables. This pointer must be set before the hook runs.
const ClientSettings* other = nullptr;
std::string renamed;  // what the first copy's temporary held when it was renamed
fs::path temporary;
RenameOutcome rename_after_the_other_saved(const fs::path& from, const fs::path& to) {
    // Reset first, so that the save on the next line uses the ordinary rename instead of entering
    // this function again.
    set_settings_rename_for_tests(nullptr);
    other->save();
    // Read before the rename, while the temporary file still exists under its own name.
    std::ifstream in(from, std::ios::binary);
    renamed.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    temporary = from;
    return std::rename(from.c_str(), to.c_str()) == 0 ? RenameOutcome::success() : RenameOutcome::failed("rename");
}
}  // namespace two_copies

TEST_F(SettingsStorage, TwoCopiesSavingAtOnceEachRenameTheirOwnText) {
    ClientSettings first, second;
    first.username = "premier";
    second.username = "second";
    two_copies::other = &second;
    set_settings_rename_for_tests(&two_copies::rename_after_the_other_saved);
    first.save();
    EXPECT_EQ(two_copies::renamed, first.to_json()) << "the other copy's save wrote into this one's temporary file";
    // The temporary file lies beside its target, so the rename stays within one folder.
    EXPECT_EQ(two_copies::temporary.parent_path(), data());
    // The first copy renames last, so its text replaces the one the second copy saved in between.
    EXPECT_EQ(read(file()), first.to_json());
    EXPECT_EQ(std::distance(fs::directory_iterator(data()), fs::directory_iterator()), 1);  // no temporary left
}

// A second copy reading the file makes the rename fail on Windows with a sharing violation: the
// rename is tried again while the file is held, and a save that never gets through says why and
// leaves the previous file. Any other failure is not tried again.
namespace held_file {
int refusals = 0;  // held renames before the file is free
int tries = 0;
// Refuses as a held file until the count runs out, then renames for real; the number of calls
// shows how often save() tried.
RenameOutcome rename_when_free(const fs::path& from, const fs::path& to) {
    ++tries;
    if (refusals > 0) {
        --refusals;
        return RenameOutcome::held_elsewhere("fichier ouvert ailleurs");
    }
    return std::rename(from.c_str(), to.c_str()) == 0 ? RenameOutcome::success() : RenameOutcome::failed("rename");
}
RenameOutcome rename_refused(const fs::path&, const fs::path&) {
    ++tries;
    return RenameOutcome::failed("accès refusé");
}
}  // namespace held_file

TEST_F(SettingsStorage, ARenameRefusedWhileTheFileIsHeldIsTriedAgain) {
    struct Case {
        const char* what;
        int refusals;
        SettingsRenameFn rename;
        std::optional<std::string> error;  // none: saved
    };
    // Two refusals mean the third try succeeds, hence at least 3 tries. With a million refusals
    // the file is still held when save() gives up, so it must return the reason. The last row is
    // not a held file, so one try has to be all.
    const Case cases[] = {
        {"held twice, then free", 2, &held_file::rename_when_free, std::nullopt},
        {"held for good", 1'000'000, &held_file::rename_when_free, "fichier ouvert ailleurs"},
        {"refused for another reason", 0, &held_file::rename_refused, "accès refusé"},
    };
    int n = 0;
    for (const Case& c : cases) {
        ClientSettings before;
        before.username = "avant";
        // Saved with the ordinary rename, so there is a known previous file to find again after a
        // failure.
        before.save();
        held_file::refusals = c.refusals;
        held_file::tries = 0;
        set_settings_rename_for_tests(c.rename);
        ClientSettings s = before;
        s.username = "après " + std::to_string(++n);
        EXPECT_EQ(s.save(), c.error) << c.what;
        // Put back before the next round, whose first save has to succeed.
        set_settings_rename_for_tests(nullptr);
        EXPECT_EQ(saved().username, c.error ? "avant" : s.username) << c.what;
        EXPECT_EQ(std::distance(fs::directory_iterator(data()), fs::directory_iterator()), 1) << c.what;  // no temporary left
        if (c.rename == &held_file::rename_refused) EXPECT_EQ(held_file::tries, 1) << c.what;
        else EXPECT_GE(held_file::tries, 3) << c.what;
    }
}

TEST_F(SettingsStorage, SaveIntoAFolderThatCannotBeMadeIsIgnored) {
    // A plain file takes the place of a parent folder, so the data folder cannot be created.
    // save() must neither throw nor replace that file.
    write(root_ / "share" / "Melvora", "a file where the folder should be");
    ClientSettings s;
    s.save();
    EXPECT_FALSE(fs::exists(file()));
    EXPECT_EQ(read(root_ / "share" / "Melvora"), "a file where the folder should be");
}

// ---- Loading ----

TEST_F(SettingsStorage, FirstStartWritesTheDefaultsAndKeepsTheIdentity) {
    ClientSettings first = ClientSettings::load();
    ASSERT_TRUE(fs::exists(file()));
    EXPECT_EQ(read(file()), first.to_json());
    EXPECT_EQ(first.server, kSettingsStorageDefault);
    // The second load has to find the identity the first one wrote; a default record would draw a
    // new one.
    ClientSettings second = ClientSettings::load();
    EXPECT_EQ(second.deviceId, first.deviceId);
    EXPECT_TRUE(second == first);
}

TEST_F(SettingsStorage, LimitsApplyOnLoadWithoutASave) {
    // Both values are outside their bounds and are moved to the nearest one in memory: 3 becomes
    // 1.5 and 100 becomes 175. The file keeps what it had, as limiting alone is no reason to save.
    const std::string text = R"({"deviceId": "dev", "uiScale": 3, "sidebarWidth": 100})";
    write(file(), text);
    ClientSettings s = ClientSettings::load();
    EXPECT_EQ(s.uiScale, 1.5f);
    EXPECT_EQ(s.sidebarWidth, 175.0f);
    EXPECT_EQ(read(file()), text);
}

TEST_F(SettingsStorage, EveryFloatIsLimitedToItsBounds) {
    struct Bound {
        float ClientSettings::*member;
        const char* key;
        float lo, hi;
    };
    const Bound bounds[] = {
        {&ClientSettings::uiScale, "uiScale", 0.75f, 1.5f},
        {&ClientSettings::sidebarWidth, "sidebarWidth", 175, 360},
        {&ClientSettings::mapLeftWidth, "mapLeftWidth", 210, 480},
        {&ClientSettings::mapRightWidth, "mapRightWidth", 250, 580},
        {&ClientSettings::graphRightWidth, "graphRightWidth", 250, 600},
        {&ClientSettings::planningRightWidth, "planningRightWidth", 260, 600},
        {&ClientSettings::planningLeftColW, "planningLeftColW", 140, 340},
        {&ClientSettings::blocksRightWidth, "blocksRightWidth", 250, 580},
        {&ClientSettings::dutiesRightWidth, "dutiesRightWidth", 250, 580},
        {&ClientSettings::rostersRightWidth, "rostersRightWidth", 240, 540},
        {&ClientSettings::masterListRatio, "masterListRatio", 0.22f, 0.68f},
    };
    // Both numbers are far outside the range of a float, whose largest value is about 3.4e38. The
    // file must still be readable, and each field ends at its lower or upper bound.
    for (const char* value : {"-1e300", "1e300"}) {
        std::string text = R"({"deviceId": "dev")";
        for (const auto& b : bounds) text += std::string(", \"") + b.key + "\": " + value;
        write(file(), text + "}");
        ClientSettings s = ClientSettings::load();
        for (const auto& b : bounds) EXPECT_EQ(s.*(b.member), value[0] == '-' ? b.lo : b.hi) << b.key << value;
    }
    // Values within the bounds, the bounds included, stay.
    ClientSettings inside;
    inside.uiScale = 0.75f;
    inside.masterListRatio = 0.68f;
    inside.sidebarWidth = 360.0f;  // a sidebar dragged to its widest opens there
    inside.save();
    ClientSettings s = ClientSettings::load();
    EXPECT_TRUE(s == inside);
}

TEST_F(SettingsStorage, BlankIdentityIsReplacedAndSaved) {
    // A blank identity is replaced and written back, so the next start finds the same one. A
    // missing key is treated differently, as the next test shows.
    for (const char* id : {"", "   ", "\t\xE2\x80\x83"}) {
        write(file(), std::string(R"({"deviceId": ")") + id + "\"}");
        ClientSettings s = ClientSettings::load();
        EXPECT_TRUE(Uuid::parse(s.deviceId)) << s.deviceId;
        EXPECT_EQ(saved().deviceId, s.deviceId);
    }
}

TEST_F(SettingsStorage, MissingIdentityIsNotSavedForThatReason) {
    const std::string text = R"({"username": "ana"})";
    write(file(), text);
    // Each load draws an identity for the missing key but does not save it, so two loads disagree
    // until something else causes a save.
    ClientSettings a = ClientSettings::load();
    ClientSettings b = ClientSettings::load();
    EXPECT_NE(a.deviceId, b.deviceId);
    EXPECT_EQ(read(file()), text);
}

TEST_F(SettingsStorage, RetiredBaseMapIds) {
    struct Case {
        const char* basemap;
        const char* theme;
        const char* expected;
    };
    // Three retired ids become osm when the theme is exactly "light" and osm-dark otherwise, so
    // "Light" gives osm-dark. The ids are compared with case as well: "Voyager" is not a retired
    // one and stays.
    const Case cases[] = {
        {"voyager", "light", "osm"},   {"voyager", "dark", "osm-dark"}, {"dark", "light", "osm"},
        {"light", "dark", "osm-dark"}, {"light", "Light", "osm-dark"},  {"Voyager", "light", "Voyager"},
        {"DARK", "dark", "DARK"},      {"osm", "dark", "osm"},
    };
    for (const auto& c : cases) {
        std::string text = std::string(R"({"deviceId": "d", "basemapId": ")") + c.basemap + R"(", "theme": ")" +
                           c.theme + "\"}";
        write(file(), text);
        EXPECT_EQ(ClientSettings::load().basemapId, c.expected) << c.basemap << " " << c.theme;
        EXPECT_EQ(read(file()), text);  // not saved by itself
    }
}

TEST_F(SettingsStorage, RetiredServerIsReplacedAndSaved) {
    std::string shouting = kSettingsStorageRetired;
    for (char& c : shouting)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    // Upper case, outer spaces and two slashes together must still match the retired address.
    write(file(), R"({"deviceId": "d", "server": "  )" + shouting + R"(//  "})");
    EXPECT_EQ(ClientSettings::load().server, kSettingsStorageDefault);
    EXPECT_EQ(saved().server, kSettingsStorageDefault);

    const std::string with_path = R"({"deviceId": "d", "server": ")" + kSettingsStorageRetired + R"(/api"})";
    write(file(), with_path);
    EXPECT_EQ(ClientSettings::load().server, kSettingsStorageRetired + "/api");
    // Nothing was migrated, so the file must not have been rewritten.
    EXPECT_EQ(read(file()), with_path);
}

TEST_F(SettingsStorage, RetiredServerKeysAreRewrittenAndSaved) {
    // Both keys come down to the same one after the rewrite, and the entry already under the
    // default address is kept. The server is another one, so the keys alone cause the save.
    write(file(), R"({"deviceId": "d", "server": "https://other.example", "lastNetworks": {
        ")" + kSettingsStorageRetired + R"(|ana": "22222222-2222-4222-8222-222222222222",
        ")" + kSettingsStorageDefault + R"(|ana": "11111111-1111-4111-8111-111111111111"}})");
    ClientSettings s = ClientSettings::load();
    std::map<std::string, Uuid> expected{{kSettingsStorageDefault + "|ana", settings_storage_uuid("11111111-1111-4111-8111-111111111111")}};
    EXPECT_EQ(s.lastNetworks, expected);
    EXPECT_EQ(saved().lastNetworks, expected);
}

TEST_F(SettingsStorage, UnreadableFileIsReplacedByTheDefaults) {
    // Whatever the reason a read fails, be it syntax, a wrong type, a byte-order mark, trailing
    // text or invalid UTF-8, the defaults replace the file at once. No value from the bad file is
    // kept.
    for (const char* text : {"{not json", "", "{\"uiScale\": null}", "\xEF\xBB\xBF{}", "{} {}", "{\"x\": \"\xFF\"}"}) {
        write(file(), text);
        ClientSettings s = ClientSettings::load();
        EXPECT_EQ(s.server, kSettingsStorageDefault);
        EXPECT_EQ(read(file()), s.to_json()) << text;
    }
}

// ---- Legacy file ----

TEST_F(SettingsStorage, LegacyValuesFillAFreshFile) {
    write(data() / "settings.json", R"({"Server": " https://legacy.example ", "Username": "",
        "LastNetworks": {"https://legacy.example|paul": "33333333-3333-4333-8333-333333333333"}})");
    // The unreadable file makes load() begin from defaults, which the legacy values then fill; the
    // result is saved.
    write(file(), "garbage");
    ClientSettings s = ClientSettings::load();
    EXPECT_EQ(s.server, " https://legacy.example ");  // kept as stored
    EXPECT_EQ(s.username, "");
    EXPECT_EQ(s.lastNetworks.at("https://legacy.example|paul"), settings_storage_uuid("33333333-3333-4333-8333-333333333333"));
    EXPECT_TRUE(saved() == s);
}

TEST_F(SettingsStorage, LegacyBlankServerKeepsTheDefaultAndRetiredIsMigrated) {
    // A blank server is passed over while the user name beside it is still taken, so the values
    // are judged one by one.
    write(data() / "settings.json", R"({"Server": " \t ", "Username": "paul"})");
    ClientSettings s = ClientSettings::load();
    EXPECT_EQ(s.server, kSettingsStorageDefault);
    EXPECT_EQ(s.username, "paul");

    // The load above wrote a settings file; removing it makes the next load a first start again.
    fs::remove(file());
    write(data() / "settings.json", R"({"Server": ")" + kSettingsStorageRetired + R"(/"})");
    EXPECT_EQ(ClientSettings::load().server, kSettingsStorageDefault);
}

TEST_F(SettingsStorage, LegacyCandidatesInOrder) {
    const fs::path here = data() / "settings.json";
    const fs::path parent = data().parent_path() / "settings.json";
    // The data folder is searched before its parent, and the first file that reads correctly is
    // used. An invalid one is passed over for the next, not treated as the end of the search.
    write(parent, R"({"Username": "parent"})");
    write(here, R"({"Username": "here"})");
    EXPECT_EQ(ClientSettings::load().username, "here");

    fs::remove(file());
    write(here, R"(["here", "x"])");  // an array of two values is invalid
    EXPECT_EQ(ClientSettings::load().username, "parent");

    fs::remove(file());
    write(here, "[null, \"here\", null]");
    EXPECT_EQ(ClientSettings::load().username, "here");
    EXPECT_EQ(read(here), "[null, \"here\", null]");  // never written
}

TEST_F(SettingsStorage, LegacyNetworksOnlyWhileTheCurrentMapIsEmpty) {
    write(data() / "settings.json",
          R"({"LastNetworks": {"s|legacy": "33333333-3333-4333-8333-333333333333"}})");
    // The current file has networks of its own, so the legacy ones are neither merged in nor
    // preferred.
    write(file(), R"({"deviceId": "d", "lastNetworks": {"s|mine": "11111111-1111-4111-8111-111111111111"}})");
    EXPECT_EQ(ClientSettings::load().lastNetworks,
              (std::map<std::string, Uuid>{{"s|mine", settings_storage_uuid("11111111-1111-4111-8111-111111111111")}}));

    // An empty map in a valid file is filled from the legacy file. As this does not cause a save,
    // the next load has to copy it again.
    const std::string empty_map = R"({"deviceId": "d", "lastNetworks": {}})";
    write(file(), empty_map);
    EXPECT_EQ(ClientSettings::load().lastNetworks,
              (std::map<std::string, Uuid>{{"s|legacy", settings_storage_uuid("33333333-3333-4333-8333-333333333333")}}));
    EXPECT_EQ(read(file()), empty_map);  // copied, not saved by itself
}

// ---- Tile caches ----

TEST_F(SettingsStorage, PurgeDeletesRetiredTileFoldersOnly) {
    const fs::path tiles = data() / "tiles";
    const fs::path upper_tiles = data().parent_path() / "tiles";
    // Has the name of a retired folder but is a plain file, which the purge leaves alone.
    write(tiles / "dark", "a plain file");
    write(tiles / "voyager" / "3" / "4" / "5.tile", "x");
    write(tiles / "osm-dark" / "1" / "1" / "1.tile", "x");
    write(upper_tiles / "light" / "1.tile", "x");
    write(root_ / "outside" / "keep.tile", "x");
    // The link has a retired name but leads out of the data folder; following it would delete
    // files that are not part of the cache.
    fs::create_directory_symlink(root_ / "outside", upper_tiles / "dark");

    purge_obsolete_tile_caches();
    EXPECT_EQ(read(tiles / "dark"), "a plain file");
    EXPECT_FALSE(fs::exists(tiles / "voyager"));
    EXPECT_TRUE(fs::exists(tiles / "osm-dark" / "1" / "1" / "1.tile"));
    EXPECT_FALSE(fs::exists(upper_tiles / "light"));
    EXPECT_TRUE(fs::exists(root_ / "outside" / "keep.tile"));

    fs::remove_all(root_ / "share");
    // Must return without throwing when neither tile folder exists.
    purge_obsolete_tile_caches();  // no folders at all
}

TEST_F(SettingsStorage, LoadPurgesTileCaches) {
    write(data() / "tiles" / "light" / "1.tile", "x");
    (void)ClientSettings::load();
    EXPECT_FALSE(fs::exists(data() / "tiles" / "light"));
    // The retired folder goes, while the tiles folder around it stays even when empty.
    EXPECT_TRUE(fs::exists(data() / "tiles"));
}

}  // namespace
