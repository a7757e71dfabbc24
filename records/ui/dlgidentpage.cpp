/*
 * Composes the name under which a recording is saved and saves it, on the operator's click or when
 * a countdown ends. PrepareSave loads the registry text, fills the edits and emits countdownArmed;
 * the receiver then calls CountdownStep until it returns false. A change in the edits runs through
 * OnChangeIdentField, which builds the base name, and UpdateSequenceNumber, which appends the
 * ordinal found in the registry text. Two settings are independent: m_nFileMode, set by
 * SetAutoMode, picks the branch of OnSave, while the radio buttons decide whether the countdown
 * runs.
 */
#include "records/ui/dlgidentpage.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>

#include "platform/clock.h"
#include "platform/message.h"
#include "platform/profile.h"
#include "platform/ui/digitsvalidator.h"
#include "records/identification.h"
#include "records/protocoltext.h"
#include "records/tubenumbering.h"
#include "records/ui/planirovaniedlg.h"

namespace {

constexpr const char* kNotEnoughAttributes = "Недостаточно атрибутов для сохранения файла";
constexpr const char* kCannotSave = "Невозможно сохранить данные в файл.";
constexpr const char* kSaved = "Данные успешно сохранены в файл";

// The local date as six digits, day first: 5 March 2024 gives "050324". The registry is trimmed
// with the same form that the date edit shows, so both must come from here.
std::string Today() {
  const std::tm now = vz::LocalTimeNow();
  char text[16];
  std::strftime(text, sizeof text, "%d%m%y", &now);
  return text;
}

}  // namespace

CDlgIdentPage::CDlgIdentPage(vz::RecordsHost* frame, QWidget* parent) : QWidget(parent), frame_(frame) {
  setObjectName("CDlgIdentPage");
  auto* top = new QVBoxLayout(this);
  auto* params = new QGroupBox("Параметры контроля", this);
  auto* grid = new QGridLayout(params);
  auto label = [this](int id, const char* text) {
    auto* l = new QLabel(text, this);
    // Labels with a number can be found again by SetAutoMode, which hides them in automatic
    // operation; those given 0 stay visible.
    if (id) l->setObjectName(QString("label%1").arg(id));
    return l;
  };
  auto edit = [this](int id, bool readOnly) {
    auto* e = new QLineEdit(this);
    // Edit() finds the control by this name, so the number here and the one asked for there must
    // agree.
    e->setObjectName(QString("edit%1").arg(id));
    e->setReadOnly(readOnly);
    return e;
  };
  grid->addWidget(label(0, "Дата:"), 0, 2);
  grid->addWidget(edit(1385, true), 0, 3);
  const struct {
    int labelId, prefixId;
    const char* prefixLabel;
    const char* valueLabel;
    int valueId;
  } rows[] = {{1373, 1377, "партия", "Партия:", 1378},
              {1374, 1379, "№ трубы", "№ трубы:", 1380},
              {1375, 1381, "№ контроля_....vrn(prt)", "№ контроля:", 1382}};
  int r = 1;
  for (const auto& row : rows) {
    grid->addWidget(label(row.labelId, row.prefixLabel), r, 0);
    QLineEdit* prefix = edit(row.prefixId, true);
    prefix->setAlignment(Qt::AlignCenter);
    prefix->setMaximumWidth(40);
    grid->addWidget(prefix, r, 1);
    grid->addWidget(label(0, row.valueLabel), r, 2);
    grid->addWidget(edit(row.valueId, true), r, 3);
    ++r;
  }
  // The tube number is exchanged as an integer 0..999999.
  Edit(1380)->setValidator(new vz::DigitsValidator(vz::kMaxTubeNumber, Edit(1380)));
  grid->addWidget(label(1372, "Порядковый номер (на основе атрибутов):"), r, 0, 1, 3);
  grid->addWidget(edit(1383, true), r, 3);
  ++r;
  grid->addWidget(label(1371, "Результат:"), r, 0, 1, 2);
  grid->addWidget(edit(1384, true), r, 2, 1, 2);
  grid->setColumnStretch(3, 1);
  top->addWidget(params);

  auto* modeBox = new QGroupBox("Режим сохранения", this);
  auto* modeLayout = new QHBoxLayout(modeBox);
  automatic_ = new QRadioButton("Автоматический", modeBox);
  automatic_->setObjectName("radio1408");
  manual_ = new QRadioButton("Ручной", modeBox);
  manual_->setObjectName("radio1409");
  progress_ = new QProgressBar(modeBox);
  progress_->setObjectName("progress1349");
  progress_->setRange(0, 5);
  progress_->setValue(0);
  progress_->setTextVisible(false);
  modeLayout->addWidget(automatic_);
  modeLayout->addWidget(manual_);
  modeLayout->addWidget(progress_, 1);
  top->addWidget(modeBox);

  print_ = new QCheckBox("Автоматическая печать протокола контроля", this);
  print_->setObjectName("check1370");
  pure_ = new QCheckBox("Сохранение данных с учетом фильтрации", this);
  pure_->setObjectName("check1406");
  top->addWidget(print_);
  top->addWidget(pure_);
  auto* buttons = new QHBoxLayout;
  save_ = new QPushButton("Сохранить", this);
  save_->setObjectName("button1112");
  save_->setAutoDefault(false);
  close_ = new QPushButton("Закрыть", this);
  close_->setObjectName("button1113");
  close_->setAutoDefault(false);
  buttons->addStretch();
  buttons->addWidget(save_);
  buttons->addWidget(close_);
  top->addLayout(buttons);
  // Hidden until manual saving is chosen, in PrepareSave or OnManualSelected; with the automatic
  // choice the countdown saves.
  save_->hide();

  // The page's initialisation: "bPrint" from the application profile,
  // "bPureData" from the Windows profile.
  bPrint = vz::AppProfile().GetInt("SaveIdent", "bPrint", 0);
  // Without a stored value this is 1, so filtered data are saved: OnSave passes bPureData == 0,
  // which is then false.
  bPureData = vz::WinIni().GetInt("SaveIdent", "bPureData", 1);
  print_->setChecked(bPrint != 0);
  pure_->setChecked(bPureData != 0);

  connect(save_, &QPushButton::clicked, this, [this] { OnSave(); });
  connect(close_, &QPushButton::clicked, this, [this] { emit closeRequested(); });
  connect(automatic_, &QRadioButton::clicked, this, [this] { OnAutomaticSelected(); });
  connect(manual_, &QRadioButton::clicked, this, [this] { OnManualSelected(); });
  // The field is the master: it is flipped and the box set from it, which keeps the two equal.
  // setChecked does not emit clicked, so the handler runs once for a click.
  connect(print_, &QCheckBox::clicked, this, [this] {
    bPrint = bPrint ? 0 : 1;
    print_->setChecked(bPrint != 0);
  });
  connect(pure_, &QCheckBox::clicked, this, [this] {
    bPureData = bPureData ? 0 : 1;
    pure_->setChecked(bPureData != 0);
  });
  for (int id = 1377; id <= 1382; ++id)
    connect(Edit(id), &QLineEdit::textChanged, this, [this] {
      // While the page itself writes the edits, the name is not recomposed from a half-filled set.
      if (!filling_) OnChangeIdentField();
    });
}

// Gives nullptr for a number without an edit; the callers here use the result unchecked, so they
// may pass just numbers created in the constructor.
QLineEdit* CDlgIdentPage::Edit(int id) const {
  return findChild<QLineEdit*>(QString("edit%1").arg(id));
}

bool CDlgIdentPage::AutomaticSelected() const { return automatic_->isChecked(); }
std::string CDlgIdentPage::ComposedName() const { return Edit(1384)->text().toStdString(); }

// `tube` keeps the caller's value when the edit holds no usable number; `control` is overwritten
// even by an empty text.
void CDlgIdentPage::SavedNumbers(int32_t& tube, std::string& control) const {
  tube = vz::TypedTubeNumber(Edit(1380)->text().toStdString()).value_or(tube);
  control = Edit(1382)->text().toStdString();
}

// Without a frame the path is the bare file name, relative to the current directory.
std::string CDlgIdentPage::RegistryPath() const {
  const std::filesystem::path dir = frame_ ? std::filesystem::path(frame_->StartupDirectory()) : "";
  return (dir / vz::kRegistryFileName).string();
}

// Problems are told in a box, except in automatic operation (and in the
// window of an automatic save, whose countdown ends after the operation's
// Stop), where a box would hold the line: there they go to the status bar.
void CDlgIdentPage::Report(const std::string& text, int icon) {
  if (frame_ && (frame_->IsAutomatic() || m_nFileMode == 0)) {
    frame_->ReportAutomaticSaveProblem(text);
    return;
  }
  vz::ShowMessage(text, static_cast<vz::MsgIcon>(icon));
}

// 0 is automatic operation, anything else manual. It sets texts, visibility and m_nFileMode but
// leaves the radio buttons as they are.
void CDlgIdentPage::SetAutoMode(int mode) {
  const bool manualOperation = mode != 0;
  for (int id : {1377, 1379, 1381, 1383, 1384}) Edit(id)->setVisible(manualOperation);
  for (int id = 1371; id <= 1375; ++id)
    if (QWidget* l = findChild<QLabel*>(QString("label%1").arg(id))) l->setVisible(manualOperation);
  pure_->setVisible(manualOperation);
  print_->setVisible(!manualOperation);
  save_->setText(manualOperation ? "Сохранить в файл" : "Сохранить в базу");
  close_->setText(manualOperation ? "Закрыть" : "Выход из авторежима");
  m_nFileMode = manualOperation ? 1 : 0;
}

// Opens or locks the party, tube and control numbers; the prefixes, date, ordinal and composed
// name stay read-only.
void CDlgIdentPage::SetEditable(bool editable) {
  for (int id : {1378, 1380, 1382}) Edit(id)->setReadOnly(!editable);
}

// The radio buttons exclude each other, so checking one clears the other. No clicked signal
// results, so the handlers that refill the edits and arm the countdown do not run.
void CDlgIdentPage::SelectMode(bool automatic) {
  automatic_->setChecked(automatic);
  manual_->setChecked(!automatic);
}

// The registry text must be ready before FillFields, which takes the ordinal from it. The
// countdown is armed in manual mode too, but there its first step ends it.
void CDlgIdentPage::PrepareSave() {
  if (frame_ && frame_->IsAutomatic()) {
    SelectMode(true);
  } else {
    SelectMode(false);
    save_->show();
    SetEditable(true);
  }
  // Without a readable registry the page works with an empty one.
  if (!ReadFileRegistry()) m_strRegistry.clear();
  m_strRegistry = vz::TrimRegistryForDay(m_strRegistry, Today());
  FillFields();
  progress_->setRange(0, 5);
  m_Deadline = vz::TimeNow() + 4;
  emit countdownArmed();
}

// Reports a failed read itself, so callers have just the result to handle.
bool CDlgIdentPage::ReadFileRegistry() {
  const vz::RegistryRead result = vz::ReadRegistryFile(RegistryPath(), m_strRegistry);
  if (result == vz::RegistryRead::Ok) return true;
  Report(vz::RegistryReadMessage(result), static_cast<int>(vz::MsgIcon::Stop));
  return false;
}

// Registers the base name without its ordinal, then reads the file back so that the next ordinal
// is taken from what was written. A failed write is reported and leaves the page's registry text
// and edits unchanged.
bool CDlgIdentPage::AppendToFileRegistry() {
  if (!vz::WriteRegistryFile(RegistryPath(), vz::RegisterName(m_strRegistry, m_strBaseName))) {
    Report(vz::kRegistryMissingText, static_cast<int>(vz::MsgIcon::Stop));
    return false;
  }
  ReadFileRegistry();
  // The planning page takes the party of the edit (the operator may have
  // changed it here). The tube and control numbers of the edits are the
  // recording's (the main frame took them for the save); the page keeps
  // the next tube's.
  if (frame_ && frame_->PlanningSheet())
    frame_->PlanningSheet()->m_OborudPage.m.OborPartia = Edit(1378)->text().toStdString();
  // Must follow the reading of the party above, because it overwrites that edit from the profile.
  FillFields();
  return true;
}

void CDlgIdentPage::FillFields() {
  // Also with an empty registry in automatic operation: the name is then
  // composed with the ordinal 1 instead of staying empty.
  filling_ = true;
  Edit(1377)->setText("П");
  Edit(1379)->setText("Т");
  Edit(1381)->setText("Н");
  Edit(1378)->setText(QString::fromStdString(vz::AppProfile().GetString("PlanConfiguration", "OborPartia", "")));
  // The numbers of the recording to save, not the next tube's.
  if (frame_) {
    // Without a frame the tube number keeps its former value.
    m_nTubeNumber = frame_->RecordTubeNumber();
    Edit(1382)->setText(QString::fromStdString(frame_->RecordControlNumber()));
  }
  Edit(1385)->setText(QString::fromStdString(Today()));
  Edit(1380)->setText(QString::number(m_nTubeNumber));
  filling_ = false;
  // The signals were ignored during the filling, so the name is composed here, once for all edits.
  OnChangeIdentField();
}

// Collects the texts before the prefixes are shortened, so the base name is composed from what the
// edits held on entry.
void CDlgIdentPage::OnChangeIdentField() {
  vz::IdentFields f;
  f.date = Edit(1385)->text().toStdString();
  f.pref1 = Edit(1377)->text().toStdString();
  f.pref2 = Edit(1379)->text().toStdString();
  f.pref3 = Edit(1381)->text().toStdString();
  f.party = Edit(1378)->text().toStdString();
  f.tube = Edit(1380)->text().toStdString();
  f.control = Edit(1382)->text().toStdString();
  f.ordinal = Edit(1383)->text().toStdString();
  // A prefix keeps one capital letter, written back into its edit.
  filling_ = true;
  for (int id : {1377, 1379, 1381}) {
    const std::string kept = vz::IdentPrefix(Edit(id)->text().toStdString());
    // The length is tested on the QString because a Cyrillic letter counts as one there but takes
    // two bytes in the UTF-8 string.
    if (Edit(id)->text().toStdString() != kept && Edit(id)->text().size() > 1)
      Edit(id)->setText(QString::fromStdString(kept));
  }
  filling_ = false;
  m_strBaseName = vz::ComposeBaseName(f);
  UpdateSequenceNumber();
}

// The ordinal is appended without padding: base "ABC" and ordinal 3 give "ABC3". The two edits
// written here are not among those watched for changes, so this does not start another round.
void CDlgIdentPage::UpdateSequenceNumber() {
  const int n = vz::SequenceNumber(m_strRegistry, m_strBaseName);
  Edit(1383)->setText(QString::number(n));
  Edit(1384)->setText(QString::fromStdString(m_strBaseName + std::to_string(n)));
}

// Refilling drops what was typed by hand, and the edits are then locked so that the countdown
// saves the recording's own numbers. The full waiting time starts again.
void CDlgIdentPage::OnAutomaticSelected() {
  SelectMode(true);
  FillFields();
  save_->hide();
  SetEditable(false);
  m_Deadline = vz::TimeNow() + 4;
  emit countdownArmed();
}

// Does not stop a running countdown itself; the next CountdownStep sees the manual choice, clears
// the bar and ends it.
void CDlgIdentPage::OnManualSelected() {
  SelectMode(false);
  FillFields();
  save_->show();
  SetEditable(true);
}

// True asks for another call. Armed at second 100, the deadline is 104: the bar shows 0 at 100 and
// 4 at 104, which still waits, and at 105 it shows 5 and the save starts.
bool CDlgIdentPage::CountdownStep() {
  const std::time_t t = vz::TimeNow();
  if (manual_->isChecked()) {
    progress_->setValue(0);
    return false;
  }
  // The limits keep the bar within its range when the clock is set back or a step comes late.
  if (automatic_->isChecked()) progress_->setValue(static_cast<int>(std::clamp<std::time_t>(t - (m_Deadline - 4), 0, 5)));
  if (t <= m_Deadline) return true;
  const bool saved = OnSave();
  // The main frame restarts automatic operation, once the tube is saved.
  if (saved && frame_ && !frame_->IsAutomatic()) {
    frame_->RequestAutomaticRestart();
    frame_->RefreshCommands();
  }
  // False after a failed save as well, so the countdown does not repeat it.
  return false;
}

// True means the recording's data were saved. Without a frame nothing is done.
bool CDlgIdentPage::OnSave() {
  if (!frame_) return false;
  if (m_nFileMode == 0) {
    // Automatic operation: the tube recorded, filtered data.
    frame_->SetIdentificationConfirmed(true);
    // Both marks are set before the save and still hold while the protocol is printed, since
    // printing skips its dialog while the identification is confirmed. The window clears them when
    // it is released.
    frame_->SetPrintAfterSave(true);
    if (!frame_->SaveFile(false)) {
      frame_->ReportAutomaticSaveProblem(kCannotSave);
      return false;
    }
    if (bPrint) {
      // Each hook may be empty and is then skipped. The form is opened before printing, as the
      // printout takes its texts, and closed after it.
      vz::ProtocolFormServices& protocol = vz::ProtocolFormHooks();
      if (protocol.open) protocol.open();
      if (protocol.printNow) protocol.printNow();
      if (protocol.close) protocol.close();
    }
    // Every file of the save and its printout carry the tube saved; then
    // the numbering moves on.
    frame_->NumberSavedTube();
    // The print choice is stored at this point alone, so a change of the box lasts beyond the page
    // once a save in automatic operation has succeeded.
    vz::AppProfile().WriteInt("SaveIdent", "bPrint", bPrint);
    return true;
  }
  // Manual operation: the composed name and its attributes.
  const QString name = Edit(1384)->text();
  // The length counts characters, not bytes, and includes the ordinal. Each prefix must also come
  // down to exactly one letter.
  bool attributes = name.size() >= 5 && !Edit(1383)->text().isEmpty();
  for (int id : {1377, 1379, 1381})
    if (QString::fromStdString(vz::IdentPrefix(Edit(id)->text().toStdString())).size() != 1) attributes = false;
  if (!attributes) {
    frame_->SetIdentificationConfirmed(false);
    frame_->SetPrintAfterSave(false);
    vz::ShowMessage(kNotEnoughAttributes, vz::MsgIcon::Stop);
    return false;
  }
  // The name has to be set before SaveFile is called.
  frame_->SetSaveName(name.toStdString());
  frame_->SetIdentificationConfirmed(true);
  frame_->SetPrintAfterSave(true);
  // Taken before the save, so the choice that held at its start decides the steps after it.
  const bool automaticSelected = AutomaticSelected();
  if (!frame_->SaveFile(bPureData == 0)) {
    if (frame_->LastSaveFailed()) vz::ShowMessage(kCannotSave, vz::MsgIcon::Exclamation);
    return false;
  }
  if (automaticSelected) {
    // The protocol file of the same tube, then the numbering moves on
    // (once for a recording: not when its "Стоп" already did).
    vz::ProtocolFormServices& protocol = vz::ProtocolFormHooks();
    // The protocol is saved from its form, so this step is skipped when the form did not open. A
    // failure here is told, but the result stays true because the data file is already written.
    if (protocol.open) protocol.open();
    if (protocol.isOpen && protocol.isOpen()) {
      frame_->SetFileMode(1);
      if (!frame_->SaveFile(false) && frame_->LastSaveFailed())
        vz::ShowMessage(kCannotSave, vz::MsgIcon::Exclamation);
      if (protocol.close) protocol.close();
    }
    frame_->NumberSavedTube();
  }
  vz::ShowMessage(kSaved, vz::MsgIcon::Information);
  return true;
}
