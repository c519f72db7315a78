#include "text/case_map.hpp"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <unicode/locid.h>
#include <unicode/unistr.h>
#endif

#include <cstdint>

namespace melvora::text {

namespace {

#ifdef _WIN32

std::wstring widen(std::string_view utf8) {
    if (utf8.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

std::string narrow(std::wstring_view wide) {
    if (wide.empty()) return {};
    const int n =
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n, nullptr, nullptr);
    return out;
}

// The invariant locale: the same mapping whatever the user's language.
std::string map_case(std::string_view utf8, DWORD flags) {
    const std::wstring in = widen(utf8);
    if (in.empty()) return {};
    const DWORD how = flags | LCMAP_LINGUISTIC_CASING;
    const int n = LCMapStringEx(LOCALE_NAME_INVARIANT, how, in.data(), static_cast<int>(in.size()), nullptr, 0,
                                nullptr, nullptr, 0);
    if (n <= 0) return narrow(in);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    LCMapStringEx(LOCALE_NAME_INVARIANT, how, in.data(), static_cast<int>(in.size()), out.data(), n, nullptr, nullptr,
                  0);
    return narrow(out);
}

#else

icu::UnicodeString from_utf8(std::string_view utf8) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<std::int32_t>(utf8.size())));
}

std::string to_utf8(const icu::UnicodeString& u) {
    std::string out;
    u.toUTF8String(out);
    return out;
}

#endif

}  // namespace

#ifdef _WIN32

std::string lower_case(std::string_view utf8) { return map_case(utf8, LCMAP_LOWERCASE); }

std::string upper_case(std::string_view utf8) { return map_case(utf8, LCMAP_UPPERCASE); }

#else

std::string lower_case(std::string_view utf8) { return to_utf8(from_utf8(utf8).toLower(icu::Locale::getRoot())); }

std::string upper_case(std::string_view utf8) { return to_utf8(from_utf8(utf8).toUpper(icu::Locale::getRoot())); }

#endif

}  // namespace melvora::text
