#pragma once
/// The zenity command lines of the Linux dialogs and message boxes, and how their answers read.

#include "platform/platform.hpp"

#include <string>
#include <vector>

namespace melvora::platform::zenity {

/// Arguments of `zenity --file-selection` (open, or save with a proposed name).
[[nodiscard]] std::vector<std::string> file_selection_args(const std::string& title,
                                                           const std::vector<FileFilter>& filters, bool save,
                                                           const std::string& file_name);

/// The dialog's outcome from zenity's exit code and standard output (exit 1 is a cancel).
[[nodiscard]] DialogOutcome read_selection(int exit_code, const std::string& output);

/// Arguments of a message box titled "Melvora"; the text is shown as plain text, not markup.
[[nodiscard]] std::vector<std::string> message_args(MessageKind kind, const std::string& text);

}  // namespace melvora::platform::zenity
