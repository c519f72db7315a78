#pragma once
/// Storing loaded results: replace on success, and on failure either report or drop; the answer
/// to a form's save.

#include "app/state/app.hpp"

namespace melvora::app {

/// Loaders whose failure is shown (day plan, boards, graph, map, pre-payroll).
enum class OnError { Report, Drop };

template <class T, class Field>
void store(App& app, api::ApiResult<T>& result, Field& field, OnError on_error, bool clears_loading = true) {
    if (clears_loading) app.loading = false;
    if (!result) {
        if (on_error == OnError::Report) app.handle_api_error(std::move(result).error());
        return;
    }
    field = std::move(*result);
}

/// A form's save answered. A refusal shows its error and leaves the form's edits for another try
/// (a reload meanwhile keeps them); an acceptance clears `settled` (null when the form moved on to
/// another record), shows the server's text and reloads the screen, which refills the form whole.
[[nodiscard]] inline Task form_save_answered(App& app, api::ApiResult<std::string>& result, EditedFields* settled) {
    if (!result) {
        app.handle_api_error(std::move(result).error());
        return Task::none();
    }
    if (settled) settled->clear();
    app.push_toast(ToastKind::Success, std::move(*result));
    return app.reload_screen();
}

}  // namespace melvora::app
