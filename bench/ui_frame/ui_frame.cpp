// One frame of a large table: build the view, lay it out and draw it with the toolkit, against
// plain ImGui drawing the same texts in a table, in the same run and the same ImGui context; the
// contracts screen with 50 and 50,000 contracts (each row naming its customer); and the window
// with 20 and 20,000 server banners, and with the update dialog's release notes of 20 and
// 200,000 lines.

#include "app/state/app.hpp"
#include "theme/palette.hpp"
#include "ui/backend/context.hpp"
#include "ui/ui.hpp"
#include "views/chrome/master_list.hpp"
#include "views/records/contracts_view.hpp"
#include "views/records/record_form.hpp"
#include "app/message/records.hpp"

#include <benchmark/benchmark.h>
#include <imgui.h>

#include <array>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace melvora::ui;

// The eager table makes 2,000 × 6 = 12,000 texts a frame; the lazy and clipped ones go through the
// same rows but build fewer.
constexpr int kRows = 2000;
constexpr int kColumns = 6;
constexpr Size kWindow{1360, 820};

using Table = std::vector<std::array<std::string, kColumns>>;

// Filled once and kept until the program ends, so the views can refer to its strings and no
// benchmark pays for making them.
const Table& table() {
    static const Table t = [] {
        Table rows(kRows);
        for (int i = 0; i < kRows; ++i) {
            // Row 41, for example, reads "Ligne 2", "Course 1041", "19:51", the fixed text,
            // "Service 41" and "18,50 €". The minutes run from 10 to 59, so they have two digits
            // without padding.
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

// The eager form: each call makes an element for every cell, in view or not, and the whole column
// is handed to the scrollable.
Element view(const Table& rows) {
    // A width of 0 stands for Fill. The five fixed columns take 530 and the gaps between the six
    // cells 50, so the fourth column gets what is left of the row.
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
        // The finished row is moved into the column, since it isn't used again.
        body.push(std::move(line).spacing(10).width(Fill));
    }
    return scrollable(std::move(body).spacing(4).padding({0, 12, 0, 12}).width(Fill)).width(Fill).height(Fill);
}

// The same table built lazily: only the rows near the view are built, laid out and drawn.
Element lazy_view(const Table& rows) {
    static const float widths[kColumns] = {70, 90, 120, 0, 160, 90};
    // The row's index serves as its key, which suits a table whose rows never change place. The
    // row builder holds `rows` by reference and runs when the list asks for a row, after this
    // function has returned, so the table must outlive the element; table() does.
    return scrollable(lazy_list(rows.size(), 15.6f, [](std::size_t i) { return RowKey(i); },
                                [&rows](std::size_t i) {
                                    // Same cells, widths and spacing as in view(), so the two
                                    // benchmarks differ in how many rows they build and not in
                                    // what a row is.
                                    Row line;
                                    line.reserve(kColumns);
                                    for (int c = 0; c < kColumns; ++c) {
                                        const Length w = widths[c] == 0 ? Fill : Fixed(widths[c]);
                                        line.push(text(rows[i][static_cast<std::size_t>(c)]).size(12).width(w));
                                    }
                                    return Element(std::move(line).spacing(10).width(Fill));
                                })
                          .spacing(4))
        .width(Fill)
        .height(Fill);
}

// Made at the first call and shared by the toolkit's and the plain ImGui benchmarks, so all of
// them use the same fonts and ImGui state.
backend::Context& context() {
    static backend::Context ctx(1.0f);
    return ctx;
}

void BM_ToolkitFrame(benchmark::State& state) {
    backend::Context& ctx = context();
    // The first tree is made outside the loop, so each timed rebuild has an earlier tree to
    // replace.
    UserInterface ui(view(table()));
    const Theme theme;
    for (auto _ : state) {
        // Making the 12,000 texts is part of the timed frame, not just their layout and drawing.
        ui.rebuild(view(table()));
        backend::FrameResult r = ctx.frame(ui, {}, kWindow, theme, 1.0f / 60);
        benchmark::DoNotOptimize(r);
    }
    // Read after the loop, so it describes the last frame. The plain ImGui benchmarks report the
    // same counter, which shows whether the two sides draw comparable amounts.
    state.counters["vertices"] = static_cast<double>(ctx.draw_data()->TotalVtxCount);
}
BENCHMARK(BM_ToolkitFrame)->Unit(benchmark::kMillisecond);

void BM_ToolkitLazyFrame(benchmark::State& state) {
    backend::Context& ctx = context();
    UserInterface ui(lazy_view(table()));
    const Theme theme;
    for (auto _ : state) {
        // Passes the list's description again; the rows themselves are built when the list asks
        // for them.
        ui.rebuild(lazy_view(table()));
        backend::FrameResult r = ctx.frame(ui, {}, kWindow, theme, 1.0f / 60);
        benchmark::DoNotOptimize(r);
    }
    state.counters["vertices"] = static_cast<double>(ctx.draw_data()->TotalVtxCount);
}
BENCHMARK(BM_ToolkitLazyFrame)->Unit(benchmark::kMillisecond);

void BM_PlainImGuiFrame(benchmark::State& state) {
    backend::Context& ctx = context();
    // The calls below go straight to ImGui and not through ctx.frame(), so its context has to be
    // made current first.
    ImGui::SetCurrentContext(ctx.imgui());
    ImGuiIO& io = ImGui::GetIO();
    // Size 12, the same as the toolkit's cells, so that both sides draw comparable glyphs.
    const ImFont* font = ctx.fonts().pick(12);
    const Table& rows = table();
    for (auto _ : state) {
        // ctx.frame() isn't used here, so the size and the time step that NewFrame() needs are set
        // by hand.
        io.DisplaySize = {kWindow.width, kWindow.height};
        io.DeltaTime = 1.0f / 60;
        ImGui::NewFrame();
        // The window fills the display and has no decoration, which leaves the table the same area
        // as the toolkit's.
        ImGui::SetNextWindowPos({0, 0});
        ImGui::SetNextWindowSize(io.DisplaySize);
        ImGui::Begin("##plain", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
        // PushFont() wants a pointer to a non-const font while the lookup gives a const one. It is
        // popped again before the window ends, as ImGui's stacks require.
        ImGui::PushFont(const_cast<ImFont*>(font));
        // EndTable() may be called only when BeginTable() returned true, so it stays inside the
        // block.
        if (ImGui::BeginTable("table", kColumns, ImGuiTableFlags_ScrollY, {kWindow.width, kWindow.height})) {
            for (const auto& r : rows) {
                ImGui::TableNextRow();
                for (int c = 0; c < kColumns; ++c) {
                    ImGui::TableSetColumnIndex(c);
                    const std::string& s = r[static_cast<std::size_t>(c)];
                    // Given both ends of the text, ImGui neither parses a format nor searches for
                    // the terminator.
                    ImGui::TextUnformatted(s.data(), s.data() + s.size());
                }
            }
            ImGui::EndTable();
        }
        ImGui::PopFont();
        ImGui::End();
        // Ends the frame and makes the draw data read on the next line and, for the last frame,
        // after the loop.
        ImGui::Render();
        benchmark::DoNotOptimize(ImGui::GetDrawData());
    }
    state.counters["vertices"] = static_cast<double>(ImGui::GetDrawData()->TotalVtxCount);
}
BENCHMARK(BM_PlainImGuiFrame)->Unit(benchmark::kMillisecond);

// Plain ImGui submitting only the rows in view (its list clipper), as the lazy list builds them.
void BM_PlainImGuiClippedFrame(benchmark::State& state) {
    backend::Context& ctx = context();
    ImGui::SetCurrentContext(ctx.imgui());
    ImGuiIO& io = ImGui::GetIO();
    // The same font and window setup as in BM_PlainImGuiFrame, so the row loop is the one
    // difference between the two.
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
            ImGuiListClipper clipper;
            // No row height is given, so the clipper measures it from the first row it has
            // submitted.
            clipper.Begin(static_cast<int>(rows.size()));
            // Each step gives a range of rows to submit, and the loop must run until Step()
            // returns false, as the clipper then sets the table's full scroll height.
            while (clipper.Step()) {
                // DisplayEnd is one past the last row of the range.
                for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
                    ImGui::TableNextRow();
                    for (int c = 0; c < kColumns; ++c) {
                        ImGui::TableSetColumnIndex(c);
                        const std::string& s = rows[static_cast<std::size_t>(i)][static_cast<std::size_t>(c)];
                        ImGui::TextUnformatted(s.data(), s.data() + s.size());
                    }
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
BENCHMARK(BM_PlainImGuiClippedFrame)->Unit(benchmark::kMillisecond);

// The contracts screen with `n` contracts, each naming one of `n` customers.
melvora::app::App& contracts_app(std::size_t n) {
    // One app per count, kept until the program ends, so the frame and rebuild benchmarks share
    // its data. A std::map doesn't move its entries, so the references returned stay valid as
    // other counts are added.
    static std::map<std::size_t, melvora::app::App> apps;
    auto [it, fresh] = apps.try_emplace(n);
    // try_emplace() leaves an existing app as it is, so the records are made once per count.
    if (fresh) {
        std::vector<melvora::Customer> customers(n);
        std::vector<melvora::ServiceContract> contracts(n);
        for (std::size_t i = 0; i < n; ++i) {
            customers[i].id = melvora::Uuid::new_v4();
            customers[i].code = "CLI-" + std::to_string(i);
            customers[i].name = "Client " + std::to_string(i);
            contracts[i].id = melvora::Uuid::new_v4();
            contracts[i].number = "CTR-2026-" + std::to_string(i);
            contracts[i].title = "Ramassage scolaire " + std::to_string(i % 300);
            contracts[i].customerId = customers[(i * 7919) % n].id;
            contracts[i].billing = i % 2 == 0 ? "MonthlyFlat" : "PerService";
            contracts[i].monthlyAmount = 4500;
        }
        // Moved in once complete, so the long lists aren't copied.
        it->second.customers = std::move(customers);
        it->second.contracts = std::move(contracts);
    }
    return it->second;
}

// The contracts list as the screen built it before its rows were lazy: every row built, each
// finding its customer by walking the customers.
Element eager_contracts_screen(const melvora::app::App& app, const melvora::theme::UiPalette& p) {
    std::vector<Element> rows;
    for (const melvora::ServiceContract& c : app.contracts) {
        // The dash stays when the contract has no customer or when none in the list has its
        // identifier.
        std::string customer = "—";
        if (c.customerId)
            for (const auto& cu : app.customers)
                if (cu.id == *c.customerId) customer = cu.name;
        melvora::views::RecordRow r{c.title, c.number, customer + " · Du — au sans fin", "Au service", p.info_soft, p.info};
        // Each row carries the message that selects its own contract, so the rows hold no
        // reference to the list's positions.
        rows.push_back(melvora::views::record_row(r, false, melvora::app::Message{melvora::app::SelectContract{c.id}}, p));
    }
    return melvora::views::master_list_header("Rechercher un contrat…", "", melvora::app::Message{melvora::app::SelectContract{}},
                                              "Nouveau contrat", melvora::views::record_rows(std::move(rows)), p);
}

// A frame of the screen as built (the view is rebuilt only after an update): layout and drawing.
void BM_ListScreenFrame(benchmark::State& state) {
    backend::Context& ctx = context();
    const melvora::app::App& app = contracts_app(static_cast<std::size_t>(state.range(0)));
    const melvora::theme::UiPalette palette = melvora::theme::dark_palette();
    // The view is built once, before timing, so the loop measures what an unchanged screen costs.
    UserInterface ui(melvora::views::contracts_screen_view(app, palette));
    const Theme theme;
    // An untimed first frame takes the one-off work of a new tree out of the measure.
    ctx.frame(ui, {}, kWindow, theme, 1.0f / 60);
    for (auto _ : state) {
        backend::FrameResult r = ctx.frame(ui, {}, kWindow, theme, 1.0f / 60);
        benchmark::DoNotOptimize(r);
    }
}
// The two counts are a thousand times apart, which shows whether a frame's cost follows the length
// of the list.
BENCHMARK(BM_ListScreenFrame)->Arg(50)->Arg(50000)->Unit(benchmark::kMillisecond);

// An update's cost on the screen: the view built again, reconciled, laid out and drawn.
void BM_ListScreenRebuild(benchmark::State& state) {
    backend::Context& ctx = context();
    const melvora::app::App& app = contracts_app(static_cast<std::size_t>(state.range(0)));
    const melvora::theme::UiPalette palette = melvora::theme::dark_palette();
    UserInterface ui(melvora::views::contracts_screen_view(app, palette));
    const Theme theme;
    for (auto _ : state) {
        // Timed on purpose, unlike in BM_ListScreenFrame: the gap between the two is the price of
        // building and reconciling the view.
        ui.rebuild(melvora::views::contracts_screen_view(app, palette));
        backend::FrameResult r = ctx.frame(ui, {}, kWindow, theme, 1.0f / 60);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_ListScreenRebuild)->Arg(50)->Arg(50000)->Unit(benchmark::kMillisecond);

// The same list built whole, as before: a frame, and an update.
void BM_EagerListScreenFrame(benchmark::State& state) {
    backend::Context& ctx = context();
    const melvora::app::App& app = contracts_app(static_cast<std::size_t>(state.range(0)));
    const melvora::theme::UiPalette palette = melvora::theme::dark_palette();
    // The walk through the customers happens here, outside the loop; the timed frames lay out and
    // draw rows that already exist.
    UserInterface ui(eager_contracts_screen(app, palette));
    const Theme theme;
    ctx.frame(ui, {}, kWindow, theme, 1.0f / 60);
    for (auto _ : state) {
        backend::FrameResult r = ctx.frame(ui, {}, kWindow, theme, 1.0f / 60);
        benchmark::DoNotOptimize(r);
    }
}
// Stops at 5,000 where the lazy screen goes to 50,000. The walk makes n × n comparisons, 25
// million for 5,000 contracts but 2,500 million for 50,000.
BENCHMARK(BM_EagerListScreenFrame)->Arg(50)->Arg(5000)->Unit(benchmark::kMillisecond);

// The same whole list with the pointer over its tenth row: the pointer's look the window asks
// for after every frame, and a frame moving the pointer from row to row (its event fed to the
// tree, the overlays collected again, the look asked).
void BM_EagerListPointerLook(benchmark::State& state) {
    backend::Context& ctx = context();
    const melvora::app::App& app = contracts_app(static_cast<std::size_t>(state.range(0)));
    const melvora::theme::UiPalette palette = melvora::theme::dark_palette();
    UserInterface ui(eager_contracts_screen(app, palette));
    const Theme theme;
    const std::vector<Event> over{event::CursorMoved{{200, 300}}};
    // This frame gives the tree its layout and the pointer's position. The question in the loop
    // depends on both, so it must come first.
    ctx.frame(ui, over, kWindow, theme, 1.0f / 60);
    for (auto _ : state) {
        // No frame runs in the loop: the same tree answers again and again for a pointer that
        // stays still.
        MouseInteraction m = ui.mouse_interaction();
        benchmark::DoNotOptimize(m);
    }
}
// In microseconds, as a single question is timed and not a whole frame.
BENCHMARK(BM_EagerListPointerLook)->Arg(50)->Arg(5000)->Unit(benchmark::kMicrosecond);

void BM_EagerListPointerMoves(benchmark::State& state) {
    backend::Context& ctx = context();
    const melvora::app::App& app = contracts_app(static_cast<std::size_t>(state.range(0)));
    const melvora::theme::UiPalette palette = melvora::theme::dark_palette();
    UserInterface ui(eager_contracts_screen(app, palette));
    const Theme theme;
    ctx.frame(ui, {}, kWindow, theme, 1.0f / 60);
    // Where the pointer starts. The first timed frame moves it to 360, the next back to 300, and
    // so on.
    float y = 300;
    for (auto _ : state) {
        // Changes the height each time, so no frame repeats the position before it. The exact
        // comparison works because y holds no value but these two.
        y = y == 300 ? 360 : 300;
        const std::vector<Event> moved{event::CursorMoved{{200, y}}};
        backend::FrameResult r = ctx.frame(ui, moved, kWindow, theme, 1.0f / 60);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_EagerListPointerMoves)->Arg(50)->Arg(5000)->Unit(benchmark::kMillisecond);

// The signed-in window with `banners` server banners and, when `note_lines` is not 0, the update
// dialog open on release notes of that many lines.
melvora::app::App& chrome_app(std::size_t banners, std::size_t note_lines) {
    // Keyed on both counts, so the banner and the release note benchmarks each have an app of
    // their own and neither's content shows in the other's window.
    static std::map<std::pair<std::size_t, std::size_t>, melvora::app::App> apps;
    auto [it, fresh] = apps.try_emplace({banners, note_lines});
    melvora::app::App& a = it->second;
    if (fresh) {
        // Setting a user puts the app in its signed-in state.
        melvora::UserDto u;
        u.displayName = "Marie Durand";
        a.user = u;
        a.server_control = melvora::ClientControlDto{};
        static const char* const kSeverities[] = {"info", "warning", "danger"};
        for (std::size_t i = 0; i < banners; ++i) {
            a.server_control->banners.push_back(
                {"Travaux sur la ligne " + std::to_string(i % 40 + 1) + " : arrêt " + std::to_string(i) +
                     " déplacé jusqu'au 30 juin",
                 kSeverities[i % 3], i % 2 ? "operator" : "global"});
        }
        // With 0 lines the app gets no update offer and its dialog flag isn't touched.
        if (note_lines > 0) {
            melvora::UpdateInfoDto offer;
            offer.version = "2.3.0";
            offer.title = "Printemps";
            offer.channel = "stable";
            std::string notes;
            for (std::size_t i = 0; i < note_lines; ++i)
                notes += "Correction " + std::to_string(i) + " : le tableau de bord garde son filtre\n";
            offer.notes = std::move(notes);
            a.update_offer = std::move(offer);
            // The offer alone isn't enough: this flag is what marks the dialog as open.
            a.update_dialog_open = true;
        }
    }
    return a;
}

// A frame of the window as built (layout and drawing), and an update (the view built again too).
void chrome_frames(benchmark::State& state, const melvora::app::App& app, bool rebuild) {
    backend::Context& ctx = context();
    // The whole window's view, built from the app. The app must outlive the tree, which those from
    // chrome_app() do.
    UserInterface ui(app.view());
    // Taken from the app and not made by default as in the table benchmarks, so the window is
    // drawn with its own theme.
    const Theme theme = app.theme();
    ctx.frame(ui, {}, kWindow, theme, 1.0f / 60);
    for (auto _ : state) {
        // The one difference between a frame and an update: without it, the loop draws the tree
        // built above again and again.
        if (rebuild) ui.rebuild(app.view());
        backend::FrameResult r = ctx.frame(ui, {}, kWindow, theme, 1.0f / 60);
        benchmark::DoNotOptimize(r);
    }
    state.counters["vertices"] = static_cast<double>(ctx.draw_data()->TotalVtxCount);
}

void BM_BannersFrame(benchmark::State& state) {
    // A note count of 0 keeps the dialog out, so the banners account for the change between the
    // two sizes.
    chrome_frames(state, chrome_app(static_cast<std::size_t>(state.range(0)), 0), false);
}
BENCHMARK(BM_BannersFrame)->Arg(20)->Arg(20000)->Unit(benchmark::kMillisecond);
void BM_BannersUpdate(benchmark::State& state) {
    chrome_frames(state, chrome_app(static_cast<std::size_t>(state.range(0)), 0), true);
}
BENCHMARK(BM_BannersUpdate)->Arg(20)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_ReleaseNotesFrame(benchmark::State& state) {
    // No banners here, so the length of the notes is all that varies.
    chrome_frames(state, chrome_app(0, static_cast<std::size_t>(state.range(0))), false);
}
BENCHMARK(BM_ReleaseNotesFrame)->Arg(20)->Arg(200000)->Unit(benchmark::kMillisecond);
void BM_ReleaseNotesUpdate(benchmark::State& state) {
    // Each iteration calls app.view() again, so any work the view does on the full text is counted
    // as well.
    chrome_frames(state, chrome_app(0, static_cast<std::size_t>(state.range(0))), true);
}
BENCHMARK(BM_ReleaseNotesUpdate)->Arg(20)->Arg(200000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

