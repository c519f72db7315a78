#pragma once
/// Trip time arithmetic and the readers of the number fields of the timetable screens.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace melvora::text {

/// A number with its sign always written: "+5", "-10", "+0".
[[nodiscard]] std::string with_sign(std::int64_t n);

/// The text trimmed of ASCII white space, then read whole as a signed 32-bit decimal integer.
[[nodiscard]] std::optional<std::int32_t> parse_trimmed_i32(std::string_view text);

/// The text trimmed of ASCII white space, then read whole as a finite decimal number.
[[nodiscard]] std::optional<double> parse_trimmed_f64(std::string_view text);

/// Running times scaled by `percent` (clamped to 50 .. 250), rounded to whole minutes, a running
/// time never dropping to zero; first stop and dwell times kept. Lists cut to the shorter one.
[[nodiscard]] std::pair<std::vector<std::int32_t>, std::vector<std::int32_t>> scale_trip_running_times(
    const std::vector<std::int32_t>& arrivals, const std::vector<std::int32_t>& departures, std::int32_t percent);

/// One time band of the trip generator: departures every `step` seconds from `start` to `end`,
/// running times at `percent` (50 .. 250).
struct CadenceSlice {
    std::int32_t start = 0;
    std::int32_t end = 0;
    std::int32_t step = 0;
    std::int32_t percent = 100;
    friend bool operator==(const CadenceSlice&, const CadenceSlice&) = default;
};

/// "07:00-09:00=15@115%, 09:00-16:30=30" in text order. A piece that is not a band (times that do
/// not read or do not rise, a step below one minute, a factor that does not read) is dropped and,
/// when `skipped` is given, added to it trimmed; an empty factor is 100 %.
[[nodiscard]] std::vector<CadenceSlice> parse_cadence_slices(std::string_view text,
                                                             std::vector<std::string>* skipped = nullptr);

}  // namespace melvora::text
