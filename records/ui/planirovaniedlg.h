#pragma once
// CPlanirovanieDlg: the planning sheet "Информация о контроле" with its
// pages "Общие", "Объект" and "Прочее". It owns the live plan record, keeps
// it in the profile section "PlanConfiguration" and in *.pln files, and
// numbers the tubes through its page "Объект".
#include <QDialog>
#include <functional>
#include <string>

#include "records/planrecord.h"
#include "records/ui/oborudpage.h"
#include "records/ui/operatorpage.h"
#include "records/ui/predpriyatiepage.h"
#include "records/ui/primechpage.h"

class QPushButton;
class QTabWidget;

class CPlanirovanieDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CPlanirovanieDlg(const QString& caption = QStringLiteral("Информация о контроле"),
                            QWidget* parent = nullptr, int firstPage = 0);

  void GatherPlan();
  void SetPlan(const PlanRecord& plan);
  void SavePlanToProfile();
  void LoadPlanFromProfile();
  // Buttons "Сохранить" (1) and "Открыть" (2): the plan to and from a *.pln file.
  void OnSavePlan();
  void OnLoadPlan();
  // The file steps of both; a failure is reported and changes nothing.
  bool SavePlanFile(const std::string& path);
  bool LoadPlanFile(const std::string& path);
  // Every page with a window shows the members.
  void RefreshPages();
  // The pages' texts can all be stored; otherwise the refusal is shown and
  // false returned.
  bool TextsStorable();

  PlanValues Values() const { return {m_PredpriyatiePage.m, m_OborudPage.m, m_PrimechPage.m}; }
  QTabWidget* Tabs() const { return tabs_; }
  QPushButton* Button(int command) const;  // 1..4

  CPredpriyatiePage m_PredpriyatiePage;
  COborudPage m_OborudPage;
  COperatorPage m_OperatorPage;
  CPrimechPage m_PrimechPage;
  PlanRecord m_Plan = EmptyPlanRecord();

  // What the sheet asks of the main frame.
  // The board has not been started since start-up or the last hardware set-up.
  std::function<bool()> noLengthMeasuredYet;
  // File dialogs: (save?, filter) -> path, empty when cancelled.
  std::function<std::string(bool save, const std::string& filter)> askFileName;

 protected:
  // "OK", "Отмена", Esc and the close box end the sheet, which keeps the
  // edits: not while a text cannot be stored.
  void done(int result) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QTabWidget* tabs_ = nullptr;
  QPushButton* buttons_[4] = {};
};
