#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "backend/startup.hpp"
#include "lib.hpp"
#include "support/recording_frontend.hpp"
#include "support/scoped_env.hpp"

namespace {
vost::platform::AssetTable no_assets() {
    return {};
}
}  // namespace

// The context cannot be built without the page window "main" loads: status 101 and the line on
// standard error, before any window or display is touched.
TEST(ProgramEntryDeathTest, AContextThatFailsEndsWithStatus101) {
    char name[] = "vost-desktop";
    char* argv[] = {name, nullptr};
    EXPECT_EXIT(vost::run(1, argv, &no_assets), ::testing::ExitedWithCode(101),
                "the generated application context failed during creation");
}

TEST(ProgramEntry, TheFacilitiesAreRegisteredInStartUpOrder) {
    char name[] = "vost-desktop";
    char* argv[] = {name, nullptr};
    vost::platform::AppBuilder builder(1, argv);
    vost::register_facilities(builder, 1, argv);
    EXPECT_THAT(builder.plugin_names(), ::testing::ElementsAre("single-instance", "deep-link",
                                                               "opener", "updater", "haptics"));
}

namespace {

namespace fs = std::filesystem;

// The setup step as the framework calls it, in a home of its own.
class SetupStep : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "vost-setup-XXXXXX").string();
        root = ::mkdtemp(pattern.data());
        data_home.emplace("XDG_DATA_HOME", (root / "data").string());
        state_home.emplace("XDG_STATE_HOME", (root / "state").string());
    }
    void TearDown() override {
        vost::shutdown_services(app);
        app.core()->state.clear();
        fs::remove_all(root);
    }
    fs::path data() const { return *app.app_data_dir(); }

    fs::path root;
    std::optional<vost::testing::ScopedEnv> data_home, state_home, mode;
    std::shared_ptr<vost::testing::RecordingFrontend> frontend =
        std::make_shared<vost::testing::RecordingFrontend>();
    vost::platform::AppHandle app =
        vost::platform::AppHandle::create(vost::testing::test_app_config(), frontend);
};

TEST_F(SetupStep, WithoutTheLocalBackendItIsReadyAtOnceAndSaysSoOnce) {
    for (const char* name : {"online", "lan-client", "dev"}) {
        SCOPED_TRACE(name);
        mode.emplace("VOST_APP_MODE", name);
        auto set_up = vost::app_setup(app);
        ASSERT_TRUE(set_up) << set_up.error();
        frontend->drain();
        EXPECT_EQ(frontend->emitted("backend-ready").size(), 1u);
        EXPECT_EQ(vost::to_json(app.state<vost::StartupState>()->get()).dump(),
                  R"({"status":"ready"})");
        EXPECT_EQ(app.state<vost::StartupRun>(), nullptr);
        app.core()->state.clear();
        frontend = std::make_shared<vost::testing::RecordingFrontend>();
        app = vost::platform::AppHandle::create(vost::testing::test_app_config(), frontend);
    }
}

TEST_F(SetupStep, AnUnreadableInstanceKeyEndsOfflineModeBeforeAnyServiceStarts) {
    mode.emplace("VOST_APP_MODE", "offline");
    // As root no file mode stops a read; a folder where the file should be does.
    fs::create_directories(data() / "instance.key");
    ::testing::internal::CaptureStderr();
    auto set_up = vost::app_setup(app);
    const std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_FALSE(set_up);
    EXPECT_EQ(set_up.error(), "cannot read instance.key: Is a directory");
    EXPECT_EQ(err,
              "[vost] Failed to load instance secrets: cannot read instance.key: Is a directory\n");
    EXPECT_EQ(app.state<vost::StartupRun>(), nullptr) << "the start-up thread was started";
    EXPECT_FALSE(fs::exists(data() / "logs" / "api.log"));
    frontend->drain();
    EXPECT_TRUE(frontend->emitted("backend-ready").empty());
}

TEST_F(SetupStep, TheStartupBannerIsSkippedWhenTheLogFolderCannotBeMade) {
    mode.emplace("VOST_APP_MODE", "offline");
    fs::create_directories(data());
    std::ofstream(data() / "logs") << "not a folder";
    // A run already in place: the setup step starts no second one, so no backend starts here.
    // It counts as finished however the step ends, or the shutdown would wait for it.
    auto run = std::make_shared<vost::StartupRun>();
    ASSERT_TRUE(app.manage(run));
    struct Finish {
        std::shared_ptr<vost::StartupRun> run;
        ~Finish() { run->finish(); }
    } finish{run};
    ::testing::internal::CaptureStderr();
    auto set_up = vost::app_setup(app);
    const std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(set_up) << set_up.error();
    EXPECT_EQ(err, "");
    std::ifstream in(data() / "logs");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "not a folder");
    EXPECT_TRUE(fs::exists(data() / "instance.key")) << "the secrets were made all the same";
}

}  // namespace
