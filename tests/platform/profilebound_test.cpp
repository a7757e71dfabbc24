// A profile larger than any the program writes is refused with a message
// naming the file: the program starts with the defaults and the file stays
// as it is.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/message.h"
#include "platform/profile.h"
#include "tests/support/testhome.h"

namespace {

std::filesystem::path BigProfile(uintmax_t bytes) {
  const auto dir = std::filesystem::path(vz::test::TestHome()) / "profilebound";
  std::filesystem::create_directories(dir);
  const auto path = dir / "VerlunRZ.ini";
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "[MainFrame]\r\nMainDiapazon=5\r\n";
  }
  std::filesystem::resize_file(path, bytes);  // the rest reads as zero bytes
  return path;
}

TEST(ProfileBound, OversizedFileIsRefusedOnceAndNeverWritten) {
  const auto path = BigProfile(vz::kMaxProfileBytes + 1);
  vz::MessageRecorder messages;
  vz::ProfileFile profile(path);
  EXPECT_EQ(profile.GetInt("MainFrame", "MainDiapazon", 2), 2);
  EXPECT_FALSE(profile.HasKey("MainFrame", "MainDiapazon"));
  EXPECT_FALSE(profile.WriteInt("MainFrame", "MainDiapazon", 7));
  {
    vz::ProfileBatch batch(profile);
    profile.WriteInt("MainFrame", "WinState", 1);
  }
  EXPECT_EQ(profile.GetString("MainFrame", "WinState", "none"), "none");
  ASSERT_EQ(messages.Texts().size(), 1u);
  EXPECT_NE(messages.Texts()[0].find(path.string()), std::string::npos) << messages.Texts()[0];
  EXPECT_EQ(std::filesystem::file_size(path), vz::kMaxProfileBytes + 1);

  // A file at the bound is read as usual.
  std::filesystem::resize_file(path, vz::kMaxProfileBytes);
  EXPECT_EQ(profile.GetInt("MainFrame", "MainDiapazon", 2), 5);
  EXPECT_EQ(messages.Texts().size(), 1u);
}

}  // namespace

namespace {

TEST(StoredRect, WidthAndHeightOfFarCornersAreHeldAtTheRangeEnds) {
  const auto r = vz::ParseProfileRect("13,2147483647,-214748399999999999,9999999,");
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->Width(), INT32_MIN);
  EXPECT_EQ(r->Height(), 9999999 - 2147483647);
  const vz::Rect wide{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
  EXPECT_EQ(wide.Width(), INT32_MAX);
  EXPECT_EQ((vz::Rect{10, 20, 110, 220}.Height()), 200);
}

}  // namespace
