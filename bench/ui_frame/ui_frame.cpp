// One frame of a large table: build the view, lay it out and draw it with the toolkit, against
// plain ImGui drawing the same texts in a table, in the same run and the same ImGui context.

#include "ui/backend/context.hpp"
#include "ui/ui.hpp"

#include <benchmark/benchmark.h>
#include <imgui.h>

#include <array>
#include <string>
#include <vector>

namespace {

using namespace melvora::ui;

constexpr int kRows = 2000;
constexpr int kColumns = 6;
constexpr Size kWindow{1360, 820};

using Table = std::vector<std::array<std::string, kColumns>>;

const Table& table() {
    static const Table t = [] {
        Table rows(kRows);
        for (int i = 0; i < kRows; ++i) {
            rows[static_cast<std::size_t>(i)] = {"Ligne " + std::to_string(i % 40 + 1),
                                                  "Course " + std::to_string(1000 + i),
                                                  std::to_string(6 + i % 14) + ":" + std::to_string(10 + i % 50),
                                                  "Gare routière → Hôpital",
                                                  "Service " + std::to_string(i % 90),
                                                  std::to_string(12 + i % 7) + ",50 €"};
        }
        return rows;
    }();
    return t;
}

Element view(const Table& rows) {
    static const float widths[kColumns] = {70, 90, 120, 0, 160, 90};
    Column body;
    body.reserve(rows.size());
    for (const auto& r : rows) {
        Row line;
        line.reserve(kColumns);
        for (int c = 0; c < kColumns; ++c) {
            const Length w = widths[c] == 0 ? Fill : Fixed(widths[c]);
            line.push(text(r[static_cast<std::size_t>(c)]).size(12).width(w));
        }
        body.push(std::move(line).spacing(10).width(Fill));
    }
    return scrollable(std::move(body).spacing(4).padding({0, 12, 0, 12}).width(Fill)).width(Fill).height(Fill);
}

backend::Context& context() {
    static backend::Context ctx(1.0f);
    return ctx;
}

void BM_ToolkitFrame(benchmark::State& state) {
    backend::Context& ctx = context();
    UserInterface ui(view(table()));
    const Theme theme;
    for (auto _ : state) {
        ui.rebuild(view(table()));
        backend::FrameResult r = ctx.frame(ui, {}, kWindow, theme, 1.0f / 60);
        benchmark::DoNotOptimize(r);
    }
    state.counters["vertices"] = static_cast<double>(ctx.draw_data()->TotalVtxCount);
}
BENCHMARK(BM_ToolkitFrame)->Unit(benchmark::kMillisecond);

void BM_PlainImGuiFrame(benchmark::State& state) {
    backend::Context& ctx = context();
    ImGui::SetCurrentContext(ctx.imgui());
    ImGuiIO& io = ImGui::GetIO();
    const ImFont* font = ctx.fonts().pick(12);
    const Table& rows = table();
    for (auto _ : state) {
        io.DisplaySize = {kWindow.width, kWindow.height};
        io.DeltaTime = 1.0f / 60;
        ImGui::NewFrame();
        ImGui::SetNextWindowPos({0, 0});
        ImGui::SetNextWindowSize(io.DisplaySize);
        ImGui::Begin("##plain", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
        ImGui::PushFont(const_cast<ImFont*>(font));
        if (ImGui::BeginTable("table", kColumns, ImGuiTableFlags_ScrollY, {kWindow.width, kWindow.height})) {
            for (const auto& r : rows) {
                ImGui::TableNextRow();
                for (int c = 0; c < kColumns; ++c) {
                    ImGui::TableSetColumnIndex(c);
                    const std::string& s = r[static_cast<std::size_t>(c)];
                    ImGui::TextUnformatted(s.data(), s.data() + s.size());
                }
            }
            ImGui::EndTable();
        }
        ImGui::PopFont();
        ImGui::End();
        ImGui::Render();
        benchmark::DoNotOptimize(ImGui::GetDrawData());
    }
    state.counters["vertices"] = static_cast<double>(ImGui::GetDrawData()->TotalVtxCount);
}
BENCHMARK(BM_PlainImGuiFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
