#include "records/ui/planirovaniedlg.h"

#include <QHideEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "platform/message.h"
#include "platform/profile.h"
#include "settings/ui/sheetbuttons.h"

CPlanirovanieDlg::CPlanirovanieDlg(const QString& caption, QWidget* parent, int firstPage)
    : QDialog(parent) {
  setObjectName("CPlanirovanieDlg");
  setWindowTitle(caption);
  auto* top = new QVBoxLayout(this);
  tabs_ = new QTabWidget(this);
  tabs_->addTab(&m_PredpriyatiePage, "Общие");
  tabs_->addTab(&m_OborudPage, "Объект");
  tabs_->addTab(&m_PrimechPage, "Прочее");
  tabs_->setCurrentIndex(firstPage);
  m_OperatorPage.setParent(this);
  m_OperatorPage.hide();
  top->addWidget(tabs_);
  top->addLayout(MakeSheetButtons(this, buttons_, "button", true));
  connect(buttons_[0], &QPushButton::clicked, this, [this] { OnSavePlan(); });
  connect(buttons_[1], &QPushButton::clicked, this, [this] { OnLoadPlan(); });
  connect(buttons_[2], &QPushButton::clicked, this, [this] {
    if (!TextsStorable()) return;
    GatherPlan();
    SavePlanToProfile();
    accept();
  });
  connect(buttons_[3], &QPushButton::clicked, this, [this] { reject(); });
  m_OborudPage.record = &m_Plan;
  // The profile keeps the packet without the entry a tube took: the next
  // showing of the sheet and the next start of the program read it there.
  m_OborudPage.packetConsumed = [this] {
    // Only what the step took: the other values of the profile are those
    // the header writer last put there, which the pages may not hold. A
    // profile that cannot be written says so itself, once a run.
    ::SavePacketStepToProfile(m_OborudPage.m, vz::AppProfile());
  };
}

QPushButton* CPlanirovanieDlg::Button(int command) const {
  return command >= 1 && command <= 4 ? buttons_[command - 1] : nullptr;
}

void CPlanirovanieDlg::GatherPlan() { ::GatherPlan(Values(), m_Plan); }

void CPlanirovanieDlg::SetPlan(const PlanRecord& plan) {
  PlanValues v = Values();
  ::SetPlan(plan, v);
  m_PredpriyatiePage.m = v.general;
  m_OborudPage.m = v.object;
  m_PrimechPage.m = v.notes;
}

void CPlanirovanieDlg::SavePlanToProfile() {
  // A profile that cannot be written says so itself, once a run.
  ::SavePlanToProfile(m_Plan, m_OborudPage.m, vz::AppProfile());
}

void CPlanirovanieDlg::LoadPlanFromProfile() {
  PlanValues v = Values();
  ::LoadPlanFromProfile(vz::AppProfile(), v, noLengthMeasuredYet && noLengthMeasuredYet());
  m_PredpriyatiePage.m = v.general;
  m_OborudPage.m = v.object;
  m_PrimechPage.m = v.notes;
}

void CPlanirovanieDlg::RefreshPages() {
  m_PredpriyatiePage.ToControls();
  m_OborudPage.RefreshPacketList();
  m_OborudPage.ToControls();
  m_PrimechPage.ToControls();
}

void CPlanirovanieDlg::OnSavePlan() {
  if (!TextsStorable()) return;
  const std::string path = askFileName ? askFileName(true, kPlnFileFilter) : std::string();
  if (path.empty()) return;
  SavePlanFile(path);
}

void CPlanirovanieDlg::OnLoadPlan() {
  const std::string path = askFileName ? askFileName(false, kPlnFileFilter) : std::string();
  if (path.empty()) return;
  LoadPlanFile(path);
}

bool CPlanirovanieDlg::TextsStorable() {
  const std::string refusal = UnstorablePlanText(Values());
  if (refusal.empty()) return true;
  vz::ShowMessage(refusal, vz::MsgIcon::Stop);
  return false;
}

void CPlanirovanieDlg::done(int result) {
  if (!TextsStorable()) return;
  QDialog::done(result);
}

bool CPlanirovanieDlg::SavePlanFile(const std::string& path) {
  if (!TextsStorable()) return false;
  GatherPlan();
  std::string error;
  if (!WritePlnFile(path, m_Plan, error)) {
    vz::ShowMessage(error, vz::MsgIcon::Exclamation);
    return false;
  }
  return true;
}

bool CPlanirovanieDlg::LoadPlanFile(const std::string& path) {
  PlanRecord read = EmptyPlanRecord();
  std::string error;
  if (!ReadPlnFile(path, read, error)) {
    vz::ShowMessage(error, vz::MsgIcon::Stop);
    return false;
  }
  SetPlan(read);
  RefreshPages();
  return true;
}

void CPlanirovanieDlg::showEvent(QShowEvent* event) {
  if (!event->spontaneous()) {
    LoadPlanFromProfile();
    RefreshPages();
  }
  QDialog::showEvent(event);
}

void CPlanirovanieDlg::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  // Closing hides the sheet, and every hiding keeps the edits: "Отмена"
  // does not undo them.
  if (!event->spontaneous()) {
    GatherPlan();
    SavePlanToProfile();
  }
}

void CPlanirovanieDlg::keyPressEvent(QKeyEvent* event) {
  // Enter does not close the sheet (the number edits take it for the packet).
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}
