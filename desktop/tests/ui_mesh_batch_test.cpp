// Kept meshes drawn through the ImGui renderer: pieces written straight from the batch (the frame
// they are made in) and from their converted copy (later frames) give the draw list what drawing
// each piece as a mesh of its own gives.
#include "ui/backend/context.hpp"
#include "ui/core/mesh_capture.hpp"
#include "ui/widgets/canvas.hpp"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <vector>

namespace melvora::ui {
namespace {

struct DrawnList {
    std::vector<ImDrawVert> vertices;
    std::vector<ImDrawIdx> indices;
};

// One frame of the renderer into a draw list of its own.
template <typename Draw>
DrawnList draw_frame(backend::Context& ctx, const Draw& draw) {
    ImGui::SetCurrentContext(ctx.imgui());
    ImDrawList list(ImGui::GetDrawListSharedData());
    list._ResetForNewFrame();
    list.PushClipRectFullScreen();
    ctx.renderer().begin(&list, {400, 300}, 1);
    draw(ctx.renderer());
    ctx.renderer().begin(nullptr, {400, 300}, 1);
    return {{list.VtxBuffer.begin(), list.VtxBuffer.end()}, {list.IdxBuffer.begin(), list.IdxBuffer.end()}};
}

::testing::AssertionResult same_list(const DrawnList& a, const DrawnList& b) {
    if (a.vertices.size() != b.vertices.size() || a.indices.size() != b.indices.size())
        return ::testing::AssertionFailure() << a.vertices.size() << " / " << a.indices.size() << " against "
                                             << b.vertices.size() << " / " << b.indices.size();
    for (std::size_t i = 0; i < a.vertices.size(); ++i) {
        const ImDrawVert &x = a.vertices[i], &y = b.vertices[i];
        if (x.pos.x != y.pos.x || x.pos.y != y.pos.y || x.col != y.col || x.uv.x != y.uv.x || x.uv.y != y.uv.y)
            return ::testing::AssertionFailure() << "vertex " << i;
    }
    if (a.indices != b.indices) return ::testing::AssertionFailure() << "indices";
    return ::testing::AssertionSuccess();
}

TEST(MeshBatch, PiecesWrittenFreshOrFromTheirCopyDrawWhatEachPieceDrawsAsAMesh) {
    backend::Context ctx(1.0f);
    // Pieces tessellated straight into the batch in three colours taking turns, one of them
    // translucent and one empty, and a mesh captured whole.
    MeshBatch batch;
    MeshCapture capture(batch);
    canvas::Frame frame(capture, Rect{}, 1.0f);
    const Color colours[] = {Color::rgb8(228, 87, 46, 1), Color::rgb8(255, 255, 255, 0.92f), Color::rgb8(23, 190, 187, 1)};
    StrokeStyle dashed;
    dashed.width = 2.2f;
    dashed.cap = LineCap::Round;
    dashed.join = LineJoin::Round;
    dashed.dash.segments = {6, 5};
    for (int i = 0; i < 12; ++i) {
        const float y = 10.0f + 20.0f * static_cast<float>(i);
        const Color c = colours[i % 3];
        frame.stroke({Polyline{{{10, y}, {60, y + 4}, {120, y}}, false}}, c, dashed);
        frame.fill_circle({140, y}, 3.5f + static_cast<float>(i % 2), colours[(i + 1) % 3]);
        if (i == 5) frame.fill_circle({0, 0}, 0, c);  // nothing: an empty piece
    }
    Path box;
    box.rounded_rectangle({200, 20}, {60, 17}, 4);
    frame.fill(box, colours[1]);
    Mesh whole;
    whole.add({300, 10}, 1), whole.add({340, 10}, 0.5f), whole.add({320, 40}, 0);
    whole.triangle(0, 1, 2);
    capture.fill_mesh(whole, colours[2]);
    ASSERT_EQ(batch.piece_count(), 27u);

    // Two runs with pieces left out between them, moved, and stretched too.
    const std::vector<MeshBatch::Range> ranges{{0, 9}, {12, batch.piece_count() - 12}};
    const Vector offset{13.25f, -4.5f};
    const MeshBatch batches[2] = {batch, batch};  // each written fresh once
    for (const float factor : {1.0f, 1.125f}) {
        SCOPED_TRACE(factor);
        const MeshBatch& batch = batches[factor == 1 ? 0 : 1];
        const DrawnList each = draw_frame(ctx, [&](Renderer& r) {
            Mesh m;
            for (const MeshBatch::Range& range : ranges) {
                for (std::uint32_t k = range.first; k < range.first + range.count; ++k) {
                    batch.piece_mesh(k, offset, m, factor);
                    r.fill_mesh(m, batch.pieces[k].color);
                }
            }
        });
        ASSERT_FALSE(each.vertices.empty());
        const auto kept = [&](Renderer& r) { fill_mesh_pieces(r, batch, ranges, offset, factor); };
        EXPECT_TRUE(same_list(draw_frame(ctx, kept), each)) << "written fresh";
        EXPECT_TRUE(same_list(draw_frame(ctx, kept), each)) << "from the converted copy";
    }
}

TEST(MeshBatch, AShapeStampedInPlacesIsTheShapeTessellatedThere) {
    // A disc made around the origin and stamped at two centres after other pieces, against the
    // same discs tessellated at those centres.
    Mesh disc;
    tessellate_circle(disc, {0, 0}, 3.65f, 1.0f);
    ASSERT_FALSE(disc.empty());
    const Point centres[] = {{40.5f, 12.25f}, {-7.75f, 301.0f}};
    MeshBatch stamped, made;
    MeshCapture capture(made);
    canvas::Frame frame(capture, Rect{}, 1.0f);
    for (MeshBatch* b : {&stamped, &made}) {
        Mesh first;
        first.add({1, 1}), first.add({5, 1}), first.add({3, 4});
        first.triangle(0, 1, 2);
        b->add(first, Color::white());
    }
    for (const Point c : centres) {
        stamped.add_moved(disc, {c.x, c.y}, Color::black());
        frame.fill_circle(c, 3.65f, Color::black());
    }
    ASSERT_EQ(stamped.piece_count(), made.piece_count());
    EXPECT_EQ(stamped.positions, made.positions);
    EXPECT_EQ(stamped.coverage, made.coverage);
    EXPECT_EQ(stamped.indices, made.indices);
    for (std::uint32_t k = 0; k < made.piece_count(); ++k) {
        EXPECT_EQ(stamped.pieces[k].first_vertex, made.pieces[k].first_vertex);
        EXPECT_EQ(stamped.pieces[k].index_count, made.pieces[k].index_count);
    }
}

}  // namespace
}  // namespace melvora::ui
