// The *.vrn header and the temporary recording files: where each record
// lies, what the rewrite at "Стоп" touches, reading back and refusing, and
// the random reads of the displays.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "acquisition/vxdtest.h"
#include "platform/clock.h"
#include "platform/cp1251.h"
#include "platform/message.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "tests/acquisition/fakehost.h"
#include "tests/support/storedvalues.h"

namespace {

namespace fs = std::filesystem;

// Reads the file as raw bytes. A file that cannot be opened gives an empty vector and no error, so
// callers check the size before they slice.
std::vector<uint8_t> FileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Creates the parent folder first and truncates, so a shorter image leaves no tail of a longer one
// written earlier under the same name.
void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Copies the object's memory as it lies, padding included, so one comparison covers every field of
// a record. This suits only plain records without pointers to outside data.
template <class T>
std::vector<uint8_t> BytesOf(const T& value) {
  const auto* p = reinterpret_cast<const uint8_t*>(&value);
  return {p, p + sizeof(T)};
}

// The range is not checked: from + size must not exceed v.size(). The tests assert the file size
// before slicing at fixed offsets.
std::vector<uint8_t> Slice(const std::vector<uint8_t>& v, size_t from, size_t size) {
  return {v.begin() + static_cast<long>(from), v.begin() + static_cast<long>(from + size)};
}

// Records with a recognisable content that passes the header checks.
void FillHost(FakeHost& host, uint8_t seed) {
  // The channel record decides the frame size and is the first 16 bytes of the file. Configured is
  // cleared next so that the read-back test can see ReadVrnHeader set it to 1.
  host.hardware = RecordWithChannels(6, 100 + seed);
  host.hardware.Configured = 0;
  auto* cfg = reinterpret_cast<uint8_t*>(&host.config);
  // The cast keeps the low byte of i * 7 + seed, so two seeds below 256 give different values at
  // every index. A record that was wrongly kept or wrongly replaced therefore shows up in a byte
  // comparison.
  for (size_t i = 0; i < sizeof host.config; ++i) cfg[i] = static_cast<uint8_t>(i * 7 + seed);
  // Fields the header check looks at.
  host.config.CompressV = 3 + seed;
  // These assignments must follow the pattern fill, which would otherwise leave arbitrary bytes in
  // the fields that ReadVrnHeader checks.
  host.config.RezhimIndex = 1;
  host.config.Filter = FilterDesign{};
  host.config.Filter.DecimateV = 2;
  host.config.Filter.MainTaps = 31;
  // The start must stay below the stop of 20.0. The largest seed used here is 9, which gives 19.0,
  // so a seed of 10 or more would need another stop value.
  host.config.DopChan.DalayStart = 10.0 + seed;
  host.config.DopChan.DelayStop = 20.0;
  // Only the letters A to Z are used, so no field of the plan holds a zero byte until the header
  // code stamps one.
  for (size_t i = 0; i < sizeof host.plan; ++i)
    PlanBytes(host.plan)[i] = static_cast<uint8_t>('A' + (i + seed) % 26);
  auto* disp = reinterpret_cast<uint8_t*>(&host.display);
  for (size_t i = 0; i < sizeof host.display; ++i) disp[i] = static_cast<uint8_t>(i * 3 + seed);
  vz::test::KeepStoredRanges(host.config);
  vz::test::KeepStoredRanges(host.display);
}

// recordOffset counts from the start of the plan record, and the 16 skips the hardware record
// before it. Offset 1232, the date, is therefore byte 1248 of the file.
std::string PlanText(const std::vector<uint8_t>& file, size_t recordOffset) {
  return vz::FieldToUtf8(reinterpret_cast<const char*>(file.data() + 16 + recordOffset), 100);
}

// Mode 1 writes four records back to back: hardware at 0 (16 bytes), plan at 16 (3540),
// configuration at 3556 (49424) and display settings at 52980 (604). They end at 53584, where the
// frames begin.
TEST(VrnHeader, FullHeaderCarriesEachRecordAtItsOffset) {
  const std::time_t when = 1766318400 + 3600 * 9 + 61;  // a fixed moment
  // The clock is fixed, and the expected texts come from the same moment through localtime_r, so
  // the result does not depend on the time zone of the machine.
  vz::FakeClock clock(1000, when);
  std::tm local{};
  localtime_r(&when, &local);
  char date[32], time[32];
  std::strftime(date, sizeof date, "%d.%m.%Y", &local);
  std::strftime(time, sizeof time, "%H:%M:%S", &local);

  for (bool ident : {false, true}) {
    SCOPED_TRACE(ident ? "identification window open" : "no identification window");
    FakeHost host;
    FillHost(host, 1);
    host.identOpen = ident;
    host.savedName = "Труба_17";
    // The copy is taken before the header is written, because WriteVrnHeader stamps date and time
    // into the host's own plan record.
    const PlanRecord planBefore = host.plan;
    CAcquisition acq(&host);
    ASSERT_TRUE(acq.OpenTempFile());
    ASSERT_TRUE(acq.WriteVrnHeader(1, acq.m_pTempFile.get()));
    EXPECT_EQ(acq.m_pTempFile->Tell(), 53584);
    // With false the file stays on disk after closing, which the read on the next line needs.
    acq.CloseTempFile(false);
    const std::vector<uint8_t> file = FileBytes(vz::MapPath("c:\\verluntemp.tmp"));
    ASSERT_EQ(file.size(), 53584u);
    EXPECT_EQ(Slice(file, 0, 16), BytesOf(host.hardware));
    EXPECT_EQ(Slice(file, 3556, 49424), BytesOf(host.config));
    EXPECT_EQ(Slice(file, 52980, 604), BytesOf(host.display));
    EXPECT_EQ(PlanText(file, 1232), date);
    EXPECT_EQ(PlanText(file, 1532), time);
    // The rest of the plan record is the gathered one; the sheet keeps the stamped copy.
    EXPECT_EQ(Slice(file, 16, 1232), Slice(BytesOf(planBefore), 0, 1232));
    EXPECT_EQ(Slice(file, 16, 3540), BytesOf(host.plan));
    // With the identification window open, the saved name goes to offset 1732 of the plan and,
    // with date and time, to the profile. Without it the gathered bytes of that field must
    // survive.
    if (ident) {
      EXPECT_EQ(PlanText(file, 1732), "Труба_17");
      EXPECT_EQ(vz::AppProfile().GetString("PlanConfiguration", "BZavNum"), "Труба_17");
      EXPECT_EQ(vz::AppProfile().GetString("PlanConfiguration", "ATip"), date);
      EXPECT_EQ(vz::AppProfile().GetString("PlanConfiguration", "BTip"), time);
    } else {
      EXPECT_EQ(Slice(file, 16 + 1732, 100), Slice(BytesOf(planBefore), 1732, 100));
    }
  }
  // The profile outlives this test, so the section is removed to keep its values out of later
  // ones.
  vz::AppProfile().Remove("PlanConfiguration");
}

// Mode 0 replaces bytes 3556 to 53583 in place. The hardware and plan records before them and the
// frames behind them must keep their bytes, and the file its length.
TEST(VrnHeader, RewriteAtStopChangesOnlyTheConfigurationAndDisplayRecords) {
  FakeHost host;
  FillHost(host, 2);
  CAcquisition acq(&host);
  ASSERT_TRUE(acq.OpenDataVrnFile());
  ASSERT_TRUE(acq.WriteVrnHeader(1, acq.m_pDataVrnFile.get()));
  // 900 values add 1800 bytes, which makes a file of 55384 bytes. The comparison behind the header
  // would show a rewrite that ran too far or cut the file.
  std::vector<int16_t> frames(900);
  for (size_t i = 0; i < frames.size(); ++i) frames[i] = static_cast<int16_t>(i * 37);
  ASSERT_TRUE(acq.m_pDataVrnFile->Write(frames.data(), frames.size() * 2));
  const std::vector<uint8_t> before = FileBytes(vz::MapPath("C:\\datavrn.vrn"));

  FillHost(host, 9);  // the operator changed settings during the recording
  host.calls.clear();
  ASSERT_TRUE(acq.WriteVrnHeader(0, acq.m_pDataVrnFile.get()));
  // The exact list also proves that mode 0 gathers neither the hardware nor the plan record,
  // although FillHost has just changed both in the host.
  EXPECT_EQ(host.calls, (std::vector<std::string>{"GatherSysConfig", "GatherDisplaySettings"}));
  EXPECT_TRUE(acq.WriteVrnHeader(7, acq.m_pDataVrnFile.get())) << "other modes write nothing";
  const std::vector<uint8_t> after = FileBytes(vz::MapPath("C:\\datavrn.vrn"));
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(Slice(after, 0, 3556), Slice(before, 0, 3556));
  EXPECT_EQ(Slice(after, 3556, 49424), BytesOf(host.config));
  EXPECT_EQ(Slice(after, 52980, 604), BytesOf(host.display));
  EXPECT_EQ(Slice(after, 53584, after.size() - 53584), Slice(before, 53584, before.size() - 53584));

  // A file that is not there is skipped.
  CAcquisition other(&host);
  // Mode 0 returns true both for the slot of an acquisition that has opened nothing and for a file
  // object that is not open.
  EXPECT_TRUE(other.WriteVrnHeader(0, other.m_pTempFile.get()));
  BinaryFile closed;
  EXPECT_TRUE(other.WriteVrnHeader(0, &closed));
}

TEST(VrnHeader, HeaderWriteOnAFullDiskReportsFailure) {
  const fs::path temp = vz::MapPathForWriting("c:\\verluntemp.tmp");
  FakeHost host;
  CAcquisition acq(&host);
  ASSERT_TRUE(acq.OpenTempFile());
  // Files may grow to 20000 bytes only: the header does not fit.
  struct sigaction ignore {}, previous {};
  // Exceeding the file size limit raises SIGXFSZ, which ends the process by default. Ignored, it
  // turns into an ordinary write error that WriteVrnHeader can report.
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &previous);
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit small = old;
  // Only the soft limit is lowered, since an unprivileged process could not raise the hard limit
  // again. Byte 20000 lies inside the configuration record, so the first two records still fit.
  small.rlim_cur = 20000;
  setrlimit(RLIMIT_FSIZE, &small);
  const bool written = acq.WriteVrnHeader(1, acq.m_pTempFile.get());
  // The limit covers the whole process, so it is lifted before any check runs. The signal handler
  // comes back after it, so no write can meet the limit with the default action in force.
  setrlimit(RLIMIT_FSIZE, &old);
  sigaction(SIGXFSZ, &previous, nullptr);
  EXPECT_FALSE(written);
  acq.CloseTempFile(true);
  fs::remove(temp);
}

TEST(VrnHeader, ReadBackPutsEveryRecordIntoForce) {
  FakeHost writer;
  FillHost(writer, 3);
  {
    CAcquisition acq(&writer);
    ASSERT_TRUE(acq.OpenAutoDataFile());
    ASSERT_TRUE(acq.WriteVrnHeader(1, acq.m_pAutoDataFile.get()));
    // These 12 bytes put the end of the file at 53596, so a position of 53584 after reading cannot
    // be confused with the end.
    const int16_t frame[6] = {1, 2, 3, 4, 5, 6};
    ASSERT_TRUE(acq.m_pAutoDataFile->Write(frame, sizeof frame));
  }
  FakeHost reader;
  // Another seed than the writer's: a record that ReadVrnHeader failed to hand over would still
  // show the reader's old bytes.
  FillHost(reader, 5);
  CAcquisition acq(&reader);
  acq.m_DataFileName = "C:\\autodata.vrn";
  ASSERT_TRUE(acq.OpenDataFile());
  ASSERT_TRUE(acq.ReadVrnHeader(true));
  EXPECT_EQ(acq.m_DataFile.Tell(), 53584) << "left at the first frame";
  // The file holds Configured as 0. Reading sets it to 1, both in the host's record and in the
  // global CurrentChannelLayout.
  HardwareRecord expected = writer.hardware;
  expected.Configured = 1;
  EXPECT_EQ(BytesOf(reader.hardware), BytesOf(expected));
  EXPECT_EQ(BytesOf(CurrentChannelLayout), BytesOf(expected));
  EXPECT_TRUE(reader.boardSetUp);
  EXPECT_EQ(BytesOf(reader.plan), BytesOf(writer.plan));
  EXPECT_EQ(BytesOf(reader.config), BytesOf(writer.config));
  EXPECT_EQ(BytesOf(reader.display), BytesOf(writer.display));
  EXPECT_EQ(reader.calls,
            (std::vector<std::string>{"TakeHardwareRecord", "SetBoardSetUp", "SetPlanFromFile",
                                      "SetSysConfigFromVrn", "SetDisplaySettingsFromFile"}));
  // Without putting it into force: skip the header whatever it holds.
  reader.calls.clear();
  // Starting inside the plan record shows that skipping goes to the absolute position 53584 and
  // does not add the header size to the current one.
  ASSERT_TRUE(acq.m_DataFile.Seek(100));
  ASSERT_TRUE(acq.ReadVrnHeader(false));
  EXPECT_EQ(acq.m_DataFile.Tell(), 53584);
  EXPECT_TRUE(reader.calls.empty());
  acq.CloseDataFile();
  EXPECT_TRUE(acq.m_DataFileName.empty());
}

// Each case damages one thing in a good header. ReadVrnHeader must check the whole header before
// it hands over the first record, because a bad value or a missing byte may come as late as the
// display record.
TEST(VrnHeader, ShortOrCorruptHeaderIsRefusedAndChangesNothing) {
  FakeHost writer;
  FillHost(writer, 4);
  const fs::path good = vz::MapPathForWriting("C:\\good.vrn");
  {
    CAcquisition acq(&writer);
    // The slot is filled by hand so that the header goes to good.vrn and not to the fixed name
    // that OpenTempFile uses.
    acq.m_pTempFile = std::make_unique<BinaryFile>();
    ASSERT_TRUE(acq.m_pTempFile->Open(good, BinaryFile::Mode::CreateFresh));
    ASSERT_TRUE(acq.WriteVrnHeader(1, acq.m_pTempFile.get()));
  }
  const std::vector<uint8_t> image = FileBytes(good);
  ASSERT_EQ(image.size(), 53584u);

  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
  } cases[] = {
      {"empty file", [](std::vector<uint8_t>& b) { b.clear(); }},
      {"cut in the configuration", [](std::vector<uint8_t>& b) { b.resize(20000); }},
      {"one byte short", [](std::vector<uint8_t>& b) { b.resize(53583); }},
      {"too many channels", [](std::vector<uint8_t>& b) { b[8] = 63; }},
      {"even channel count", [](std::vector<uint8_t>& b) { b[8] = 6; }},
      {"gain that is no power of 4", [](std::vector<uint8_t>& b) { b[10] = 0; }},
      {"rate out of range", [](std::vector<uint8_t>& b) { b[12] = 0; b[13] = 0x10; }},
      {"averaging factor 0", [](std::vector<uint8_t>& b) {
         // The earlier records stay valid here, so the empty call list below shows that they were
         // not applied before the configuration was checked.
         std::memset(b.data() + 3556 + offsetof(SysConfiguration, CompressV), 0, 4);
       }},
  };
  const fs::path bad = vz::MapPathForWriting("C:\\bad.vrn");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bytes = image;
    c.damage(bytes);
    WriteBytes(bad, bytes);
    FakeHost reader;
    FillHost(reader, 6);
    const FakeHost untouched = reader;
    // The global gets a layout of 32 channels, unlike the one in the file, so taking over the
    // damaged header's layout would be noticed.
    const HardwareRecord layoutBefore = CurrentChannelLayout = RecordWithChannels(32);
    CAcquisition acq(&reader);
    acq.m_DataFileName = bad.string();
    // Opening succeeds even for the empty file; the content is judged only by ReadVrnHeader.
    ASSERT_TRUE(acq.OpenDataFile());
    vz::MessageRecorder messages;
    EXPECT_FALSE(acq.ReadVrnHeader(true));
    ASSERT_EQ(messages.Texts().size(), 1u);
    EXPECT_NE(messages.Texts()[0].find("Настройки не изменены"), std::string::npos);
    EXPECT_EQ(messages.Entries()[0].icon, vz::MsgIcon::Stop);
    EXPECT_TRUE(reader.calls.empty());
    EXPECT_FALSE(reader.boardSetUp);
    EXPECT_EQ(BytesOf(reader.hardware), BytesOf(untouched.hardware));
    EXPECT_EQ(BytesOf(reader.config), BytesOf(untouched.config));
    EXPECT_EQ(BytesOf(reader.plan), BytesOf(untouched.plan));
    EXPECT_EQ(BytesOf(CurrentChannelLayout), BytesOf(layoutBefore));
    // A refused read leaves the file at its start.
    EXPECT_EQ(acq.m_DataFile.Tell(), 0);
  }
}

// Both readers address data behind the header: ReadTempSamples by the index of a 16-bit value,
// ReadTempFrames by a byte offset. They return zeros or a count of 0 when the data is not there.
TEST(TempFiles, RandomReadsOfTheDisplayFiles) {
  FakeHost host;
  host.boardSetUp = true;
  CAcquisition acq(&host);
  CurrentChannelLayout = RecordWithChannels(6);  // three processed channels: 18 bytes a frame
  ASSERT_TRUE(acq.OpenTempFile());
  ASSERT_TRUE(acq.CreateSecondTempFile());
  for (BinaryFile* f : {acq.m_pTempFile.get(), acq.m_pSecondTempFile.get()}) {
    ASSERT_TRUE(acq.WriteVrnHeader(1, f));
  }

  // Header only: no frames, no pair.
  char buffer[400] = {};
  EXPECT_EQ(acq.ReadTempFrames(buffer, 0, sizeof buffer, 1), 0);
  EXPECT_EQ(acq.ReadTempSamples(0, 0), (SamplePair{0, 0}));

  std::vector<int16_t> values(9 * 10);  // ten frames of three channels
  // No value is 0, as 300 is not a multiple of 11, so a pair of zeros always means that nothing
  // was read.
  for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<int16_t>(i * 11 - 300);
  for (BinaryFile* f : {acq.m_pTempFile.get(), acq.m_pSecondTempFile.get()})
    ASSERT_TRUE(f->Write(values.data(), values.size() * 2));

  // Index 7 lies at 53584 + 14 and yields values 7 and 8. A pair needs four bytes, so 88 is the
  // last index that works with 90 values.
  struct Case {
    int index, which;
    SamplePair expected;
  } pairs[] = {
      {0, 0, {values[0], values[1]}},
      {7, 1, {values[7], values[8]}},
      {88, 0, {values[88], values[89]}},
      {89, 0, {0, 0}},   // the last value: four bytes cannot be read
      {90, 1, {0, 0}},   // beyond the end
      {-1, 0, {0, 0}},
  };
  for (const Case& c : pairs)
    EXPECT_EQ(acq.ReadTempSamples(c.index, c.which), c.expected) << c.index << "/" << c.which;

  // The count is the smaller of 180 - offset and maxBytes, divided by 18 and rounded down. Offset
  // 36 leaves 144 bytes and so 8 frames.
  struct FrameCase {
    int offset, maxBytes, which, frames;
  } reads[] = {
      {0, 400, 1, 10},   // everything (180 bytes)
      {0, 40, 1, 2},     // two whole frames of 18 bytes in 40
      {36, 400, 1, 8},   // from the third frame on
      {170, 400, 1, 0},  // ten bytes left: no whole frame
      {0, 400, 2, 0},    // no such file
      {0, 400, 0, 0},    // no decimated file object
  };
  for (const FrameCase& r : reads) {
    std::memset(buffer, 0, sizeof buffer);
    EXPECT_EQ(acq.ReadTempFrames(buffer, r.offset, r.maxBytes, r.which), r.frames)
        << r.offset << " " << r.maxBytes << " " << r.which;
  }
  ASSERT_EQ(acq.ReadTempFrames(buffer, 36, 18, 1), 1);
  // The pointer counts 16-bit values and the offset counts bytes: 18 values are the 36 bytes
  // skipped, which is two frames.
  EXPECT_EQ(std::memcmp(buffer, values.data() + 18, 18), 0);
  // The displays read by position: a long operation reading or writing the
  // same files keeps its own position.
  ASSERT_TRUE(acq.m_pTempFile->Seek(1234));
  ASSERT_TRUE(acq.m_pSecondTempFile->Seek(4321));
  EXPECT_EQ(acq.ReadTempSamples(88, 0), (SamplePair{values[88], values[89]}));
  EXPECT_EQ(acq.ReadTempSamples(7, 1), (SamplePair{values[7], values[8]}));
  EXPECT_EQ(acq.ReadTempFrames(buffer, 0, 400, 1), 10);
  EXPECT_EQ(acq.m_pTempFile->Tell(), 1234);
  EXPECT_EQ(acq.m_pSecondTempFile->Tell(), 4321);

  // A decimated display file object whose file is closed cannot be queried.
  // The displays read it while painting: the message waits for the paint's
  // end and comes once however many reads failed.
  acq.m_pCompDataFile = std::make_unique<BinaryFile>();
  vz::MessageRecorder messages;
  {
    // The end of this block destroys the guard and lets the held message through, so the recorder
    // has to be declared outside it.
    vz::MessageGuard painting;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(acq.ReadTempFrames(buffer, 0, 400, 0), 0);
    EXPECT_TRUE(messages.Texts().empty());
  }
  EXPECT_EQ(messages.Texts(), (std::vector<std::string>{"Невозможно открыть временный файл"}));
  acq.CloseSecondTempFile(false);
  ASSERT_NE(acq.m_pSecondTempFile, nullptr) << "kept for reopening by name";
  // The first pair in the file is -300 and -289, so zeros show that the closed file was not read.
  // Closing with true then drops the object as well.
  EXPECT_EQ(acq.ReadTempSamples(0, 1), (SamplePair{0, 0}));
  acq.CloseSecondTempFile(true);
  EXPECT_EQ(acq.m_pSecondTempFile, nullptr);
}

TEST(TempFiles, CreatingTruncatesAndAFailureLeavesTheSlotEmpty) {
  FakeHost host;
  CAcquisition acq(&host);
  const fs::path raw = vz::MapPathForWriting("C:\\datavrn.vrn");
  WriteBytes(raw, std::vector<uint8_t>(5000, 0x55));
  ASSERT_TRUE(acq.OpenDataVrnFile());
  EXPECT_EQ(acq.m_pDataVrnFile->Length(), 0) << "an existing file is emptied";

  const fs::path second = vz::MapPathForWriting("c:\\verlundfil.tmp");
  // A plain file left under this name would make create_directories fail, so it is removed first.
  fs::remove_all(second);
  fs::create_directories(second);  // a folder in the way
  vz::MessageRecorder messages;
  // CreateSecondTempFile shows its own message on failure, unlike the three recording files in the
  // next test.
  EXPECT_FALSE(acq.CreateSecondTempFile());
  EXPECT_EQ(acq.m_pSecondTempFile, nullptr);
  ASSERT_EQ(messages.Entries().size(), 1u);
  EXPECT_EQ(messages.Entries()[0].text, "Невозможно создать временный файл");
  EXPECT_EQ(messages.Entries()[0].icon, vz::MsgIcon::Stop);
  fs::remove_all(second);

  acq.m_DataFileName = "C:\\missing.vrn";
  EXPECT_FALSE(acq.OpenDataFile()) << "opening never creates";
  EXPECT_FALSE(fs::exists(vz::MapPath("C:\\missing.vrn")));
}

// The three open methods share one contract, so a table of member pointers runs the same steps on
// each method and the slot it fills.
TEST(TempFiles, TheRecordingFilesReportAFailureOnlyToTheirCaller) {
  struct Case {
    const char* name;
    bool (CAcquisition::*open)();
    std::unique_ptr<BinaryFile> CAcquisition::*slot;
  } cases[] = {
      {"c:\\verluntemp.tmp", &CAcquisition::OpenTempFile, &CAcquisition::m_pTempFile},
      {"C:\\datavrn.vrn", &CAcquisition::OpenDataVrnFile, &CAcquisition::m_pDataVrnFile},
      {"C:\\autodata.vrn", &CAcquisition::OpenAutoDataFile, &CAcquisition::m_pAutoDataFile},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeHost host;
    CAcquisition acq(&host);
    const fs::path path = vz::MapPathForWriting(c.name);
    ASSERT_TRUE((acq.*c.open)());
    ASSERT_NE(acq.*c.slot, nullptr);
    EXPECT_EQ((acq.*c.slot)->Path(), path) << "at its fixed name through the drive mapping";
    // The object still has the file open. POSIX allows the name to be removed all the same, which
    // frees it for the folder.
    fs::remove(path);
    fs::create_directories(path);  // a folder in the way
    vz::MessageRecorder messages;
    EXPECT_FALSE((acq.*c.open)());
    EXPECT_EQ(acq.*c.slot, nullptr) << "the old object is gone and no new one is held";
    EXPECT_TRUE(messages.Texts().empty()) << "the caller reports";
    fs::remove_all(path);
  }
}

// The request carries the old file name and the automatic save folder. An answer replaces
// m_DataFileName; an empty optional stands for cancel and leaves it alone.
TEST(TempFiles, ChooseDataFileAsksForTheKindTheFileModeWants) {
  FakeHost host;
  host.autoSaveDir = "C:\\Verlun_RZB_data";
  CAcquisition acq(&host);
  acq.m_DataFileName = "C:\\old.vrn";
  host.chooseAnswer = "C:\\Verlun_RZB_data\\C251221_100000.cvrn";
  ASSERT_TRUE(acq.ChooseDataFile());
  EXPECT_EQ(acq.m_DataFileName, *host.chooseAnswer);
  EXPECT_EQ(host.lastRequest.filter,
            "Compressed VERLUN Data Files (*.cvrn)|*.cvrn|VERLUN Data Files (*.vrn)|*.vrn||");
  EXPECT_EQ(host.lastRequest.defaultExtension, "cvrn");
  EXPECT_EQ(host.lastRequest.initialDir, "C:\\Verlun_RZB_data");
  EXPECT_EQ(host.lastRequest.initialName, "C:\\old.vrn");
  EXPECT_TRUE(host.lastRequest.showHidden);

  // File mode 2 asks for protocols, so filter and default extension change together.
  host.fileMode = 2;
  host.chooseAnswer.reset();
  EXPECT_FALSE(acq.ChooseDataFile());
  EXPECT_EQ(acq.m_DataFileName, "C:\\Verlun_RZB_data\\C251221_100000.cvrn") << "cancel keeps the name";
  EXPECT_EQ(host.lastRequest.filter, "Протокол контроля (*.prt)|*.prt||");
  EXPECT_EQ(host.lastRequest.defaultExtension, "prt");
}

}  // namespace
