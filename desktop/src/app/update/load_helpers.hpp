#pragma once
/// Storing loaded results: replace on success, and on failure either report or drop; the answer
/// to a form's save.

#include "app/state/app.hpp"

namespace melvora::app {

/// Loaders whose failure is shown (day plan, boards, graph, map, pre-payroll).
enum class OnError { Report, Drop };

template <class T, class Field>
void store(App& app, api::ApiResult<T>& result, Field& field, OnError on_error) {
    if (!result) {
        if (on_error == OnError::Report) app.handle_api_error(std::move(result).error());
        return;
    }
    field = Field(std::move(*result));
}

/// The edits the save answered by `m` sent, or null when it sent none.
[[nodiscard]] inline const SentEdits* sent_edits(const Message& m) {
    const ReplyContext* c = m.context();
    return c && c->sent ? &*c->sent : nullptr;
}

/// Settles in `edited` what the save answered by `m` sent: what was typed since stays marked.
template <class E>
void settle_sent(E& edited, const Message& m) {
    if (const SentEdits* s = sent_edits(m)) edited.settle(*s);
}

/// A form's save answered. A refusal shows its error and leaves the form's edits for another try
/// (a reload meanwhile keeps them); an acceptance settles in `settled` (null when the form moved
/// on to another record) what the save sent, shows the server's text and reloads the screen,
/// which refreshes the fields no longer marked.
[[nodiscard]] inline Task form_save_answered(App& app, api::ApiResult<std::string>& result, EditedFields* settled,
                                             const Message& m) {
    if (!result) {
        app.handle_api_error(std::move(result).error());
        return Task::none();
    }
    if (settled) settle_sent(*settled, m);
    app.push_toast(ToastKind::Success, std::move(*result));
    return app.reload_screen();
}

}  // namespace melvora::app
