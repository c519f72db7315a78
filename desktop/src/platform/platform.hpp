#pragma once
/// What the program needs of the operating system, one interface for Linux and Windows
/// (platform_linux.cpp, platform_windows.cpp). Nothing here goes through a shell: child
/// processes are started with argument vectors.

#include <chrono>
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

/// An environment variable as a path, in the system's own encoding (a value that is not valid
/// Unicode is still taken); none when unset.
[[nodiscard]] std::optional<std::filesystem::path> env_path(std::string_view name);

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

/// A modal box titled "Melvora" with the Windows message-box style flags (buttons and icon); the
/// identifier of the button that closed it (IDOK 1, IDYES 6, IDNO 7), 0 when none could be shown.
/// On Linux zenity shows it (the text goes to standard error without a display).
[[nodiscard]] int message_box_styled(const std::string& text, std::uint32_t style);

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

// --- Files and processes of the installer and the self-updater ---

/// The system's message for an error code followed by " (os error N)".
[[nodiscard]] std::string os_error_text(int code);

/// A path as UTF-8 text; characters the system cannot represent become U+FFFD.
[[nodiscard]] std::string path_text(const std::filesystem::path& path);

/// Creates the folder and its missing parents; an existing folder is no error.
[[nodiscard]] Outcome make_folders(const std::filesystem::path& path);

/// Creates the folder itself, failing when anything exists under that name; only the user may
/// enter it (owner-only rights on Linux; the per-user temporary folder on Windows).
[[nodiscard]] Outcome make_private_folder(const std::filesystem::path& path);

/// Copies a file over any existing destination, with its rights (and on Windows its streams).
[[nodiscard]] Outcome copy_file(const std::filesystem::path& from, const std::filesystem::path& to);

/// Renames a file, atomically replacing an existing file of the new name.
[[nodiscard]] Outcome rename_file(const std::filesystem::path& from, const std::filesystem::path& to);

/// Deletes one file (not a folder).
[[nodiscard]] Outcome remove_file(const std::filesystem::path& path);

/// Deletes a folder with everything in it; failures are ignored.
void remove_tree(const std::filesystem::path& path);

/// Removes the origin mark ("{}:Zone.Identifier") of a downloaded file on Windows; nothing on Linux.
void remove_origin_mark(const std::filesystem::path& path);

/// A file's length in bytes (links followed); none when it cannot be read.
[[nodiscard]] std::optional<std::uint64_t> file_size(const std::filesystem::path& path);

/// True when `path` is a regular file itself, not a folder and not a symbolic link.
[[nodiscard]] bool is_plain_file(const std::filesystem::path& path);

/// Gives the owner the right to run the file (Linux); nothing on Windows.
void mark_executable(const std::filesystem::path& path);

/// The entry names of a folder as UTF-8 text; none when it cannot be listed.
[[nodiscard]] std::optional<std::vector<std::string>> folder_entry_names(const std::filesystem::path& folder);

/// A file written chunk by chunk, created or truncated; `finish` flushes and closes it.
class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    [[nodiscard]] Outcome open(const std::filesystem::path& path);
    /// Writes the whole chunk (interrupted writes are repeated).
    [[nodiscard]] Outcome write(std::string_view bytes);
    [[nodiscard]] Outcome finish();

private:
    std::intptr_t handle_ = -1;
};

/// Runs `program` hidden like `run_hidden`, ending it when it outlives `limit`; the outcome is
/// then not started, with the reason.
[[nodiscard]] ProcessOutcome run_hidden_for(const std::filesystem::path& program, const std::vector<std::string>& args,
                                            std::chrono::seconds limit);

/// Starts a program normally (not hidden) in `working_folder`, without waiting for it.
[[nodiscard]] Outcome start_program(const std::filesystem::path& program, const std::vector<std::string>& args,
                                    const std::filesystem::path& working_folder);

#ifdef _WIN32
/// Starts `program` hidden in `working_folder` with `arguments` put on its command line exactly as
/// written (for "cmd.exe /c", whose own quoting differs); not waited for.
[[nodiscard]] Outcome start_hidden_command(const std::string& program, const std::string& arguments,
                                           const std::filesystem::path& working_folder);
#endif

/// The Windows command line of a program and its arguments: each one quoted when it is empty or
/// holds a space or a tab, inner double quotes escaped with a backslash, the backslashes before
/// them or before a closing quote doubled.
[[nodiscard]] std::string windows_command_line(const std::vector<std::string>& words);

}  // namespace melvora::platform
