#pragma once
// CStatusLabel: the label in pane 2 of the main window's status bar
// ("ДЕФЕКТ"), painted in its own text and background colours. The colours
// may be set from a worker thread: they are stored under a lock and the
// repaint is handed to the user-interface thread.
#include <QColor>
#include <QLabel>
#include <mutex>

class CStatusLabel : public QLabel {
  Q_OBJECT

 public:
  explicit CStatusLabel(const QString& text, QWidget* parent = nullptr);

  void SetTextColor(const QColor& color);
  void SetBkColor(const QColor& color);
  // Both at once, then a repaint is requested.
  void SetColors(const QColor& text, const QColor& background);
  QColor TextColor() const;
  QColor BkColor() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void RequestRepaint();

  mutable std::mutex mutex_;
  QColor m_crText;
  QColor m_crBack;
};
