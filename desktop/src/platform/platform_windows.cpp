/*
 * Carries out the platform operations with Win32 and COM calls: dialogs, message boxes,
 * environment variables, files and child processes. Text comes in as UTF-8, is widened to UTF-16
 * just before a system call and is narrowed again on the way out. Failures come back as values,
 * mostly with a text built from the system error code, which has to be read before another call
 * can replace it. Process launches share two helpers that return open handles, and the public
 * functions wait on those or close them at once. An output file is opened, written in any number
 * of calls and then finished, its handle being the state that links these steps.
 */
#ifdef _WIN32

#include "platform/platform.hpp"
#include "settings/app_dirs.hpp"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <objbase.h>
#include <shellapi.h>
#include <shobjidl.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cwchar>

namespace melvora::platform {

namespace {

// Measures with a first call, then converts into a buffer of that exact size. The length is passed
// explicitly, so the view needs no terminator and none is counted. Empty text returns early
// because the system function treats a zero length as an error. With flags 0, malformed UTF-8 is
// replaced rather than refused.
std::wstring widen(std::string_view s) {
    if (s.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), out.data(), n);
    return out;
}

/// UTF-16 to UTF-8; none when the text holds an unpaired surrogate.
std::optional<std::string> narrow_strict(std::wstring_view s) {
    if (s.empty()) return std::string();
    // WC_ERR_INVALID_CHARS makes the measuring call return 0 on an unpaired surrogate, and that is
    // what produces the empty optional. Without the flag the bad unit would be silently replaced,
    // as narrow does.
    const int n = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, s.data(), static_cast<int>(s.size()), nullptr, 0,
                                      nullptr, nullptr);
    if (n <= 0) return std::nullopt;
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, s.data(), static_cast<int>(s.size()), out.data(), n, nullptr,
                        nullptr);
    return out;
}

/// UTF-16 to UTF-8, unpaired surrogates replaced by U+FFFD.
std::string narrow(std::wstring_view s) {
    if (s.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), out.data(), n, nullptr, nullptr);
    return out;
}

/// The system's message for an error code, followed by " (os error N)".
std::string os_error_text(DWORD code) {
    wchar_t* buf = nullptr;
    // The system allocates the buffer, so it has to go back through LocalFree. Inserts are ignored
    // because no arguments are supplied for placeholders such as %1. For a code with no known
    // message the length is 0, and the result is just the " (os error N)" part.
    const DWORD len = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                         FORMAT_MESSAGE_IGNORE_INSERTS,
                                     nullptr, code, 0, reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
    std::wstring msg = len > 0 && buf != nullptr ? std::wstring(buf, len) : std::wstring();
    if (buf != nullptr) LocalFree(buf);
    while (!msg.empty() && (msg.back() == L'\n' || msg.back() == L'\r' || msg.back() == L' ')) msg.pop_back();
    return narrow(msg) + " (os error " + std::to_string(code) + ")";
}

/// One argument quoted so that the C runtime's command-line parser gives it back unchanged.
void append_quoted(std::wstring& line, const std::wstring& arg) {
    // An argument without blanks or quotes can go in as it is. An empty one still needs quotes,
    // since otherwise it would vanish and shift the arguments after it.
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += arg;
        return;
    }
    line += L'"';
    // Backslashes are counted and held back, because their meaning depends on what follows: they
    // are literal unless a quote comes after them.
    std::size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"') {
            // Doubling keeps the held backslashes literal, and the extra one escapes the quote.
            // One backslash before a quote therefore becomes three backslashes and the quote.
            line.append(backslashes * 2 + 1, L'\\');
        } else {
            line.append(backslashes, L'\\');
        }
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

// Result of a launch. A null hProcess means failure, with the reason in error; otherwise the
// receiver owns both handles in info and must close them.
struct Started {
    PROCESS_INFORMATION info{};
    std::string error;
};

// Launches a program without a console window and without waiting. No application name is given,
// so the system takes the program from the first word of the line and searches for it, which is
// why that word is quoted like the arguments. The line lives in a std::wstring because
// CreateProcessW may write into it.
Started create_hidden(const std::string& program, const std::vector<std::string>& args) {
    std::wstring line;
    append_quoted(line, widen(program));
    for (const std::string& a : args) {
        line += L' ';
        append_quoted(line, widen(a));
    }
    STARTUPINFOW si{};
    si.cb = sizeof si;
    Started s;
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT,
                        nullptr, nullptr, &si, &s.info)) {
        s.error = program + " : " + os_error_text(GetLastError());
        // Callers recognise failure by the null process handle, so the structure is cleared
        // explicitly.
        s.info = {};
    }
    return s;
}

/// COM for the calling thread, for the life of one dialog.
struct ComScope {
    // Kept so that the destructor can balance only a successful start. S_FALSE, meaning COM was
    // already started on this thread, counts as success and needs its own CoUninitialize; a
    // failure must not be balanced.
    HRESULT hr;
    ComScope() : hr(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
    ~ComScope() {
        if (SUCCEEDED(hr)) CoUninitialize();
    }
};

// Owns one COM reference and releases it at the end of the scope. out() passes the address to
// functions that hand back a pointer already counted for the caller, so it is meant for a pointer
// that is still null.
template <typename T>
struct ComPtr {
    T* p = nullptr;
    ~ComPtr() {
        if (p != nullptr) p->Release();
    }
    T** out() { return &p; }
    T* operator->() const { return p; }
};

// The HRESULT goes through the same message lookup as plain error codes and is printed unsigned:
// 0x80004005 appears as "(os error 2147500037)".
DialogOutcome failed(HRESULT hr) {
    return {DialogOutcome::Kind::Failed, {}, os_error_text(static_cast<DWORD>(hr))};
}

// Shared body of the open and save dialogs. file_name and the default extension are used only when
// saving. Closing the dialog without a choice is reported as Cancelled, separately from a failure.
DialogOutcome show_dialog(bool save, const std::string& title, const std::string& file_name,
                          const std::vector<FileFilter>& filters) {
    // Declared before the COM pointers so that it is destroyed after them: interfaces have to be
    // released before COM is shut down for the thread.
    ComScope com;
    ComPtr<IFileDialog> dialog;
    HRESULT hr = CoCreateInstance(save ? CLSID_FileSaveDialog : CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                  save ? IID_IFileSaveDialog : IID_IFileOpenDialog,
                                  reinterpret_cast<void**>(dialog.out()));
    if (FAILED(hr)) return failed(hr);

    const std::wstring wtitle = widen(title);
    dialog->SetTitle(wtitle.c_str());
    std::vector<std::wstring> names, specs;
    for (const FileFilter& f : filters) {
        names.push_back(widen(f.name));
        std::wstring spec;
        for (const std::string& ext : f.extensions) {
            // Extensions are joined in the pattern form the dialog expects: "mp3" and "flac" give
            // "*.mp3;*.flac". They are therefore passed without a dot.
            if (!spec.empty()) spec += L';';
            spec += L"*." + widen(ext);
        }
        specs.push_back(spec);
    }
    // These entries hold bare pointers into names and specs. They are built only once both vectors
    // are complete, because a later push_back could move the strings and leave the pointers
    // dangling.
    std::vector<COMDLG_FILTERSPEC> types;
    for (std::size_t i = 0; i < names.size(); ++i) types.push_back({names[i].c_str(), specs[i].c_str()});
    if (!types.empty()) dialog->SetFileTypes(static_cast<UINT>(types.size()), types.data());
    std::wstring default_ext;
    if (save) {
        const std::wstring wname = widen(file_name);
        if (!wname.empty()) dialog->SetFileName(wname.c_str());
        // The first extension of the first filter is what the dialog adds when the user types a
        // name without one.
        if (!filters.empty() && !filters.front().extensions.empty()) {
            default_ext = widen(filters.front().extensions.front());
            dialog->SetDefaultExtension(default_ext.c_str());
        }
    }

    hr = dialog->Show(nullptr);
    if (hr == HRESULT_FROM_WIN32(ERROR_CANCELLED)) return {DialogOutcome::Kind::Cancelled, {}, {}};
    if (FAILED(hr)) return failed(hr);
    ComPtr<IShellItem> item;
    hr = dialog->GetResult(item.out());
    if (FAILED(hr)) return failed(hr);
    PWSTR path = nullptr;
    // Fails for an item that has no file system path. On success the string belongs to the caller,
    // so it is copied into the path before CoTaskMemFree.
    hr = item->GetDisplayName(SIGDN_FILESYSPATH, &path);
    if (FAILED(hr)) return failed(hr);
    DialogOutcome out{DialogOutcome::Kind::Chosen, std::filesystem::path(path), {}};
    CoTaskMemFree(path);
    return out;
}

}  // namespace

std::optional<std::filesystem::path> user_data_folder() { return melvora::user_local_data_folder(); }

std::filesystem::path temp_folder() {
    wchar_t buf[MAX_PATH + 2];
    const DWORD n = GetTempPathW(MAX_PATH + 2, buf);
    // A return of 0 is a failure. A value above MAX_PATH + 1 is the size needed rather than a
    // length written, so buf holds no usable text. Both cases fall back to a fixed folder.
    if (n == 0 || n > MAX_PATH + 1) return std::filesystem::path(L"C:\\Windows\\Temp");
    return std::filesystem::path(std::wstring(buf, n));
}

std::optional<std::filesystem::path> private_temp_folder(std::string* error) {
    // The temporary folder of a Windows user is already inside the user's profile; the
    // program's own folder inherits its owner-only rights.
    const std::filesystem::path dir = temp_folder() / L"Melvora";
    if (!CreateDirectoryW(dir.c_str(), nullptr)) {
        // Saved at once, because the attribute query below can overwrite the last error.
        const DWORD e = GetLastError();
        const DWORD attrs = GetFileAttributesW(dir.c_str());
        // An existing entry is accepted only if it is a real folder. A plain file of that name
        // also yields ERROR_ALREADY_EXISTS, and a reparse point could lead to another place, so
        // both are refused.
        const bool folder = attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY) &&
                            !(attrs & FILE_ATTRIBUTE_REPARSE_POINT);
        if (e != ERROR_ALREADY_EXISTS || !folder) {
            if (error) *error = e == ERROR_ALREADY_EXISTS ? "dossier temporaire non sûr : " + narrow(dir.wstring())
                                                          : os_error_text(e);
            return std::nullopt;
        }
    }
    return dir;
}

// A full buffer means the path was cut off, so the size doubles from 260 and the call is repeated.
// The last attempt uses 33280 characters, the first size past the 32768 limit; if that is still
// too small, nothing is returned.
std::optional<std::filesystem::path> current_executable() {
    std::wstring buf(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
        if (n == 0) return std::nullopt;
        if (n < buf.size()) {
            buf.resize(n);
            return std::filesystem::path(buf);
        }
        if (buf.size() >= 32768) return std::nullopt;
        buf.resize(buf.size() * 2);
    }
}

EnvVar env_var(std::string_view name) {
    const std::wstring key = widen(name);
    // Cleared first so that an ERROR_ENVVAR_NOT_FOUND left by an earlier call cannot make a
    // variable look missing when the query returns 0.
    SetLastError(ERROR_SUCCESS);
    DWORD n = GetEnvironmentVariableW(key.c_str(), nullptr, 0);
    if (n == 0) {
        if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return {};
        return {EnvVar::Status::Set, {}};
    }
    // The measuring call counts the terminator and the reading call does not. For "abc" they
    // return 4 and 3, and the resize drops the extra character.
    std::wstring value(n, L'\0');
    n = GetEnvironmentVariableW(key.c_str(), value.data(), n);
    value.resize(n);
    std::optional<std::string> utf8 = narrow_strict(value);
    if (!utf8) return {EnvVar::Status::NotUnicode, {}};
    return {EnvVar::Status::Set, std::move(*utf8)};
}

// Reads like env_var but keeps the UTF-16 value as it is, so a path that cannot be expressed in
// UTF-8 still works. A missing variable gives no value, while a variable set to nothing gives an
// empty path.
std::optional<std::filesystem::path> env_path(std::string_view name) {
    const std::wstring key = widen(name);
    SetLastError(ERROR_SUCCESS);
    DWORD n = GetEnvironmentVariableW(key.c_str(), nullptr, 0);
    if (n == 0) {
        if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
        return std::filesystem::path();
    }
    std::wstring value(n, L'\0');
    n = GetEnvironmentVariableW(key.c_str(), value.data(), n);
    value.resize(n);
    return std::filesystem::path(value);
}

// Passes the style bits straight through and returns the raw button identifier, or 0 if the box
// could not be shown.
int message_box_styled(const std::string& text, std::uint32_t style) {
    const std::wstring wtext = widen(text);
    return MessageBoxW(nullptr, wtext.c_str(), L"Melvora", style);
}

Outcome open_with_default(const std::string& file_or_address) {
    const std::wstring target = widen(file_or_address);
    const auto rc = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    // ShellExecuteW signals success with a value above 32; the returned handle is not a real one
    // and is only compared as a number.
    if (rc <= 32) return Outcome::failure(os_error_text(GetLastError()));
    return Outcome::success();
}

DialogOutcome open_file_dialog(const std::string& title, const std::vector<FileFilter>& filters) {
    return show_dialog(false, title, {}, filters);
}

DialogOutcome save_file_dialog(const std::string& title, const std::string& file_name,
                               const std::vector<FileFilter>& filters) {
    return show_dialog(true, title, file_name, filters);
}

MessageAnswer message_box(MessageKind kind, const std::string& text) {
    UINT flags = MB_OK | MB_ICONINFORMATION;
    switch (kind) {
        case MessageKind::Info: flags = MB_OK | MB_ICONINFORMATION; break;
        case MessageKind::Warning: flags = MB_OK | MB_ICONWARNING; break;
        case MessageKind::Error: flags = MB_OK | MB_ICONERROR; break;
        case MessageKind::Question: flags = MB_YESNO | MB_ICONQUESTION; break;
    }
    const std::wstring wtext = widen(text);
    const int id = MessageBoxW(nullptr, wtext.c_str(), L"Melvora", flags);
    switch (id) {
        case IDYES: return MessageAnswer::Yes;
        case IDNO: return MessageAnswer::No;
        // MessageBoxW returns 0 when no box could be created. The text then goes to stderr so that
        // it is not lost, and the caller learns that nobody answered.
        case 0:
            std::fprintf(stderr, "Melvora: %s\n", text.c_str());
            return MessageAnswer::NotShown;
        default: return MessageAnswer::Ok;
    }
}

// Blocks until the program ends, with no time limit. The first field tells whether it ran, and -1
// stands in for an exit code that could not be read. Codes above the int range turn negative:
// 0xC0000005 becomes -1073741819.
ProcessOutcome run_hidden(const std::string& program, const std::vector<std::string>& args) {
    Started s = create_hidden(program, args);
    if (s.info.hProcess == nullptr) return {false, -1, s.error};
    WaitForSingleObject(s.info.hProcess, INFINITE);
    DWORD code = 0;
    const bool have = GetExitCodeProcess(s.info.hProcess, &code) != 0;
    CloseHandle(s.info.hThread);
    CloseHandle(s.info.hProcess);
    return {true, have ? static_cast<int>(code) : -1, {}};
}

Outcome start_hidden(const std::string& program, const std::vector<std::string>& args) {
    Started s = create_hidden(program, args);
    if (s.info.hProcess == nullptr) return Outcome::failure(s.error);
    // Closing the handles does not stop the program; it only gives up this process's references to
    // it.
    CloseHandle(s.info.hThread);
    CloseHandle(s.info.hProcess);
    return Outcome::success();
}

// Writes all the bytes to a temporary file and then moves it over the target, so a failed write
// leaves the previous content in place.
Outcome write_file_atomically(const std::filesystem::path& path, std::string_view bytes) {
    static std::atomic<unsigned> counter{0};
    std::filesystem::path tmp = path;
    // The temporary file sits beside the target, which keeps the final move on one volume. The
    // process id separates running instances and the counter separates calls within one, as in
    // "list.json.tmp-1234-0".
    tmp += L".tmp-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(counter++);
    HANDLE h = CreateFileW(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return Outcome::failure(os_error_text(GetLastError()));
    std::size_t done = 0;
    DWORD error = ERROR_SUCCESS;
    while (done < bytes.size() && error == ERROR_SUCCESS) {
        // WriteFile takes a 32-bit length, so large data goes out in pieces of at most 1 GiB: 2.5
        // GiB takes pieces of 1, 1 and 0.5. done advances by what was really written.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
        DWORD written = 0;
        if (!WriteFile(h, bytes.data() + done, chunk, &written, nullptr)) error = GetLastError();
        done += written;
    }
    // Flushed before the move, so that the final name does not come to refer to data still waiting
    // in the cache.
    if (error == ERROR_SUCCESS && !FlushFileBuffers(h)) error = GetLastError();
    // The file was opened without sharing, so it has to be closed before it can be moved or
    // deleted.
    CloseHandle(h);
    if (error == ERROR_SUCCESS &&
        !MoveFileExW(tmp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        error = GetLastError();
    }
    if (error != ERROR_SUCCESS) {
        DeleteFileW(tmp.c_str());
        return Outcome::failure(os_error_text(error));
    }
    return Outcome::success();
}

// The cast selects the DWORD version above; without it this function would call itself.
std::string os_error_text(int code) { return os_error_text(static_cast<DWORD>(code)); }

// Meant for text rather than for reopening the file: a name with an unpaired surrogate is altered
// by the conversion.
std::string path_text(const std::filesystem::path& path) { return narrow(path.native()); }

// Creates missing parents too, and a folder that already exists counts as success.
Outcome make_folders(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    if (ec) return Outcome::failure(os_error_text(static_cast<DWORD>(ec.value())));
    return Outcome::success();
}

// Creates one level only, so the parent must exist. Unlike make_folders it fails if the folder is
// already there, so success means this call created it. With no security descriptor given, access
// rights come from the defaults, including those inherited from the parent.
Outcome make_private_folder(const std::filesystem::path& path) {
    if (!CreateDirectoryW(path.c_str(), nullptr)) return Outcome::failure(os_error_text(GetLastError()));
    return Outcome::success();
}

Outcome copy_file(const std::filesystem::path& from, const std::filesystem::path& to) {
    // FALSE lets an existing target be overwritten.
    if (!CopyFileW(from.c_str(), to.c_str(), FALSE)) return Outcome::failure(os_error_text(GetLastError()));
    return Outcome::success();
}

Outcome rename_file(const std::filesystem::path& from, const std::filesystem::path& to) {
    // Replaces an existing target. Copying is not allowed as a fallback, so moving a file to
    // another volume fails.
    if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING))
        return Outcome::failure(os_error_text(GetLastError()));
    return Outcome::success();
}

Outcome remove_file(const std::filesystem::path& path) {
    if (!DeleteFileW(path.c_str())) return Outcome::failure(os_error_text(GetLastError()));
    return Outcome::success();
}

// Best effort: errors are dropped, and part of the tree may remain if something in it cannot be
// deleted.
void remove_tree(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

void remove_origin_mark(const std::filesystem::path& path) {
    // Names the alternate data stream in which Windows records where a file came from. Deleting it
    // leaves the file's own content alone, and a file without that stream is simply left as it is.
    const std::wstring stream = path.native() + L":Zone.Identifier";
    DeleteFileW(stream.c_str());
}

std::optional<std::uint64_t> file_size(const std::filesystem::path& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
    // The size arrives in two 32-bit halves. Widening before the shift keeps the upper one: high 1
    // and low 5 give 4294967301.
    return (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// False for a missing entry, a folder, or a reparse point such as a symbolic link.
bool is_plain_file(const std::filesystem::path& path) {
    const DWORD a = GetFileAttributesW(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
}

// Windows files have no execute permission bit to set, so there is nothing to do.
void mark_executable(const std::filesystem::path&) {}

// Lists names only, without descending, in the order the system delivers them. A folder that
// cannot be searched gives no value, while an empty one gives an empty list.
std::optional<std::vector<std::string>> folder_entry_names(const std::filesystem::path& folder) {
    WIN32_FIND_DATAW found{};
    const std::wstring pattern = (folder / L"*").native();
    HANDLE h = FindFirstFileW(pattern.c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return std::nullopt;
    std::vector<std::string> names;
    // FindFirstFileW has already filled in the first entry, so the body runs before the next one
    // is requested.
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..") names.push_back(narrow(name));
    } while (FindNextFileW(h, &found));
    FindClose(h);
    return names;
}

// Closes a file that was never finished, without flushing or reporting errors; -1 marks that no
// file is open.
OutputFile::~OutputFile() {
    if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

// Creates the file or empties an existing one, and shares it with nobody while it is open. Call it
// when no file is open, since the new handle replaces handle_.
Outcome OutputFile::open(const std::filesystem::path& path) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return Outcome::failure(os_error_text(GetLastError()));
    handle_ = reinterpret_cast<std::intptr_t>(h);
    return Outcome::success();
}

// Needs a successful open. On failure, pieces already written stay in the file.
Outcome OutputFile::write(std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
        DWORD written = 0;
        if (!WriteFile(reinterpret_cast<HANDLE>(handle_), bytes.data() + done, chunk, &written, nullptr))
            return Outcome::failure(os_error_text(GetLastError()));
        done += written;
    }
    return Outcome::success();
}

Outcome OutputFile::finish() {
    HANDLE h = reinterpret_cast<HANDLE>(handle_);
    // Cleared before closing so that the destructor does not close the same handle again. No
    // writing is possible after this point.
    handle_ = -1;
    const DWORD flushed = FlushFileBuffers(h) ? ERROR_SUCCESS : GetLastError();
    const DWORD closed = CloseHandle(h) ? ERROR_SUCCESS : GetLastError();
    // The file is closed even if flushing failed, and the flush error is reported first because it
    // came first.
    if (flushed != ERROR_SUCCESS) return Outcome::failure(os_error_text(flushed));
    if (closed != ERROR_SUCCESS) return Outcome::failure(os_error_text(closed));
    return Outcome::success();
}

namespace {

// Like create_hidden, but takes creation flags and a starting folder, and its error text does not
// name the program. A null folder means the child starts in this process's current folder.
Started create_process(const std::filesystem::path& program, const std::vector<std::string>& args, DWORD flags,
                       const wchar_t* folder) {
    std::vector<std::string> words{path_text(program)};
    words.insert(words.end(), args.begin(), args.end());
    std::wstring line = widen(windows_command_line(words));
    STARTUPINFOW si{};
    si.cb = sizeof si;
    Started s;
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, flags | CREATE_UNICODE_ENVIRONMENT, nullptr,
                        folder, &si, &s.info)) {
        s.error = os_error_text(GetLastError());
        s.info = {};
    }
    return s;
}

}  // namespace

// Works like run_hidden with a time limit, converted to milliseconds: 30 s becomes 30000. Past the
// limit the program is ended and reported as not run, with a text naming the delay. Only that
// process is terminated, not others it may have started.
ProcessOutcome run_hidden_for(const std::filesystem::path& program, const std::vector<std::string>& args,
                              std::chrono::seconds limit) {
    Started s = create_process(program, args, CREATE_NO_WINDOW, nullptr);
    if (s.info.hProcess == nullptr) return {false, -1, s.error};
    const DWORD waited = WaitForSingleObject(s.info.hProcess, static_cast<DWORD>(limit.count() * 1000));
    if (waited != WAIT_OBJECT_0) {
        TerminateProcess(s.info.hProcess, 1);
        CloseHandle(s.info.hThread);
        CloseHandle(s.info.hProcess);
        return {false, -1, "délai de " + std::to_string(limit.count()) + " s dépassé"};
    }
    DWORD code = 0;
    const bool have = GetExitCodeProcess(s.info.hProcess, &code) != 0;
    CloseHandle(s.info.hThread);
    CloseHandle(s.info.hProcess);
    return {true, have ? static_cast<int>(code) : -1, {}};
}

Outcome start_program(const std::filesystem::path& program, const std::vector<std::string>& args,
                      const std::filesystem::path& working_folder) {
    // Flags of 0 leave out CREATE_NO_WINDOW, so a console program may show its window here.
    Started s = create_process(program, args, 0, working_folder.c_str());
    if (s.info.hProcess == nullptr) return Outcome::failure(s.error);
    CloseHandle(s.info.hThread);
    CloseHandle(s.info.hProcess);
    return Outcome::success();
}

Outcome start_hidden_command(const std::string& program, const std::string& arguments,
                             const std::filesystem::path& working_folder) {
    // Only the program name goes through the quoting function. The arguments are appended exactly
    // as given, so the caller must already have quoted them.
    std::wstring line = widen(windows_command_line({program}) + " " + arguments);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT,
                        nullptr, working_folder.c_str(), &si, &info)) {
        return Outcome::failure(os_error_text(GetLastError()));
    }
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return Outcome::success();
}

}  // namespace melvora::platform

#endif  // _WIN32
