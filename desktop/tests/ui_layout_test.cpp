#include "ui/testing/view_tester.hpp"
#include "ui/ui.hpp"

#include <gtest/gtest.h>

namespace melvora::ui {
namespace {

using testing::ViewTester;

Element box(Length w, Length h) { return space(w, h); }

TEST(Layout, RowSharesFreeWidthByPortions) {
    ViewTester t(row(box(Fixed(100), Fixed(10)), box(FillPortion(1), Fixed(10)), box(FillPortion(3), Fixed(10)))
                     .width(Fill),
                 {500, 100});
    const Node& r = t.layout();
    EXPECT_EQ(r.bounds, (Rect{0, 0, 500, 10}));
    EXPECT_EQ(r.children[0].bounds, (Rect{0, 0, 100, 10}));
    EXPECT_EQ(r.children[1].bounds, (Rect{100, 0, 100, 10}));
    EXPECT_EQ(r.children[2].bounds, (Rect{200, 0, 300, 10}));
}

}  // namespace
}  // namespace melvora::ui
