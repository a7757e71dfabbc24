// The window-layout record and the eight layout commands' rectangles.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/windowlayout.h"
#include "resources/resource.h"

namespace {

using vz::LayoutWindow;
using vz::Rect;
using vz::SettingsFrameAction;
namespace r = vz::res;

// Keeps only the window and rectangle of a placement, so that a whole row of geometry can be
// compared with one ==. Messages and clearing flags have their own test.
struct Placed {
  LayoutWindow window;
  Rect rect;
  bool operator==(const Placed&) const = default;
};

// Keeps the plan's order, so comparing the result also checks the sequence of the placements.
std::vector<Placed> PlacementsOf(const vz::LayoutPlan& plan) {
  std::vector<Placed> out;
  for (const auto& p : plan.placements) out.push_back({p.window, p.rect});
  return out;
}

// The client rectangle 0, 0, 1280, 1000: H is 952 for the six commands
// without a menu item, 917 for "Калибровка" and 920 for "Контроль".
TEST(WindowLayoutCommands, RectanglesFromTheClientRectangle) {
  using W = LayoutWindow;
  // The settings frame takes 344 by 450 pixels at the right edge: 1280 - 344 = 936. For
  // calibration it stands at the bottom, 917 - 450 = 467, and that height also divides the time
  // sweep from the windows below.
  const Rect client{0, 0, 1280, 1000};
  struct Case {
    int command;
    std::vector<Placed> placed;
    // Compared in order as well. A window in neither list, such as Cex2 for ID_LAYOUT_CALIBRATION,
    // must not appear in the plan.
    std::vector<LayoutWindow> closed;
    SettingsFrameAction settings;
  } cases[] = {
      {r::ID_LAYOUT_CALIBRATION,
       {{W::Settings, {936, 467, 1280, 917}}, {W::TimeSweep, {0, 0, 1280, 467}},
        {W::Fragment, {0, 467, 426, 917}}, {W::Cex1, {426, 467, 936, 917}}},
       {W::Gap, W::BarChart}, SettingsFrameAction::Show},
      {r::ID_LAYOUT_CONTROL, {{W::TimeSweep, {0, 0, 1280, 920}}},
       {W::Fragment, W::Gap, W::BarChart, W::Cex1}, SettingsFrameAction::Hide},
      {r::ID_LAYOUT_SWEEP_FRAGMENT_PLANE,
       {{W::TimeSweep, {0, 0, 1280, 476}}, {W::Fragment, {0, 476, 640, 952}}, {W::Cex1, {640, 476, 1280, 952}}},
       {W::Cex2, W::Cex3, W::Cex4, W::BarChart, W::Gap}, SettingsFrameAction::Hide},
      {r::ID_LAYOUT_TWO_PLANES_AND_SETTINGS,
       {{W::Settings, {936, 0, 1280, 450}}, {W::Cex2, {0, 476, 936, 952}}, {W::Cex1, {0, 0, 936, 476}}},
       {W::TimeSweep, W::BarChart, W::Fragment, W::Gap, W::Cex3, W::Cex4}, SettingsFrameAction::Show},
      {r::ID_LAYOUT_PLANE_AND_SETTINGS,
       {{W::Settings, {936, 0, 1280, 450}}, {W::Cex1, {0, 0, 936, 952}}},
       {W::TimeSweep, W::BarChart, W::Gap, W::Fragment, W::Cex2, W::Cex3, W::Cex4}, SettingsFrameAction::Show},
      {r::ID_LAYOUT_TIME_SWEEP, {},
       {W::Fragment, W::Gap, W::BarChart, W::Cex1, W::Cex2, W::Cex3, W::Cex4}, SettingsFrameAction::Hide},
      {r::ID_LAYOUT_FOUR_PLANES,
       {{W::Cex1, {0, 0, 640, 476}}, {W::Cex2, {640, 0, 1280, 476}}, {W::Cex3, {0, 476, 640, 952}},
        {W::Cex4, {640, 476, 1280, 952}}},
       {W::TimeSweep, W::BarChart, W::Fragment, W::Gap}, SettingsFrameAction::Hide},
      {r::ID_LAYOUT_SWEEP_PLANE_SETTINGS,
       {{W::Settings, {936, 0, 1280, 450}}, {W::Cex1, {0, 476, 936, 952}}, {W::TimeSweep, {0, 0, 936, 476}}},
       {W::Fragment}, SettingsFrameAction::Show},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const vz::LayoutPlan plan = vz::PlanLayout(c.command, client);
    EXPECT_EQ(PlacementsOf(plan), c.placed);
    EXPECT_EQ(plan.closed, c.closed);
    EXPECT_EQ(plan.settings, c.settings);
    // The time-sweep command has no placement because its window is maximised instead; no other
    // command may set this flag.
    EXPECT_EQ(plan.maximiseTimeSweepWhenCreated, c.command == r::ID_LAYOUT_TIME_SWEEP);
  }
  // A command that is not a layout gives a plan without placements.
  EXPECT_TRUE(vz::PlanLayout(r::ID_FILE_OPEN, client).placements.empty());
}

// Odd sizes: the 47.5-pixel lowering is truncated and the halves round
// toward zero; a client rectangle not at the origin keeps its left and top.
TEST(WindowLayoutCommands, HalvesAndTheLoweredBottomRoundTowardZero) {
  const vz::LayoutPlan four = vz::PlanLayout(r::ID_LAYOUT_FOUR_PLANES, Rect{0, 0, 1001, 601});
  // 601 - 47.5 = 553.5 -> 553; halves 500 and 276.
  ASSERT_EQ(four.placements.size(), 4u);
  EXPECT_EQ(four.placements[0].rect, (Rect{0, 0, 500, 276}));
  // The right and lower windows take the odd pixel: 1001 - 500 = 501 wide and 553 - 276 = 277
  // high.
  EXPECT_EQ(four.placements[3].rect, (Rect{500, 276, 1001, 553}));
  // A client area lower than the bars: the bottom goes negative, truncated
  // toward zero (10 - 47.5 = -37.5 -> -37).
  const vz::LayoutPlan tiny = vz::PlanLayout(r::ID_LAYOUT_PLANE_AND_SETTINGS, Rect{5, 7, 300, 10});
  ASSERT_EQ(tiny.placements.size(), 2u);
  // The settings frame keeps its size even when the client area is smaller: 300 - 344 = -44 and 7
  // + 450 = 457.
  EXPECT_EQ(tiny.placements[0].rect, (Rect{-44, 7, 300, 457}));
  // The plane ends where the settings frame begins, so its right edge lies left of its left edge.
  // The plan returns such a rectangle unclamped.
  EXPECT_EQ(tiny.placements[1].rect, (Rect{5, 7, -44, -37}));
  EXPECT_EQ(tiny.placements[1].message, "Невозможно восстановить позицию окна комплексная плоскость");
}

TEST(WindowLayoutCommands, MessagesAndClearingByCommand) {
  const Rect client{0, 0, 1280, 1000};
  const vz::LayoutPlan calibration = vz::PlanLayout(r::ID_LAYOUT_CALIBRATION, client);
  // The wording for one window differs between commands in letter case and grammar, for example
  // the complex plane here and in ID_LAYOUT_PLANE_AND_SETTINGS. One text per window would not
  // satisfy these tests.
  const std::vector<std::string> calibrationMessages = {
      "Невозможно восстановить позицию окна Программные настройки",
      "Невозможно восстановить позицию окна Временная развертка",
      "Невозможно восстановить позицию окна Фрагмент",
      "Невозможно восстановить позицию окна Комплексная плоскость"};
  // Must stop the test on failure, because the loop indexes four elements.
  ASSERT_EQ(calibration.placements.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(calibration.placements[i].message, calibrationMessages[i]);
    // Only the first placement, the settings frame, keeps its contents.
    EXPECT_EQ(calibration.placements[i].clearWhenCreated, i > 0) << i;
  }
  const vz::LayoutPlan sweepFragment = vz::PlanLayout(r::ID_LAYOUT_SWEEP_FRAGMENT_PLANE, client);
  EXPECT_EQ(sweepFragment.placements[0].message, "Невозможно восстановить позицию окна временной развертки");
  EXPECT_EQ(sweepFragment.placements[1].message, "Невозможно восстановить позицию окна фрагмента");
  // Clearing depends on the command, not on the window: the time sweep is cleared for calibration
  // and control but not here.
  EXPECT_FALSE(sweepFragment.placements[0].clearWhenCreated);
  EXPECT_EQ(vz::PlanLayout(r::ID_LAYOUT_TWO_PLANES_AND_SETTINGS, client).placements[0].message,
            "Невозможно восстановить позицию окна программные настройки");
  EXPECT_EQ(vz::PlanLayout(r::ID_LAYOUT_SWEEP_PLANE_SETTINGS, client).placements[0].message,
            "Невозможно восстановить позицию окна Программные настройки");
  const vz::LayoutPlan control = vz::PlanLayout(r::ID_LAYOUT_CONTROL, client);
  EXPECT_TRUE(control.placements[0].clearWhenCreated);
  EXPECT_EQ(control.placements[0].message, "Невозможно восстановить позицию окна Временная развертка");
}

TEST(WindowLayoutRecord, ParsedFromTheFirst140BytesOfAFile) {
  WindowLayout layout;
  layout.TimeSweepRect[0] = 11;
  layout.GapShow = 3;
  unsigned char bytes[150] = {};
  std::memcpy(bytes, &layout, sizeof layout);
  // Overwrites the low byte of TimeSweepShow after the copy, which fixes the field's offset in the
  // file at 112.
  bytes[112] = 1;  // time sweep shown normally, little-endian
  WindowLayout out;
  std::string error;
  ASSERT_TRUE(vz::ParseWindowLayout(bytes, 150, out, error));
  EXPECT_EQ(out.TimeSweepRect[0], 11);
  EXPECT_EQ(out.TimeSweepShow, 1);
  EXPECT_EQ(out.GapShow, 3);
  // The call above had ten surplus bytes, which are accepted; this one has exactly the length
  // needed.
  ASSERT_TRUE(vz::ParseWindowLayout(bytes, 140, out, error));
  for (size_t size : {size_t{0}, size_t{16}, size_t{139}}) {
    // Emptied so that text from an earlier pass cannot satisfy the search below.
    error.clear();
    EXPECT_FALSE(vz::ParseWindowLayout(bytes, size, out, error)) << size;
    // The message must give the real size, so 139 bytes, one short, reads "139 байт вместо 140".
    EXPECT_NE(error.find(std::to_string(size) + " байт вместо 140"), std::string::npos) << error;
  }
}

}  // namespace
