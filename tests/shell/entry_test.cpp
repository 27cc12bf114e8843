#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "lib.hpp"

namespace {
vost::platform::AssetTable no_assets() { return {}; }
}  // namespace

// The context cannot be built without the page window "main" loads: status 101 and the line on
// standard error, before any window or display is touched.
TEST(ProgramEntryDeathTest, AContextThatFailsEndsWithStatus101) {
    char name[] = "vost-desktop";
    char* argv[] = {name, nullptr};
    EXPECT_EXIT(vost::run(1, argv, &no_assets), ::testing::ExitedWithCode(101),
                "the generated application context failed during creation");
}
