/*
 * Filters log lines by target and level and prints them to standard output. LogFilter::parse turns
 * a comma-separated text into directives, and enabled picks the directive that decides for one
 * event. init_logging stores the filter once and registers log_bounded with the JSON codec, so
 * numbers the codec bounds are reported through the same log call. Until it has run, g_filter is
 * empty and log drops what it is given. g_write guards both the filter and the output stream.
 */
#include "util/log.hpp"

#include "json/codec.hpp"

#include <cstdio>
#include <mutex>
#include <set>
#include <string>

namespace melvora {

namespace {

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

/// A level word; the outer optional is empty for an unknown word, the inner one for "off".
std::optional<std::optional<LogLevel>> level_of(std::string_view w) {
    // Only ASCII letters are folded, so "WARN" and "Warn" both read as warn whatever the locale.
    std::string lower(w);
    for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (lower == "trace") return std::optional<LogLevel>(LogLevel::Trace);
    if (lower == "debug") return std::optional<LogLevel>(LogLevel::Debug);
    if (lower == "info") return std::optional<LogLevel>(LogLevel::Info);
    if (lower == "warn") return std::optional<LogLevel>(LogLevel::Warn);
    if (lower == "error") return std::optional<LogLevel>(LogLevel::Error);
    // An engaged outer optional around an empty inner one: the word is known and means no level at
    // all, unlike the nullopt below.
    if (lower == "off") return std::optional<LogLevel>();
    return std::nullopt;
}

bool is_target(std::string_view t) {
    if (t.empty()) return false;
    for (char c : t) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                        c == ':' || c == '-' || c == '.';
        if (!ok) return false;
    }
    return true;
}

const char* level_word(LogLevel l) {
    switch (l) {
        case LogLevel::Trace: return "TRACE";
        case LogLevel::Debug: return "DEBUG";
        case LogLevel::Info: return "INFO";
        case LogLevel::Warn: return "WARN";
        case LogLevel::Error: return "ERROR";
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer.
    return "INFO";
}

std::once_flag g_once;
std::optional<LogFilter> g_filter;
std::mutex g_write;

// The first number bounded in each field is logged as a warning, later ones at debug level.
std::mutex g_bounded_mutex;
std::set<std::string> g_bounded_seen;

void log_bounded(const json::Bounded& b) {
    std::string field = std::string(b.record) + "." + std::string(b.key);
    bool first = false;
    {
        // The lock covers the set alone and is released before log takes g_write, so the two
        // mutexes are never held together here.
        std::lock_guard lock(g_bounded_mutex);
        // insert reports true only for a new field. The field counts as seen even when the filter
        // then drops the warning.
        first = g_bounded_seen.insert(field).second;
    }
    log(first ? LogLevel::Warn : LogLevel::Debug, "melvora_core",
        "bounded " + field + ": " + std::to_string(b.sent) + " kept as sent, looped over and drawn as " +
            std::to_string(b.bound));
}

}  // namespace

std::optional<LogFilter> LogFilter::parse(std::string_view text) {
    if (trim(text).empty()) return std::nullopt;
    LogFilter f;
    while (true) {
        // For "melvora_core=debug, warn" the first pass stores {melvora_core, Debug}, the second
        // trims " warn" and stores {empty target, Warn}. Empty parts between commas are skipped,
        // but one bad part rejects the whole text.
        const std::size_t comma = text.find(',');
        const std::string_view part = trim(text.substr(0, comma));
        if (!part.empty()) {
            const std::size_t eq = part.find('=');
            if (eq == std::string_view::npos) {
                // The level is tried first, so a bare "debug" is always a level and never a target
                // of that name.
                if (auto lvl = level_of(part)) {
                    f.directives_.push_back({{}, *lvl});
                } else if (is_target(part)) {
                    f.directives_.push_back({std::string(part), LogLevel::Trace});
                } else {
                    return std::nullopt;
                }
            } else {
                const std::string_view target = trim(part.substr(0, eq));
                // The split is at the first "=", so "a=b=info" looks up the level "b=info" and is
                // rejected.
                auto lvl = level_of(trim(part.substr(eq + 1)));
                if (!is_target(target) || !lvl) return std::nullopt;
                f.directives_.push_back({std::string(target), *lvl});
            }
        }
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    return f;
}

bool LogFilter::enabled(std::string_view target, LogLevel level) const {
    const Directive* best = nullptr;
    for (const Directive& d : directives_) {
        if (!target.starts_with(d.target)) continue;
        // With ">=", the later of two equally long matches wins. An empty target has length 0 and
        // so yields to any longer match.
        if (best == nullptr || d.target.size() >= best->target.size()) best = &d;
    }
    return best != nullptr && best->level && level >= *best->level;
}

LogFilter log_filter_or_default(const std::optional<std::string>& text) {
    if (text) {
        if (auto f = LogFilter::parse(*text)) return *f;
    }
    // Dereferenced without a check: kDefaultLogFilter must stay a text that parse accepts.
    return *LogFilter::parse(kDefaultLogFilter);
}

void init_logging(LogFilter filter) {
    std::call_once(g_once, [&filter] {
        std::lock_guard lock(g_write);
        g_filter = std::move(filter);
        json::set_bounded_observer(log_bounded);
    });
}

void log(LogLevel level, std::string_view target, std::string_view text) {
    std::lock_guard lock(g_write);
    if (!g_filter || !g_filter->enabled(target, level)) return;
    // The views need not end in a NUL, so their lengths are passed as precisions. The level is
    // padded to five columns to line the targets up.
    std::fprintf(stdout, "%-5s %.*s: %.*s\n", level_word(level), static_cast<int>(target.size()), target.data(),
                 static_cast<int>(text.size()), text.data());
    std::fflush(stdout);
}

}  // namespace melvora
