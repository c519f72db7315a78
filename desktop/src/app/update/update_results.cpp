// Generic task results, the map configuration and the confirmation flow.
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>

#include "app/state/app.hpp"
#include "app/message/results.hpp"
#include "app/tasks/task_log.hpp"
#include "app/update/overloaded.hpp"

namespace melvora::app {

namespace {

/// The suggested name as one file name: path separators and the characters file systems
/// refuse become "_".
std::filesystem::path export_file_name(std::string_view name) {
    std::u8string out;
    out.reserve(name.size());
    for (char c : name) {
        const auto b = static_cast<unsigned char>(c);
        const bool refused = b < 0x20 || b == 0x7F || std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos;
        out.push_back(refused ? u8'_' : static_cast<char8_t>(b));
    }
    return std::filesystem::path(out);
}

std::string utf8(const std::filesystem::path& p) {
    const std::u8string s = p.u8string();
    return std::string(s.begin(), s.end());
}

/// Writes the bytes under their file name into the temporary folder, then opens the file.
Task task_export_and_open(DownloadedFile file, std::function<void(const std::string&)> open) {
    return job("task_export_and_open", [file = std::move(file), open = std::move(open)]() -> Message {
        std::error_code ec;
        const auto dir = std::filesystem::temp_directory_path(ec);
        if (ec) return FileExported{failure(api::ApiError::of(api::ApiError::Server, ec.message()))};
        const auto path = dir / export_file_name(file.name);
        errno = 0;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        if (out) out.write(reinterpret_cast<const char*>(file.bytes.data()), static_cast<std::streamsize>(file.bytes.size()));
        if (out) out.close();
        if (!out) {
            const int e = errno;
            const std::string why = e ? std::generic_category().message(e) : "écriture impossible : " + utf8(path);
            return FileExported{failure(api::ApiError::of(api::ApiError::Server, why))};
        }
        if (open) open(utf8(path));
        return FileExported{"Exporté et ouvert : " + file.name};
    });
}

}  // namespace

Task update_results(App& app, Message m) {
    return m.visit<ResultsMessage>(
        Arms{
            [&](TaskDone& x) {
                if (!x.result) {
                    app.handle_api_error(std::move(x.result).error());
                    return Task::none();
                }
                app.push_toast(ToastKind::Success, std::move(*x.result));
                return app.reload_screen();
            },
            [&](FileExported& x) {
                if (!x.result) app.handle_api_error(std::move(x.result).error());
                else app.push_toast(ToastKind::Success, std::move(*x.result));
                return Task::none();
            },
            [&](FileDownloaded& x) {
                if (!x.result) {
                    app.handle_api_error(std::move(x.result).error());
                    return Task::none();
                }
                return task_export_and_open(std::move(*x.result), app.services.open_external);
            },
            [&](MapConfigLoaded& x) {
                if (x.result) app.map_config = std::move(*x.result);
                return Task::none();
            },
            [&](AskConfirm& x) {
                app.pending_confirmation = std::move(x.request);
                return Task::none();
            },
            [&](ConfirmAccepted&) {
                if (!app.pending_confirmation) return Task::none();
                Message inner = std::move(app.pending_confirmation->on_confirm).take();
                app.pending_confirmation.reset();
                return app.update(std::move(inner));
            },
            [&](ConfirmCancelled&) {
                app.pending_confirmation.reset();
                return Task::none();
            },
        });
}

}  // namespace melvora::app
