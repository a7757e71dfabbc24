// The file and number work of the mode switch: the time sweep's compression
// given back on leaving analysis mode, the decimated display file kept open
// through analysis mode, and the copy of the automatic data file.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "acquisition/vxdtest.h"
#include "app/analysismode.h"
#include "platform/message.h"
#include "platform/paths.h"

namespace {

namespace fs = std::filesystem;

std::vector<char> ReadAll(const char* windowsName) {
  std::ifstream in(vz::MapPath(windowsName), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<char> Pattern(size_t bytes) {
  std::vector<char> v(bytes);
  for (size_t i = 0; i < bytes; ++i) v[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return v;
}

void RemoveDriveFiles() {
  std::error_code ec;
  for (const char* name : {CAcquisition::kCompDataName, CAcquisition::kAutoDataName, "c:\\verlundfil.tmp"})
    fs::remove_all(vz::MapPath(name), ec);
}

TEST(ControlModeCompression, KeptValueClampedBetweenTheFloorAndOneThousand) {
  struct Case {
    int kept, speedKhz, compressV, expected;
  };
  const Case cases[] = {
      {3, 150, 3, 5},       // floor 150 / 3 / 10 = 5 wins
      {2000, 150, 3, 1000}, // lowered to 1000
      {10, 150, 1, 15},     // floor 15 wins
      {7, 150, 3, 7},       // inside the range: kept
      {1000, 150, 3, 1000},
      {1001, 150, 3, 1000},
      {0, 5, 1, 1},         // floor 5 / 1 / 10 = 0 is raised to 1
      {10, 150, 0, 15},     // an averaging below 1 counts as 1, no division by zero
      {10, 150, -4, 15},
      {10, 0, 3, 10},       // no sampling rate: the floor is 1
      {1500, 400, 1, 1000}, // floor 40
  };
  for (const Case& c : cases) {
    EXPECT_EQ(vz::ControlModeCompression(c.kept, c.speedKhz, c.compressV), c.expected)
        << "kept " << c.kept << ", " << c.speedKhz << " kHz, CompressV " << c.compressV;
  }
  EXPECT_EQ(vz::ControlCompressionFloor(150, 3), 5);
  EXPECT_EQ(vz::ControlCompressionFloor(149, 3), 4);  // integer division all the way
}

class DisplayFileTest : public ::testing::Test {
 protected:
  void SetUp() override { RemoveDriveFiles(); }
  void TearDown() override {
    acquisition.m_pCompDataFile.reset();
    RemoveDriveFiles();
  }
  CAcquisition acquisition;
  vz::MessageRecorder messages;
};

TEST_F(DisplayFileTest, CreatedWhenMissingKeptAndRewoundWhenOpenReopenedWhenClosed) {
  std::string error;
  ASSERT_TRUE(vz::PrepareDisplayFile(acquisition, error)) << error;
  ASSERT_NE(acquisition.m_pCompDataFile, nullptr);
  EXPECT_TRUE(fs::exists(vz::MapPath(CAcquisition::kCompDataName)));
  EXPECT_TRUE(error.empty());

  // Entering again while it is still open keeps the object and its content.
  BinaryFile* first = acquisition.m_pCompDataFile.get();
  ASSERT_TRUE(first->Write("abcdef", 6));
  ASSERT_TRUE(vz::PrepareDisplayFile(acquisition, error));
  EXPECT_EQ(acquisition.m_pCompDataFile.get(), first);
  EXPECT_EQ(first->Tell(), 0);
  EXPECT_EQ(first->Length(), 6);

  // A closed object is opened again for reading and writing, content kept.
  first->Close();
  ASSERT_TRUE(vz::PrepareDisplayFile(acquisition, error));
  EXPECT_EQ(acquisition.m_pCompDataFile.get(), first);
  EXPECT_TRUE(first->IsOpen());
  EXPECT_EQ(first->Length(), 6);
  char back[6] = {};
  EXPECT_EQ(first->Read(back, 6), 6u);
  EXPECT_EQ(std::string(back, 6), "abcdef");
  EXPECT_TRUE(first->Write("x", 1)) << "open for writing too";

  // A closed object whose file was removed is made anew instead of failing.
  first->Close();
  fs::remove(vz::MapPath(CAcquisition::kCompDataName));
  ASSERT_TRUE(vz::PrepareDisplayFile(acquisition, error)) << error;
  EXPECT_TRUE(acquisition.m_pCompDataFile->IsOpen());
  EXPECT_EQ(acquisition.m_pCompDataFile->Length(), 0);
  EXPECT_TRUE(messages.Texts().empty());
}

TEST_F(DisplayFileTest, ACreationFailureGivesTheSystemsTextAndNoObject) {
  // A folder where the file should be: the file cannot be created.
  fs::create_directories(vz::MapPath(CAcquisition::kCompDataName));
  std::string error;
  EXPECT_FALSE(vz::PrepareDisplayFile(acquisition, error));
  EXPECT_EQ(acquisition.m_pCompDataFile, nullptr);
  EXPECT_NE(error.find("C:\\compdata.vrn"), std::string::npos) << error;
  EXPECT_GT(error.size(), std::string("Невозможно создать файл C:\\compdata.vrn: ").size()) << error;
  EXPECT_TRUE(messages.Texts().empty()) << "the caller reports it";
}

class AutoDataCopyTest : public ::testing::Test {
 protected:
  void SetUp() override { RemoveDriveFiles(); }
  void TearDown() override {
    acquisition.m_pAutoDataFile.reset();
    acquisition.m_pSecondTempFile.reset();
    RemoveDriveFiles();
  }
  // "C:\autodata.vrn" with `bytes` of content, open as automatic operation leaves it.
  void WriteAutoData(const std::vector<char>& bytes) {
    ASSERT_TRUE(acquisition.OpenAutoDataFile());
    ASSERT_TRUE(acquisition.m_pAutoDataFile->Write(bytes.data(), bytes.size()));
  }
  CAcquisition acquisition;
  vz::MessageRecorder messages;
  const size_t header = static_cast<size_t>(CAcquisition::GetVrnHeaderSize());
};

TEST_F(AutoDataCopyTest, HeaderAndWholeSamplesCopiedByteForByteInPieces) {
  struct Case {
    size_t extra;      // bytes behind the header
    size_t pieceBytes; // copy piece
    size_t copied;     // bytes behind the header in the copy
  };
  const Case cases[] = {
      {0, 1 << 20, 0},           // header alone
      {6 * 16 * 1000, 1 << 20, 6 * 16 * 1000},
      {6 * 16 * 1000, 4096, 6 * 16 * 1000},  // many pieces, a last short one
      {6 * 16 * 1000, 3, 6 * 16 * 1000},     // odd pieces never split the count
      {7, 1 << 20, 6},           // a trailing half sample is left out
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "extra " << c.extra << ", pieces of " << c.pieceBytes);
    const std::vector<char> content = Pattern(header + c.extra);
    WriteAutoData(content);
    // A processed display file of an earlier recording is replaced whole.
    ASSERT_TRUE(acquisition.CreateSecondTempFile());
    const std::vector<char> old = Pattern(header + c.extra + 5000);
    ASSERT_TRUE(acquisition.m_pSecondTempFile->Write(old.data(), old.size()));

    EXPECT_EQ(vz::CopyAutoDataToProcessed(acquisition, c.pieceBytes), vz::AutoDataCopy::Copied);
    const std::vector<char> copy = ReadAll("c:\\verlundfil.tmp");
    ASSERT_EQ(copy.size(), header + c.copied);
    EXPECT_TRUE(std::equal(copy.begin(), copy.end(), content.begin()));
    ASSERT_NE(acquisition.m_pSecondTempFile, nullptr);
    EXPECT_TRUE(acquisition.m_pSecondTempFile->IsOpen());
    EXPECT_TRUE(acquisition.m_pSecondTempFile->Write("z", 1)) << "reopened for reading and writing";
    EXPECT_EQ(ReadAll(CAcquisition::kAutoDataName), content) << "the source stays as it was";
    acquisition.m_pSecondTempFile.reset();
    acquisition.m_pAutoDataFile.reset();
    RemoveDriveFiles();
  }
  EXPECT_TRUE(messages.Texts().empty());
}

TEST_F(AutoDataCopyTest, ShorterThanItsHeaderOrMissingChangesNothing) {
  EXPECT_EQ(vz::CopyAutoDataToProcessed(acquisition), vz::AutoDataCopy::TooShort) << "no object";
  WriteAutoData(Pattern(header - 1));
  ASSERT_TRUE(acquisition.CreateSecondTempFile());
  ASSERT_TRUE(acquisition.m_pSecondTempFile->Write("keep", 4));
  BinaryFile* processed = acquisition.m_pSecondTempFile.get();
  EXPECT_EQ(vz::CopyAutoDataToProcessed(acquisition), vz::AutoDataCopy::TooShort);
  EXPECT_EQ(acquisition.m_pSecondTempFile.get(), processed);
  EXPECT_EQ(processed->Length(), 4);
  EXPECT_TRUE(messages.Texts().empty());
}

TEST_F(AutoDataCopyTest, AProcessedFileThatCannotBeMadeIsReportedOnce) {
  WriteAutoData(Pattern(header + 60));
  fs::create_directories(vz::MapPath("c:\\verlundfil.tmp"));
  EXPECT_EQ(vz::CopyAutoDataToProcessed(acquisition), vz::AutoDataCopy::CreateFailed);
  EXPECT_EQ(acquisition.m_pSecondTempFile, nullptr);
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Невозможно создать временный файл"});
}

}  // namespace
