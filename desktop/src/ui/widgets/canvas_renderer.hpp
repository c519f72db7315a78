#pragma once
// The renderer under a canvas frame, for programs that draw kept meshes again (`MeshBatch`).

#include "ui/widgets/canvas.hpp"

namespace melvora::ui::canvas {

/// Makes `renderer` known as the one `frame` draws on for the scope's life; the canvas widget
/// does so around its program's drawing, and a test drawing on a frame of its own may.
class FrameRenderer {
public:
    FrameRenderer(const Frame& frame, Renderer& renderer);
    ~FrameRenderer();
    FrameRenderer(const FrameRenderer&) = delete;
    FrameRenderer& operator=(const FrameRenderer&) = delete;

    /// The renderer `frame` draws on; null when none was made known.
    [[nodiscard]] static Renderer* of(const Frame& frame);

private:
    const Frame* frame_;
};

}  // namespace melvora::ui::canvas
