// Tube numbering, the packet and the decimal values of the page "Объект".
#include <gtest/gtest.h>

#include "records/protocoltext.h"
#include "records/tubenumbering.h"

namespace {

// Steps of one case run on the same values, so each starts where the last ended. Mode 0 counts up
// and stops at 999999; mode 1 takes the first packet entry and, once the packet is empty, counts
// up with the last control number (13/6, then 14/6); mode 2 changes nothing.
TEST(TubeNumbering, NextTubeByMode) {
  struct Step {
    int32_t tube;
    const char* control;
    size_t packetLeft;
  };
  struct Case {
    const char* what;
    uint8_t mode;
    int32_t tube;
    std::vector<std::string> packet;
    std::vector<Step> steps;
  } cases[] = {
      {"sequential", 0, 41, {}, {{42, "7", 0}, {43, "7", 0}}},
      {"packet", 1, 3, {"12/5a", "13/6"}, {{12, "5a", 1}, {13, "6", 0}, {14, "6", 0}}},
      {"manual", 2, 41, {"12/5a"}, {{41, "7", 1}, {41, "7", 1}}},
      {"entry without a slash", 1, 3, {"15", "x/9"}, {{15, "7", 1}, {0, "9", 0}}},
      {"entry beyond the range", 1, 3, {"12345678/1"}, {{999999, "1", 0}}},
      {"sequential at the top", 0, 999999, {}, {{999999, "7", 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OborudValues v;
    v.NumberingMode = c.mode;
    v.OborNomTrubi = c.tube;
    v.OborNomKontrola = "7";
    v.Packet = c.packet;
    for (const Step& s : c.steps) {
      vz::AdvanceTubeNumber(v);
      EXPECT_EQ(v.OborNomTrubi, s.tube);
      EXPECT_EQ(v.OborNomKontrola, s.control);
      EXPECT_EQ(v.Packet.size(), s.packetLeft);
    }
  }
}

// A comma or a point is read, a comma is written. Steps are 0,1 and end at the limits: 99,95 + 0,1
// passes 100 and gives "100,0", and an empty text counts as 0.
TEST(TubeNumbering, PacketTextsAndDecimalValues) {
  EXPECT_EQ(vz::PacketEntry(13, "6"), "13/6");
  EXPECT_EQ(vz::PacketListLine(1, "13/6"), "  1. 13/6");
  EXPECT_EQ(vz::PacketListLine(120, "1/1"), "120. 1/1");

  EXPECT_EQ(vz::StepDecimalText("1,0", 1, 0.1, 2.0), "1,1");
  EXPECT_EQ(vz::StepDecimalText("1.0", -1, 0.1, 2.0), "0,9");
  EXPECT_EQ(vz::StepDecimalText("2,0", 1, 0.1, 2.0), "2,0");
  EXPECT_EQ(vz::StepDecimalText("", -1, 0.0, 100.0), "0,0");
  EXPECT_EQ(vz::StepDecimalText("99,95", 1, 0.0, 100.0), "100,0");
  bool below = false, above = false;
  EXPECT_EQ(vz::ClampDecimalText("5", 0.1, 2.0, &below, &above), "2,0");
  EXPECT_TRUE(above);
  EXPECT_FALSE(below);
  EXPECT_EQ(vz::ClampDecimalText("0", 0.1, 2.0, &below, &above), "0,1");
  EXPECT_TRUE(below);
  // One decimal is kept; 1.25 lies exactly between two and comes out as 1,2.
  EXPECT_EQ(vz::ClampDecimalText("1.25", 0.1, 2.0, &below, &above), "1,2");

  EXPECT_TRUE(vz::IsValidTubeNumberText("999999"));
  EXPECT_TRUE(vz::IsValidTubeNumberText(""));
  EXPECT_FALSE(vz::IsValidTubeNumberText("1000000"));
  EXPECT_FALSE(vz::IsValidTubeNumberText("abcЖ"));
  EXPECT_FALSE(vz::IsValidTubeNumberText("-1"));
  EXPECT_EQ(vz::TypedTubeNumber("000042"), 42);
  EXPECT_EQ(vz::TypedTubeNumber("999999"), 999999);
  for (const char* none : {"", "1000000", "-1", "4 2", "abcЖ"}) EXPECT_EQ(vz::TypedTubeNumber(none), std::nullopt) << none;
}

TEST(ProtocolText, SlotsCutToTheirWidthTheTubeAsTheFormHoldsIt) {
  // Each slot has 100 bytes, the last reserved for the zero, so 150 characters are cut to 99. Slot
  // 20 starts at 2000, slot 24 at 2400, and Cyrillic is stored as CP1251, one byte a letter.
  vz::ProtocolFields f;
  f[0] = std::string(150, 'E');
  f[20] = "7";
  f[24] = "Контроль";
  const auto bytes = vz::BuildProtocolText(f);
  EXPECT_EQ(std::string(bytes.data()), std::string(99, 'E'));
  EXPECT_EQ(bytes[99], '\0');
  EXPECT_STREQ(bytes.data() + 2000, "7");
  EXPECT_EQ(std::string(bytes.data() + 2400), "\xCA\xEE\xED\xF2\xF0\xEE\xEB\xFC");
}

}  // namespace
