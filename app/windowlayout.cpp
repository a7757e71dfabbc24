/*
 * Checks and copies a stored window layout, and works out where windows go for a layout command.
 * Neither function touches a window or keeps state between calls: ParseWindowLayout fills a
 * structure from raw bytes, and PlanLayout returns a plan of rectangles, windows to close and what
 * to do with the settings frame. Each rectangle in the plan carries the message for a window whose
 * place cannot be set.
 */
#include "app/windowlayout.h"

#include <cstring>

#include "resources/resource.h"

namespace vz {

bool ParseWindowLayout(const void* data, size_t size, WindowLayout& out, std::string& error) {
  // Only a block that is too short is refused, and out then keeps its old contents. Bytes beyond
  // kWindowLayoutSize are ignored.
  if (!data || size < kWindowLayoutSize) {
    error = "Файл расположения окон повреждён: в нём " + std::to_string(size) + " байт вместо " +
            std::to_string(kWindowLayoutSize) + ". Расположение окон не изменено.";
    return false;
  }
  // A byte copy works for data at any alignment, which a cast to WindowLayout would not.
  std::memcpy(&out, data, kWindowLayoutSize);
  return true;
}

namespace {

using W = LayoutWindow;

// The messages of a window whose place cannot be set; the wording differs
// between the commands.
constexpr const char* kCexLower = "Невозможно восстановить позицию окна комплексная плоскость";
constexpr const char* kCexUpper = "Невозможно восстановить позицию окна Комплексная плоскость";
constexpr const char* kSettingsLower = "Невозможно восстановить позицию окна программные настройки";
constexpr const char* kSettingsUpper = "Невозможно восстановить позицию окна Программные настройки";
constexpr const char* kSweepLower = "Невозможно восстановить позицию окна временной развертки";
constexpr const char* kSweepUpper = "Невозможно восстановить позицию окна Временная развертка";
constexpr const char* kFragmentLower = "Невозможно восстановить позицию окна фрагмента";
constexpr const char* kFragmentUpper = "Невозможно восстановить позицию окна Фрагмент";

}  // namespace

// Rectangles are left, top, right, bottom edges in the client's coordinates, not widths and
// heights. H is the lowered bottom edge: a client bottom of 1000 gives 952 by default.
LayoutPlan PlanLayout(int command, const Rect& client) {
  namespace r = vz::res;
  const int L = client.left, T = client.top, R = client.right;
  LayoutPlan plan;
  auto place = [&plan](W w, Rect rect, const char* message, bool clear = false) {
    plan.placements.push_back({w, rect, message, clear});
  };
  // The bottom is lowered for the bars: 47.5 pixels (truncated) for the six
  // commands without a menu item, 83 for "Калибровка", 80 for "Контроль".
  int H = static_cast<int>(client.bottom - 47.5);
  switch (command) {
    case r::ID_LAYOUT_CALIBRATION:
      H = client.bottom - 83;
      // With a client of 0, 0, 1280, 1000, H is 917 and the lower row starts at 467. Settings
      // takes x 936 to 1280, Cex1 426 to 936, Fragment 0 to 426, and the sweep fills the full
      // width above them.
      place(W::Settings, {R - 344, H - 450, R, H}, kSettingsUpper);
      place(W::TimeSweep, {L, T, R, H - 450}, kSweepUpper, true);
      place(W::Fragment, {L, H - 450, R - 854, H}, kFragmentUpper, true);
      place(W::Cex1, {R - 854, H - 450, R - 344, H}, kCexUpper, true);
      plan.closed = {W::Gap, W::BarChart};
      plan.settings = SettingsFrameAction::Show;
      break;
    case r::ID_LAYOUT_CONTROL:
      H = client.bottom - 80;
      place(W::TimeSweep, {L, T, R, H}, kSweepUpper, true);
      plan.closed = {W::Fragment, W::Gap, W::BarChart, W::Cex1};
      plan.settings = SettingsFrameAction::Hide;
      break;
    case r::ID_LAYOUT_SWEEP_FRAGMENT_PLANE: {
      // Neighbours share the same halved edge, so an odd size leaves no gap: R = 1281 splits at
      // 640, and the right window gets the extra pixel. Halving R and H finds the middle only
      // while the client starts at 0, 0.
      const int W2 = R / 2, H2 = H / 2;
      place(W::TimeSweep, {L, T, R, H2}, kSweepLower);
      place(W::Fragment, {L, H2, W2, H}, kFragmentLower);
      place(W::Cex1, {W2, H2, R, H}, kCexLower);
      plan.closed = {W::Cex2, W::Cex3, W::Cex4, W::BarChart, W::Gap};
      plan.settings = SettingsFrameAction::Hide;
      break;
    }
    case r::ID_LAYOUT_TWO_PLANES_AND_SETTINGS:
      place(W::Settings, {R - 344, T, R, T + 450}, kSettingsLower);
      place(W::Cex2, {L, H / 2, R - 344, H}, kCexLower);
      place(W::Cex1, {L, T, R - 344, H / 2}, kCexLower);
      plan.closed = {W::TimeSweep, W::BarChart, W::Fragment, W::Gap, W::Cex3, W::Cex4};
      plan.settings = SettingsFrameAction::Show;
      break;
    case r::ID_LAYOUT_PLANE_AND_SETTINGS:
      place(W::Settings, {R - 344, T, R, T + 450}, kSettingsLower);
      place(W::Cex1, {L, T, R - 344, H}, kCexLower);
      plan.closed = {W::TimeSweep, W::BarChart, W::Gap, W::Fragment, W::Cex2, W::Cex3, W::Cex4};
      plan.settings = SettingsFrameAction::Show;
      break;
    case r::ID_LAYOUT_TIME_SWEEP:
      // No rectangle is planned here; the flag alone carries the sweep's size.
      plan.maximiseTimeSweepWhenCreated = true;
      plan.closed = {W::Fragment, W::Gap, W::BarChart, W::Cex1, W::Cex2, W::Cex3, W::Cex4};
      plan.settings = SettingsFrameAction::Hide;
      break;
    case r::ID_LAYOUT_FOUR_PLANES: {
      const int W2 = R / 2, H2 = H / 2;
      place(W::Cex1, {L, T, W2, H2}, kCexLower);
      place(W::Cex2, {W2, T, R, H2}, kCexLower);
      place(W::Cex3, {L, H2, W2, H}, kCexLower);
      place(W::Cex4, {W2, H2, R, H}, kCexLower);
      plan.closed = {W::TimeSweep, W::BarChart, W::Fragment, W::Gap};
      plan.settings = SettingsFrameAction::Hide;
      break;
    }
    case r::ID_LAYOUT_SWEEP_PLANE_SETTINGS:
      place(W::Settings, {R - 344, T, R, T + 450}, kSettingsUpper);
      place(W::Cex1, {L, H / 2, R - 344, H}, kCexLower);
      place(W::TimeSweep, {L, T, R - 344, H / 2}, kSweepUpper);
      // Windows in neither list, such as Gap or Cex2, are not mentioned by this plan.
      plan.closed = {W::Fragment};
      plan.settings = SettingsFrameAction::Show;
      break;
    // An unknown command is no error: the plan goes back as constructed, with nothing placed by
    // this function.
    default:
      break;
  }
  return plan;
}

}  // namespace vz
