// The desktop test programs' entry. When ctest hands a test one of the X servers of a resource
// file (scripts/test: CTEST_RESOURCE_GROUP_0_DISPLAYS="id:81,slots:1"), the test draws there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void adopt_allotted_display() {
  const char* count = std::getenv("CTEST_RESOURCE_GROUP_COUNT");
  const char* group = std::getenv("CTEST_RESOURCE_GROUP_0_DISPLAYS");
  if (count == nullptr || group == nullptr) return;
  std::string_view text(group);
  constexpr std::string_view key = "id:";
  if (!text.starts_with(key)) return;
  text.remove_prefix(key.size());
  const auto id = text.substr(0, text.find(','));
  if (id.empty()) return;
  setenv("DISPLAY", (":" + std::string(id)).c_str(), 1);
}

}  // namespace

int main(int argc, char** argv) {
  adopt_allotted_display();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
