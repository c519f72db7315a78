/*
 * Turns the screens' quads, meshes and images, given in logical pixels, into vertices on an ImGui
 * draw list in device pixels. `begin` sets the list, the scale and the bottom of the clip stack,
 * and has to run before the rest; each drawing call then adds the current translation and
 * multiplies by the scale. Batches of mesh pieces go through a small cache of converted vertices:
 * pieces already seen in an earlier frame are copied from it, newer ones are converted straight
 * into the list. Meshes are split so that 16-bit indices can reach each vertex.
 */
#include "ui/backend/imgui_renderer.hpp"

#include "ui/backend/imgui_colours.hpp"
#include "ui/core/image_handle.hpp"
#include "ui/core/path.hpp"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <utility>

namespace melvora::ui::backend {

namespace {
// `to_u32(c, coverage)` from `to_u32(c)` and c's alpha, without a call (a vertex loop keeps its registers).
inline ImU32 with_coverage(ImU32 full, float alpha, float coverage) {
    float a = alpha * coverage;
    // Clamped before the cast, as a negative float has no defined unsigned value. Alpha 0.5 at
    // coverage 0.5 gives 63.75, stored as 64; the colour bits stay as they are because coverage
    // changes alpha alone.
    a = a < 0 ? 0.0f : a > 1 ? 1.0f : a;
    return (full & ~IM_COL32_A_MASK) | (static_cast<ImU32>(a * 255.0f + 0.5f) << IM_COL32_A_SHIFT);
}

// AddRectFilled's rounded rectangle [a, b] without `hole`, a rectangle well inside it that something
// opaque drawn next covers: the same outline and anti-aliased fringe (ImGui's arithmetic), and
// between the fringe and the hole a strip instead of the whole inside. A shadow's layers under a
// card were most of a frame's pixels for a software renderer.
void fill_rect_around(ImDrawList& list, ImVec2 a, ImVec2 b, ImU32 col, float rounding, ImDrawFlags flags,
                      ImVec2 hole_min, ImVec2 hole_max) {
    if ((col & IM_COL32_A_MASK) == 0) return;
    if (rounding <= 0.0f || (flags & ImDrawFlags_RoundCornersMask_) == ImDrawFlags_RoundCornersNone) {
        // Four bands of PrimRect's kind: each pixel centre of the rectangle but the hole in one of them.
        list.PrimReserve(24, 16);
        // The top and bottom bands take the full width and the side bands just the hole's height.
        // They must not overlap: a translucent colour blended twice would show as a darker patch.
        list.PrimRect(a, {b.x, hole_min.y}, col);
        list.PrimRect({a.x, hole_max.y}, b, col);
        list.PrimRect({a.x, hole_min.y}, {hole_min.x, hole_max.y}, col);
        list.PrimRect({hole_max.x, hole_min.y}, {b.x, hole_max.y}, col);
        return;
    }
    list.PathRect(a, b, rounding, flags);
    const int n = list._Path.Size;
    std::array<ImVec2, 64> normals;  // four arcs of at most 13 points
    if (n < 3 || n > static_cast<int>(normals.size())) {
        // The path buffer belongs to the draw list and AddRectFilled appends to it, so it is
        // emptied first; points left behind would join the next shape.
        list._Path.Size = 0;
        if (n >= 3) list.AddRectFilled(a, b, col, rounding, flags);
        return;
    }
    const ImVec2* points = list._Path.Data;
    const ImVec2 uv = list._Data->TexUvWhitePixel;
    const bool aa = (list.Flags & ImDrawListFlags_AntiAliasedFill) != 0;
    const float half_fringe = aa ? list._FringeScale * 0.5f : 0.0f;
    const ImU32 col_trans = col & ~IM_COL32_A_MASK;
    // Per point: the fringe's inner and outer vertex, and the point's nearest place in the hole.
    list.PrimReserve(n * 12, n * 3);
    // Read after PrimReserve, which may start a new vertex offset and set the current index back
    // to 0.
    const auto base = static_cast<unsigned>(list._VtxCurrentIdx);
    // `i0` trails `i1` and starts at the last point, so the closing edge is included. PathRect
    // runs clockwise on screen, which makes (dy, -dx) point outwards: a top edge going right gives
    // (0, -1), up.
    for (int i0 = n - 1, i1 = 0; i1 < n; i0 = i1++) {
        float dx = points[i1].x - points[i0].x, dy = points[i1].y - points[i0].y;
        if (const float d2 = dx * dx + dy * dy; d2 > 0.0f) {
            const float inv = ImRsqrt(d2);
            dx *= inv;
            dy *= inv;
        }
        normals[i0] = {dy, -dx};
    }
    for (int i0 = n - 1, i1 = 0; i1 < n; i0 = i1++) {
        float dm_x = (normals[i0].x + normals[i1].x) * 0.5f, dm_y = (normals[i0].y + normals[i1].y) * 0.5f;
        if (const float d2 = dm_x * dm_x + dm_y * dm_y; d2 > 0.000001f) {
            // Dividing the averaged normal by its squared length gives a corner vector that lies
            // one unit from both edges: (0, -1) and (1, 0) average to (0.5, -0.5), and 1 / 0.5
            // makes that (1, -1). The cap of 100 keeps very sharp corners from shooting out.
            const float inv2 = std::min(1.0f / d2, 100.0f);
            dm_x *= inv2;
            dm_y *= inv2;
        }
        dm_x *= half_fringe;
        dm_y *= half_fringe;
        const ImVec2 p = points[i1];
        list.PrimWriteVtx({p.x - dm_x, p.y - dm_y}, uv, col);
        list.PrimWriteVtx({p.x + dm_x, p.y + dm_y}, uv, col_trans);
        // Clamping sends a point on a straight side to the hole's side facing it, and the points
        // of a rounded corner to the hole's corner, where the strip's triangles narrow to a fan.
        list.PrimWriteVtx({std::clamp(p.x, hole_min.x, hole_max.x), std::clamp(p.y, hole_min.y, hole_max.y)}, uv, col);
    }
    for (int i0 = n - 1, i1 = 0; i1 < n; i0 = i1++) {
        const auto in0 = static_cast<ImDrawIdx>(base + 3 * i0), in1 = static_cast<ImDrawIdx>(base + 3 * i1);
        const auto out0 = static_cast<ImDrawIdx>(in0 + 1), out1 = static_cast<ImDrawIdx>(in1 + 1);
        const auto h0 = static_cast<ImDrawIdx>(in0 + 2), h1 = static_cast<ImDrawIdx>(in1 + 2);
        // Two triangles for the fringe, from full colour to transparent, and two for the strip
        // between the fringe and the hole: the 12 indices per point reserved above.
        for (ImDrawIdx i : {in1, in0, out0, out0, out1, in1, in1, in0, h0, h0, h1, in1}) list.PrimWriteIdx(i);
    }
    list._Path.Size = 0;
}

}  // namespace

void ImGuiRenderer::begin(ImDrawList* list, Size viewport, float scale) {
    // Room for as much as the last frame drew, so that a large drawing does not grow the buffers
    // step by step, copying them, every frame.
    if (list != nullptr) {
        if (list->VtxBuffer.Capacity < peak_vertices_) list->VtxBuffer.reserve(peak_vertices_);
        if (list->IdxBuffer.Capacity < peak_indices_) list->IdxBuffer.reserve(peak_indices_);
    }
    list_ = list;
    // `kept_copy` compares this number to tell a second fill in the same frame from the first of a
    // new one.
    ++frame_;
    scale_ = scale;
    offset_ = {};
    offsets_.clear();
    clips_.clear();
    // The viewport stays at the bottom of the stack, so `push_clip` and `clip` have a rectangle to
    // read even when nothing was pushed.
    clips_.push_back({0, 0, viewport.width, viewport.height});
}

void ImGuiRenderer::fill_quad(const Quad& q) {
    if (list_ == nullptr || !drawing_) return;
    const Point a = to_device(q.bounds.position());
    ImVec2 mn{std::round(a.x), std::round(a.y)};
    // The far edge is rounded from the sum, not from the width alone, so neighbours meet without a
    // gap: at scale 1, x 10.4 and width 5.2 end at 16, where a quad starting at 15.6 begins.
    ImVec2 mx{std::round(a.x + dev(q.bounds.width)), std::round(a.y + dev(q.bounds.height))};
    const auto& rc = q.border.radius.corners;
    float radius = 0;
    ImDrawFlags flags = ImDrawFlags_RoundCornersNone;
    // ImGui takes one radius per rectangle and flags for the corners it applies to, so the largest
    // wins: radii 4, 8, 0, 0 round both top corners by 8. No flags at all would mean every corner,
    // hence the explicit RoundCornersNone for square quads.
    for (std::size_t i = 0; i < 4; ++i) radius = std::max(radius, rc[i]);
    if (radius > 0) {
        flags = 0;
        if (rc[0] > 0) flags |= ImDrawFlags_RoundCornersTopLeft;
        if (rc[1] > 0) flags |= ImDrawFlags_RoundCornersTopRight;
        if (rc[2] > 0) flags |= ImDrawFlags_RoundCornersBottomRight;
        if (rc[3] > 0) flags |= ImDrawFlags_RoundCornersBottomLeft;
    }
    const float r = std::min(dev(radius), std::min(mx.x - mn.x, mx.y - mn.y) / 2);

    // Shadow: stacked translucent rounded rectangles growing out to the blur radius.
    if (!q.shadow.color.transparent()) {
        const float blur = dev(q.shadow.blur);
        // One layer per 1.5 device pixels of blur, from 1 to 10. A blur of 12 gives 8 layers,
        // reaching out from 12 down to 1.5 pixels, each at an eighth of the shadow's alpha. Where
        // all eight overlap, an opaque shadow colour builds up to about 0.66. A blur of 0 gives a
        // single layer at full alpha.
        const int layers = std::clamp(static_cast<int>(std::ceil(blur / 1.5f)), 1, 10);
        const ImVec2 off{dev(q.shadow.offset.x), dev(q.shadow.offset.y)};
        // Under an opaque background only the ring outside the card shows. The hole, the same for
        // every layer, is the card and its shadow's offset box in common, a radius and a pixel in
        // from both: inside the card's and each layer's rounded outline, clear of their fringes.
        const ImVec2 hole_min{mn.x + r + 1 + std::max(0.0f, off.x), mn.y + r + 1 + std::max(0.0f, off.y)};
        const ImVec2 hole_max{mx.x - r - 1 + std::min(0.0f, off.x), mx.y - r - 1 + std::min(0.0f, off.y)};
        // The hole must lie under an opaque card, or the gap would show through it, and must not
        // be empty. A card of 100 by 40 with radius 8 and offset (0, 4) has a hole from (9, 13) to
        // (91, 31); at height 20 it would run from 13 to 11, so the layers are filled whole.
        const bool ring = q.background && q.background->a >= 1.0f && hole_min.x < hole_max.x && hole_min.y < hole_max.y;
        for (int i = 0; i < layers; ++i) {
            const float t = static_cast<float>(layers - i) / static_cast<float>(layers);
            const float e = blur * t;
            const float alpha = 1.0f / static_cast<float>(layers);
            const ImVec2 a{mn.x + off.x - e, mn.y + off.y - e}, b{mx.x + off.x + e, mx.y + off.y + e};
            if (ring) {
                fill_rect_around(*list_, a, b, to_u32(q.shadow.color, alpha), r + e, flags, hole_min, hole_max);
            } else {
                list_->AddRectFilled(a, b, to_u32(q.shadow.color, alpha), r + e, flags);
            }
        }
    }
    if (q.background && !q.background->transparent()) {
        list_->AddRectFilled(mn, mx, to_u32(*q.background), r, flags);
    }
    if (q.border.width > 0 && !q.border.color.transparent()) {
        const float w = dev(q.border.width);
        // ImGui centres a stroke on its path. Moving the path in by half the width keeps the
        // border inside the quad, and the radius shrinks by the same amount so that the outer
        // curve still follows the background's.
        list_->AddRect({mn.x + w / 2, mn.y + w / 2}, {mx.x - w / 2, mx.y - w / 2}, to_u32(q.border.color),
                       std::max(0.0f, r - w / 2), flags, w);
    }
}

namespace {
// Below the 65,536 values of ImGui's default 16-bit index. PrimReserve starts a new vertex offset
// when a chunk would pass that limit, provided the draw list's flags allow offsets.
constexpr std::size_t kChunk = 60000;  // vertices written under one base index
}  // namespace

void ImGuiRenderer::write_mesh(const Point* positions, const float* coverage, std::size_t vertices,
                               const std::uint32_t* indices, std::size_t index_count, Color color, Vector offset) {
    list_->PrimReserve(static_cast<int>(index_count), static_cast<int>(vertices));
    const ImVec2 uv = list_->_Data->TexUvWhitePixel;
    const ImU32 full = to_u32(color), none = to_u32(color, 0);
    const float dx = (offset.x + offset_.x) * scale_, dy = (offset.y + offset_.y) * scale_;
    // Taken after PrimReserve, which may move the buffers. Writing through raw pointers skips
    // ImGui's own bookkeeping, so the write pointers and the current index are advanced at the end
    // by exactly the counts reserved.
    ImDrawVert* v = list_->_VtxWritePtr;
    for (std::size_t i = 0; i < vertices; ++i) {
        v[i].pos = {positions[i].x * scale_ + dx, positions[i].y * scale_ + dy};
        v[i].uv = uv;
        const float c = coverage[i];
        v[i].col = c == 1 ? full : c == 0 ? none : to_u32(color, c);
    }
    ImDrawIdx* out = list_->_IdxWritePtr;
    const auto base = static_cast<std::uint32_t>(list_->_VtxCurrentIdx);
    for (std::size_t i = 0; i < index_count; ++i) out[i] = static_cast<ImDrawIdx>(base + indices[i]);
    list_->_VtxWritePtr += vertices;
    list_->_IdxWritePtr += index_count;
    list_->_VtxCurrentIdx += static_cast<unsigned int>(vertices);
    // The size of the whole buffer, whatever else was drawn into it; `begin` reserves this much
    // for the next list.
    peak_vertices_ = std::max(peak_vertices_, list_->VtxBuffer.Size);
    peak_indices_ = std::max(peak_indices_, list_->IdxBuffer.Size);
}

void ImGuiRenderer::fill_mesh(const Mesh& mesh, Color color) {
    if (list_ == nullptr || !drawing_ || mesh.empty()) return;
    const std::size_t nv = mesh.positions.size();
    if (nv <= kChunk) {
        write_mesh(mesh.positions.data(), mesh.coverage.data(), nv, mesh.indices.data(), mesh.indices.size(), color, {});
        return;
    }
    const ImVec2 uv = list_->_Data->TexUvWhitePixel;
    // Maps a mesh vertex to its place in the current chunk, -1 when it has none. The vector stays
    // as large as the largest mesh so far, so just its first `nv` entries are reset for each
    // chunk.
    if (remap_.size() < nv) remap_.resize(nv);
    std::size_t tri = 0;
    const std::size_t ntri = mesh.indices.size() / 3;
    while (tri < ntri) {
        // Gather up to kChunk distinct vertices for this chunk.
        std::fill(remap_.begin(), remap_.begin() + static_cast<std::ptrdiff_t>(nv), -1);
        std::vector<std::uint32_t> verts;
        std::vector<ImDrawIdx> idx;
        const std::size_t first = tri;
        for (; tri < ntri; ++tri) {
            std::size_t need = 0;
            for (int k = 0; k < 3; ++k) need += remap_[mesh.indices[tri * 3 + static_cast<std::size_t>(k)]] < 0 ? 1 : 0;
            // A triangle is never split. With 59,998 vertices gathered, one that needs two new
            // ones still fits and one that needs three opens the next chunk. `tri > first` makes
            // each chunk take at least one triangle, so the outer loop ends. Vertices shared
            // across chunks are written again in each.
            if (verts.size() + need > kChunk && tri > first) break;
            for (int k = 0; k < 3; ++k) {
                const std::uint32_t v = mesh.indices[tri * 3 + static_cast<std::size_t>(k)];
                if (remap_[v] < 0) {
                    remap_[v] = static_cast<std::int32_t>(verts.size());
                    verts.push_back(v);
                }
                idx.push_back(static_cast<ImDrawIdx>(remap_[v]));
            }
        }
        list_->PrimReserve(static_cast<int>(idx.size()), static_cast<int>(verts.size()));
        const auto base = static_cast<ImDrawIdx>(list_->_VtxCurrentIdx);
        for (std::uint32_t v : verts) {
            const Point p = to_device(mesh.positions[v]);
            list_->PrimWriteVtx({p.x, p.y}, uv, to_u32(color, mesh.coverage[v]));
        }
        for (ImDrawIdx i : idx) list_->PrimWriteIdx(static_cast<ImDrawIdx>(base + i));
    }
}

// `write_kept` copies KeptVertex bytes over ImDrawVert, so position, texture coordinate and colour
// must sit at the same offsets; a changed ImGui vertex layout stops the build here.
static_assert(sizeof(ImDrawVert) == 20 && offsetof(ImDrawVert, pos) == 0 && offsetof(ImDrawVert, uv) == 8 &&
              offsetof(ImDrawVert, col) == 16);

// Finds or makes the cached vertices of a batch and brings them up to date. The batch's address
// serves as a key and is compared, not followed. The reference returned holds until the next call,
// which may grow `kept_` or reuse the slot.
ImGuiRenderer::KeptCopy& ImGuiRenderer::kept_copy(const MeshBatch& batch) {
    constexpr std::size_t kCopies = 4;
    ++fills_;
    KeptCopy* copy = nullptr;
    for (KeptCopy& c : kept_)
        if (c.batch == &batch) copy = &c;
    if (copy == nullptr) {
        if (kept_.size() < kCopies) {
            copy = &kept_.emplace_back();
        } else {
            // All slots are taken, so the one filled longest ago is reused; `fills_` counts calls
            // and serves as the clock.
            copy = &*std::min_element(kept_.begin(), kept_.end(),
                                      [](const KeptCopy& a, const KeptCopy& b) { return a.last_used < b.last_used; });
        }
        copy->batch = &batch;
        copy->generation = 0;
    }
    copy->last_used = fills_;
    const ImVec2 uv = list_->_Data->TexUvWhitePixel;
    // Scale and white pixel are baked into each kept vertex, so a change in either discards them
    // all, as does a new generation or a batch with fewer pieces than were converted.
    if (copy->generation != batch.generation.value() || copy->scale != scale_ || copy->u != uv.x || copy->v != uv.y ||
        copy->pieces > batch.piece_count()) {
        copy->generation = batch.generation.value();
        copy->scale = scale_;
        copy->u = uv.x, copy->v = uv.y;
        copy->pieces = copy->known = copy->last_count = 0;
        copy->vertices.resize(0);
    }
    if (copy->frame != frame_) {
        // With 10 pieces first drawn in frame 1, `known` is 0 and nothing is converted. In frame 2
        // it becomes 10 and those are converted; if the batch has grown to 12 by then, the last
        // two are left to `write_new` until the next frame.
        copy->known = copy->last_count;
        copy->frame = frame_;
    }
    copy->last_count = batch.piece_count();
    // Pieces drawn in an earlier frame and not converted yet.
    if (copy->pieces < copy->known) {
        // Sized for the whole batch so that a kept vertex has the same index as its batch vertex.
        // Growing keeps the pieces converted before.
        copy->vertices.resize(batch.positions.size());
        KeptVertex* v = copy->vertices.data();
        const Point* pos = batch.positions.data();
        const float* cov = batch.coverage.data();
        for (std::uint32_t k = copy->pieces; k < copy->known; ++k) {
            const MeshBatch::Piece& p = batch.pieces[k];
            const ImU32 full = to_u32(p.color), none = to_u32(p.color, 0);
            for (std::uint32_t i = p.first_vertex; i < p.first_vertex + p.vertex_count; ++i) {
                const float c = cov[i];
                // Neither the translation nor the caller's offset and factor go in, so a batch
                // that is scrolled or scaled by `factor` reuses its copy.
                v[i] = {pos[i].x * scale_, pos[i].y * scale_, uv.x, uv.y,
                        c == 1 ? full : c == 0 ? none : with_coverage(full, p.color.a, c)};
            }
        }
    }
    copy->pieces = copy->known;
    return *copy;
}

// Takes everything from the first piece's start to the last one's end in one block, so the pieces
// have to lie one after another in the batch's vertices and indices, and below `copy.pieces`.
void ImGuiRenderer::write_kept(const KeptCopy& copy, const MeshBatch& batch, std::uint32_t first, std::uint32_t last,
                               Vector offset, float factor) {
    if (first >= last) return;
    const MeshBatch::Piece& a = batch.pieces[first];
    const MeshBatch::Piece& b = batch.pieces[last - 1];
    const std::uint32_t v0 = a.first_vertex, v1 = b.first_vertex + b.vertex_count;
    const std::uint32_t i0 = a.first_index, i1 = b.first_index + b.index_count;
    if (v1 == v0) return;
    list_->PrimReserve(static_cast<int>(i1 - i0), static_cast<int>(v1 - v0));
    const float dx = (offset.x + offset_.x) * scale_, dy = (offset.y + offset_.y) * scale_;
    ImDrawVert* to = list_->_VtxWritePtr;
    std::memcpy(static_cast<void*>(to), copy.vertices.data() + v0, sizeof(KeptVertex) * (v1 - v0));
    if (factor == 1) {
        for (std::uint32_t i = 0; i < v1 - v0; ++i) {
            to[i].pos.x += dx;
            to[i].pos.y += dy;
        }
    } else {
        for (std::uint32_t i = 0; i < v1 - v0; ++i) {
            // The factor scales about the batch's origin and the move comes after it: a kept x of
            // 100 with factor 1.5 and `dx` 20 lands at 170.
            to[i].pos.x = to[i].pos.x * factor + dx;
            to[i].pos.y = to[i].pos.y * factor + dy;
        }
    }
    // Indices count from the batch's first vertex; the draw list's from `_VtxCurrentIdx` at `v0`.
    const std::uint32_t shift = static_cast<std::uint32_t>(list_->_VtxCurrentIdx) - v0;
    const std::uint32_t* idx = batch.indices.data() + i0;
    ImDrawIdx* out = list_->_IdxWritePtr;
    // `shift` may wrap below zero, and the unsigned addition wraps back: with `v0` 500 and a
    // current index of 100, batch index 520 becomes 120.
    for (std::uint32_t i = 0; i < i1 - i0; ++i) out[i] = static_cast<ImDrawIdx>(idx[i] + shift);
    list_->_VtxWritePtr += v1 - v0;
    list_->_IdxWritePtr += i1 - i0;
    list_->_VtxCurrentIdx += v1 - v0;
    peak_vertices_ = std::max(peak_vertices_, list_->VtxBuffer.Size);
    peak_indices_ = std::max(peak_indices_, list_->IdxBuffer.Size);
}

// Gives the same vertices as `write_kept` without going through the copy, for pieces that may
// change before they are drawn again.
void ImGuiRenderer::write_new(const MeshBatch& batch, std::uint32_t first, std::uint32_t last, Vector offset,
                              float factor) {
    if (first >= last) return;
    const MeshBatch::Piece& a = batch.pieces[first];
    const MeshBatch::Piece& b = batch.pieces[last - 1];
    const std::uint32_t v0 = a.first_vertex, i0 = a.first_index;
    const std::uint32_t nv = b.first_vertex + b.vertex_count - v0, ni = b.first_index + b.index_count - i0;
    if (nv == 0) return;
    list_->PrimReserve(static_cast<int>(ni), static_cast<int>(nv));
    const ImVec2 uv = list_->_Data->TexUvWhitePixel;
    const float dx = (offset.x + offset_.x) * scale_, dy = (offset.y + offset_.y) * scale_, scale = scale_;
    ImDrawVert* v = list_->_VtxWritePtr;
    const Point* pos = batch.positions.data();
    const float* cov = batch.coverage.data();
    // The two last colours converted (a line and its halo, a symbol's rim and fill alternate).
    struct Converted {
        Color color;
        ImU32 full, none;
    };
    const auto same = [](Color x, Color y) { return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a; };
    const Converted opening{a.color, to_u32(a.color), to_u32(a.color, 0)};
    Converted recent[2] = {opening, opening};
    for (std::uint32_t k = first; k < last; ++k) {
        const MeshBatch::Piece& p = batch.pieces[k];
        // `recent[0]` is the colour in use. For A, B, A, B the colours are converted once and then
        // just swapped; a third colour replaces the older of the two, since the swap has put that
        // one in front.
        if (!same(p.color, recent[0].color)) {
            std::swap(recent[0], recent[1]);
            if (!same(p.color, recent[0].color)) recent[0] = {p.color, to_u32(p.color), to_u32(p.color, 0)};
        }
        const float alpha = recent[0].color.a;
        const ImU32 full = recent[0].full, none = recent[0].none;
        const std::uint32_t end = p.first_vertex + p.vertex_count;
        // `v` runs on from piece to piece, so it fills the reserved block exactly when the pieces'
        // vertices follow each other without gaps.
        for (std::uint32_t i = p.first_vertex; i < end; ++i, ++v) {
            v->pos = {pos[i].x * scale * factor + dx, pos[i].y * scale * factor + dy};
            v->uv = uv;
            const float c = cov[i];
            v->col = c == 1 ? full : c == 0 ? none : with_coverage(full, alpha, c);
        }
    }
    // The batch's indices count from its first vertex; the draw list's from `_VtxCurrentIdx` at `v0`.
    const std::uint32_t shift = static_cast<std::uint32_t>(list_->_VtxCurrentIdx) - v0;
    const std::uint32_t* idx = batch.indices.data() + i0;
    ImDrawIdx* out = list_->_IdxWritePtr;
    for (std::uint32_t i = 0; i < ni; ++i) out[i] = static_cast<ImDrawIdx>(idx[i] + shift);
    list_->_VtxWritePtr += nv;
    list_->_IdxWritePtr += ni;
    list_->_VtxCurrentIdx += nv;
    peak_vertices_ = std::max(peak_vertices_, list_->VtxBuffer.Size);
    peak_indices_ = std::max(peak_indices_, list_->IdxBuffer.Size);
}

void ImGuiRenderer::fill_mesh_pieces(const MeshBatch& batch, const std::vector<MeshBatch::Range>& ranges,
                                     Vector offset, float factor) {
    if (list_ == nullptr || !drawing_) return;
    // Called once per fill, before the ranges, because it decides where converted pieces end and
    // new ones begin.
    const KeptCopy& copy = kept_copy(batch);
    for (const MeshBatch::Range& r : ranges) {
        // Runs of consecutive pieces under kChunk vertices, each run written at once: copied when
        // converted, written from the batch itself when not (yet).
        const std::uint32_t end = r.first + r.count;
        std::uint32_t run = r.first, run_vertices = 0;
        bool run_new = false;
        for (std::uint32_t k = r.first; k < end; ++k) {
            const MeshBatch::Piece& p = batch.pieces[k];
            const bool fresh = k >= copy.pieces;
            // A run ends at an oversized piece, at the change from converted to new, or when the
            // next piece would pass kChunk. With 10 pieces converted, a range of pieces 6 to 13
            // becomes a copied run of 6 to 9 and a new run of 10 to 13. A run that is still empty
            // is ignored by both writers.
            if (p.vertex_count > kChunk || fresh != run_new || run_vertices + p.vertex_count > kChunk) {
                if (run_new) write_new(batch, run, k, offset, factor);
                else write_kept(copy, batch, run, k, offset, factor);
                run = k, run_vertices = 0, run_new = fresh;
            }
            if (p.vertex_count > kChunk) {
                Mesh m;
                // Too large for one base index, so the piece goes through `fill_mesh`, which
                // splits it. That takes neither offset nor factor, so they are handed over here;
                // the translation is added there.
                batch.piece_mesh(k, offset, m, factor);
                fill_mesh(m, p.color);
                run = k + 1;
                continue;
            }
            run_vertices += p.vertex_count;
        }
        if (run_new) write_new(batch, run, end, offset, factor);
        else write_kept(copy, batch, run, end, offset, factor);
    }
}

void ImGuiRenderer::draw_image(const ImageHandle& image, Rect bounds, float opacity) {
    if (list_ == nullptr || !drawing_ || !textures_ || image.empty()) return;
    void* tex = textures_(image);
    if (tex == nullptr) return;
    const Point a = to_device(bounds.position());
    // The white tint leaves the image's colours alone and carries the opacity. Unlike a quad's,
    // these bounds are not rounded to whole pixels.
    list_->AddImage(tex, {a.x, a.y}, {a.x + dev(bounds.width), a.y + dev(bounds.height)}, {0, 0}, {1, 1},
                    to_u32(Color::white(), opacity));
}

void ImGuiRenderer::push_clip(Rect r) {
    // Stored in absolute coordinates, so later translations do not move it, and cut to the
    // enclosing clip, so a nested clip can't reach outside its parent.
    const Rect abs = r.translated(offset_).intersection(clips_.back());
    clips_.push_back(abs);
    // Through ImGui so that its items (the text editor) are clipped too; it pushes onto `list_`.
    if (list_ != nullptr) ImGui::PushClipRect({abs.x * scale_, abs.y * scale_}, {abs.right() * scale_, abs.bottom() * scale_}, true);
}

void ImGuiRenderer::pop_clip() {
    // The viewport entry is never popped. A surplus call returns before touching ImGui's stack
    // too, which keeps the two in step.
    if (clips_.size() <= 1) return;
    clips_.pop_back();
    if (list_ != nullptr) ImGui::PopClipRect();
}

// Given back in the caller's translated coordinates: under a translation of (0, -50), an absolute
// clip from y 0 to 100 reads as 50 to 150.
Rect ImGuiRenderer::clip() const { return clips_.back().translated(-offset_); }

void ImGuiRenderer::push_translation(Vector v) {
    // The old offset is saved rather than subtracted again later, so popping restores it exactly,
    // with no rounding left over.
    offsets_.push_back(offset_);
    offset_ = offset_ + v;
}

void ImGuiRenderer::pop_translation() {
    if (offsets_.empty()) return;
    offset_ = offsets_.back();
    offsets_.pop_back();
}

}  // namespace melvora::ui::backend
