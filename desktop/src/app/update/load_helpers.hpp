#pragma once
/// Storing loaded results: replace on success, and on failure either report or drop.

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

}  // namespace melvora::app
