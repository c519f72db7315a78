#pragma once
/// The timetable graph's regimes: their form, holidays, saves, copies, extensions and deletions.

#include <string_view>

#include "app/update/graph/common.hpp"
#include "app/update/unanswered_create.hpp"

namespace melvora::app::graph_update {

/// A new regime of the network as a kind of create (unanswered_create.hpp): the graph's regimes,
/// the regime form. The server may number the regime's code.
struct RegimeCreate {
    using Listed = ServicePatternDto;
    static constexpr std::string_view key = kRegimeForm;
    static constexpr std::string_view filled_by_server[] = {"code"};
    [[nodiscard]] static const std::vector<ServicePatternDto>* list(App& app, const SentCreate& c);
    [[nodiscard]] static bool moved_on(App& app, const SentCreate& c);
    static void adopt(App& app, const ServicePatternDto& made, const SentCreate& c);
    [[nodiscard]] static std::vector<std::string> channels() { return graph_channels(); }
    [[nodiscard]] static Task load(App& app, const SentCreate& c);
};

[[nodiscard]] Task regime_weekdays_changed(App& app, RegimeWeekdaysChanged& x);
[[nodiscard]] Task toggle_regime_weekday(App& app, ToggleRegimeWeekday& x);
[[nodiscard]] Task regime_field_changed(App& app, RegimeFieldChanged& x);
[[nodiscard]] Task exclude_school_holidays(App& app, ExcludeSchoolHolidays& x);
[[nodiscard]] Task prefill_school_holiday_regime(App& app, PrefillSchoolHolidayRegime& x);
[[nodiscard]] Task edit_regime(App& app, EditRegime& x);
[[nodiscard]] Task cancel_regime_edit(App& app);
[[nodiscard]] Task save_regime(App& app, SaveRegime& x);
[[nodiscard]] Task regime_saved(App& app, RegimeSaved& x, const Message& m);
[[nodiscard]] Task duplicate_regime(App& app, DuplicateRegime& x);
[[nodiscard]] Task extend_regime(App& app, ExtendRegime& x);
[[nodiscard]] Task delete_regime(App& app, DeleteRegime& x);

}  // namespace melvora::app::graph_update
