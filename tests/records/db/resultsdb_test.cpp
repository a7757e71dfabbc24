// The results database on the private server: the eight tables filled by
// CMainSet::AddFullRecord, rows shared between saves, the conversions of the
// plan's texts, refused tables, and the connection.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/cp1251.h"
#include "platform/message.h"
#include "records/dbconnection.h"
#include "tests/records/db/dbserver_support.h"

namespace {

using vz::test::SharedServer;

// Saves filled inspection records through CDbConnection::AddFullRecord and reads the tables back
// with the separate mariadb client, so the code that writes is not also the judge of what was
// stored. The fixture gives each test a fresh database and points the connection at it. FullRecord
// supplies the same starting record each time and At its time stamp; a test then changes a field
// or two, saves again, and learns from the returned MAIN id and the row counts which rows were
// reused. Tests of refused saves expect -1 and look at the recorded messages.
std::tm At(int hour, int minute, int second, int day = 26) {
  std::tm t{};
  // std::tm counts years from 1900 and months from 0, so 126 and 11 with the default day 26 mean
  // 2026-12-26.
  t.tm_year = 2026 - 1900;
  t.tm_mon = 11;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  return t;
}

// The values here are repeated as literal text in the test of the eight tables, so a change here
// must be made there too. Numbers of neighbouring fields mostly differ, which lets that test
// notice swapped columns.
std::unique_ptr<DbResultRecord> FullRecord() {
  auto r = std::make_unique<DbResultRecord>();
  PlanRecord& p = r->plan;
  vz::CopyToField(p.Predpr, "Завод");
  vz::CopyToField(p.Obekt, "Цех 3");
  vz::CopyToField(p.Uchastok, "Участок 1");
  // The shift: this text ends as the number 2 in OPERATOR.Smena.
  vz::CopyToField(p.Element, "2");
  vz::CopyToField(p.Ind4, "Петров");
  vz::CopyToField(p.Operator, "Иванов");
  vz::CopyToField(p.OborPartia, "15");
  vz::CopyToField(p.OborPlavka, "7");
  vz::CopyToField(p.OborNomProkata, "3");
  p.OborNomTrubi = 42;
  vz::CopyToField(p.OborNomKontrola, "5");
  vz::CopyToField(p.AObozn, "НКТ");
  vz::CopyToField(p.ObrazNum, "СОП-1");
  vz::CopyToField(p.OborObozn, "ГОСТ 633");
  vz::CopyToField(p.BObozn, "Д");
  // Written with a decimal comma on purpose; the column must show 0.5. OborSkorost below does the
  // same for H, while ObrazObozn uses a point for L.
  vz::CopyToField(p.Primemchan, "0,5");
  vz::CopyToField(p.OborNum, "Ст20");
  vz::CopyToField(p.AZavNum, "73");
  vz::CopyToField(p.ObrazObozn, "10.5");
  vz::CopyToField(p.OborSkorost, "5,5");
  r->hardware.Configured = 1;
  r->hardware.DopChan = 1;
  r->hardware.AdcChannels = 5;
  r->hardware.LayoutByte = 2;
  r->hardware.GeneralUsil = 4;
  r->hardware.DopChanUsil = 16;
  r->hardware.AdcFreq = 150;
  PorogiConfiguration& t = r->config.Porogi;
  t.bVkl = 1;
  t.FirstAngle = -45;
  t.LastAngle = 90;
  t.Radius = 100;
  t.Radius2 = 300;
  t.bInv = 0;
  t.PrPorogVkl = 1;
  t.PrPorogX = 200;
  t.PrPorogX2 = 400;
  t.PrPorogY = 250;
  t.PrPorogY2 = 500;
  t.bVklIsDefectEx = 0;
  t.bVklIsDefectPorog2Ex = 0;
  t.iNumber = 2;
  t.lTime = 30;
  r->scale = 10;
  r->level1 = 3;
  r->level2 = 1;
  r->frames = 1234;
  r->fileName = "d:\\data\\t261226120000.fdr";
  r->time = At(12, 0, 0);
  return r;
}

class ResultsDb : public ::testing::Test {
 protected:
  // A fatal failure in SetUp makes GoogleTest skip the test body, so without the server no test
  // goes on to save into a database that does not exist.
  void SetUp() override {
    ASSERT_FALSE(SharedServer().folder.empty()) << "the database server fixture did not run";
    name = SharedServer().FreshDatabase("results");
    db.SetSettings(vz::DbKind::Results, SharedServer().Settings(name));
  }
  std::string Sql(const std::string& s) { return SharedServer().Sql(name, s); }
  // The client's answer is a number and a newline; stoi stops at the newline.
  int Count(const std::string& table) { return std::stoi(Sql("SELECT COUNT(*) FROM `" + table + "`")); }

  std::string name;
  // Declared before the connection, so it is destroyed after it and can record messages during the
  // whole life of db.
  vz::MessageRecorder messages;
  vz::CDbConnection db;
};

TEST_F(ResultsDb, ASaveFillsTheEightTablesFromTheRecord) {
  const auto r = FullRecord();
  const int32_t id = db.AddFullRecord(*r);
  ASSERT_GT(id, 0) << db.LastErrorText();
  EXPECT_TRUE(messages.Texts().empty());
  // The database is new, so the first row of each referenced table has id 1, and MAIN must point
  // at exactly those rows.
  EXPECT_EQ(Sql("SELECT id, tube, ECP, sysconf, defect FROM MAIN"), std::to_string(id) + "\t1\t1\t1\t1\n");
  // OPERATOR keeps only the day, while TUBE below keeps the full time. That is why several saves
  // of one day can share an OPERATOR row but not a TUBE row.
  EXPECT_EQ(Sql("SELECT Predpriatie, Podrazdelenie, Uchastok, Smena, Ingener, Operator, `Date` FROM OPERATOR"),
            "Завод\tЦех 3\tУчасток 1\t2\tПетров\tИванов\t2026-12-26\n");
  EXPECT_EQ(Sql("SELECT operator, Partia, Plavka, Prokat, Tube_no, Control_no, `Time`, Tube_type, SOP, "
                "Documentation, Prochnost, Dopusk, Steel, D, L, H FROM TUBE"),
            "1\t15\t7\t3\t42\t5\t2026-12-26 12:00:00\tНКТ\tСОП-1\tГОСТ 633\tД\t0.5\tСт20\t73\t10.5\t5.5\n");
  EXPECT_EQ(Sql("SELECT AdcChannels, DopChan, GeneralUsil, DopChanUsil, AdcFreq FROM ECP"), "5\t1\t4\t16\t150\n");
  EXPECT_EQ(Sql("SELECT porogi, Diapazon FROM SYSCONF"), "1\t10\n");
  EXPECT_EQ(Sql("SELECT AfPorogi_on, AfPorogi_angle1, AfPorogi_angle2, AfPorogi_R1, AfPorogi_R2, "
                "AfPorogi_inverse, Porogi_on, Porog_level1X, Porog_level2X, Porog_level1Y, Porog_level2Y, "
                "Porog_detect_on, Porog_detect_level2, Porog_detect_chan, Porog_defect_time FROM POROGI"),
            "1\t-45\t90\t100\t300\t0\t1\t200\t400\t250\t500\t0\t0\t2\t30\n");
  EXPECT_EQ(Sql("SELECT Defect_level1, Defect_level2, defect_full FROM DEFECT"), "3\t1\t1\n");
  // The client doubles backslashes in its output, so the single ones of the record are expected
  // twice. Detect_data stays NULL: the row holds the size and the name of the data file, not the
  // data.
  EXPECT_EQ(Sql("SELECT Defect_datasize, Defect_datafile, Detect_data IS NULL FROM DEFECT_FULL"),
            "1234\td:\\\\data\\\\t261226120000.fdr\t1\n");
}

TEST_F(ResultsDb, RowsAreSharedBetweenSavesThatHoldTheSameValues) {
  auto r = FullRecord();
  const int32_t first = db.AddFullRecord(*r);
  ASSERT_GT(first, 0);
  // The same inspection within the same second: the same MAIN row, nothing new.
  EXPECT_EQ(db.AddFullRecord(*r), first);
  EXPECT_EQ(Count("MAIN"), 1);
  // An unchanged save must not leave a second defect row behind either, which the equal MAIN id
  // alone would not show.
  EXPECT_EQ(Count("DEFECT"), 1);
  EXPECT_EQ(Count("DEFECT_FULL"), 1);
  // Later the same day, the same people: one OPERATOR row, a TUBE row each.
  r->time = At(12, 5, 30);
  const int32_t second = db.AddFullRecord(*r);
  EXPECT_GT(second, first);
  EXPECT_EQ(Count("OPERATOR"), 1);
  EXPECT_EQ(Count("TUBE"), 2);
  EXPECT_EQ(Count("ECP"), 1);
  // The levels are still 3 and 1, yet the later inspection gets a DEFECT row of its own, unlike
  // ECP, whose equal values are reused.
  EXPECT_EQ(Count("DEFECT"), 2);
  // The range alone changed: a new SYSCONF row on the old POROGI row.
  r->time = At(12, 6, 0);
  r->scale = 40;
  ASSERT_GT(db.AddFullRecord(*r), second);
  EXPECT_EQ(Count("POROGI"), 1);
  // Both rows refer to POROGI row 1; only Diapazon went from 10 to 40.
  EXPECT_EQ(Sql("SELECT porogi, Diapazon FROM SYSCONF ORDER BY id"), "1\t10\n1\t40\n");
  // Another day: a new OPERATOR row.
  r->time = At(9, 0, 0, 27);
  ASSERT_GT(db.AddFullRecord(*r), 0);
  EXPECT_EQ(Count("OPERATOR"), 2);
  EXPECT_TRUE(messages.Texts().empty());
}

// How the plan's texts are read into the columns.
TEST_F(ResultsDb, PlanTextsAreReadAsTheColumnsWantThem) {
  struct Case {
    const char* shift;
    const char* tolerance;
    const char* diameter;
    const char* adjuster;
    const char* expected;  // Smena, Dopusk, D, Ingener IS NULL
  };
  // Numbers are read from the start of the text as far as they go: "-3 смена" gives -3, and "II"
  // and "abc" give 0. A leading blank is skipped, and comma and point both work. "1e999" is beyond
  // the range of a double and becomes 0, while twenty nines still fit and are printed rounded as
  // 1e20.
  const Case cases[] = {
      {"2", "", "12.5", "", "2\t0\t12.5\t1"},
      {"", "0,25", "12,5", "Петров", "0\t0.25\t12.5\t0"},
      {"II", "abc", " 7", "", "0\t0\t7\t1"},
      {"-3 смена", "1e999", "99999999999999999999", "", "-3\t0\t1e20\t1"},
  };
  int second = 0;
  for (const Case& c : cases) {
    auto r = FullRecord();
    // Each case has its own second, 13:00:00 to 13:00:03, so the cases differ in time as well as
    // in their values.
    r->time = At(13, 0, second++);
    vz::CopyToField(r->plan.Element, c.shift);
    vz::CopyToField(r->plan.Primemchan, c.tolerance);
    vz::CopyToField(r->plan.AZavNum, c.diameter);
    // The second and third case both store shift 0 and differ in OPERATOR only by the adjuster.
    // The final count of four therefore shows that NULL and "Петров" are not taken for the same
    // value.
    vz::CopyToField(r->plan.Ind4, c.adjuster);
    const int32_t id = db.AddFullRecord(*r);
    ASSERT_GT(id, 0) << c.shift;
    // Goes from the returned MAIN id through TUBE to OPERATOR, so the rows checked are those this
    // save refers to, whatever earlier cases left in the tables.
    EXPECT_EQ(Sql("SELECT o.Smena, t.Dopusk, t.D, o.Ingener IS NULL FROM MAIN m JOIN TUBE t ON t.id=m.tube "
                  "JOIN OPERATOR o ON o.id=t.operator WHERE m.id=" + std::to_string(id)),
              std::string(c.expected) + "\n")
        << c.shift << " / " << c.tolerance << " / " << c.diameter;
    // Saved again in the same second, the row is found by the exact lookup:
    // empty texts through their NULL test, 0 and near values through theirs.
    EXPECT_EQ(db.AddFullRecord(*r), id) << c.shift;
  }
  // An empty adjuster and a filled one are different people.
  EXPECT_EQ(Count("OPERATOR"), 4);
}

// Decimal columns are found again within 0.0001 of the value.
TEST_F(ResultsDb, DecimalValuesMatchWithinATenThousandth) {
  auto r = FullRecord();
  vz::CopyToField(r->plan.Primemchan, "0,5");
  const int32_t id = db.AddFullRecord(*r);
  ASSERT_GT(id, 0);
  // 0.50009 is 0.00009 away from the stored 0.5, inside the tolerance, so the old row is used.
  vz::CopyToField(r->plan.Primemchan, "0.50009");
  EXPECT_EQ(db.AddFullRecord(*r), id);
  // 0.4998 is 0.0002 away and needs a new row.
  vz::CopyToField(r->plan.Primemchan, "0,4998");
  EXPECT_GT(db.AddFullRecord(*r), id);
  // The first row still reads 0.5: a near match reuses the row without updating it.
  EXPECT_EQ(Sql("SELECT Dopusk FROM TUBE ORDER BY id"), "0.5\n0.4998\n");
}

TEST_F(ResultsDb, TextsAreStoredInCodePage1251AndFoundAsTyped) {
  auto r = FullRecord();
  vz::CopyToField(r->plan.Operator, "Иванов");
  // Quotes, a semicolon and a comment mark would end or change a statement built by pasting texts
  // together. They must come back as plain characters, and MAIN must still exist for the counts
  // below.
  vz::CopyToField(r->plan.Predpr, "O'Brien's \"Завод\"; DROP TABLE MAIN; --");
  vz::CopyToField(r->plan.Obekt, "1' AND '1'='1");
  // A backslash is an escape character in SQL strings, and % and _ are wildcards of LIKE, so this
  // text tests the lookup as well as the insert.
  vz::CopyToField(r->plan.Uchastok, "a\\b%_");
  const int32_t id = db.AddFullRecord(*r);
  ASSERT_GT(id, 0) << db.LastErrorText();
  // Six letters give six bytes; UTF-8 would have taken twelve.
  EXPECT_EQ(Sql("SELECT HEX(Operator) FROM OPERATOR"), "C8E2E0EDEEE2\n");
  EXPECT_EQ(Sql("SELECT Predpriatie FROM OPERATOR"), "O'Brien's \"Завод\"; DROP TABLE MAIN; --\n");
  EXPECT_EQ(Sql("SELECT Podrazdelenie, Uchastok FROM OPERATOR"), "1' AND '1'='1\ta\\\\b%_\n");
  // The lookup must treat the odd characters just as the insert did, otherwise this save would add
  // rows.
  EXPECT_EQ(db.AddFullRecord(*r), id);
  // A text that differs only in case or by a trailing blank is another text.
  vz::CopyToField(r->plan.Operator, "иванов");
  EXPECT_GT(db.AddFullRecord(*r), id);
  vz::CopyToField(r->plan.Operator, "Иванов ");
  db.AddFullRecord(*r);
  // "Иванов", "иванов" and "Иванов " each have a row. A comparison that ignores case or trailing
  // blanks would have merged them.
  EXPECT_EQ(Count("OPERATOR"), 3);
  EXPECT_EQ(Count("MAIN"), 3);
}

TEST_F(ResultsDb, ATableWithAnotherNumberOfColumnsIsRefusedAndNothingIsWritten) {
  Sql("ALTER TABLE OPERATOR ADD COLUMN extra INT NULL");
  vz::COperatorSet set(db.Database(vz::DbKind::Results));
  db.Connect(vz::DbKind::Results, SharedServer().Settings(name), true);
  EXPECT_EQ(set.OpenDefault(), vz::kDbColumnMismatch);
  EXPECT_FALSE(set.IsOpen());
  const auto r = FullRecord();
  EXPECT_EQ(db.AddFullRecord(*r), -1);
  // The result -1 does not rule out rows written before the refusal, so all eight tables are
  // counted.
  for (const char* table : {"MAIN", "OPERATOR", "TUBE", "ECP", "SYSCONF", "POROGI", "DEFECT", "DEFECT_FULL"})
    EXPECT_EQ(Count(table), 0) << table;
  EXPECT_TRUE(messages.Texts().empty());
  // A DEFECT table of another form fails the save the same way.
  Sql("ALTER TABLE OPERATOR DROP COLUMN extra; ALTER TABLE DEFECT ADD COLUMN no_defect_records INT NULL");
  // TUBE has its proper form again, yet it must stay empty: a refusal at DEFECT leaves no tube row
  // behind that no MAIN row refers to.
  EXPECT_EQ(db.AddFullRecord(*r), -1);
  EXPECT_EQ(Count("MAIN"), 0);
  EXPECT_EQ(Count("TUBE"), 0);
}

TEST_F(ResultsDb, AMissingTableGivesCode7AndItsTextOnce) {
  Sql("DROP TABLE ECP");
  db.Connect(vz::DbKind::Results, SharedServer().Settings(name), true);
  vz::CECPSet set(db.Database(vz::DbKind::Results));
  EXPECT_EQ(set.OpenDefault(), vz::kDbOpenError);
  // Fatal, because front() on an empty list is undefined.
  ASSERT_FALSE(db.Database(vz::DbKind::Results).Errors().empty());
  EXPECT_NE(db.Database(vz::DbKind::Results).Errors().front().find("ECP"), std::string::npos);
  const auto r = FullRecord();
  EXPECT_EQ(db.AddFullRecord(*r), -1);
  // Opening the set directly and the failed save together give one message. A wrong number of
  // columns, in the test before, gives none.
  ASSERT_EQ(messages.Entries().size(), 1u);
  EXPECT_NE(messages.Entries()[0].text.find("ECP"), std::string::npos) << messages.Entries()[0].text;
  EXPECT_EQ(messages.Entries()[0].icon, vz::MsgIcon::None);
  EXPECT_EQ(Count("MAIN"), 0);
  EXPECT_EQ(Count("TUBE"), 0);
  EXPECT_EQ(Count("OPERATOR"), 0);
}

TEST_F(ResultsDb, AConnectionTheServerDroppedIsOpenedAgain) {
  auto r = FullRecord();
  ASSERT_GT(db.AddFullRecord(*r), 0);
  // The server ends every connection of the test account.
  const std::string ids = Sql("SELECT GROUP_CONCAT(id) FROM information_schema.PROCESSLIST WHERE USER='verlun_test' AND DB='" + name + "'");
  // GROUP_CONCAT over no rows gives NULL. Without an open connection to end, the test would prove
  // nothing.
  ASSERT_NE(ids, "NULL\n");
  // Splits the list at commas and at the final newline: "12,15\n" gives 12, then 15, and start
  // reaches the size. Sql runs as the administrator, so its own connection is not in the list.
  for (size_t start = 0; start < ids.size();) {
    const size_t end = ids.find_first_of(",\n", start);
    const std::string id = ids.substr(start, end - start);
    if (!id.empty()) Sql("KILL CONNECTION " + id);
    start = end == std::string::npos ? ids.size() : end + 1;
  }
  // A new time makes the second save write rows instead of only finding the old ones.
  r->time = At(14, 0, 0);
  EXPECT_GT(db.AddFullRecord(*r), 0) << db.LastErrorText();
  EXPECT_TRUE(messages.Texts().empty());
  EXPECT_EQ(Count("MAIN"), 2);
}

TEST_F(ResultsDb, AFailedConnectIsShownOnceWithoutThePassword) {
  vz::DbConnectionSettings s = SharedServer().Settings(name);
  // The real password is placed inside the wrong one, in the form of an attribute, so the search
  // below would find it if the message repeated the value sent.
  s.password = "wrong;PASSWORD={" + SharedServer().Password() + "}";
  db.SetSettings(vz::DbKind::Results, s);
  const auto r = FullRecord();
  EXPECT_EQ(db.AddFullRecord(*r), -1);
  ASSERT_EQ(messages.Entries().size(), 1u);
  const std::string& text = messages.Entries()[0].text;
  EXPECT_NE(text.find("Access denied"), std::string::npos) << text;
  EXPECT_EQ(text.find(SharedServer().Password()), std::string::npos);
  // The limit counts code page 1251 bytes; in UTF-8 a Cyrillic letter counts twice.
  EXPECT_LE(vz::Utf8ToCp1251(text).size(), 254u);
  EXPECT_FALSE(db.IsOpen(vz::DbKind::Results));
}

// A ";" or braces in a setting cannot add attributes to the connection text.
TEST_F(ResultsDb, ConnectionValuesAreQuotedInBraces) {
  const std::string odd = "p}w;DATABASE={x};UID=root";
  // Accounts belong to the server, not to the test's database. IF NOT EXISTS accepts one left by
  // an interrupted run, and the DROP USER at the end removes it for later tests.
  Sql("CREATE USER IF NOT EXISTS 'odd_user'@'localhost' IDENTIFIED BY 'p}w;DATABASE={x};UID=root'; "
      "GRANT SELECT, INSERT ON `" + name + "`.* TO 'odd_user'@'localhost'");
  vz::DbConnectionSettings s = SharedServer().Settings(name);
  s.user = "odd_user";
  s.password = odd;
  // Inside the braces each closing brace is doubled and an opening one stays single: "p}w" becomes
  // "p}}w" and "{x}" becomes "{x}}". The last single brace ends the value.
  EXPECT_NE(vz::BuildConnectText(s).find(";PWD={p}}w;DATABASE={x}};UID=root};"), std::string::npos);
  EXPECT_TRUE(db.Connect(vz::DbKind::Results, s, true));
  // The account and the database the server reports show that neither UID=root nor DATABASE={x}
  // from the password took effect.
  EXPECT_EQ(db.Database(vz::DbKind::Results).Execute({"SELECT CURRENT_USER(), DATABASE()", {}}).rows.at(0).at(0),
            std::optional<std::string>("odd_user@localhost"));
  EXPECT_EQ(db.Database(vz::DbKind::Results).Execute({"SELECT DATABASE()", {}}).rows.at(0).at(0),
            std::optional<std::string>(name));
  Sql("DROP USER 'odd_user'@'localhost'");
}

}  // namespace
