// The module frame: what loads, what the module exports, its version, and
// construction and destruction of vessels.
#include <cstdio>

#include "tests/support/module_fixture.h"

namespace {

using ::testing::ElementsAre;

std::vector<std::string> DefinedExports(const std::string& path) {
  const std::string command = "nm -D --defined-only '" + path + "'";
  std::vector<std::string> names;
  FILE* nm = popen(command.c_str(), "r");
  if (nm == nullptr) return names;
  char line[512];
  while (std::fgets(line, sizeof line, nm) != nullptr) {
    char address[64], type[8], name[400];
    if (std::sscanf(line, "%63s %7s %399s", address, type, name) == 3) {
      names.emplace_back(name);
    }
  }
  pclose(nm);
  std::sort(names.begin(), names.end());
  return names;
}

class FrameTest : public ZelvarTest,
                  public ::testing::WithParamInterface<const char*> {
 protected:
  FrameTest() : ZelvarTest(GetParam()) {}
};

TEST_P(FrameTest, ExportsExactlyTheThreeEntryPoints) {
  EXPECT_THAT(DefinedExports(ModulePath(GetParam())),
              ElementsAre("GetModuleVersion", "ovcExit", "ovcInit"));
}

TEST_P(FrameTest, RegistersWithTheHostOnLoad) {
  ASSERT_FALSE(host.calls().empty());
  EXPECT_EQ(host.calls().front().text, "InitLib(module)");
  EXPECT_EQ(host.calls().front().kept, module.library().handle());
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(BothDeliverables, FrameTest,
                         ::testing::Values("Zelvar", "Zelvar1024"));
