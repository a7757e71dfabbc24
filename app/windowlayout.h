#pragma once
// The window-layout record (140 bytes): the whole of a *.wpc file and the
// tail of a *.cfg file; and the eight fixed layouts of the main frame as
// tables from the main frame's client rectangle to the windows' rectangles.
// Plain C++ (no Qt).
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/profile.h"

static_assert(std::endian::native == std::endian::little);

// Rectangles are normal-position rectangles (left, top, right, bottom) in
// the coordinates of the area holding the windows; show states 0 (not open),
// 1 normal, 2 minimised, 3 maximised.
struct WindowLayout {
  int32_t TimeSweepRect[4] = {};
  int32_t Cex1Rect[4] = {};
  int32_t FragmentRect[4] = {};
  int32_t SettingsRect[4] = {};
  int32_t BarChartRect[4] = {};
  int32_t GapRect[4] = {};
  int32_t ReservedRect[4] = {};  // written as 0, not read
  int32_t TimeSweepShow = 0;
  int32_t Cex1Show = 0;
  int32_t FragmentShow = 0;
  int32_t SettingsShow = 0;
  int32_t BarChartShow = 0;
  int32_t GapShow = 0;
  int32_t ReservedShow = 0;  // written as 0, not read
};
static_assert(sizeof(WindowLayout) == 140);
static_assert(std::is_trivially_copyable_v<WindowLayout>);
static_assert(offsetof(WindowLayout, Cex1Rect) == 16);
static_assert(offsetof(WindowLayout, FragmentRect) == 32);
static_assert(offsetof(WindowLayout, SettingsRect) == 48);
static_assert(offsetof(WindowLayout, BarChartRect) == 64);
static_assert(offsetof(WindowLayout, GapRect) == 80);
static_assert(offsetof(WindowLayout, ReservedRect) == 96);
static_assert(offsetof(WindowLayout, TimeSweepShow) == 112);
static_assert(offsetof(WindowLayout, Cex1Show) == 116);
static_assert(offsetof(WindowLayout, FragmentShow) == 120);
static_assert(offsetof(WindowLayout, SettingsShow) == 124);
static_assert(offsetof(WindowLayout, BarChartShow) == 128);
static_assert(offsetof(WindowLayout, GapShow) == 132);
static_assert(offsetof(WindowLayout, ReservedShow) == 136);

namespace vz {

inline constexpr size_t kWindowLayoutSize = sizeof(WindowLayout);

inline Rect LayoutRect(const int32_t (&r)[4]) { return Rect{r[0], r[1], r[2], r[3]}; }
inline void SetLayoutRect(int32_t (&r)[4], const Rect& v) {
  r[0] = v.left;
  r[1] = v.top;
  r[2] = v.right;
  r[3] = v.bottom;
}

// A *.wpc file's bytes as a layout: false with a Russian text when the file
// is shorter than the record (a longer file gives its first 140 bytes).
bool ParseWindowLayout(const void* data, size_t size, WindowLayout& out, std::string& error);

// The windows a layout command arranges.
enum class LayoutWindow { Settings, TimeSweep, Fragment, Cex1, Cex2, Cex3, Cex4, Gap, BarChart };

struct LayoutPlacement {
  LayoutWindow window;
  Rect rect;
  // Shown when the window's place cannot be set.
  std::string message;
  // A window the command creates has its data cleared.
  bool clearWhenCreated = false;
};

enum class SettingsFrameAction { Leave, Show, Hide };

struct LayoutPlan {
  // In this order; the settings frame first where it takes part.
  std::vector<LayoutPlacement> placements;
  std::vector<LayoutWindow> closed;
  SettingsFrameAction settings = SettingsFrameAction::Leave;
  // Command 32827: the time sweep is only created, maximised, when it is not
  // open; an open one keeps its place.
  bool maximiseTimeSweepWhenCreated = false;
};

// The plan of a layout command (212, 213, 32819, 32825, 32826, 32827,
// 32828, 32833) from the main frame's client rectangle; an empty plan for
// other ids.
LayoutPlan PlanLayout(int command, const Rect& client);

}  // namespace vz
