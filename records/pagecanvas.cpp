/*
 * Stores each line, frame and text in call order, together with the pen or font in force at that
 * moment. SetPen and SetFont leave no entry; they change the state that later calls copy, so
 * earlier entries keep their own.
 */
#include "records/pagecanvas.h"

namespace vz {

void RecordingPageCanvas::Line(int x0, int y0, int x1, int y1) {
  Call c;
  c.kind = Call::Line;
  c.x0 = x0, c.y0 = y0, c.x1 = x1, c.y1 = y1;
  c.pen = pen_;
  calls_.push_back(std::move(c));
}

void RecordingPageCanvas::Frame(int x0, int y0, int x1, int y1) {
  Call c;
  c.kind = Call::Frame;
  c.x0 = x0, c.y0 = y0, c.x1 = x1, c.y1 = y1;
  c.pen = pen_;
  calls_.push_back(std::move(c));
}

void RecordingPageCanvas::Text(int x, int y, PageAlign align, const std::string& text) {
  Call c;
  c.kind = Call::Text;
  c.x0 = x, c.y0 = y;
  c.align = align;
  c.text = text;
  // A text takes the font but not the pen; its pen field keeps the defaults.
  c.font = font_;
  calls_.push_back(std::move(c));
}

// The pointer leads into calls_, so the next drawing call can make it invalid. An empty prefix
// matches the first text.
const RecordingPageCanvas::Call* RecordingPageCanvas::FindText(const std::string& prefix) const {
  for (const Call& c : calls_)
    if (c.kind == Call::Text && c.text.compare(0, prefix.size(), prefix) == 0) return &c;
  return nullptr;
}

std::vector<RecordingPageCanvas::Call> RecordingPageCanvas::LinesWith(const PagePen& pen) const {
  std::vector<Call> out;
  for (const Call& c : calls_)
    if (c.kind == Call::Line && c.pen == pen) out.push_back(c);
  return out;
}

}  // namespace vz
