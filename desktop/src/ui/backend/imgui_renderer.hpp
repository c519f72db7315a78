#pragma once

#include "ui/backend/fonts.hpp"
#include "ui/core/mesh_capture.hpp"
#include "ui/core/renderer.hpp"

#include <cstdint>
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

struct ImDrawList;
struct ImFont;

namespace melvora::ui::backend {

/// Gives the texture of an image for the GPU in use; null when images cannot be shown (headless).
using TextureProvider = std::function<void*(const ImageHandle&)>;

/// Draws on an ImGui draw list in device pixels (logical × scale) and measures text with the baked fonts.
class ImGuiRenderer final : public Renderer, public BatchRenderer {
public:
    explicit ImGuiRenderer(const FontSet& fonts) : fonts_(fonts) {}

    /// Starts drawing on `list` for a viewport of `viewport` logical pixels.
    void begin(ImDrawList* list, Size viewport, float scale);
    void set_texture_provider(TextureProvider p) { textures_ = std::move(p); }
    [[nodiscard]] float scale() const { return scale_; }
    /// Off: what is drawn goes nowhere (a headless tester that only needs the layout and the
    /// input); text is measured and edited as ever.
    void set_drawing(bool on) { drawing_ = on; }
    [[nodiscard]] bool drawing() const { return drawing_; }

    [[nodiscard]] Size measure_text(std::string_view text, float size, float line_height, float max_width,
                                    Wrapping wrapping) override;
    void fill_quad(const Quad& quad) override;
    void draw_text(std::string_view text, Rect bounds, const TextStyle& style) override;
    void fill_mesh(const Mesh& mesh, Color color) override;
    void fill_mesh_pieces(const MeshBatch& batch, const std::vector<MeshBatch::Range>& ranges, Vector offset,
                          float factor) override;
    void draw_image(const ImageHandle& image, Rect bounds, float opacity) override;
    void push_clip(Rect r) override;
    void pop_clip() override;
    [[nodiscard]] Rect clip() const override;
    void push_translation(Vector v) override;
    void pop_translation() override;
    TextEditResult edit_text(const TextEditRequest& request) override;
    [[nodiscard]] float pixel_size() const override { return 1.0f / scale_; }

    struct Line {
        std::size_t begin;
        std::size_t end;
        float width;  // logical pixels
    };
    /// Breaks `text` into lines no wider than `max_width` logical pixels.
    [[nodiscard]] std::vector<Line> break_lines(std::string_view text, float size, float max_width, Wrapping wrapping) const;

private:
    [[nodiscard]] float dev(float v) const { return v * scale_; }
    [[nodiscard]] Point to_device(Point p) const { return {(p.x + offset_.x) * scale_, (p.y + offset_.y) * scale_}; }
    [[nodiscard]] ImFont* font_for(float size) const;
    /// The advances of the ASCII characters at `size`, in logical pixels, for `font`.
    [[nodiscard]] const float* ascii_advances(const ImFont* font, float size);
    struct AsciiAdvances {
        const ImFont* font = nullptr;
        float size = 0, font_size = 0;
        const float* glyphs = nullptr;  // the font's own table, renewed when its atlas is rebuilt
        float advance[128] = {};
    };
    AsciiAdvances ascii_;
    /// Writes the consecutive pieces [first, last) of a batch, at most 60,000 vertices, under one
    /// base index, moved by `offset`.
    void write_new(const MeshBatch& batch, std::uint32_t first, std::uint32_t last, Vector offset, float factor);
    /// Writes a mesh of at most 60,000 vertices under one base index, moved by `offset`.
    void write_mesh(const Point* positions, const float* coverage, std::size_t vertices, const std::uint32_t* indices,
                    std::size_t index_count, Color color, Vector offset);

    /// A batch's pieces as ImGui vertices (in device pixels, coloured), converted once and copied
    /// into the draw list on every fill with the batch's own indices.
    struct KeptVertex {
        float x, y, u, v;
        std::uint32_t color;
    };
    /// A growing array left uninitialised (every element is written before it is read).
    template <typename T>
    struct RawArray {
        std::unique_ptr<T[]> items;
        std::size_t size = 0, capacity = 0;
        void resize(std::size_t n) {
            if (n > capacity) {
                const std::size_t c = std::max(n, capacity * 2);
                auto grown = std::make_unique_for_overwrite<T[]>(c);
                std::copy(items.get(), items.get() + size, grown.get());
                items = std::move(grown);
                capacity = c;
            }
            size = n;
        }
        [[nodiscard]] T* data() { return items.get(); }
        [[nodiscard]] const T* data() const { return items.get(); }
    };
    struct KeptCopy {
        const MeshBatch* batch = nullptr;
        std::uint64_t generation = 0;
        float scale = 0;
        float u = 0, v = 0;  ///< the white pixel of the font atlas
        std::uint32_t pieces = 0;  ///< the batch's pieces converted so far
        /// Pieces are converted once drawn in an earlier frame: a drawing renewed every frame
        /// (a zoom) is written straight, as a mesh is.
        std::uint32_t known = 0;       ///< the pieces the batch had at the end of the last frame it was drawn
        std::uint32_t last_count = 0;  ///< the pieces it had at its last fill
        std::uint64_t frame = 0;
        RawArray<KeptVertex> vertices;
        std::uint64_t last_used = 0;
    };
    KeptCopy& kept_copy(const MeshBatch& batch);
    /// Copies the converted pieces [first, last) of `copy`, moved by `offset`, under one base index.
    void write_kept(const KeptCopy& copy, const MeshBatch& batch, std::uint32_t first, std::uint32_t last, Vector offset,
                    float factor);

    const FontSet& fonts_;
    ImDrawList* list_ = nullptr;
    float scale_ = 1;
    bool drawing_ = true;
    Vector offset_{};
    std::vector<Vector> offsets_;
    std::vector<Rect> clips_;  // absolute logical rectangles
    TextureProvider textures_;
    std::vector<std::int32_t> remap_;
    int peak_vertices_ = 0;  ///< the most a frame drew through meshes
    int peak_indices_ = 0;
    std::vector<KeptCopy> kept_;
    std::uint64_t fills_ = 0;
    std::uint64_t frame_ = 0;
};

}  // namespace melvora::ui::backend
