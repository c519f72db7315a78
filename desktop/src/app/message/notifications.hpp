#pragma once
/// Toasts and the pending confirmation the root view draws over the window: the shell's toast
/// list and confirmation request, for the application's `Message`.

#include "app/message/confirmation.hpp"
#include "app/message/toast_list.hpp"

namespace melvora::app {

struct Message;

using ToastKind = toast_list::ToastKind;
using Toast = toast_list::Toast;

/// The confirmation dialog and the action it guards.
using PendingConfirmation = PendingConfirmationOf<Message>;

}  // namespace melvora::app
