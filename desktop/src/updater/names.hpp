#pragma once
/// The file names of the installed program and of the files the updater leaves beside it.
/// Windows keeps its ".exe" names; Linux names the same files without an extension.

#include <string>
#include <string_view>

namespace melvora::updater {

#ifdef _WIN32
/// The installed program's file name.
inline constexpr std::string_view kInstalledExecutable = "Melvora.exe";
/// The second executable name an archive may hold.
inline constexpr std::string_view kAlternateExecutable = "melvora-desktop.exe";
/// The staged copy written before it is renamed into place.
inline constexpr std::string_view kStagedExecutable = "Melvora.maj.exe";
/// The previous build moved aside: the prefix, eight hexadecimal digits, the suffix.
inline constexpr std::string_view kOldPrefix = "Melvora.old-";
inline constexpr std::string_view kOldSuffix = ".exe";
/// The saved copy of the fallback: the prefix, the version, the suffix.
inline constexpr std::string_view kSavedPrefix = "Melvora-";
inline constexpr std::string_view kSavedSuffix = ".exe";
/// The development output folder, never replaced in place.
inline constexpr std::string_view kDevelopmentFolder = "\\target\\debug\\";
/// The names of the running system and architecture in the updater's texts.
inline constexpr std::string_view kSystemName = "windows";
#else
inline constexpr std::string_view kInstalledExecutable = "melvora";
inline constexpr std::string_view kAlternateExecutable = "melvora-desktop";
inline constexpr std::string_view kStagedExecutable = "melvora.maj.new";
inline constexpr std::string_view kOldPrefix = "melvora.old-";
inline constexpr std::string_view kOldSuffix = "";
inline constexpr std::string_view kSavedPrefix = "melvora-";
inline constexpr std::string_view kSavedSuffix = "";
inline constexpr std::string_view kDevelopmentFolder = "/target/debug/";
inline constexpr std::string_view kSystemName = "linux";
#endif
inline constexpr std::string_view kArchitectureName = "x86_64";

/// True when a lower-cased file name is one the updater may replace in place ("melvora.exe",
/// "melvora-desktop.exe"; on Linux also "melvora" and "melvora-desktop").
[[nodiscard]] constexpr bool is_replaceable_name(std::string_view lower) {
    if (lower == "melvora.exe" || lower == "melvora-desktop.exe") return true;
#ifndef _WIN32
    if (lower == "melvora" || lower == "melvora-desktop") return true;
#endif
    return false;
}

/// Eight lower-case hexadecimal digits: the start of a fresh random version 4 UUID.
[[nodiscard]] std::string fresh_hex8();

}  // namespace melvora::updater
