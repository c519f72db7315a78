#pragma once

#include <string>
#include <vector>

struct ImFont;
struct ImFontAtlas;

namespace melvora::ui::backend {

/// The path of the system's sans-serif face (fontconfig on Linux, Segoe UI on Windows);
/// empty when none is found.
[[nodiscard]] std::string system_sans_serif_path();

/// The text sizes baked into the atlas, in logical pixels.
[[nodiscard]] const std::vector<float>& baked_sizes();

/// The sans-serif face baked at every size of `baked_sizes()` times the scale, through FreeType.
class FontSet {
public:
    /// Fills `atlas` (cleared first). `scale` is the device pixels per logical pixel.
    bool build(ImFontAtlas& atlas, float scale);
    /// The face baked nearest to `device_px` (the next larger one when there is one).
    [[nodiscard]] ImFont* pick(float device_px) const;
    [[nodiscard]] float scale() const { return scale_; }
    [[nodiscard]] bool loaded_system_face() const { return system_face_; }

private:
    std::vector<ImFont*> fonts_;  // in the order of baked_sizes()
    float scale_ = 1;
    bool system_face_ = false;
};

}  // namespace melvora::ui::backend
