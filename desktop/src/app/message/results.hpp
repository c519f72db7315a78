#pragma once
/// Messages of one group; see message.hpp for the whole enumeration.

#include "app/message/payloads.hpp"

namespace melvora::app {

struct TaskDone {
    api::ApiResult<std::string> result;
};
struct FileExported {
    api::ApiResult<std::string> result;
};
struct FileDownloaded {
    api::ApiResult<DownloadedFile> result;
};
struct MapConfigLoaded {
    api::ApiResult<MapConfigDto> result;
};
/// Opens the confirmation; its `request` carries the action (see `confirm_delete`, `confirm_action`).
using AskConfirm = AskConfirmOf<Message>;
struct ConfirmAccepted {};
struct ConfirmCancelled {};

/// The 7 messages of this group, in declaration order.
using ResultsMessage = std::variant<
    TaskDone,
    FileExported,
    FileDownloaded,
    MapConfigLoaded,
    AskConfirm,
    ConfirmAccepted,
    ConfirmCancelled>;

}  // namespace melvora::app
