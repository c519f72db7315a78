#pragma once
/// What the program needs of the operating system, one interface for Linux and Windows
/// (platform_linux.cpp, platform_windows.cpp). Nothing here goes through a shell: child
/// processes are started with argument vectors.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace melvora::platform {

/// The user's local application-data folder (the same folder the settings file lives under).
[[nodiscard]] std::optional<std::filesystem::path> user_data_folder();

/// The system's temporary folder.
[[nodiscard]] std::filesystem::path temp_folder();

/// The program's own folder inside the temporary folder, readable by the current user only:
/// created when missing (owner-only rights); refused when it is not a folder of that user.
/// Fails with the system's error text.
[[nodiscard]] std::optional<std::filesystem::path> private_temp_folder(std::string* error = nullptr);

/// The full path of the running executable; none when the system cannot tell.
[[nodiscard]] std::optional<std::filesystem::path> current_executable();

/// An environment variable as the system holds it.
struct EnvVar {
    enum class Status : std::uint8_t { Set, Unset, NotUnicode };
    Status status = Status::Unset;
    std::string value;  ///< UTF-8, only when `Set`
};

/// Reads an environment variable; a value that is not valid Unicode is reported as such, not decoded.
[[nodiscard]] EnvVar env_var(std::string_view name);

/// True when `bytes` is well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
[[nodiscard]] bool is_valid_utf8(std::string_view bytes);

/// Outcome of something that either works or fails with the system's error text.
struct Outcome {
    bool ok = true;
    std::string error;
    [[nodiscard]] static Outcome success() { return {}; }
    [[nodiscard]] static Outcome failure(std::string e) { return {false, std::move(e)}; }
};

/// Opens a file, folder or web address with the user's default handler; returns once it is started.
[[nodiscard]] Outcome open_with_default(const std::string& file_or_address);

/// A named extension filter of a file dialog: "Fichiers CSV" with {"csv"}.
struct FileFilter {
    std::string name;
    std::vector<std::string> extensions;  ///< without the dot
};

/// What a file dialog ended with: a chosen path, a cancel (not an error), or a failure.
struct DialogOutcome {
    enum class Kind : std::uint8_t { Chosen, Cancelled, Failed };
    Kind kind = Kind::Cancelled;
    std::filesystem::path path;  ///< when `Chosen`
    std::string error;           ///< when `Failed`
};

/// The native open dialog. Blocks until the user answers: call it from a job, never on the UI thread.
[[nodiscard]] DialogOutcome open_file_dialog(const std::string& title, const std::vector<FileFilter>& filters);

/// The native save dialog with a proposed file name. Blocks like `open_file_dialog`.
[[nodiscard]] DialogOutcome save_file_dialog(const std::string& title, const std::string& file_name,
                                             const std::vector<FileFilter>& filters);

/// The whole content of a file as bytes; none when it cannot be read (`error` says why).
[[nodiscard]] std::optional<std::vector<std::uint8_t>> read_whole_file(const std::filesystem::path& path,
                                                                     std::string* error = nullptr);

/// Kinds of message boxes shown before the window exists.
enum class MessageKind : std::uint8_t { Info, Warning, Error, Question };
/// How a message box was closed. `NotShown` when no box could be shown (the text then went to
/// standard error; a question counts as answered No).
enum class MessageAnswer : std::uint8_t { Ok, Yes, No, NotShown };

/// A modal message box titled "Melvora" with no owner window; blocks until it is closed.
MessageAnswer message_box(MessageKind kind, const std::string& text);

/// The outcome of a child process that was waited for.
struct ProcessOutcome {
    bool started = false;
    int exit_code = -1;  ///< when started; -1 when it ended by a signal
    std::string error;   ///< when not started
};

/// Runs `program` (looked up on the search path) with `args`, without a console window and
/// without a shell, and waits for it.
[[nodiscard]] ProcessOutcome run_hidden(const std::string& program, const std::vector<std::string>& args);

/// Starts `program` like `run_hidden` but does not wait; nothing is reported once it runs.
[[nodiscard]] Outcome start_hidden(const std::string& program, const std::vector<std::string>& args);

/// Writes `bytes` as the whole content of `path`: into a temporary file beside it, then renamed
/// over it, so that readers see either the old or the new file, never a part.
[[nodiscard]] Outcome write_file_atomically(const std::filesystem::path& path, std::string_view bytes);

}  // namespace melvora::platform
