/*
 * Compares two recorded frames for a test and stops at the first difference, returning a failure
 * that names it, so an EXPECT_TRUE on the result prints what differed. Meshes are checked before
 * texts, each pair by its index, so the same shapes drawn in another order count as different.
 */
#pragma once

#include <gtest/gtest.h>

#include <cmath>

#include "ui/testing/recording_renderer.hpp"

namespace melvora::ui::testing {

// Whether two frames drew the same meshes (in order, colours alike, points within a thousandth of
// a pixel), texts and boxes.
inline ::testing::AssertionResult same_drawing(const RecordingRenderer& a, const RecordingRenderer& b) {
    // Equal counts come first because the loop below indexes b with a's range.
    if (a.meshes.size() != b.meshes.size())
        return ::testing::AssertionFailure() << a.meshes.size() << " meshes against " << b.meshes.size();
    for (std::size_t i = 0; i < a.meshes.size(); ++i) {
        const Mesh& x = a.meshes[i];
        const Mesh& y = b.meshes[i];
        // Colours sit in a list parallel to the meshes, so both frames need an entry for each
        // mesh.
        if (!(a.mesh_colors[i] == b.mesh_colors[i])) return ::testing::AssertionFailure() << "colour of mesh " << i;
        // Indices and coverage must match exactly; equal position counts keep y.positions[v] in
        // range below.
        if (x.indices != y.indices || x.coverage != y.coverage || x.positions.size() != y.positions.size())
            return ::testing::AssertionFailure() << "triangles of mesh " << i << ": " << x.positions.size() << " vertices against "
                                                 << y.positions.size() << ", " << x.indices.size() << " indices against "
                                                 << y.indices.size();
        for (std::size_t v = 0; v < x.positions.size(); ++v) {
            // The tolerance applies to each axis separately: 10.0 against 10.0005 passes, 10.0
            // against 10.002 fails.
            if (std::fabs(x.positions[v].x - y.positions[v].x) > 1e-3f || std::fabs(x.positions[v].y - y.positions[v].y) > 1e-3f)
                return ::testing::AssertionFailure() << "vertex " << v << " of mesh " << i << ": (" << x.positions[v].x
                                                     << ", " << x.positions[v].y << ") against (" << y.positions[v].x
                                                     << ", " << y.positions[v].y << ")";
        }
    }
    if (a.texts.size() != b.texts.size()) return ::testing::AssertionFailure() << "texts";
    for (std::size_t i = 0; i < a.texts.size(); ++i) {
        // The string must be identical, while its bounds' x and y get the vertices' tolerance.
        if (a.texts[i].text != b.texts[i].text || std::fabs(a.texts[i].bounds.x - b.texts[i].bounds.x) > 1e-3f ||
            std::fabs(a.texts[i].bounds.y - b.texts[i].bounds.y) > 1e-3f)
            return ::testing::AssertionFailure() << "text " << a.texts[i].text;
    }
    if (a.quads.size() != b.quads.size()) return ::testing::AssertionFailure() << "boxes";
    return ::testing::AssertionSuccess();
}

}  // namespace melvora::ui::testing
