#pragma once
// A printed page is drawn through this small canvas in page units of
// 1/7200 inch (100 units per point), origin at the top-left corner of the
// printable area, y growing downwards. One implementation draws on a
// QPainter (records/ui/painterpagecanvas.h); the recording one here keeps
// every call, so that the layout can be checked coordinate by coordinate.
// Plain C++ (no Qt).
#include <cstdint>
#include <string>
#include <vector>

namespace vz {

struct PagePen {
  enum Style { Solid, Dotted };
  Style style = Solid;
  int width = 0;         // page units
  uint32_t rgb = 0;      // 0x00RRGGBB
  bool operator==(const PagePen&) const = default;
};

struct PageFont {
  std::string face = "Times New Roman";
  int height = 1200;     // character height, page units
  int weight = 400;      // 100..900
  bool italic = false;
  bool operator==(const PageFont&) const = default;
};

// Texts are placed by their baseline; the x is their left edge, centre or
// right edge.
enum class PageAlign { Left, Centre, Right };

class PageCanvas {
 public:
  virtual ~PageCanvas() = default;
  virtual void SetPen(const PagePen& pen) = 0;
  virtual void SetFont(const PageFont& font) = 0;
  virtual void Line(int x0, int y0, int x1, int y1) = 0;
  // The outline of a rectangle with the current pen.
  virtual void Frame(int x0, int y0, int x1, int y1) = 0;
  // UTF-8 text at its baseline, transparent background.
  virtual void Text(int x, int y, PageAlign align, const std::string& text) = 0;
};

class RecordingPageCanvas : public PageCanvas {
 public:
  struct Call {
    enum Kind { Line, Frame, Text };
    Kind kind = Line;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // Text: (x0, y0) is the anchor
    PageAlign align = PageAlign::Left;
    std::string text;
    PagePen pen;
    PageFont font;
  };

  void SetPen(const PagePen& pen) override { pen_ = pen; }
  void SetFont(const PageFont& font) override { font_ = font; }
  void Line(int x0, int y0, int x1, int y1) override;
  void Frame(int x0, int y0, int x1, int y1) override;
  void Text(int x, int y, PageAlign align, const std::string& text) override;

  const std::vector<Call>& Calls() const { return calls_; }
  // The first text call whose text starts with `prefix`; nullptr when none.
  const Call* FindText(const std::string& prefix) const;
  // The line calls drawn with `pen`.
  std::vector<Call> LinesWith(const PagePen& pen) const;

 private:
  PagePen pen_;
  PageFont font_;
  std::vector<Call> calls_;
};

}  // namespace vz
