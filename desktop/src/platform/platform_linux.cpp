/*
 * Provides the platform interface on Linux with POSIX calls, and its dialogs by running zenity as
 * a child process. Children are started with posix_spawn and argument vectors, and each one
 * started is waited for, either by the caller or by a detached thread. Error codes are turned into
 * text at once or saved before any clean-up call, because that call may overwrite errno. Files are
 * written through loops that resume after short or interrupted writes, and are synced before they
 * are reported as complete.
 */
#ifndef _WIN32

#include "platform/platform.hpp"
#include "platform/zenity.hpp"
#include "settings/app_dirs.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>

// POSIX leaves this declaration to the program; children are given this environment unchanged.
extern char** environ;

namespace melvora::platform {

namespace {

std::string errno_text(int e) { return std::error_code(e, std::generic_category()).message(); }

// An X11 or a Wayland display will do; a variable that is set but empty counts as unset.
bool have_display() {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x != nullptr && *x != '\0') || (w != nullptr && *w != '\0');
}

/// A started child: its id and, when asked for, the read end of its standard output.
struct Child {
    pid_t pid = -1;
    int out = -1;
    std::string error;
};

// Starts a program found on the search path, with no standard input. On failure pid is -1 and
// error is set. On success the caller must wait for pid and, when capture is set, read and close
// out.
Child spawn(const std::string& program, const std::vector<std::string>& args, bool capture) {
    Child child;
    std::vector<char*> argv;
    argv.reserve(args.size() + 2);
    // argv only borrows the strings, which must outlive the spawn call. The casts suit the C
    // signature.
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    int pipe_fds[2] = {-1, -1};
    // Close-on-exec keeps both pipe ends out of the child; the copy that dup2 makes as its
    // standard output does not inherit that flag.
    if (capture && pipe2(pipe_fds, O_CLOEXEC) != 0) {
        child.error = errno_text(errno);
        return child;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (capture) posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
    const int rc = posix_spawnp(&child.pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its write end, or read_all would wait for an end of file that cannot
    // come.
    if (capture) close(pipe_fds[1]);
    // posix_spawnp returns the error code itself, so rc is used here and not errno.
    if (rc != 0) {
        if (capture) close(pipe_fds[0]);
        child.pid = -1;
        child.error = program + " : " + errno_text(rc);
        return child;
    }
    child.out = capture ? pipe_fds[0] : -1;
    return child;
}

// Reaps the child and gives its exit code. A signal interrupting the wait restarts it; a child
// ended by a signal, or a failed wait, gives -1.
int wait_for(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Reads until the other end is closed and then closes fd, so the caller must not use it again. A
// read error ends the loop like an end of file, keeping what was read.
std::string read_all(int fd) {
    std::string out;
    char buf[4096];
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n > 0) {
            out.append(buf, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    close(fd);
    return out;
}

}  // namespace

std::optional<std::filesystem::path> user_data_folder() { return melvora::user_local_data_folder(); }

std::filesystem::path temp_folder() {
    // The error-code form does not throw when the configured folder is unusable; /tmp is then
    // taken.
    std::error_code ec;
    std::filesystem::path p = std::filesystem::temp_directory_path(ec);
    return ec ? std::filesystem::path("/tmp") : p;
}

std::optional<std::filesystem::path> private_temp_folder(std::string* error) {
    auto fail = [&](std::string why) -> std::optional<std::filesystem::path> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    const std::filesystem::path dir = temp_folder() / ("melvora-" + std::to_string(getuid()));
    // An existing name is accepted for now, as an earlier run normally left the folder; the checks
    // below decide whether it can be used.
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return fail(errno_text(errno));
    // A folder left by someone else, or a link planted in its place, is never written into.
    struct stat st {};
    // lstat looks at a symbolic link itself, so a link to a folder fails the folder test below.
    if (lstat(dir.c_str(), &st) != 0) return fail(errno_text(errno));
    if (!S_ISDIR(st.st_mode) || st.st_uid != getuid())
        return fail("dossier temporaire non sûr : " + dir.string());
    // Runs after the owner check, as only the owner may change the rights. A folder at 0755 gives
    // 055 under the mask and is narrowed to 0700.
    if ((st.st_mode & 077) != 0 && chmod(dir.c_str(), 0700) != 0) return fail(errno_text(errno));
    return dir;
}

std::optional<std::filesystem::path> current_executable() {
    std::error_code ec;
    // On Linux this link names the file the process was started from.
    std::filesystem::path p = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || p.empty()) return std::nullopt;
    return p;
}

EnvVar env_var(std::string_view name) {
    const std::string key(name);
    const char* v = std::getenv(key.c_str());
    if (v == nullptr) return {};
    // Copied at once, because a later change to the environment may invalidate the pointer.
    std::string value(v);
    if (!is_valid_utf8(value)) return {EnvVar::Status::NotUnicode, {}};
    return {EnvVar::Status::Set, std::move(value)};
}

std::optional<std::filesystem::path> env_path(std::string_view name) {
    const char* v = std::getenv(std::string(name).c_str());
    if (v == nullptr) return std::nullopt;
    return std::filesystem::path(v);
}

// The child shares this process's standard output and error, as only its input is redirected.
ProcessOutcome run_hidden(const std::string& program, const std::vector<std::string>& args) {
    Child c = spawn(program, args, false);
    if (c.pid < 0) return {false, -1, c.error};
    return {true, wait_for(c.pid), {}};
}

// Success means the program was started; its exit code is thrown away by the waiting thread.
Outcome start_hidden(const std::string& program, const std::vector<std::string>& args) {
    Child c = spawn(program, args, false);
    if (c.pid < 0) return Outcome::failure(c.error);
    // Reaps the child once it ends so that it leaves no zombie behind.
    std::thread([pid = c.pid] { wait_for(pid); }).detach();
    return Outcome::success();
}

Outcome open_with_default(const std::string& file_or_address) {
    return start_hidden("xdg-open", {file_or_address});
}

namespace zenity {

// Builds zenity's arguments for both dialogs. A filter named "Fichiers CSV" with csv becomes
// "Fichiers CSV | *.csv"; several extensions follow one another, separated by spaces.
std::vector<std::string> file_selection_args(const std::string& title, const std::vector<FileFilter>& filters,
                                             bool save, const std::string& file_name) {
    std::vector<std::string> args{"--file-selection", "--title=" + title};
    if (save) {
        args.emplace_back("--save");
        args.emplace_back("--confirm-overwrite");
        if (!file_name.empty()) args.push_back("--filename=" + file_name);
    }
    for (const FileFilter& f : filters) {
        std::string spec = f.name + " |";
        for (const std::string& ext : f.extensions) spec += " *." + ext;
        args.push_back("--file-filter=" + spec);
    }
    return args;
}

// Turns zenity's exit code and printed path into an outcome: 1 is a cancel, any other non-zero
// code a failure. The line break zenity prints after the path is cut off, and an empty path counts
// as a cancel.
DialogOutcome read_selection(int exit_code, const std::string& output) {
    if (exit_code == 1) return {DialogOutcome::Kind::Cancelled, {}, {}};
    if (exit_code != 0) {
        return {DialogOutcome::Kind::Failed, {}, "zenity : code de sortie " + std::to_string(exit_code)};
    }
    std::string path = output;
    while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) path.pop_back();
    if (path.empty()) return {DialogOutcome::Kind::Cancelled, {}, {}};
    return {DialogOutcome::Kind::Chosen, std::filesystem::path(path), {}};
}

std::vector<std::string> message_args(MessageKind kind, const std::string& text) {
    const char* type = "--info";
    switch (kind) {
        case MessageKind::Info: type = "--info"; break;
        case MessageKind::Warning: type = "--warning"; break;
        case MessageKind::Error: type = "--error"; break;
        case MessageKind::Question: type = "--question"; break;
    }
    // Without --no-markup zenity would read characters such as < and & in the text as Pango
    // markup.
    return {type, "--title=Melvora", "--no-markup", "--text=" + text};
}

}  // namespace zenity

namespace {

DialogOutcome run_file_dialog(std::vector<std::string> args) {
    if (!have_display()) return {DialogOutcome::Kind::Failed, {}, "aucun affichage"};
    Child c = spawn("zenity", args, true);
    if (c.pid < 0) return {DialogOutcome::Kind::Failed, {}, c.error};
    // The output is read to its end before the wait: a child blocked on a full pipe would not
    // exit, and waiting first would then hang.
    const std::string out = read_all(c.out);
    return zenity::read_selection(wait_for(c.pid), out);
}

}  // namespace

DialogOutcome open_file_dialog(const std::string& title, const std::vector<FileFilter>& filters) {
    return run_file_dialog(zenity::file_selection_args(title, filters, false, {}));
}

DialogOutcome save_file_dialog(const std::string& title, const std::string& file_name,
                               const std::vector<FileFilter>& filters) {
    return run_file_dialog(zenity::file_selection_args(title, filters, true, file_name));
}

MessageAnswer message_box(MessageKind kind, const std::string& text) {
    if (have_display()) {
        ProcessOutcome r = run_hidden("zenity", zenity::message_args(kind, text));
        // Only 0 and 1 are taken as answers. Any other code, or a zenity that could not start,
        // sends the text to standard error instead.
        if (r.started && (r.exit_code == 0 || r.exit_code == 1)) {
            if (kind == MessageKind::Question) return r.exit_code == 0 ? MessageAnswer::Yes : MessageAnswer::No;
            return MessageAnswer::Ok;
        }
    }
    std::fprintf(stderr, "Melvora: %s\n", text.c_str());
    std::fflush(stderr);
    return MessageAnswer::NotShown;
}

int message_box_styled(const std::string& text, std::uint32_t style) {
    constexpr std::uint32_t kYesNo = 0x4, kIconMask = 0xF0;
    // The low four bits choose the buttons and the next four the icon. Style 0x34 is a yes/no
    // question whatever its icon, while 0x30 is a warning.
    const bool question = (style & 0xF) == kYesNo;
    MessageKind kind = MessageKind::Info;
    if (question) {
        kind = MessageKind::Question;
    } else if ((style & kIconMask) == 0x10) {
        kind = MessageKind::Error;
    } else if ((style & kIconMask) == 0x30) {
        kind = MessageKind::Warning;
    }
    switch (message_box(kind, text)) {
        case MessageAnswer::Yes: return 6;
        case MessageAnswer::No: return 7;
        case MessageAnswer::Ok: return 1;
        case MessageAnswer::NotShown: return 0;
    }
    return 0;
}

Outcome write_file_atomically(const std::filesystem::path& path, std::string_view bytes) {
    // With the process id, the counter keeps concurrent writes apart: settings.json could go
    // through settings.json.tmp-4210-0.
    static std::atomic<unsigned> counter{0};
    std::filesystem::path tmp = path;
    // The temporary file sits beside the target because rename cannot cross file systems. The
    // target then takes this new file's rights, not those of the file it replaces.
    tmp += ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
    const int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return Outcome::failure(errno_text(errno));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int e = errno;
            close(fd);
            unlink(tmp.c_str());
            return Outcome::failure(errno_text(e));
        }
        // write may take fewer bytes than asked, so the next turn goes on from where it stopped.
        done += static_cast<std::size_t>(n);
    }
    // The data is synced before the rename, so the new name does not point to content that is not
    // yet on disk. The descriptor is closed even when the sync fails, and the sync error is
    // reported first.
    const int synced = fsync(fd) == 0 ? 0 : errno;
    const int closed = close(fd) == 0 ? 0 : errno;
    if (synced != 0 || closed != 0) {
        const int e = synced != 0 ? synced : closed;
        unlink(tmp.c_str());
        return Outcome::failure(errno_text(e));
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        const int e = errno;
        unlink(tmp.c_str());
        return Outcome::failure(errno_text(e));
    }
    return Outcome::success();
}

// Code 2 gives "No such file or directory (os error 2)" under the default locale.
std::string os_error_text(int code) { return errno_text(code) + " (os error " + std::to_string(code) + ")"; }

std::string path_text(const std::filesystem::path& path) {
    const std::string& bytes = path.native();
    if (is_valid_utf8(bytes)) return bytes;
    std::string out;
    // Once the name is invalid, each non-ASCII byte is replaced separately, including those of
    // well-formed characters: an "é" beside a bad byte becomes two marks. Such text cannot be
    // turned back into the path.
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) < 0x80) {
            out += c;
        } else {
            out += "\xEF\xBF\xBD";
        }
    }
    return out;
}

Outcome make_folders(const std::filesystem::path& path) {
    std::error_code ec;
    // Parents made before a failure are left in place.
    std::filesystem::create_directories(path, ec);
    if (ec) return Outcome::failure(os_error_text(ec.value()));
    return Outcome::success();
}

Outcome make_private_folder(const std::filesystem::path& path) {
    // mkdir also fails when the name is a symbolic link, and it does not create missing parents.
    // Success therefore means that this call made the folder.
    if (mkdir(path.c_str(), 0700) != 0) return Outcome::failure(os_error_text(errno));
    return Outcome::success();
}

Outcome copy_file(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::error_code ec;
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) return Outcome::failure(os_error_text(ec.value()));
    // Only the copy above decides the outcome; the error code from setting the rights is not
    // looked at.
    std::filesystem::permissions(to, std::filesystem::status(from).permissions(), ec);
    return Outcome::success();
}

Outcome rename_file(const std::filesystem::path& from, const std::filesystem::path& to) {
    // Both names must be on the same file system, otherwise rename fails and nothing is copied
    // instead.
    if (std::rename(from.c_str(), to.c_str()) != 0) return Outcome::failure(os_error_text(errno));
    return Outcome::success();
}

Outcome remove_file(const std::filesystem::path& path) {
    if (unlink(path.c_str()) != 0) return Outcome::failure(os_error_text(errno));
    return Outcome::success();
}

void remove_tree(const std::filesystem::path& path) {
    std::error_code ec;
    // Symbolic links inside the tree are removed themselves, without touching what they point to.
    std::filesystem::remove_all(path, ec);
}

void remove_origin_mark(const std::filesystem::path&) {}

std::optional<std::uint64_t> file_size(const std::filesystem::path& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return std::nullopt;
    return static_cast<std::uint64_t>(st.st_size);
}

bool is_plain_file(const std::filesystem::path& path) {
    struct stat st {};
    // A missing file or a failed lookup also gives false.
    return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void mark_executable(const std::filesystem::path& path) {
    struct stat st {};
    // The mask drops the file-type bits that stat adds, and the other rights stay: 0600 becomes
    // 0700.
    if (stat(path.c_str(), &st) == 0) chmod(path.c_str(), (st.st_mode & 07777) | S_IXUSR);
}

std::optional<std::vector<std::string>> folder_entry_names(const std::filesystem::path& folder) {
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return std::nullopt;
    std::vector<std::string> names;
    while (const dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        // Names pass through path_text, so one that is not valid UTF-8 comes back altered and
        // cannot be used to open the entry. The order is whatever the system returns.
        names.push_back(path_text(std::filesystem::path(name)));
    }
    closedir(dir);
    return names;
}

// Closes a file that finish was not called on, without syncing or deleting it, so a partly written
// file stays on disk.
OutputFile::~OutputFile() {
    if (handle_ >= 0) close(static_cast<int>(handle_));
}

// Use one open per object until finish, since handle_ is simply overwritten. The leading ::
// reaches the system call that the method's own name hides.
Outcome OutputFile::open(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return Outcome::failure(os_error_text(errno));
    handle_ = fd;
    return Outcome::success();
}

// After a failure the bytes already written stay in the file and the handle stays open until
// finish or the destructor.
Outcome OutputFile::write(std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(static_cast<int>(handle_), bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return Outcome::failure(os_error_text(errno));
        }
        done += static_cast<std::size_t>(n);
    }
    return Outcome::success();
}

Outcome OutputFile::finish() {
    const int fd = static_cast<int>(handle_);
    // Cleared before closing so that the destructor does not close the same number again, which
    // may by then belong to another file.
    handle_ = -1;
    const int synced = fsync(fd) == 0 ? 0 : errno;
    const int closed = close(fd) == 0 ? 0 : errno;
    if (synced != 0) return Outcome::failure(os_error_text(synced));
    if (closed != 0) return Outcome::failure(os_error_text(closed));
    return Outcome::success();
}

ProcessOutcome run_hidden_for(const std::filesystem::path& program, const std::vector<std::string>& args,
                              std::chrono::seconds limit) {
    std::vector<char*> argv;
    std::string prog = program.native();
    argv.push_back(prog.data());
    // argv needs writable characters, so it points into these copies, which must live until the
    // spawn call returns.
    std::vector<std::string> copies = args;
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t pid = -1;
    // A path with a folder part is run as given; a bare name is looked up on the search path.
    const int rc = program.has_parent_path()
                       ? posix_spawn(&pid, prog.c_str(), &actions, nullptr, argv.data(), environ)
                       : posix_spawnp(&pid, prog.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return {false, -1, os_error_text(rc)};
    // The steady clock keeps the limit right when the system time is changed.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int status = 0;
        // WNOHANG returns 0 while the child is running, so the loop can check the deadline, then
        // sleep 10 ms. The child is checked first, so one that has already ended counts as
        // finished even when time is up.
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) return {true, WIFEXITED(status) ? WEXITSTATUS(status) : -1, {}};
        if (r < 0 && errno != EINTR) return {false, -1, os_error_text(errno)};
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(pid, SIGKILL);
            // A killed child still has to be waited for, or it would remain as a zombie.
            wait_for(pid);
            return {false, -1, "délai de " + std::to_string(limit.count()) + " s dépassé"};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

Outcome start_program(const std::filesystem::path& program, const std::vector<std::string>& args,
                      const std::filesystem::path& working_folder) {
    std::vector<char*> argv;
    std::string prog = program.native();
    argv.push_back(prog.data());
    std::vector<std::string> copies = args;
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The folder changes in the child only, before the program is run, so a relative program path
    // is resolved from working_folder.
    posix_spawn_file_actions_addchdir_np(&actions, working_folder.c_str());
    // The new build outlives this process: its own session, so that it is not ended with us.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, prog.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return Outcome::failure(os_error_text(rc));
    // Reaps the program if it ends while this process is still running; the caller is not told.
    std::thread([pid] { wait_for(pid); }).detach();
    return Outcome::success();
}

}  // namespace melvora::platform

#endif  // _WIN32
