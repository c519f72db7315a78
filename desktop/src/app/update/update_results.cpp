// Generic task results, the map configuration and the confirmation flow.
#include <fstream>

#include "app/state/app.hpp"
#include "app/tasks/task_log.hpp"
#include "app/update/overloaded.hpp"

namespace melvora::app {

namespace {

/// Writes the bytes under their file name into the temporary folder, then opens the file.
Task task_export_and_open(DownloadedFile file, std::function<void(const std::string&)> open) {
    return job("task_export_and_open", [file = std::move(file), open = std::move(open)]() -> Message {
        std::error_code ec;
        const auto dir = std::filesystem::temp_directory_path(ec);
        // Only the last path element of a name the server gave.
        const auto name = std::filesystem::path(file.name).filename();
        if (ec || name.empty()) return FileExported{failure(api::ApiError::of(api::ApiError::Server, "nom de fichier invalide"))};
        const auto path = dir / name;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(file.bytes.data()), static_cast<std::streamsize>(file.bytes.size()));
        out.close();
        if (!out) return FileExported{failure(api::ApiError::of(api::ApiError::Server, "écriture impossible : " + path.string()))};
        if (open) open(path.string());
        return FileExported{"Exporté et ouvert : " + path.string()};
    });
}

}  // namespace

Task update_results(App& app, ResultsMessage m) {
    return std::visit(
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
        },
        m);
}

}  // namespace melvora::app
