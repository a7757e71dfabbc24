/*
 * Movable toolbar, dockable on every side; QMainWindow::saveState identifies it by object name.
 */
#include "app/ui/maintoolbar.h"

CMainToolBar::CMainToolBar(const QString& title, QWidget* parent) : QToolBar(title, parent) {
  setObjectName("MainToolBar");
  setAllowedAreas(Qt::AllToolBarAreas);
  setMovable(true);
}
