// Shared start of the settings window tests: an empty profile and no main
// frame (blank hooks) unless a test installs one; both put back afterwards.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/paths.h"
#include "platform/profile.h"
#include "settings/settingshooks.h"

namespace settings_test {

class CleanProfileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::remove(vz::ProfilePath());
        vz::ResetProfilesForTests();
        saved_ = vz::Hooks();
        vz::Hooks() = vz::SettingsHooks{};
    }
    void TearDown() override {
        vz::Hooks() = saved_;
        std::filesystem::remove(vz::ProfilePath());
        vz::ResetProfilesForTests();
    }
    vz::SettingsHooks saved_;
};

}  // namespace settings_test
