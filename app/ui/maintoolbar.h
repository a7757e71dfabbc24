#pragma once
// CMainToolBar: the main window's toolbar "Панель Управления VerlunRZ_B",
// which also hosts the range combo box, the labels and the number edits.
#include <QToolBar>

class CMainToolBar : public QToolBar {
  Q_OBJECT

 public:
  explicit CMainToolBar(const QString& title, QWidget* parent = nullptr);
};
