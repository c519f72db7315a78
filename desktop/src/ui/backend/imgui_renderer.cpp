#include "ui/backend/imgui_renderer.hpp"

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

ImU32 to_u32(Color c, float alpha = 1) {
    // Rounded half away from zero, as lround does, for the non-negative values here.
    auto ch = [](float v) { return static_cast<ImU32>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return IM_COL32(ch(c.r), ch(c.g), ch(c.b), ch(c.a * alpha));
}
ImVec4 to_vec4(Color c) { return {c.r, c.g, c.b, c.a}; }
// `to_u32(c, coverage)` from `to_u32(c)` and c's alpha, without a call (a vertex loop keeps its registers).
inline ImU32 with_coverage(ImU32 full, float alpha, float coverage) {
    float a = alpha * coverage;
    a = a < 0 ? 0.0f : a > 1 ? 1.0f : a;
    return (full & ~IM_COL32_A_MASK) | (static_cast<ImU32>(a * 255.0f + 0.5f) << IM_COL32_A_SHIFT);
}

// Decodes one UTF-8 character; returns its length (1 for invalid bytes, giving U+FFFD).
unsigned decode(std::string_view s, std::size_t i, unsigned& out) {
    unsigned int c = 0;
    const int n = ImTextCharFromUtf8(&c, s.data() + i, s.data() + s.size());
    out = c;
    return n > 0 ? static_cast<unsigned>(n) : 1u;
}

// The same for the well-formed two- and three-byte characters, without the call.
unsigned decode_fast(std::string_view s, std::size_t i, unsigned& out) {
    const auto byte = [&](std::size_t k) { return k < s.size() ? static_cast<unsigned char>(s[k]) : 0u; };
    const unsigned b = byte(i);
    if (b >= 0xC2 && b <= 0xDF && (byte(i + 1) & 0xC0) == 0x80) {
        out = ((b & 0x1F) << 6) | (byte(i + 1) & 0x3F);
        return 2;
    }
    if (((b >= 0xE1 && b <= 0xEC) || b == 0xEE || b == 0xEF) && (byte(i + 1) & 0xC0) == 0x80 &&
        (byte(i + 2) & 0xC0) == 0x80) {
        out = ((b & 0x0F) << 12) | ((byte(i + 1) & 0x3F) << 6) | (byte(i + 2) & 0x3F);
        return 3;
    }
    return decode(s, i, out);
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
    const auto base = static_cast<unsigned>(list._VtxCurrentIdx);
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
            const float inv2 = std::min(1.0f / d2, 100.0f);
            dm_x *= inv2;
            dm_y *= inv2;
        }
        dm_x *= half_fringe;
        dm_y *= half_fringe;
        const ImVec2 p = points[i1];
        list.PrimWriteVtx({p.x - dm_x, p.y - dm_y}, uv, col);
        list.PrimWriteVtx({p.x + dm_x, p.y + dm_y}, uv, col_trans);
        list.PrimWriteVtx({std::clamp(p.x, hole_min.x, hole_max.x), std::clamp(p.y, hole_min.y, hole_max.y)}, uv, col);
    }
    for (int i0 = n - 1, i1 = 0; i1 < n; i0 = i1++) {
        const auto in0 = static_cast<ImDrawIdx>(base + 3 * i0), in1 = static_cast<ImDrawIdx>(base + 3 * i1);
        const auto out0 = static_cast<ImDrawIdx>(in0 + 1), out1 = static_cast<ImDrawIdx>(in1 + 1);
        const auto h0 = static_cast<ImDrawIdx>(in0 + 2), h1 = static_cast<ImDrawIdx>(in1 + 2);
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
    ++frame_;
    scale_ = scale;
    offset_ = {};
    offsets_.clear();
    clips_.clear();
    clips_.push_back({0, 0, viewport.width, viewport.height});
}

ImFont* ImGuiRenderer::font_for(float size) const { return fonts_.pick(size * fonts_.scale()); }

std::vector<ImGuiRenderer::Line> ImGuiRenderer::break_lines(std::string_view text, float size, float max_width,
                                                            Wrapping wrapping) const {
    std::vector<Line> lines;
    ImFont* font = font_for(size);
    if (font == nullptr) return lines;
    // Advances in logical pixels.
    const float unit = size / font->FontSize;
    const bool wrap = wrapping != Wrapping::None && std::isfinite(max_width);
    std::size_t begin = 0, i = 0;
    float width = 0;
    std::size_t last_space = std::string_view::npos;  // index of a break opportunity
    float width_at_space = 0;
    while (i < text.size()) {
        unsigned c = 0;
        const unsigned n = decode(text, i, c);
        if (c == '\n') {
            lines.push_back({begin, i, width});
            i += n;
            begin = i;
            width = 0;
            last_space = std::string_view::npos;
            continue;
        }
        const float adv = font->GetCharAdvance(static_cast<ImWchar>(c)) * unit;
        const bool space = c == ' ' || c == '\t';
        if (wrap && !space && width + adv > max_width + 0.01f && i > begin) {
            const bool word_ok = wrapping != Wrapping::Glyph && last_space != std::string_view::npos;
            if (word_ok) {
                lines.push_back({begin, last_space, width_at_space});
                // Skip the blanks at the break.
                std::size_t j = last_space;
                while (j < text.size() && (text[j] == ' ' || text[j] == '\t')) ++j;
                begin = j;
                width = 0;
                for (std::size_t m = j; m < i;) {
                    unsigned cc = 0;
                    const unsigned nn = decode(text, m, cc);
                    width += font->GetCharAdvance(static_cast<ImWchar>(cc)) * unit;
                    m += nn;
                }
                last_space = std::string_view::npos;
            } else if (wrapping != Wrapping::Word) {
                lines.push_back({begin, i, width});
                begin = i;
                width = 0;
            }
        }
        if (space && i > begin) {
            if (last_space == std::string_view::npos || text[i - 1] != ' ') {
                last_space = i;
                width_at_space = width;
            }
        }
        width += adv;
        i += n;
    }
    // Trailing blanks do not count towards the width.
    float w = width;
    std::size_t end = text.size();
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t')) {
        --end;
        w -= font->GetCharAdvance(' ') * unit;
    }
    lines.push_back({begin, text.size(), std::max(0.0f, w)});
    return lines;
}

const float* ImGuiRenderer::ascii_advances(const ImFont* font, float size) {
    AsciiAdvances& a = ascii_;
    if (a.font != font || a.size != size || a.font_size != font->FontSize || a.glyphs != font->IndexAdvanceX.Data) {
        const float unit = size / font->FontSize;
        for (unsigned c = 0; c < 128; ++c) a.advance[c] = font->GetCharAdvance(static_cast<ImWchar>(c)) * unit;
        a.font = font, a.size = size, a.font_size = font->FontSize, a.glyphs = font->IndexAdvanceX.Data;
    }
    return a.advance;
}

Size ImGuiRenderer::measure_text(std::string_view text, float size, float line_height, float max_width,
                                 Wrapping wrapping) {
    // Most texts are one short line: sum the advances without breaking into lines.
    if (ImFont* font = font_for(size)) {
        const float unit = size / font->FontSize;
        const float* ascii = ascii_advances(font, size);
        float w = 0;
        bool simple = true;
        for (std::size_t i = 0; i < text.size();) {
            const unsigned char b = static_cast<unsigned char>(text[i]);
            if (b < 0x80) {
                if (b == '\n') {
                    simple = false;
                    break;
                }
                w += ascii[b];
                ++i;
                continue;
            }
            unsigned c = 0;
            i += decode_fast(text, i, c);
            w += font->GetCharAdvance(static_cast<ImWchar>(c)) * unit;
        }
        if (simple && (wrapping == Wrapping::None || w <= max_width + 0.01f)) {
            std::size_t end = text.size();
            while (end > 0 && text[end - 1] == ' ') {
                --end;
                w -= ascii[static_cast<unsigned char>(' ')];
            }
            return {std::max(0.0f, w), line_height};
        }
    }
    const std::vector<Line> lines = break_lines(text, size, max_width, wrapping);
    float w = 0;
    for (const Line& l : lines) w = std::max(w, l.width);
    return {w, line_height * static_cast<float>(std::max<std::size_t>(1, lines.size()))};
}

void ImGuiRenderer::fill_quad(const Quad& q) {
    if (list_ == nullptr) return;
    const Point a = to_device(q.bounds.position());
    ImVec2 mn{std::round(a.x), std::round(a.y)};
    ImVec2 mx{std::round(a.x + dev(q.bounds.width)), std::round(a.y + dev(q.bounds.height))};
    const auto& rc = q.border.radius.corners;
    float radius = 0;
    ImDrawFlags flags = ImDrawFlags_RoundCornersNone;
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
        const int layers = std::clamp(static_cast<int>(std::ceil(blur / 1.5f)), 1, 10);
        const ImVec2 off{dev(q.shadow.offset.x), dev(q.shadow.offset.y)};
        // Under an opaque background only the ring outside the card shows. The hole, the same for
        // every layer, is the card and its shadow's offset box in common, a radius and a pixel in
        // from both: inside the card's and each layer's rounded outline, clear of their fringes.
        const ImVec2 hole_min{mn.x + r + 1 + std::max(0.0f, off.x), mn.y + r + 1 + std::max(0.0f, off.y)};
        const ImVec2 hole_max{mx.x - r - 1 + std::min(0.0f, off.x), mx.y - r - 1 + std::min(0.0f, off.y)};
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
        list_->AddRect({mn.x + w / 2, mn.y + w / 2}, {mx.x - w / 2, mx.y - w / 2}, to_u32(q.border.color),
                       std::max(0.0f, r - w / 2), flags, w);
    }
}

void ImGuiRenderer::draw_text(std::string_view text, Rect bounds, const TextStyle& style) {
    if (list_ == nullptr || text.empty()) return;
    ImFont* font = font_for(style.size);
    if (font == nullptr) return;
    const std::vector<Line> lines = break_lines(text, style.size, bounds.width, style.wrapping);
    const float total = style.line_height * static_cast<float>(lines.size());
    float y = bounds.y;
    if (style.align_y == Alignment::Center) y += (bounds.height - total) / 2;
    if (style.align_y == Alignment::End) y += bounds.height - total;
    const ImU32 col = to_u32(style.color);
    const float px = dev(style.size);
    const Rect visible = clip();
    for (const Line& l : lines) {
        const float top = y;
        y += style.line_height;
        if (top > visible.bottom() || top + style.line_height < visible.y) continue;
        float x = bounds.x;
        if (style.align_x == Alignment::Center) x += (bounds.width - l.width) / 2;
        if (style.align_x == Alignment::End) x += bounds.width - l.width;
        const Point p = to_device({x, top + (style.line_height - style.size) / 2});
        list_->AddText(font, px, {std::round(p.x), std::round(p.y)}, col, text.data() + l.begin, text.data() + l.end);
    }
}

namespace {
constexpr std::size_t kChunk = 60000;  // vertices written under one base index
}  // namespace

void ImGuiRenderer::write_mesh(const Point* positions, const float* coverage, std::size_t vertices,
                               const std::uint32_t* indices, std::size_t index_count, Color color, Vector offset) {
    list_->PrimReserve(static_cast<int>(index_count), static_cast<int>(vertices));
    const ImVec2 uv = list_->_Data->TexUvWhitePixel;
    const ImU32 full = to_u32(color), none = to_u32(color, 0);
    const float dx = (offset.x + offset_.x) * scale_, dy = (offset.y + offset_.y) * scale_;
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
    peak_vertices_ = std::max(peak_vertices_, list_->VtxBuffer.Size);
    peak_indices_ = std::max(peak_indices_, list_->IdxBuffer.Size);
}

void ImGuiRenderer::fill_mesh(const Mesh& mesh, Color color) {
    if (list_ == nullptr || mesh.empty()) return;
    const std::size_t nv = mesh.positions.size();
    if (nv <= kChunk) {
        write_mesh(mesh.positions.data(), mesh.coverage.data(), nv, mesh.indices.data(), mesh.indices.size(), color, {});
        return;
    }
    const ImVec2 uv = list_->_Data->TexUvWhitePixel;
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

static_assert(sizeof(ImDrawVert) == 20 && offsetof(ImDrawVert, pos) == 0 && offsetof(ImDrawVert, uv) == 8 &&
              offsetof(ImDrawVert, col) == 16);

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
            copy = &*std::min_element(kept_.begin(), kept_.end(),
                                      [](const KeptCopy& a, const KeptCopy& b) { return a.last_used < b.last_used; });
        }
        copy->batch = &batch;
        copy->generation = 0;
    }
    copy->last_used = fills_;
    const ImVec2 uv = list_->_Data->TexUvWhitePixel;
    if (copy->generation != batch.generation.value() || copy->scale != scale_ || copy->u != uv.x || copy->v != uv.y ||
        copy->pieces > batch.piece_count()) {
        copy->generation = batch.generation.value();
        copy->scale = scale_;
        copy->u = uv.x, copy->v = uv.y;
        copy->pieces = copy->known = copy->last_count = 0;
        copy->vertices.resize(0);
    }
    if (copy->frame != frame_) {
        copy->known = copy->last_count;
        copy->frame = frame_;
    }
    copy->last_count = batch.piece_count();
    // Pieces drawn in an earlier frame and not converted yet.
    if (copy->pieces < copy->known) {
        copy->vertices.resize(batch.positions.size());
        KeptVertex* v = copy->vertices.data();
        const Point* pos = batch.positions.data();
        const float* cov = batch.coverage.data();
        for (std::uint32_t k = copy->pieces; k < copy->known; ++k) {
            const MeshBatch::Piece& p = batch.pieces[k];
            const ImU32 full = to_u32(p.color), none = to_u32(p.color, 0);
            for (std::uint32_t i = p.first_vertex; i < p.first_vertex + p.vertex_count; ++i) {
                const float c = cov[i];
                v[i] = {pos[i].x * scale_, pos[i].y * scale_, uv.x, uv.y,
                        c == 1 ? full : c == 0 ? none : with_coverage(full, p.color.a, c)};
            }
        }
    }
    copy->pieces = copy->known;
    return *copy;
}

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
            to[i].pos.x = to[i].pos.x * factor + dx;
            to[i].pos.y = to[i].pos.y * factor + dy;
        }
    }
    // Indices count from the batch's first vertex; the draw list's from `_VtxCurrentIdx` at `v0`.
    const std::uint32_t shift = static_cast<std::uint32_t>(list_->_VtxCurrentIdx) - v0;
    const std::uint32_t* idx = batch.indices.data() + i0;
    ImDrawIdx* out = list_->_IdxWritePtr;
    for (std::uint32_t i = 0; i < i1 - i0; ++i) out[i] = static_cast<ImDrawIdx>(idx[i] + shift);
    list_->_VtxWritePtr += v1 - v0;
    list_->_IdxWritePtr += i1 - i0;
    list_->_VtxCurrentIdx += v1 - v0;
    peak_vertices_ = std::max(peak_vertices_, list_->VtxBuffer.Size);
    peak_indices_ = std::max(peak_indices_, list_->IdxBuffer.Size);
}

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
        if (!same(p.color, recent[0].color)) {
            std::swap(recent[0], recent[1]);
            if (!same(p.color, recent[0].color)) recent[0] = {p.color, to_u32(p.color), to_u32(p.color, 0)};
        }
        const float alpha = recent[0].color.a;
        const ImU32 full = recent[0].full, none = recent[0].none;
        const std::uint32_t end = p.first_vertex + p.vertex_count;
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
    if (list_ == nullptr) return;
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
            if (p.vertex_count > kChunk || fresh != run_new || run_vertices + p.vertex_count > kChunk) {
                if (run_new) write_new(batch, run, k, offset, factor);
                else write_kept(copy, batch, run, k, offset, factor);
                run = k, run_vertices = 0, run_new = fresh;
            }
            if (p.vertex_count > kChunk) {
                Mesh m;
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
    if (list_ == nullptr || !textures_ || image.empty()) return;
    void* tex = textures_(image);
    if (tex == nullptr) return;
    const Point a = to_device(bounds.position());
    list_->AddImage(tex, {a.x, a.y}, {a.x + dev(bounds.width), a.y + dev(bounds.height)}, {0, 0}, {1, 1},
                    to_u32(Color::white(), opacity));
}

void ImGuiRenderer::push_clip(Rect r) {
    const Rect abs = r.translated(offset_).intersection(clips_.back());
    clips_.push_back(abs);
    // Through ImGui so that its items (the text editor) are clipped too; it pushes onto `list_`.
    if (list_ != nullptr) ImGui::PushClipRect({abs.x * scale_, abs.y * scale_}, {abs.right() * scale_, abs.bottom() * scale_}, true);
}

void ImGuiRenderer::pop_clip() {
    if (clips_.size() <= 1) return;
    clips_.pop_back();
    if (list_ != nullptr) ImGui::PopClipRect();
}

Rect ImGuiRenderer::clip() const { return clips_.back().translated(-offset_); }

void ImGuiRenderer::push_translation(Vector v) {
    offsets_.push_back(offset_);
    offset_ = offset_ + v;
}

void ImGuiRenderer::pop_translation() {
    if (offsets_.empty()) return;
    offset_ = offsets_.back();
    offsets_.pop_back();
}

namespace {
struct SyncData {
    std::string_view value;
    std::string* last_emitted;
    enum class Caret : std::uint8_t { Keep, End, SelectAll } caret;
    std::string typed;  ///< text typed in the frame the field takes the focus, which ImGui drops then
};


// Puts the application's value back into the editor when the application did not take an edit.
int sync_callback(ImGuiInputTextCallbackData* data) {
    auto* sync = static_cast<SyncData*>(data->UserData);
    const std::string_view buf(data->Buf, static_cast<std::size_t>(data->BufTextLen));
    if (sync->last_emitted != nullptr && buf == *sync->last_emitted && buf != sync->value) {
        data->DeleteChars(0, data->BufTextLen);
        data->InsertChars(0, sync->value.data(), sync->value.data() + sync->value.size());
        // The edit goes on from the application's text: typing back what was sent is an edit.
        *sync->last_emitted = sync->value;
    }
    // Taking the focus from the toolkit: the caret at the end, or the whole text selected (Tab).
    if (sync->caret == SyncData::Caret::End) {
        data->CursorPos = data->SelectionStart = data->SelectionEnd = data->BufTextLen;
    } else if (sync->caret == SyncData::Caret::SelectAll) {
        data->SelectionStart = 0;
        data->CursorPos = data->SelectionEnd = data->BufTextLen;
    }
    if (sync->caret != SyncData::Caret::Keep && !sync->typed.empty()) {
        if (data->SelectionStart != data->SelectionEnd) {
            const int from = std::min(data->SelectionStart, data->SelectionEnd);
            data->DeleteChars(from, std::max(data->SelectionStart, data->SelectionEnd) - from);
            data->CursorPos = from;
        }
        data->InsertChars(data->CursorPos, sync->typed.data(), sync->typed.data() + sync->typed.size());
        data->SelectionStart = data->SelectionEnd = data->CursorPos;
        sync->typed.clear();
    }
    sync->caret = SyncData::Caret::Keep;
    return 0;
}
}  // namespace

TextEditResult ImGuiRenderer::edit_text(const TextEditRequest& req) {
    TextEditResult result;
    if (list_ == nullptr) return result;
    ImFont* font = font_for(req.size);
    static std::string scratch;
    std::string& last_emitted = req.last_emitted != nullptr ? *req.last_emitted : scratch;
    ImGuiContext& g = *GImGui;

    const Point a = to_device(req.bounds.position());
    ImGui::PushID(static_cast<int>(req.id & 0x7FFFFFFF));
    ImGui::SetCursorScreenPos({std::round(a.x), std::round(a.y)});
    ImGui::PushFont(font);
    const float device_size = dev(req.size);
    ImGui::SetWindowFontScale(font != nullptr ? device_size / font->FontSize : 1.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, {0, std::max(0.0f, (dev(req.line_height) - device_size) / 2)});
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0);
    ImGui::PushStyleVar(ImGuiStyleVar_DisabledAlpha, 1);
    ImGui::PushStyleColor(ImGuiCol_FrameBg, 0u);
    ImGui::PushStyleColor(ImGuiCol_FrameBgHovered, 0u);
    ImGui::PushStyleColor(ImGuiCol_FrameBgActive, 0u);
    ImGui::PushStyleColor(ImGuiCol_Text, to_vec4(req.value_color));
    ImGui::PushStyleColor(ImGuiCol_TextDisabled, to_vec4(req.placeholder_color));
    ImGui::PushStyleColor(ImGuiCol_TextSelectedBg, to_vec4(req.selection_color));
    ImGui::SetNextItemWidth(dev(req.bounds.width));

    const bool disabled = !req.enabled || !req.pointer_allowed;
    // The toolkit owns the focus; ImGui's active item follows it. A field losing the focus stops
    // editing before it sees this frame's input; a field taking it starts editing in this very
    // frame, as if ImGui's navigation activated it (its own press activates it otherwise, with
    // the caret where the pointer is).
    const ImGuiID item = ImGui::GetID("##edit");
    const bool was_active = g.ActiveId == item;
    if (was_active && (!req.focused || disabled)) ImGui::ClearActiveID();
    const ImVec2 item_min{std::round(a.x), std::round(a.y)};
    const ImVec2 item_max{item_min.x + dev(req.bounds.width), item_min.y + dev(req.bounds.height)};
    const bool pressed_here = ImGui::IsMouseClicked(ImGuiMouseButton_Left) && ImGui::IsMouseHoveringRect(item_min, item_max);
    const bool activating = req.focused && !disabled && !was_active && !pressed_here;
    const ImGuiID saved_activate = g.NavActivateInputId;
    if (activating) g.NavActivateInputId = item;
    // An edit, however it starts (the focus, a press), starts from the application's text.
    if (!was_active) last_emitted = req.value;
    if (disabled) ImGui::BeginDisabled();

    std::string buffer(req.value);
    SyncData sync{req.value, &last_emitted,
                  !activating ? SyncData::Caret::Keep : req.select_all ? SyncData::Caret::SelectAll : SyncData::Caret::End,
                  {}};
    const ImGuiIO& io = ImGui::GetIO();
    if (activating && !(io.KeyCtrl && !io.KeyAlt)) {
        for (const ImWchar c : io.InputQueueCharacters) {
            char utf8[5];
            sync.typed += ImTextCharToUtf8(utf8, c);
        }
    }
    ImGuiInputTextFlags flags = ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_CallbackAlways;
    if (req.secure) flags |= ImGuiInputTextFlags_Password;
    std::string placeholder(req.placeholder);
    const bool enter = ImGui::InputTextWithHint("##edit", placeholder.c_str(), &buffer, flags, sync_callback, &sync);
    result.focused = ImGui::IsItemActive();
    result.pressed = !was_active && result.focused && pressed_here;
    if (activating) g.NavActivateInputId = saved_activate;
    if (disabled) ImGui::EndDisabled();

    ImGui::PopStyleColor(6);
    ImGui::PopStyleVar(3);
    ImGui::SetWindowFontScale(1);
    ImGui::PopFont();
    ImGui::PopID();

    if (!disabled && buffer != req.value) {
        result.changed = true;
        result.text = buffer;
        last_emitted = buffer;
    }
    if (!disabled && enter) {
        result.submitted = true;
        result.focused = req.focused;  // Enter ends ImGui's edit; the next frame takes it up again
    }
    return result;
}

}  // namespace melvora::ui::backend
