#include "settings/client_settings.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

#include "settings/app_dirs.hpp"
#include "util/dates.hpp"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace melvora {

namespace fs = std::filesystem;

void SettingsFloat::write(json::Writer& w, float v) {
    if (!std::isfinite(v)) {
        w.null();
        return;
    }
    float a = std::fabs(v);
    bool plain = a == 0.0f || (a >= 1e-5f && a < 1e16f);
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, v,
                             plain ? std::chars_format::fixed : std::chars_format::scientific);
    std::string text(buf, res.ptr);
    if (plain && text.find('.') == std::string::npos) text += ".0";
    w.raw(text);
}

namespace {

struct FloatRule {
    float ClientSettings::*member;
    float fallback;
    float lo;
    float hi;
};

// The panels' ranges are those their splitters drag within: a width dragged to a bound opens there.
constexpr FloatRule kFloatRules[] = {
    {&ClientSettings::uiScale, 1.0f, 0.75f, 1.5f},
    {&ClientSettings::sidebarWidth, 228.0f, 175.0f, 360.0f},
    {&ClientSettings::mapLeftWidth, 278.0f, 210.0f, 480.0f},
    {&ClientSettings::mapRightWidth, 335.0f, 250.0f, 580.0f},
    {&ClientSettings::graphRightWidth, 355.0f, 250.0f, 600.0f},
    {&ClientSettings::planningRightWidth, 365.0f, 260.0f, 600.0f},
    {&ClientSettings::planningLeftColW, 215.0f, 140.0f, 340.0f},
    {&ClientSettings::blocksRightWidth, 355.0f, 250.0f, 580.0f},
    {&ClientSettings::dutiesRightWidth, 355.0f, 250.0f, 580.0f},
    {&ClientSettings::rostersRightWidth, 320.0f, 240.0f, 540.0f},
    {&ClientSettings::masterListRatio, 0.42f, 0.22f, 0.68f},
};

void apply_limits(ClientSettings& s) {
    for (const auto& rule : kFloatRules) {
        float& v = s.*(rule.member);
        v = std::max(v, rule.lo);
        v = std::min(v, rule.hi);
    }
}

bool is_retired_basemap(std::string_view id) { return id == "voyager" || id == "light" || id == "dark"; }

bool ascii_iequal(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

std::optional<std::string> read_whole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return text;
}

std::optional<LegacySettings> find_legacy(const fs::path& dir) {
    std::vector<fs::path> candidates{dir / "settings.json"};
    if (dir.has_parent_path()) candidates.push_back(dir.parent_path() / "settings.json");
    for (const auto& path : candidates) {
        auto text = read_whole(path);
        if (!text) continue;
        auto legacy = LegacySettings::from_json(*text);
        if (legacy) return std::move(*legacy);
    }
    return std::nullopt;
}

/// The system's text for an error number of the C library.
std::string c_error_text(int code) { return std::string(std::strerror(code)) + " (os error " + std::to_string(code) + ")"; }

#ifdef _WIN32
/// The system's text for a Windows error code, in UTF-8.
std::string windows_error_text(DWORD code) {
    wchar_t* buffer = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
    std::string text;
    if (n > 0 && buffer) {
        const int size = WideCharToMultiByte(CP_UTF8, 0, buffer, static_cast<int>(n), nullptr, 0, nullptr, nullptr);
        if (size > 0) {
            text.resize(static_cast<std::size_t>(size));
            WideCharToMultiByte(CP_UTF8, 0, buffer, static_cast<int>(n), text.data(), size, nullptr, nullptr);
        }
    }
    if (buffer) LocalFree(buffer);
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ' || text.back() == '.'))
        text.pop_back();
    if (text.empty()) text = "erreur système";
    return text + " (os error " + std::to_string(code) + ")";
}
#endif

/// Writes the whole text and flushes it to the disk; false with the system's text in `why`.
bool write_file(const fs::path& path, std::string_view text, std::string& why) {
#ifdef _WIN32
    FILE* f = _wfopen(path.c_str(), L"wb");
#else
    FILE* f = std::fopen(path.c_str(), "wb");
#endif
    if (f == nullptr) {
        why = c_error_text(errno);
        return false;
    }
    errno = 0;
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    ok = std::fflush(f) == 0 && ok;
#ifdef _WIN32
    ok = ok && _commit(_fileno(f)) == 0;
#else
    ok = ok && ::fsync(fileno(f)) == 0;
#endif
    const int code = errno;
    ok = std::fclose(f) == 0 && ok;
    if (!ok) why = c_error_text(code != 0 ? code : errno != 0 ? errno : EIO);
    return ok;
}

/// One rename over the file. On Windows a second copy (or any program) reading the file makes it
/// fail with a sharing, lock or access violation while it has the file open: that is `held`.
RenameOutcome system_rename(const fs::path& from, const fs::path& to) {
#ifdef _WIN32
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0)
        return RenameOutcome::success();
    const DWORD code = GetLastError();
    std::string why = windows_error_text(code);
    if (code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION || code == ERROR_ACCESS_DENIED)
        return RenameOutcome::held_elsewhere(std::move(why));
    return RenameOutcome::failed(std::move(why));
#else
    // A rename replaces a file that others have open: nothing to wait for.
    if (std::rename(from.c_str(), to.c_str()) == 0) return RenameOutcome::success();
    return RenameOutcome::failed(c_error_text(errno));
#endif
}

SettingsRenameFn g_rename = &system_rename;

/// A name of this save's own beside the file: another running copy saving at once writes another
/// file, never into this one.
std::string temporary_suffix() {
#ifdef _WIN32
    const unsigned long pid = GetCurrentProcessId();
#else
    const long pid = static_cast<long>(::getpid());
#endif
    std::uint64_t draw = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    try {
        std::random_device random;
        draw ^= (std::uint64_t{random()} << 32) ^ random();
    } catch (const std::exception&) {
        // No source of randomness: the clock alone, with the process id.
    }
    char text[64];
    std::snprintf(text, sizeof text, ".tmp-%lu-%016llx", static_cast<unsigned long>(pid),
                  static_cast<unsigned long long>(draw));
    return text;
}

/// The pauses before the rename is tried again while another program holds the file: a reader
/// keeps it open for milliseconds, and the save runs off the UI thread.
constexpr std::array<std::chrono::milliseconds, 4> kHeldFilePauses{std::chrono::milliseconds(10), std::chrono::milliseconds(30),
                                                                   std::chrono::milliseconds(90), std::chrono::milliseconds(250)};

/// The rename that completes a save, tried again while the file is held.
RenameOutcome rename_over(const fs::path& from, const fs::path& to) {
    RenameOutcome renamed = g_rename(from, to);
    for (const auto pause : kHeldFilePauses) {
        if (renamed.done || !renamed.held) break;
        std::this_thread::sleep_for(pause);
        renamed = g_rename(from, to);
    }
    return renamed;
}

}  // namespace

void set_settings_rename_for_tests(SettingsRenameFn fn) { g_rename = fn ? fn : &system_rename; }

std::string new_device_id() { return Uuid::new_v4().to_string(); }

ClientSettings ClientSettings::defaults() { return ClientSettings{}; }

json::Result<ClientSettings> ClientSettings::from_json(std::string_view text) {
    return json::decode_text<ClientSettings>(text);
}

json::Result<LegacySettings> LegacySettings::from_json(std::string_view text) {
    return json::decode_text<LegacySettings>(text);
}

std::string ClientSettings::to_json() const {
    bool finite = true;
    for (const auto& rule : kFloatRules) finite = finite && std::isfinite(this->*(rule.member));
    if (finite) return json::encode_pretty(*this);
    ClientSettings copy = *this;
    for (const auto& rule : kFloatRules) {
        float& v = copy.*(rule.member);
        if (!std::isfinite(v)) v = rule.fallback;
    }
    return json::encode_pretty(copy);
}

fs::path settings_file_path() { return app_data_dir() / kSettingsFileName; }

std::optional<std::string> ClientSettings::save() const {
    fs::path path = settings_file_path();
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    std::string text = to_json();
    fs::path temp = path;
    temp += temporary_suffix();
    std::string why;
    if (!write_file(temp, text, why)) {
        fs::remove(temp, ec);
        return why;
    }
    RenameOutcome renamed = rename_over(temp, path);
    if (renamed.done) return std::nullopt;
    fs::remove(temp, ec);
    return renamed.error;
}

bool ClientSettings::migrate_retired_server() {
    bool changed = false;
    std::string_view address = trim_unicode_whitespace(server);
    while (!address.empty() && address.back() == '/') address.remove_suffix(1);
    if (ascii_iequal(address, kRetiredServerAddress)) {
        server = std::string(kDefaultServerAddress);
        changed = true;
    }

    std::string prefix = std::string(kRetiredServerAddress) + "|";
    std::vector<std::string> retired;
    for (const auto& [key, id] : lastNetworks)
        if (key.starts_with(prefix)) retired.push_back(key);
    for (const auto& key : retired) {
        auto node = lastNetworks.extract(key);
        std::string renamed = std::string(kDefaultServerAddress) + "|" + key.substr(prefix.size());
        lastNetworks.try_emplace(std::move(renamed), node.mapped());
        changed = true;
    }
    return changed;
}

void purge_obsolete_tile_caches() {
    fs::path dir = app_data_dir();
    std::vector<fs::path> folders{dir / "tiles"};
    if (dir.has_parent_path()) folders.push_back(dir.parent_path() / "tiles");
    for (const auto& folder : folders) {
        for (const char* name : {"dark", "voyager", "light"}) {
            fs::path entry = folder / name;
            std::error_code ec;
            // Only a real folder is deleted; a file or a link of that name stays.
            if (!fs::is_directory(fs::symlink_status(entry, ec))) continue;
            fs::remove_all(entry, ec);
        }
    }
}

void remove_leftover_temporaries() {
    // A copy that ended between the write of its temporary file and its rename left it: one a
    // minute old or more is no save still on its way (another running copy's takes milliseconds).
    const std::string prefix = std::string(kSettingsFileName) + ".tmp-";
    const auto now = fs::file_time_type::clock::now();
    std::error_code ec;
    for (fs::directory_iterator it(app_data_dir(), ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& path = it->path();
        if (!path.filename().string().starts_with(prefix)) continue;
        std::error_code time_ec;
        if (!it->is_regular_file(time_ec) || time_ec) continue;
        const auto written = fs::last_write_time(path, time_ec);
        if (time_ec || now - written < std::chrono::minutes(1)) continue;
        fs::remove(path, time_ec);
    }
}

ClientSettings ClientSettings::load() {
    purge_obsolete_tile_caches();
    remove_leftover_temporaries();
    std::optional<LegacySettings> legacy = find_legacy(app_data_dir());

    std::optional<ClientSettings> current;
    if (auto text = read_whole(settings_file_path())) {
        if (auto parsed = from_json(*text)) current = std::move(*parsed);
    }

    if (current) {
        ClientSettings& s = *current;
        apply_limits(s);
        bool created = false;
        if (trim_unicode_whitespace(s.deviceId).empty()) {
            s.deviceId = new_device_id();
            created = true;
        }
        if (is_retired_basemap(s.basemapId)) s.basemapId = s.theme == "light" ? "osm" : "osm-dark";
        if (s.lastNetworks.empty() && legacy && legacy->LastNetworks) s.lastNetworks = *legacy->LastNetworks;
        bool migrated = s.migrate_retired_server();
        if (created || migrated) (void)s.save();
        return s;
    }

    ClientSettings s = defaults();
    if (legacy) {
        if (legacy->Server && !trim_unicode_whitespace(*legacy->Server).empty()) s.server = *legacy->Server;
        if (legacy->Username) s.username = *legacy->Username;
        if (legacy->LastNetworks)
            for (const auto& [key, id] : *legacy->LastNetworks) s.lastNetworks.insert_or_assign(key, id);
    }
    (void)s.migrate_retired_server();
    (void)s.save();
    return s;
}

}  // namespace melvora

MELVORA_JSON_INSTANTIATE(melvora::ClientSettings)
MELVORA_JSON_INSTANTIATE(melvora::LegacySettings)
