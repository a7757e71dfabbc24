/*
 * Makes the image a window draws into and, when none can be had, notes the refused size and queues
 * a single message.
 */
#include "displays/ui/canvasimage.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <string>

#include "platform/message.h"

namespace vz {

QImage NewCanvas(const QSize& size, const QColor& fill, QWidget* window, CanvasRefusal& refusal) {
  if (size.isEmpty()) return QImage();
  QImage image;
  // A side over the limit leaves the image null, so it is refused just like a failed allocation.
  if (size.width() <= kMaxCanvasSide && size.height() <= kMaxCanvasSide) image = QImage(size, QImage::Format_RGB32);
  if (image.isNull()) {
    refusal.size = size;
    if (!refusal.told && window) {
      refusal.told = true;
      // Told after the resize or paint that asked for it, never inside it.
      const std::string text = "Недостаточно памяти для изображения окна \"" + window->windowTitle().toStdString() +
                               "\": окно не рисуется, пока его размер не уменьшен.";
      QPointer<QWidget> alive(window);
      QTimer::singleShot(0, window, [alive, text] {
        if (alive) ShowMessage(text, MsgIcon::Exclamation);
      });
    }
    return QImage();
  }
  // Success clears the told flag too, so a later refusal is reported again.
  refusal = CanvasRefusal{};
  image.fill(fill);
  return image;
}

}  // namespace vz
