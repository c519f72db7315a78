#pragma once
// Drawings kept as meshes: a batch of one-colour pieces, a renderer that captures what is drawn
// into one, and the drawing of kept pieces again, moved.

#include "ui/core/renderer.hpp"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <limits>
#include <vector>

namespace melvora::ui {

/// Meshes kept to be drawn again, one colour each: the vertices and triangles of all the pieces in
/// a row (the batch's own mesh, its indices counting from the batch's first vertex). Pieces are
/// only appended until the next `clear`.
struct MeshBatch : Mesh {
    /// A number of its own for every batch and every clear of one (a copy takes a new one), so
    /// that a renderer keeping a converted copy of the pieces knows when it is stale.
    class Generation {
    public:
        Generation() : value_(next()) {}
        Generation(const Generation&) : value_(next()) {}
        Generation& operator=(const Generation&) {
            value_ = next();
            return *this;
        }
        ~Generation() = default;
        void renew() { value_ = next(); }
        [[nodiscard]] std::uint64_t value() const { return value_; }

    private:
        static std::uint64_t next() {
            static std::atomic<std::uint64_t> counter{0};
            return ++counter;
        }
        std::uint64_t value_;
    };

    struct Piece {
        std::uint32_t first_vertex = 0;
        std::uint32_t vertex_count = 0;
        std::uint32_t first_index = 0;
        std::uint32_t index_count = 0;
        Color color;
    };
    /// Consecutive pieces, [first, first + count).
    struct Range {
        std::uint32_t first = 0;
        std::uint32_t count = 0;
    };

    std::vector<Piece> pieces;
    Generation generation;

    void add(const Mesh& mesh, Color color) {
        pieces.push_back({static_cast<std::uint32_t>(positions.size()), static_cast<std::uint32_t>(mesh.positions.size()),
                          static_cast<std::uint32_t>(indices.size()), static_cast<std::uint32_t>(mesh.indices.size()),
                          color});
        const auto base = static_cast<std::uint32_t>(positions.size());
        positions.insert(positions.end(), mesh.positions.begin(), mesh.positions.end());
        coverage.insert(coverage.end(), mesh.coverage.begin(), mesh.coverage.end());
        const std::size_t i0 = indices.size();
        indices.insert(indices.end(), mesh.indices.begin(), mesh.indices.end());
        for (std::size_t i = i0; i < indices.size(); ++i) indices[i] += base;
    }
    /// Adds `shape` (a mesh of its own, indices from 0) moved by `offset` as a piece of `color`:
    /// one shape tessellated once and stamped in many places.
    void add_moved(const Mesh& shape, Vector offset, Color color) {
        const std::size_t v0 = positions.size(), i0 = indices.size();
        const std::size_t nv = shape.positions.size(), ni = shape.indices.size();
        pieces.push_back({static_cast<std::uint32_t>(v0), static_cast<std::uint32_t>(nv), static_cast<std::uint32_t>(i0),
                          static_cast<std::uint32_t>(ni), color});
        grow(positions, nv);
        grow(coverage, nv);
        grow(indices, ni);
        // Copied whole (no element set twice), then moved in place.
        positions.insert(positions.end(), shape.positions.begin(), shape.positions.end());
        coverage.insert(coverage.end(), shape.coverage.begin(), shape.coverage.end());
        indices.insert(indices.end(), shape.indices.begin(), shape.indices.end());
        Point* to = positions.data() + v0;
        for (std::size_t v = 0; v < nv; ++v) to[v] = {to[v].x + offset.x, to[v].y + offset.y};
        const auto base = static_cast<std::uint32_t>(v0);
        std::uint32_t* out = indices.data() + i0;
        for (std::size_t i = 0; i < ni; ++i) out[i] += base;
    }
    /// Where a piece tessellated straight into the batch's mesh starts.
    struct Mark {
        std::uint32_t vertex = 0;
        std::uint32_t index = 0;
    };
    [[nodiscard]] Mark mark() const {
        return {static_cast<std::uint32_t>(positions.size()), static_cast<std::uint32_t>(indices.size())};
    }
    /// Makes what was added to the mesh since `from` a piece of `color`.
    void close_piece(Mark from, Color color) {
        pieces.push_back({from.vertex, static_cast<std::uint32_t>(positions.size()) - from.vertex, from.index,
                          static_cast<std::uint32_t>(indices.size()) - from.index, color});
    }
    [[nodiscard]] std::uint32_t piece_count() const { return static_cast<std::uint32_t>(pieces.size()); }
    void clear() {
        positions.clear();
        coverage.clear();
        indices.clear();
        pieces.clear();
        generation.renew();
    }
    /// The piece `k` moved by `offset`, as a mesh of its own.
    /// Piece `k` alone, its points scaled by `factor` about the origin, then moved by `offset`.
    void piece_mesh(std::uint32_t k, Vector offset, Mesh& out, float factor = 1) const {
        const Piece& p = pieces[k];
        out.coverage.assign(coverage.begin() + p.first_vertex, coverage.begin() + p.first_vertex + p.vertex_count);
        out.positions.assign(positions.begin() + p.first_vertex, positions.begin() + p.first_vertex + p.vertex_count);
        Point* at = out.positions.data();
        for (std::uint32_t v = 0; v < p.vertex_count; ++v) at[v] = Point{at[v].x * factor, at[v].y * factor} + offset;
        out.indices.assign(indices.begin() + p.first_index, indices.begin() + p.first_index + p.index_count);
        const std::uint32_t first = p.first_vertex, count = p.index_count;  // read once: the writes may alias
        std::uint32_t* idx = out.indices.data();
        for (std::uint32_t i = 0; i < count; ++i) idx[i] -= first;
    }

private:
    // Room for `more`, doubling (a batch is built by many small appends).
    template <typename V>
    static void grow(V& v, std::size_t more) {
        if (v.size() + more > v.capacity()) v.reserve(std::max(v.size() + more, 2 * v.capacity()));
    }
};

/// Appends `r` to `ranges`, merged with the last one when they touch.
inline void push_range(std::vector<MeshBatch::Range>& ranges, MeshBatch::Range r) {
    if (r.count == 0) return;
    if (!ranges.empty() && ranges.back().first + ranges.back().count == r.first) {
        ranges.back().count += r.count;
        return;
    }
    ranges.push_back(r);
}

/// A renderer that draws kept pieces by itself, faster than a mesh at a time.
class BatchRenderer {
public:
    virtual void fill_mesh_pieces(const MeshBatch& batch, const std::vector<MeshBatch::Range>& ranges, Vector offset,
                                  float factor) = 0;

protected:
    ~BatchRenderer() = default;
};

/// Fills the pieces of `ranges` in order, scaled by `factor` about the origin and moved by
/// `offset`: by the renderer's own means when it has them, a mesh at a time otherwise.
inline void fill_mesh_pieces(Renderer& renderer, const MeshBatch& batch, const std::vector<MeshBatch::Range>& ranges,
                             Vector offset, float factor = 1) {
    if (auto* fast = dynamic_cast<BatchRenderer*>(&renderer)) {
        fast->fill_mesh_pieces(batch, ranges, offset, factor);
        return;
    }
    Mesh m;
    for (const MeshBatch::Range& r : ranges) {
        for (std::uint32_t k = r.first; k < r.first + r.count; ++k) {
            batch.piece_mesh(k, offset, m, factor);
            renderer.fill_mesh(m, batch.pieces[k].color);
        }
    }
}

/// Keeps the meshes drawn into a batch; boxes, text and images are not kept.
class MeshCapture final : public Renderer {
public:
    explicit MeshCapture(MeshBatch& batch) : batch_(batch) {}

    [[nodiscard]] Size measure_text(std::string_view, float, float line_height, float, Wrapping) override {
        return {0, line_height};
    }
    void fill_quad(const Quad&) override {}
    void draw_text(std::string_view, Rect, const TextStyle&) override {}
    void fill_mesh(const Mesh& mesh, Color color) override { batch_.add(mesh, color); }
    /// The batch, for a canvas frame to tessellate into straight.
    [[nodiscard]] MeshBatch& batch() const { return batch_; }
    void draw_image(const ImageHandle&, Rect, float) override {}
    void push_clip(Rect) override {}
    void pop_clip() override {}
    [[nodiscard]] Rect clip() const override {
        constexpr float big = std::numeric_limits<float>::max() / 4;
        return {-big, -big, 2 * big, 2 * big};
    }
    void push_translation(Vector) override {}
    void pop_translation() override {}
    TextEditResult edit_text(const TextEditRequest&) override { return {}; }

private:
    MeshBatch& batch_;
};

}  // namespace melvora::ui
