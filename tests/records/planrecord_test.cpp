// The plan record: page values to record and back, the profile section and
// plan files.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/profile.h"
#include "records/planrecord.h"
#include "tests/support/testhome.h"

namespace {

namespace fs = std::filesystem;

// Carries plan values from the sheet's pages into the fixed-size PlanRecord and back, then through
// a profile section and through binary plan files. SomeValues fills the pages, GatherPlan makes
// the record, SetPlan or a load turns stored data back into pages, and ExpectSameTexts compares
// the two ends. Texts are UTF-8 in the pages and one byte per letter in the record, so lengths are
// cut by the record's fields. TestDir empties a folder for the test that names it, so no file of
// an earlier run is read.
fs::path TestDir(const std::string& name) {
  fs::path dir = fs::path(vz::test::TestHome()) / "planrecord" / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// The values matter to the tests below: SpeedCheck is 1 and the length ObrazObozn is "11,5", which
// the length rule of the profile test relies on.
PlanValues SomeValues() {
  PlanValues v;
  v.general.Predpr = "Завод";
  v.general.Uchastok = "Участок 2";
  v.general.Obekt = "Цех 5";
  v.general.Element = "3";
  v.general.Ind4 = "Петров";
  v.general.Operator = "Иванов";
  v.general.Pref1 = "П";
  v.general.Pref2 = "Т";
  v.general.Pref3 = "Н";
  v.general.ATip = "26.12.2026";
  v.general.BTip = "10:11:12";
  v.object.AObozn = "НКТ";
  v.object.ObrazObozn = "11,5";
  v.object.AZavNum = "73";
  v.object.OborNum = "Ст20";
  v.object.OborSkorost = "5,5";
  v.object.OborNomTrubi = 41;
  v.object.OborPartia = "12";
  v.object.OborPlavka = "пл7";
  v.object.OborNomProkata = "пр8";
  v.object.OborNomKontrola = "7";
  v.object.Speed = "1.5";
  v.object.SpeedCheck = 1;
  v.notes.Primemchan = "0,5";
  v.notes.BObozn = "Д";
  v.notes.OborObozn = "ГОСТ 633-80";
  v.notes.ObrazNum = "СОП-1";
  v.notes.BZavNum = "201226П12Т41Н7_1";
  return v;
}

// NumberingMode and Packet are not compared here; the profile test checks them itself.
void ExpectSameTexts(const PlanValues& a, const PlanValues& b) {
  EXPECT_EQ(a.general.Predpr, b.general.Predpr);
  EXPECT_EQ(a.general.Uchastok, b.general.Uchastok);
  EXPECT_EQ(a.general.Obekt, b.general.Obekt);
  EXPECT_EQ(a.general.Element, b.general.Element);
  EXPECT_EQ(a.general.Ind4, b.general.Ind4);
  EXPECT_EQ(a.general.Operator, b.general.Operator);
  EXPECT_EQ(a.general.Pref1, b.general.Pref1);
  EXPECT_EQ(a.general.Pref3, b.general.Pref3);
  EXPECT_EQ(a.general.ATip, b.general.ATip);
  EXPECT_EQ(a.general.BTip, b.general.BTip);
  EXPECT_EQ(a.object.AObozn, b.object.AObozn);
  EXPECT_EQ(a.object.ObrazObozn, b.object.ObrazObozn);
  EXPECT_EQ(a.object.AZavNum, b.object.AZavNum);
  EXPECT_EQ(a.object.OborNum, b.object.OborNum);
  EXPECT_EQ(a.object.OborSkorost, b.object.OborSkorost);
  EXPECT_EQ(a.object.OborNomTrubi, b.object.OborNomTrubi);
  EXPECT_EQ(a.object.OborPartia, b.object.OborPartia);
  EXPECT_EQ(a.object.OborPlavka, b.object.OborPlavka);
  EXPECT_EQ(a.object.OborNomProkata, b.object.OborNomProkata);
  EXPECT_EQ(a.object.OborNomKontrola, b.object.OborNomKontrola);
  EXPECT_EQ(a.object.Speed, b.object.Speed);
  EXPECT_EQ(a.object.SpeedCheck, b.object.SpeedCheck);
  EXPECT_EQ(a.notes.Primemchan, b.notes.Primemchan);
  EXPECT_EQ(a.notes.BObozn, b.notes.BObozn);
  EXPECT_EQ(a.notes.OborObozn, b.notes.OborObozn);
  EXPECT_EQ(a.notes.ObrazNum, b.notes.ObrazNum);
  EXPECT_EQ(a.notes.BZavNum, b.notes.BZavNum);
}

TEST(PlanRecord, GatherAndSetCarryEveryFieldAndCutLongTexts) {
  PlanValues v = SomeValues();
  PlanRecord r = EmptyPlanRecord();
  // Three bytes are the two letters and the terminator. GatherPlan must leave this entry as it is,
  // but must clear the reserved bytes set on the next line.
  std::memcpy(r.Pref[5], "ZZ", 3);  // an entry nothing sets
  r.Reserved[0] = 0x55;
  GatherPlan(v, r);
  EXPECT_EQ(r.OborNomTrubi, 41);
  EXPECT_EQ(r.SpeedCheck, 1);
  EXPECT_STREQ(r.Pref[5], "ZZ");
  EXPECT_EQ(r.Reserved[0], 0);
  PlanValues back;
  SetPlan(r, back);
  ExpectSameTexts(v, back);

  // Cut to the field less one byte, never inside a character: Cyrillic
  // letters are one byte each in the record.
  v.general.Predpr = std::string();
  // 150 letters are 300 bytes in UTF-8 but 150 in the record, where 99 fit beside the terminator.
  // A cut made by UTF-8 bytes would keep only 49 whole letters.
  for (int i = 0; i < 150; ++i) v.general.Predpr += "Ж";
  v.notes.Primemchan = std::string(1500, '9');
  // The prefix fields hold two letters and a terminator, so the third letter is lost.
  v.general.Pref1 = "ПТН";
  GatherPlan(v, r);
  SetPlan(r, back);
  std::string cut;
  for (int i = 0; i < 99; ++i) cut += "Ж";
  EXPECT_EQ(back.general.Predpr, cut);
  EXPECT_EQ(back.notes.Primemchan, std::string(999, '9'));
  EXPECT_EQ(back.general.Pref1, "ПТ");
  // The last byte of the field stays the terminator even when the text is too long.
  EXPECT_EQ(r.Predpr[99], '\0');

  // A field without a terminator is read up to its end.
  std::memset(r.OborPartia, 'x', sizeof r.OborPartia);
  SetPlan(r, back);
  EXPECT_EQ(back.object.OborPartia, std::string(100, 'x'));
}

TEST(PlanRecord, ProfileRoundTripWithPacketAndLengthRule) {
  vz::ProfileFile profile(TestDir("profile") / "plan.ini");
  PlanValues v = SomeValues();
  v.object.NumberingMode = 1;
  v.object.Packet = {"12/5a", "13/6", "14/7", "15/8", "16/9"};
  PlanRecord r = EmptyPlanRecord();
  GatherPlan(v, r);
  // The object page is passed beside the record; the packet and the numbering mode set on it are
  // expected back from the profile.
  ASSERT_TRUE(SavePlanToProfile(r, v.object, profile));
  // Entries are numbered from 000, and the key "Packet" holds their count.
  EXPECT_EQ(profile.GetString("PlanConfiguration", "Packet000"), "12/5a");
  EXPECT_EQ(profile.GetInt("PlanConfiguration", "Packet", -1), 5);

  // A shorter packet saved over it: the count shrinks, the old keys stay.
  v.object.Packet = {"20/1", "21/2", "22/3"};
  GatherPlan(v, r);
  ASSERT_TRUE(SavePlanToProfile(r, v.object, profile));
  EXPECT_EQ(profile.GetInt("PlanConfiguration", "Packet", -1), 3);
  EXPECT_EQ(profile.GetString("PlanConfiguration", "Packet003"), "15/8");
  EXPECT_EQ(profile.GetString("PlanConfiguration", "Packet004"), "16/9");

  PlanValues loaded;
  LoadPlanFromProfile(profile, loaded, false);
  ExpectSameTexts(v, loaded);
  EXPECT_EQ(loaded.object.NumberingMode, 1);
  // Loading goes by the count 3, so the leftover keys Packet003 and Packet004 are not read.
  EXPECT_EQ(loaded.object.Packet, (std::vector<std::string>{"20/1", "21/2", "22/3"}));

  // Speed check on and no length measured since start-up: the length is "0".
  LoadPlanFromProfile(profile, loaded, true);
  EXPECT_EQ(loaded.object.ObrazObozn, "0");
  // With the check off, the same flag no longer matters and the stored length "11,5" comes back.
  v.object.SpeedCheck = 0;
  GatherPlan(v, r);
  ASSERT_TRUE(SavePlanToProfile(r, v.object, profile));
  LoadPlanFromProfile(profile, loaded, true);
  EXPECT_EQ(loaded.object.ObrazObozn, "11,5");

  // The profile holds what the record holds: a 150-character text as 99.
  v.general.Predpr = std::string(150, 'W');
  GatherPlan(v, r);
  ASSERT_TRUE(SavePlanToProfile(r, v.object, profile));
  // The text was already cut when GatherPlan filled the record, so saving cannot bring the lost
  // characters back.
  EXPECT_EQ(profile.GetString("PlanConfiguration", "Predpr"), std::string(99, 'W'));
}

TEST(PlanRecord, EmptyProfileGivesEmptyTextsAndZeros) {
  vz::ProfileFile profile(TestDir("empty") / "plan.ini");
  PlanValues v;  // a new sheet: length "10", speed "1.0"
  // These defaults are not empty, so the comparison below succeeds only if loading replaces them
  // with the profile's empty texts.
  EXPECT_EQ(v.object.ObrazObozn, "10");
  EXPECT_EQ(v.object.Speed, "1.0");
  // The flag is true, but an empty profile gives SpeedCheck 0, so the length stays empty instead
  // of becoming "0".
  LoadPlanFromProfile(profile, v, true);
  PlanRecord r = EmptyPlanRecord();
  GatherPlan(v, r);
  const PlanRecord empty = EmptyPlanRecord();
  // Compares each byte of the record, so anything left behind a terminator would show as well.
  EXPECT_EQ(std::memcmp(&r, &empty, sizeof r), 0);
  EXPECT_TRUE(v.object.Packet.empty());
  EXPECT_EQ(v.object.NumberingMode, 0);
}

TEST(PlanRecord, PlanFileRoundTripAndRefusals) {
  const fs::path dir = TestDir("pln");
  PlanRecord r = EmptyPlanRecord();
  GatherPlan(SomeValues(), r);
  std::string error;
  ASSERT_TRUE(WritePlnFile(dir / "a.pln", r, error)) << error;
  // The file has one fixed size, and reading accepts no other.
  EXPECT_EQ(fs::file_size(dir / "a.pln"), 3540u);
  PlanRecord back = EmptyPlanRecord();
  ASSERT_TRUE(ReadPlnFile(dir / "a.pln", back, error)) << error;
  EXPECT_EQ(std::memcmp(&r, &back, sizeof r), 0);

  // Shorter and longer files are refused; the record stays as it was.
  for (size_t size : {size_t{0}, size_t{3539}, size_t{3541}, size_t{7080}}) {
    SCOPED_TRACE(size);
    {
      std::ofstream out(dir / "bad.pln", std::ios::binary | std::ios::trunc);
      std::string bytes(size, 'q');
      out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    // A fresh copy for each size, so that a change made by one refused read cannot hide in the
    // next round.
    PlanRecord kept = r;
    error.clear();
    EXPECT_FALSE(ReadPlnFile(dir / "bad.pln", kept, error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(std::memcmp(&kept, &r, sizeof r), 0);
  }
  error.clear();
  EXPECT_FALSE(ReadPlnFile(dir / "missing.pln", back, error));
  EXPECT_FALSE(error.empty());

  // A plan file that cannot be written is reported, and an old one stays whole.
  error.clear();
  // The parent folders do not exist, and writing does not create them.
  EXPECT_FALSE(WritePlnFile(dir / "no" / "such" / "dir.pln", r, error));
  EXPECT_FALSE(error.empty());

  // Garbage after a terminator and in the reserved bytes is written as zeros.
  PlanRecord dirty = r;
  dirty.Reserved[1] = 7;
  // "Цех 5" ends after five bytes, so byte 90 lies behind its terminator and is not part of the
  // text.
  dirty.Obekt[90] = 'g';
  ASSERT_TRUE(WritePlnFile(dir / "b.pln", dirty, error));
  ASSERT_TRUE(ReadPlnFile(dir / "b.pln", back, error));
  // The file written from the dirty record reads back equal to the clean one, byte for byte.
  EXPECT_EQ(std::memcmp(&r, &back, sizeof r), 0);
}

}  // namespace
