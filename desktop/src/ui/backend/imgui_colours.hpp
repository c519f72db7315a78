#pragma once
/// The colour conversions the ImGui renderer's files share.

#include "ui/core/renderer.hpp"

#include <imgui.h>

#include <algorithm>

namespace melvora::ui::backend {

inline ImU32 to_u32(Color c, float alpha = 1) {
    // Rounded half away from zero, as lround does, for the non-negative values here.
    auto ch = [](float v) { return static_cast<ImU32>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return IM_COL32(ch(c.r), ch(c.g), ch(c.b), ch(c.a * alpha));
}
inline ImVec4 to_vec4(Color c) { return {c.r, c.g, c.b, c.a}; }

}  // namespace melvora::ui::backend
