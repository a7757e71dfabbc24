// An autosave series entered into the autosave database: the part files
// found in their folder, one DEFECT_FULL row per part chained from the last
// back to the first, the DEFECT row with the summed counts, the parts and
// the other files left as they are, and a refused DEFECT table.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "acquisition/cvrnheader.h"
#include "app/autosaveseries.h"
#include "platform/clock.h"
#include "platform/message.h"
#include "platform/paths.h"
#include "tests/records/db/dbserver_support.h"

namespace {

namespace fs = std::filesystem;
using vz::test::SharedServer;

constexpr int kMain = 2;
const std::string kDir = "D:\\Series";

std::string Part(const std::string& name) { return kDir + "\\" + name; }

// A part of `frames` point frames (X and Y per main channel).
void WritePart(const std::string& name, int first, int last, int frames) {
  const CvrnHeader h = MakeCvrnHeader(HardwareRecord{}, SysConfiguration{}, PlanRecord{}, 1, first, last);
  std::ofstream out(vz::MapPathForWriting(Part(name)), std::ios::binary);
  out.write(reinterpret_cast<const char*>(&h), sizeof h);
  for (int f = 0; f < frames * 2 * kMain; ++f) {
    const int16_t v = static_cast<int16_t>(f);
    out.write(reinterpret_cast<const char*>(&v), 2);
  }
}

std::vector<char> Bytes(const std::string& name) {
  std::ifstream in(vz::MapPath(Part(name)), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Level 1 counts the frames of a part, level 2 the parts.
vz::DefectCounts Count(const int16_t*, int frames) { return {frames, 1}; }

class AutoSaveDb : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(SharedServer().folder.empty()) << "the database server fixture did not run";
    fs::remove_all(vz::MapPath(kDir));
    name = SharedServer().FreshDatabase("autosave");
    db.SetSettings(vz::DbKind::AutoSave, SharedServer().Settings(name));
    record = std::make_unique<DbCompResultRecord>();
    record->time = vz::LocalTimeNow();
    record->scale = 4;
  }
  std::string Sql(const std::string& s) { return SharedServer().Sql(name, s); }
  int32_t Enter(const std::string& first, const std::string& last) {
    parts = vz::FindSeriesParts(Part(first), Part(last), kMain);
    return vz::EnterSeries(db, parts, kMain, Count, *record);
  }

  std::string name;
  vz::MessageRecorder messages;
  vz::CDbConnection db;
  std::unique_ptr<DbCompResultRecord> record;
  std::vector<vz::SeriesPart> parts;
};

TEST_F(AutoSaveDb, ASeriesOfOnePart) {
  WritePart("C261226_100000.cvrn", 1, 1, 2);
  WritePart("C261226_110000.cvrn", 1, 1, 5);
  WritePart("C261226_120000.cvrn", 1, 0, 3);
  const int32_t id = Enter("C261226_110000.cvrn", "C261226_110000.cvrn");
  ASSERT_GT(id, 0) << db.LastErrorText();
  EXPECT_EQ(Sql("SELECT id, Defect_datafile, Start_entry, Last_entry FROM DEFECT_FULL"),
            "1\tD:\\\\Series\\\\C261226_110000.cvrn\t0\t0\n");
  EXPECT_EQ(Sql("SELECT Defect_level1, Defect_level2, defect_full, no_defect_records FROM DEFECT"), "5\t1\t1\t1\n");
  EXPECT_EQ(Sql("SELECT tube, ECP, sysconf, defect FROM MAIN"), "1\t1\t1\t1\n");
  EXPECT_EQ(Sql("SELECT Diapazon FROM SYSCONF"), "4\n");
  EXPECT_TRUE(messages.Texts().empty());
}

TEST_F(AutoSaveDb, ASeriesOfThreePartsIsChainedFromTheLastBackToTheFirst) {
  // Other parts sort around the series: an automatic one before, a series after.
  WritePart("A261226_235959.cvrn", 1, 0, 1);
  WritePart("C261226_090000.cvrn", 0, 1, 1);
  WritePart("C261226_100000.cvrn", 1, 0, 5);
  WritePart("C261226_100200.cvrn", 0, 0, 3);
  WritePart("C261226_100400.cvrn", 0, 1, 4);
  WritePart("C261226_110000.cvrn", 1, 1, 1);
  const std::vector<std::string> others = {"A261226_235959.cvrn", "C261226_090000.cvrn", "C261226_110000.cvrn"};
  std::vector<std::vector<char>> before;
  for (const std::string& o : others) before.push_back(Bytes(o));
  Sql("ALTER TABLE DEFECT_FULL AUTO_INCREMENT=7");

  const int32_t id = Enter("C261226_100000.cvrn", "C261226_100400.cvrn");
  ASSERT_GT(id, 0) << db.LastErrorText();
  // Parts 3, 2 and 1 get the rows 7, 8 and 9; each names the part after it.
  EXPECT_EQ(Sql("SELECT id, Defect_datafile, Start_entry, Last_entry FROM DEFECT_FULL ORDER BY id"),
            "7\tD:\\\\Series\\\\C261226_100400.cvrn\t0\t0\n"
            "8\tD:\\\\Series\\\\C261226_100200.cvrn\t0\t7\n"
            "9\tD:\\\\Series\\\\C261226_100000.cvrn\t0\t8\n");
  EXPECT_EQ(Sql("SELECT Defect_level1, Defect_level2, defect_full, no_defect_records FROM DEFECT"), "12\t3\t9\t3\n");
  for (size_t i = 0; i < others.size(); ++i) EXPECT_EQ(Bytes(others[i]), before[i]) << others[i];
  EXPECT_EQ(Bytes("C261226_100000.cvrn").size(), sizeof(CvrnHeader) + 5 * 4 * kMain);
}

// A later part could not be made: the series' last part was never closed as
// last; it ends with the last part the recording wrote.
TEST_F(AutoSaveDb, ASeriesCutShortEndsWithItsLastWrittenPart) {
  WritePart("C261226_100000.cvrn", 1, 0, 2);
  WritePart("C261226_100200.cvrn", 0, 0, 2);
  WritePart("C261226_100500.cvrn", 0, 0, 9);  // of another recording
  ASSERT_GT(Enter("C261226_100000.cvrn", "C261226_100200.cvrn"), 0);
  EXPECT_EQ(Sql("SELECT Defect_datafile FROM DEFECT_FULL ORDER BY id"),
            "D:\\\\Series\\\\C261226_100200.cvrn\nD:\\\\Series\\\\C261226_100000.cvrn\n");
  EXPECT_EQ(Sql("SELECT Defect_level1, no_defect_records FROM DEFECT"), "4\t2\n");
}

// The results database's DEFECT form (four columns) in the autosave database:
// the series is refused and nothing of it is entered.
TEST_F(AutoSaveDb, ADefectTableOfTheOtherFormRefusesTheSeries) {
  Sql("ALTER TABLE DEFECT DROP COLUMN no_defect_records");
  WritePart("C261226_100000.cvrn", 1, 1, 2);
  db.Connect(vz::DbKind::AutoSave, SharedServer().Settings(name), true);
  vz::CCompVrnDefectSet set(db.Database(vz::DbKind::AutoSave));
  EXPECT_EQ(set.OpenDefault(), vz::kDbColumnMismatch);
  EXPECT_EQ(Enter("C261226_100000.cvrn", "C261226_100000.cvrn"), -1);
  for (const char* table : {"MAIN", "DEFECT", "DEFECT_FULL", "TUBE", "OPERATOR"})
    EXPECT_EQ(Sql(std::string("SELECT COUNT(*) FROM ") + table), "0\n") << table;
  EXPECT_TRUE(messages.Texts().empty());
}

TEST_F(AutoSaveDb, AFirstPartThatIsNotThereEntersNothing) {
  WritePart("C261226_100000.cvrn", 1, 1, 2);
  EXPECT_TRUE(vz::FindSeriesParts(Part("C261226_120000.cvrn"), Part("C261226_120000.cvrn"), kMain).empty());
}

}  // namespace
