#pragma once
/// The process-wide log subscriber: lines on standard output, filtered by target and level.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace melvora {

enum class LogLevel : std::uint8_t { Trace, Debug, Info, Warn, Error };

/// "target=level" directives separated by commas; a bare level applies to every target and a
/// bare target means every level. The longest target prefix that matches an event decides.
class LogFilter {
public:
    /// None when the text is not a filter (an unknown level, an empty target, a stray "=").
    [[nodiscard]] static std::optional<LogFilter> parse(std::string_view text);
    [[nodiscard]] bool enabled(std::string_view target, LogLevel level) const;

private:
    struct Directive {
        std::string target;       ///< empty: every target
        std::optional<LogLevel> level;  ///< none: off
    };
    std::vector<Directive> directives_;
};

/// The filter used when the environment gives none.
inline constexpr std::string_view kDefaultLogFilter = "melvora_desktop=info,melvora_core=info";
/// The environment variable that overrides the filter.
inline constexpr std::string_view kLogFilterVariable = "MELVORA_LOG";

/// The filter `text` gives when it is set and reads as one, else the default.
[[nodiscard]] LogFilter log_filter_or_default(const std::optional<std::string>& text);

/// Installs the subscriber once for the life of the process; later calls change nothing.
void init_logging(LogFilter filter);

/// Writes one line "LEVEL target: text" when the installed filter lets it through.
void log(LogLevel level, std::string_view target, std::string_view text);

}  // namespace melvora
