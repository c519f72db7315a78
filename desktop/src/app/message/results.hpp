#pragma once
/// Messages of one group; message.hpp says how they become a `Message`.

#include "app/message/message.hpp"
#include "app/message/payloads.hpp"

namespace melvora::app {

/// A write's end: its error, or the toast (empty: a write the user cancelled, nothing to say and
/// nothing to reload).
struct TaskDone {
    static constexpr bool kUnordered = true;
    api::ApiResult<std::string> result;
    [[nodiscard]] WriteOutcome outcome() const {
        if (!result) return WriteOutcome::failed(result.error());
        return WriteOutcome::done(*result, !result->empty());
    }
};
struct FileExported {
    static constexpr bool kUnordered = true;
    api::ApiResult<std::string> result;
};
struct FileDownloaded {
    static constexpr bool kUnordered = true;
    api::ApiResult<DownloadedFile> result;
};
/// A write of the settings file ended: why it failed (its tries included), or none when written.
struct SettingsWritten {
    static constexpr bool kUnordered = true;
    std::optional<std::string> error;
};
struct MapConfigLoaded {
    api::ApiResult<MapConfigDto> result;
};
/// Opens the confirmation; its `request` carries the action (see `confirm_delete`, `confirm_action`).
using AskConfirm = AskConfirmOf<Message>;
struct ConfirmAccepted {};
struct ConfirmCancelled {};

/// The 8 messages of this group, in declaration order.
using ResultsMessage = std::variant<
    TaskDone,
    FileExported,
    FileDownloaded,
    SettingsWritten,
    MapConfigLoaded,
    AskConfirm,
    ConfirmAccepted,
    ConfirmCancelled>;

template <class T>
    requires is_alternative_v<T, ResultsMessage>
struct message_group_of<T> : group_member<T, ResultsMessage, MessageGroup::Results> {};

struct App;
class Task;
/// The update step of this group, in `app/update/update_results.cpp`.
Task update_results(App& app, Message m);

}  // namespace melvora::app
