// Compressed autosave parts: the header layout, a series of parts with its
// first and last flags, names that clash, reading a part back and refusing
// what is not one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "acquisition/vxdtest.h"
#include "platform/clock.h"
#include "platform/message.h"
#include "platform/paths.h"
#include "tests/acquisition/fakehost.h"
#include "tests/support/storedvalues.h"

namespace {

namespace fs = std::filesystem;

// The path goes through a binary stream so bytes arrive unchanged. A file that can't be opened
// gives an empty vector, so callers compare the size before they index into it.
std::vector<uint8_t> FileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Copies through memcpy because header fields sit at unaligned offsets such as 13 and 4913. There
// is no bounds check: offset + 4 must not exceed the vector's size.
int32_t Int32At(const std::vector<uint8_t>& b, size_t offset) {
  int32_t v = 0;
  std::memcpy(&v, b.data() + offset, 4);
  return v;
}

// Where each configuration field carried by a part lies: header offset,
// configuration block offset, size.
struct Field {
  size_t header, config, size;
};
// The header offsets leave no holes: each entry starts where the one before ends, from 17 up to
// 1371, where the plan begins. The configuration offsets jump about and do leave gaps, such as
// 944..991 and 1245..1247. The reading test uses this table to tell carried bytes from the
// reader's own, so a new carried field needs a row here.
const Field kConfigFields[] = {
    {17, 0, 128},      {145, 128, 816},   {961, 992, 4},     {965, 996, 136},
    {1101, 1152, 4},   {1105, 1132, 20},  {1125, 1156, 16},  {1141, 1172, 40},
    {1181, 1228, 4},   {1185, 1212, 16},  {1201, 1232, 12},  {1213, 1244, 1},
    {1214, 1248, 20},  {1234, 1272, 8},   {1242, 1280, 8},   {1250, 1288, 8},
    {1258, 1296, 8},   {1266, 1304, 4},   {1270, 1316, 4},   {1274, 1328, 4},
    {1278, 1308, 4},   {1282, 1320, 4},   {1286, 1332, 4},
    {1290, 1312, 4},   {1294, 1324, 4},   {1298, 1336, 4},   {1302, 1340, 1},
    {1303, 1344, 4},   {1307, 25352, 16}, {1323, 25368, 8},  {1331, 25376, 4},
    {1335, 25384, 8},  {1343, 25392, 20}, {1363, 25416, 8},
};

// Gives two hosts distinguishable contents through different seeds. The hardware rate becomes 120
// + seed, so seed 2 yields the 122 that the header test looks for at offset 13.
void FillRecords(FakeHost& host, uint8_t seed) {
  host.hardware = RecordWithChannels(6, 120 + seed);
  auto* cfg = reinterpret_cast<uint8_t*>(&host.config);
  // The pattern wraps at 256: with seed 1, index 20 gives 261, stored as 5. It has to run before
  // the named assignments below, which replace pattern bytes with usable numbers.
  for (size_t i = 0; i < sizeof host.config; ++i) cfg[i] = static_cast<uint8_t>(i * 13 + seed);
  host.config.CompressV = 5;
  host.config.RezhimIndex = 2;
  host.config.Filter.MainTaps = 101;
  host.config.Filter.DopTaps = 51;
  host.config.Filter.MainInterleave = 1;
  host.config.Filter.DopInterleave = 1;
  host.config.Filter.DecimateV = 3;
  host.config.Filter.HighFPassV = 0.5;
  host.config.Filter.LowFPassV = 120.25;
  host.config.Filter.ZazorPassV = 7.5;
  host.config.DopChan.DalayStart = 100;
  host.config.DopChan.DelayStop = 250;
  vz::test::KeepStoredRanges(host.config);
  for (size_t i = 0; i < sizeof host.plan; ++i)
    PlanBytes(host.plan)[i] = static_cast<uint8_t>(i * 5 + seed);
  host.compression = 17;
}

// The host is declared before the acquisition object, which keeps a pointer to it, so it is built
// first and destroyed last. Clearing the folder in the constructor lets tests count parts from
// zero.
struct AutoSaveFixture {
  std::string dir = "D:\\AutoSaveTest";
  FakeHost host;
  CAcquisition acq{&host};
  AutoSaveFixture() {
    fs::remove_all(vz::MapPath(dir));
    host.autoSaveDir = dir;
    FillRecords(host, 1);
  }
  // Directory iteration has no promised order, so the paths are sorted. Sorted order equals
  // creation order because names carry the time, and in a tie '.' sorts before '_', which puts
  // "x.cvrn" ahead of "x_01.cvrn". The folder must exist, or the iterator throws.
  std::vector<fs::path> Parts() const {
    std::vector<fs::path> parts;
    for (const auto& e : fs::directory_iterator(vz::MapPath(dir))) parts.push_back(e.path());
    std::sort(parts.begin(), parts.end());
    return parts;
  }
};

// Compares raw bytes instead of struct members, so a change of packing or member order in the
// header fails here even if writer and reader still agree with each other.
TEST(CvrnHeader, CarriesTheFieldsAtTheirOffsets) {
  FakeHost host;
  FillRecords(host, 2);
  const CvrnHeader h = MakeCvrnHeader(host.hardware, host.config, host.plan, 17, 1, 0);
  const auto* bytes = reinterpret_cast<const uint8_t*>(&h);
  const auto* cfg = reinterpret_cast<const uint8_t*>(&host.config);
  EXPECT_EQ(std::memcmp(bytes, "cvrn", 4), 0);
  EXPECT_EQ(bytes[4], 1);
  EXPECT_EQ(Int32At({bytes, bytes + 4921}, 5), 1);
  EXPECT_EQ(bytes[9], 5);
  EXPECT_EQ(bytes[10], 2);
  EXPECT_EQ(Int32At({bytes, bytes + 4921}, 13), 122);
  for (const Field& f : kConfigFields)
    EXPECT_EQ(std::memcmp(bytes + f.header, cfg + f.config, f.size), 0)
        << "header " << f.header << " <- cfg " << f.config;
  // The plan is carried without its bytes 830 and 831: the second piece ends at 830 and the third
  // starts at 832, while in the header they touch at 2201. The last piece ends at 3909 + 1000 =
  // 4909, where the compression value follows.
  struct PlanField {
    size_t header, plan, size;
  } plans[] = {{1371, 0, 800},    {2171, 800, 30},  {2201, 832, 1100}, {3301, 1932, 4},
               {3305, 1936, 400}, {3705, 2336, 4},  {3709, 2340, 200}, {3909, 2540, 1000}};
  for (const PlanField& f : plans)
    EXPECT_EQ(std::memcmp(bytes + f.header, PlanBytes(host.plan) + f.plan, f.size), 0)
        << "header " << f.header << " <- plan " << f.plan;
  EXPECT_EQ(Int32At({bytes, bytes + 4921}, 4909), 17);
  EXPECT_EQ(Int32At({bytes, bytes + 4921}, 4913), 1);
  EXPECT_EQ(Int32At({bytes, bytes + 4921}, 4917), 0);
  EXPECT_EQ(CAcquisition::GetCvrnHeaderSize(), 4921);
}

// Creating the next part also finishes the one before, so a series needs just one explicit close,
// at its end. The clock moves between parts to give them different time stamps and therefore no
// suffix.
TEST(CvrnSeries, ThreePartsCarryTheFlagsInCreationOrder) {
  vz::FakeClock clock(1000, 1766318400);
  AutoSaveFixture f;
  ASSERT_TRUE(f.acq.CreateResultsFile(false, true));
  EXPECT_EQ(f.host.partRecordCount, 1);
  const std::string first = f.acq.m_PartName;
  // The series takes the name of its first part and must keep it while later parts change
  // m_PartName; this is checked again after the third part.
  EXPECT_EQ(f.acq.m_SeriesName, first);
  const int16_t record[8] = {1, -1, 2, -2, 3, -3, 4, -4};  // one record of two main channels
  ASSERT_TRUE(f.acq.m_pResultsFile->Write(record, sizeof record));
  clock.Advance(120000);
  ASSERT_TRUE(f.acq.CreateResultsFile(false, false));
  ASSERT_TRUE(f.acq.m_pResultsFile->Write(record, sizeof record));
  clock.Advance(120000);
  ASSERT_TRUE(f.acq.CreateResultsFile(false, false));
  EXPECT_EQ(f.acq.m_SeriesName, first);
  // The second and third parts are created with the same arguments, so it is this close that gives
  // the third its last flag.
  ASSERT_TRUE(f.acq.CloseResultsFile(true, 1));
  EXPECT_EQ(f.acq.m_pResultsFile, nullptr);

  const std::vector<fs::path> parts = f.Parts();
  ASSERT_EQ(parts.size(), 3u);
  // Pairs of first flag and last flag, in creation order.
  const std::pair<int, int> flags[] = {{1, 0}, {0, 0}, {0, 1}};
  // A record is eight 16-bit samples, 16 bytes, so a part holding one is 4937 bytes long. The
  // third part got no record and is the bare header.
  const size_t sizes[] = {4921 + 16, 4921 + 16, 4921};
  for (size_t i = 0; i < 3; ++i) {
    const std::vector<uint8_t> b = FileBytes(parts[i]);
    ASSERT_EQ(b.size(), sizes[i]) << parts[i];
    EXPECT_EQ(Int32At(b, 4913), flags[i].first) << parts[i];
    EXPECT_EQ(Int32At(b, 4917), flags[i].second) << parts[i];
    EXPECT_EQ(parts[i].filename().string()[0], 'C');
  }
  EXPECT_EQ(parts[0], vz::MapPath(first));
}

// The clock is never advanced here, so all names get the same time stamp and the suffix alone has
// to keep them apart.
TEST(CvrnSeries, APartAloneIsFirstAndLastAndAPartInTheSameSecondGetsASuffix) {
  vz::FakeClock clock(1000, 1766318400);
  AutoSaveFixture f;
  ASSERT_TRUE(f.acq.CreateResultsFile(true, true));
  ASSERT_TRUE(f.acq.CloseResultsFile(true, 1));
  std::vector<fs::path> parts = f.Parts();
  ASSERT_EQ(parts.size(), 1u);
  std::vector<uint8_t> b = FileBytes(parts[0]);
  EXPECT_EQ(b.size(), 4921u) << "a part with no record";
  EXPECT_EQ(Int32At(b, 4913), 1);
  EXPECT_EQ(Int32At(b, 4917), 1);
  EXPECT_EQ(parts[0].filename().string()[0], 'A') << "started by automatic mode";

  // Two more parts in the same second: none is truncated, each sorts after the one before.
  fs::remove_all(vz::MapPath(f.dir));
  // The first argument picks the leading letter, 'A' for true and 'C' for false; the second starts
  // a new series, which sets the first flag again on an object that has already closed one.
  ASSERT_TRUE(f.acq.CreateResultsFile(false, true));
  const int16_t record[8] = {9, 9, 9, 9, 9, 9, 9, 9};
  ASSERT_TRUE(f.acq.m_pResultsFile->Write(record, sizeof record));
  ASSERT_TRUE(f.acq.CreateResultsFile(false, false));
  ASSERT_TRUE(f.acq.CreateResultsFile(false, false));
  ASSERT_TRUE(f.acq.CloseResultsFile(true, 1));
  parts = f.Parts();
  ASSERT_EQ(parts.size(), 3u);
  // A second part opened under the same name would have cut this file back to 4921 bytes.
  EXPECT_EQ(FileBytes(parts[0]).size(), 4921u + 16) << "the first part kept its record";
  EXPECT_EQ(Int32At(FileBytes(parts[0]), 4913), 1);
  EXPECT_EQ(Int32At(FileBytes(parts[2]), 4917), 1);
  EXPECT_EQ(parts[1].filename().string(), parts[0].stem().string() + "_01.cvrn");
  EXPECT_EQ(parts[2].filename().string(), parts[0].stem().string() + "_02.cvrn");
  EXPECT_EQ(vz::MapPath(f.acq.m_PartName), parts[2]);
}

TEST(CvrnSeries, APartThatCannotBeCreatedIsReported) {
  AutoSaveFixture f;
  // An ordinary file takes the folder's path, so the folder can't be made and creating the part
  // fails. The fixture has already removed any real folder there; the parent has to exist for the
  // blocker to be written.
  const fs::path blocker = vz::MapPathForWriting(f.dir);
  fs::create_directories(blocker.parent_path());
  std::ofstream(blocker) << "a file where the folder should be";
  vz::MessageRecorder messages;
  EXPECT_FALSE(f.acq.CreateResultsFile(false, true));
  EXPECT_EQ(f.acq.m_pResultsFile, nullptr);
  ASSERT_EQ(messages.Entries().size(), 1u);
  EXPECT_EQ(messages.Entries()[0].text, "Невозможно создать файл для записи результатов контроля");
  EXPECT_EQ(messages.Entries()[0].icon, vz::MsgIcon::Stop);
  // Frees the path again for tests that need a folder there.
  fs::remove(blocker);
}

// Writer and reader are filled with seeds 1 and 7, so pattern bytes differ by 6 and show which
// side they came from. The hardware rates are 121 and 127.
TEST(CvrnSeries, ReadingAPartPutsItsFieldsIntoForce) {
  AutoSaveFixture f;
  ASSERT_TRUE(f.acq.CreateResultsFile(false, true));
  ASSERT_TRUE(f.acq.CloseResultsFile(true, 1));
  const fs::path part = f.Parts().at(0);

  FakeHost reader;
  FillRecords(reader, 7);
  // Copies are taken before the read because it overwrites the reader's records in place.
  const SysConfiguration before = reader.config;
  const PlanRecord planBefore = reader.plan;
  CAcquisition acq(&reader);
  BinaryFile file;
  ASSERT_TRUE(file.Open(part, BinaryFile::Mode::OpenRead));
  ASSERT_TRUE(acq.ReadCvrnHeader(file));
  // The file must stand exactly behind the header, where the first record begins.
  EXPECT_EQ(file.Tell(), 4921);
  EXPECT_TRUE(reader.boardSetUp);
  EXPECT_EQ(reader.hardware.Configured, 1);
  EXPECT_EQ(reader.hardware.AdcFreq, f.host.hardware.AdcFreq);
  EXPECT_EQ(CurrentChannelLayout.AdcFreq, f.host.hardware.AdcFreq);
  // Carried fields come from the part, the others stay.
  EXPECT_EQ(reader.config.CompressV, f.host.config.CompressV);
  EXPECT_EQ(reader.config.Filter.LowFPassV, f.host.config.Filter.LowFPassV);
  EXPECT_EQ(reader.config.Filter.MainTaps, f.host.config.Filter.MainTaps);
  EXPECT_EQ(std::memcmp(reader.config.Filter.MainCoeffs, before.Filter.MainCoeffs,
                        sizeof before.Filter.MainCoeffs),
            0)
      << "filter coefficients never come from the file";
  EXPECT_EQ(std::memcmp(reader.config.Reserved944, before.Reserved944, 48), 0);
  EXPECT_EQ(std::memcmp(reader.config.Centre, f.host.config.Centre, sizeof before.Centre), 0);
  // Field by field: each carried field is the writer's, every other byte the reader's own.
  const auto* got = reinterpret_cast<const uint8_t*>(&reader.config);
  const auto* written = reinterpret_cast<const uint8_t*>(&f.host.config);
  const auto* own = reinterpret_cast<const uint8_t*>(&before);
  // Marks configuration bytes covered by the table. Byte 1244 is marked, while 1245..1247 are not
  // and must keep the reader's values.
  std::vector<bool> carried(sizeof(SysConfiguration), false);
  for (const Field& field : kConfigFields)
    for (size_t i = 0; i < field.size; ++i) carried[field.config + i] = true;
  size_t wrong = 0;
  for (size_t i = 0; i < sizeof(SysConfiguration); ++i) {
    if (got[i] != (carried[i] ? written[i] : own[i])) {
      // Prints at most five differing bytes, so a shifted field doesn't flood the log; the total
      // is still checked after the loop.
      if (++wrong <= 5) ADD_FAILURE() << "configuration byte " << i << (carried[i] ? " (carried)" : "");
    }
  }
  EXPECT_EQ(wrong, 0u);
  EXPECT_EQ(std::memcmp(PlanBytes(reader.plan), PlanBytes(f.host.plan), 830), 0);
  // The two plan bytes between the carried pieces stay as the reader had them.
  EXPECT_EQ(std::memcmp(PlanBytes(reader.plan) + 830, PlanBytes(planBefore) + 830, 2), 0);
  EXPECT_EQ(std::memcmp(PlanBytes(reader.plan) + 832, PlanBytes(f.host.plan) + 832, 3540 - 832), 0);
  // Compares the whole log, so the order counts and an extra logged call, such as a gathering one,
  // fails too.
  EXPECT_EQ(reader.calls, (std::vector<std::string>{"TakeHardwareRecord", "SetBoardSetUp",
                                                    "SetSysConfigFromCvrn", "SetPlanFromFile"}));
}

TEST(CvrnSeries, WhatIsNoPartIsRefusedAndChangesNothing) {
  AutoSaveFixture f;
  ASSERT_TRUE(f.acq.CreateResultsFile(false, true));
  ASSERT_TRUE(f.acq.CloseResultsFile(true, 1));
  const std::vector<uint8_t> image = FileBytes(f.Parts().at(0));
  // One damaged copy of a valid part: it is cut to size, then the byte at offset is set to value.
  // The offset must lie below the size. A null message means that the text is checked just for the
  // phrase saying the settings are unchanged.
  struct Case {
    const char* what;
    size_t size;
    size_t offset;
    uint8_t value;
    const char* message;
  } cases[] = {
      {"wrong magic", 4921, 0, 'C', "Сжатый файл данных имеет неизвестный формат"},
      {"too short for the magic", 3, 0, 'c', "Сжатый файл данных имеет неизвестный формат"},
      {"unknown version", 4921, 4, 2, "Сжатый файл данных имеет неизвестный формат"},
      {"cut header", 2000, 0, 'c', nullptr},
      {"channel count out of range", 4921, 9, 200, nullptr},
      {"gain 0", 4921, 11, 0, nullptr},
      {"averaging factor 0", 4921, 961, 0, nullptr},
  };
  const fs::path bad = vz::MapPathForWriting("D:\\bad.cvrn");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bytes(image.begin(), image.begin() + static_cast<long>(c.size));
    bytes[c.offset] = c.value;
    // This factor is four bytes wide, so clearing its first byte alone might not make it 0.
    if (c.offset == 961) std::memset(bytes.data() + 961, 0, 4);
    std::ofstream(bad, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    FakeHost reader;
    FillRecords(reader, 8);
    const FakeHost untouched = reader;
    // The layout is a global that other tests change. It is set to 32 channels, stored as 31,
    // whereas the part describes 6, so a refused header that still got through would show.
    CurrentChannelLayout = RecordWithChannels(32);
    CAcquisition acq(&reader);
    BinaryFile file;
    ASSERT_TRUE(file.Open(bad, BinaryFile::Mode::OpenRead));
    vz::MessageRecorder messages;
    EXPECT_FALSE(acq.ReadCvrnHeader(file));
    ASSERT_EQ(messages.Entries().size(), 1u);
    EXPECT_EQ(messages.Entries()[0].icon, vz::MsgIcon::Stop);
    if (c.message) {
      EXPECT_EQ(messages.Entries()[0].text, c.message);
    } else {
      EXPECT_NE(messages.Entries()[0].text.find("Настройки не изменены"), std::string::npos);
    }
    EXPECT_TRUE(reader.calls.empty());
    EXPECT_FALSE(reader.boardSetUp);
    EXPECT_EQ(std::memcmp(&reader.config, &untouched.config, sizeof reader.config), 0);
    EXPECT_EQ(CurrentChannelLayout.AdcChannels, 31);
  }
}

// tm_year counts from 1900 and tm_mon from 0, so 125 and 11 print as 25 and 12; single digits are
// padded, giving 090507. A separator is added when the folder lacks one, in the style the folder
// already uses, and not doubled when it is there.
TEST(CvrnSeries, PartNamesFollowTheDirectoryForm) {
  std::tm when{};
  when.tm_year = 125;
  when.tm_mon = 11;
  when.tm_mday = 21;
  when.tm_hour = 9;
  when.tm_min = 5;
  when.tm_sec = 7;
  EXPECT_EQ(CAcquisition::MakePartName("C:\\Verlun_RZB_data", false, when),
            "C:\\Verlun_RZB_data\\C251221_090507.cvrn");
  EXPECT_EQ(CAcquisition::MakePartName("d:\\AutoSave\\", true, when), "d:\\AutoSave\\A251221_090507.cvrn");
  EXPECT_EQ(CAcquisition::MakePartName("/srv/data", false, when), "/srv/data/C251221_090507.cvrn");
}

}  // namespace
