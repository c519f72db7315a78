#pragma once
/// The client's settings file: the record, its reading, its exact pretty text, saving and loading.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "json/codec.hpp"
#include "util/uuid.hpp"

namespace melvora {

/// Server address used when none is configured (scheme and host, no trailing "/").
inline constexpr std::string_view kDefaultServerAddress = MELVORA_DEFAULT_SERVER;
/// Retired alternate address; settings still naming it are moved to the default address.
inline constexpr std::string_view kRetiredServerAddress = MELVORA_RETIRED_SERVER;

/// File name of the current settings file in `app_data_dir()`.
inline constexpr std::string_view kSettingsFileName = "client-settings.json";

/// Kind of the settings' 32-bit floats: any JSON number on reading; written as the shortest
/// text that reads back as the same float, whole values with ".0", plain decimals in the usual range.
struct SettingsFloat {
    static bool read(json::Reader& r, float& out) { return r.read_f32(out); }
    static void write(json::Writer& w, float v);
};

/// A new installation identity: a random version 4 UUID, hyphenated and lower-case.
std::string new_device_id();

/// The per-user preferences kept in the settings file. The record holds any value; bounds are
/// applied by `load`.
struct ClientSettings {
    std::string server = std::string(kDefaultServerAddress);
    std::string username;
    std::string theme = "dark";
    std::string basemapId = "osm-dark";
    std::string mapArrows = "Selection";
    bool showAllStopNames = false;
    bool sidebarCollapsed = false;
    /// Remembered network per "server|user" key.
    std::map<std::string, Uuid> lastNetworks;
    std::string deviceId = new_device_id();
    float uiScale = 1.0f;
    bool compactMode = false;
    float sidebarWidth = 228.0f;
    float mapLeftWidth = 278.0f;
    float mapRightWidth = 335.0f;
    bool mapLeftOpen = true;
    float graphRightWidth = 355.0f;
    bool graphRightOpen = true;
    float planningRightWidth = 365.0f;
    float planningLeftColW = 215.0f;
    float blocksRightWidth = 355.0f;
    float dutiesRightWidth = 355.0f;
    float rostersRightWidth = 320.0f;
    bool rostersRightOpen = true;
    float masterListRatio = 0.42f;
    bool masterListOpen = true;

    static constexpr std::string_view json_name = "ClientSettings";
    template <class S = ClientSettings>
    static constexpr auto json_fields() {
        using F = SettingsFloat;
        return json::Fields{
            json::field("server", &S::server),
            json::field("username", &S::username),
            json::field("theme", &S::theme),
            json::field("basemapId", &S::basemapId),
            json::field("mapArrows", &S::mapArrows),
            json::field("showAllStopNames", &S::showAllStopNames),
            json::field("sidebarCollapsed", &S::sidebarCollapsed),
            json::field("lastNetworks", &S::lastNetworks),
            json::field("deviceId", &S::deviceId),
            json::field<F>("uiScale", &S::uiScale),
            json::field("compactMode", &S::compactMode),
            json::field<F>("sidebarWidth", &S::sidebarWidth),
            json::field<F>("mapLeftWidth", &S::mapLeftWidth),
            json::field<F>("mapRightWidth", &S::mapRightWidth),
            json::field("mapLeftOpen", &S::mapLeftOpen),
            json::field<F>("graphRightWidth", &S::graphRightWidth),
            json::field("graphRightOpen", &S::graphRightOpen),
            json::field<F>("planningRightWidth", &S::planningRightWidth),
            json::field<F>("planningLeftColW", &S::planningLeftColW),
            json::field<F>("blocksRightWidth", &S::blocksRightWidth),
            json::field<F>("dutiesRightWidth", &S::dutiesRightWidth),
            json::field<F>("rostersRightWidth", &S::rostersRightWidth),
            json::field("rostersRightOpen", &S::rostersRightOpen),
            json::field<F>("masterListRatio", &S::masterListRatio),
            json::field("masterListOpen", &S::masterListOpen),
        };
    }

    /// The defaults, with a newly generated `deviceId` at every call.
    static ClientSettings defaults();
    /// Reads a whole settings text; a missing key takes its default.
    [[nodiscard]] static json::Result<ClientSettings> from_json(std::string_view text);
    /// The file's text: two-space indented, keys in declaration order, no final line break.
    /// A non-finite float is written as its key's default.
    std::string to_json() const;
    /// Writes the file whole (a temporary file of its own beside it, named by the process id and a
    /// random number, then renamed over it); a rename that finds the file held by another program
    /// is tried again a few times. None when saved, else why not (the previous file stays).
    std::optional<std::string> save() const;
    /// The settings to start with; never fails, saves when the file was missing or unreadable,
    /// when an identity was created or when the retired server address was replaced.
    static ClientSettings load();
    /// Moves the retired server address (and its remembered networks) to the default address;
    /// true when anything changed.
    bool migrate_retired_server();

    friend bool operator==(const ClientSettings&, const ClientSettings&) = default;
};

/// The settings file of an earlier client ("settings.json"), only ever read.
struct LegacySettings {
    std::optional<std::string> Server;
    std::optional<std::string> Username;
    std::optional<std::map<std::string, Uuid>> LastNetworks;

    static constexpr std::string_view json_name = "LegacySettings";
    static constexpr bool json_strict_array = true;
    template <class S = LegacySettings>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("Server", &S::Server),
            json::field("Username", &S::Username),
            json::field("LastNetworks", &S::LastNetworks),
        };
    }
    [[nodiscard]] static json::Result<LegacySettings> from_json(std::string_view text);
    friend bool operator==(const LegacySettings&, const LegacySettings&) = default;
};

/// `app_data_dir()` joined with the settings file name.
std::filesystem::path settings_file_path();

/// Deletes the tile-cache folders of retired base-map ids; failures are ignored.
void purge_obsolete_tile_caches();
/// Removes the temporary files a save left beside the settings file when its copy ended before
/// the rename (one a minute old or more); `load` does it first.
void remove_leftover_temporaries();

/// How the rename that completes a save ended: done, or failed with the system's text; `held`
/// when another program had the file open (a sharing or lock violation on Windows), which is
/// worth trying again.
struct RenameOutcome {
    bool done = false;
    bool held = false;
    std::string error;

    static RenameOutcome success() { return {true, false, {}}; }
    static RenameOutcome failed(std::string why) { return {false, false, std::move(why)}; }
    static RenameOutcome held_elsewhere(std::string why) { return {false, true, std::move(why)}; }
};

/// Tests only: replaces the rename that completes a save (nullptr restores the real one).
using SettingsRenameFn = RenameOutcome (*)(const std::filesystem::path& from, const std::filesystem::path& to);
void set_settings_rename_for_tests(SettingsRenameFn fn);

}  // namespace melvora

MELVORA_JSON_EXTERN(melvora::ClientSettings)
MELVORA_JSON_EXTERN(melvora::LegacySettings)
