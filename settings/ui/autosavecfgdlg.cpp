/*
 * Lets the operator edit the autosave settings, which live in members inherited from
 * AutoSavePageData. UpdateControls copies the members into the controls, the signal handlers write
 * edits back at once, and TakeControls reads all the controls again. With automatic compression
 * on, a changed portion runs the computation hook, and the compression it leaves in the member is
 * shown. CheckDirectory judges the folder held in the member, not the text of the edit.
 */
#include "settings/ui/autosavecfgdlg.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QSpinBox>

#include "platform/message.h"
#include "platform/paths.h"
#include "settings/settingshooks.h"
#include "settings/ui/checkedspinbox.h"

namespace {

// The portion spin: the arrows move by 10 and round down to a multiple of
// 10, never below 10; a value typed by hand stays as typed.
class PortionSpinBox : public CCheckedSpinBox {
public:
    using CCheckedSpinBox::CCheckedSpinBox;
    // The target is turned into a difference because the base class steps by ones. From 37 one
    // step up gives 47, cut to 40, so the base steps by 3. From 15 one step down gives 5, cut to
    // 0, raised to 10, a step of -5.
    void stepBy(int steps) override {
        int v = value() + 10 * steps;
        v = v / 10 * 10;
        CCheckedSpinBox::stepBy(std::max(v, 10) - value());
    }
};

}  // namespace

void CAutoSaveCfgDlg::RunPortionComputation() {
    const auto& compute = vz::Hooks().computeAutoSaveCompression;
    if (!compute) return;
    compute();
    // The control shows the computed compression, so that "OK" keeps it.
    const QSignalBlocker block(m_compression);
    // With the signal blocked, the handler cannot write the spin's bounded value back: a computed
    // 1200 shows as 1000 while the member keeps 1200 until TakeControls.
    m_compression->setValue(compression);
}

CAutoSaveCfgDlg::CAutoSaveCfgDlg(QWidget* parent) : CHardwarePage(parent) {
    auto* form = new QFormLayout(this);
    m_use = new QCheckBox("Автоматическое сохранение данных", this);
    m_dir = new QLineEdit(this);
    m_portion = new PortionSpinBox(this);
    m_portion->setRange(1, 86400);
    m_portion->setSuffix(" c");
    m_compression = new CCheckedSpinBox(this);
    m_compression->setRange(1, 1000);
    m_auto = new QCheckBox("Авто", this);
    m_database = new QCheckBox("Сохранять в БД MySQL", this);
    form->addRow(m_use);
    form->addRow("Каталог сохранения", m_dir);
    form->addRow("Размер порции", m_portion);
    form->addRow("Сжатие", m_compression);
    form->addRow(m_auto);
    form->addRow(m_database);

    // The handlers are connected after the ranges are set: setRange lifts a new spin from 0 to 1,
    // and a connected handler would store that 1.
    connect(m_dir, &QLineEdit::textEdited, this, [this](const QString& t) { dir = t.toStdString(); });
    connect(m_portion, &QSpinBox::valueChanged, this, [this](int v) {
        portionTime = v;
        if (compressionAuto) RunPortionComputation();
    });
    connect(m_compression, &QSpinBox::valueChanged, this, [this](int v) { compression = v; });
    connect(m_auto, &QCheckBox::clicked, this, [this](bool on) {
        compressionAuto = on ? 1 : 0;
        if (compressionAuto) RunPortionComputation();
        UpdateControls();
    });
    connect(m_database, &QCheckBox::clicked, this, [this](bool on) { database = on ? 1 : 0; });
    connect(m_use, &QCheckBox::clicked, this, [this](bool on) {
        use = on ? 1 : 0;
        UpdateControls();
    });
}

void CAutoSaveCfgDlg::UpdateControls() {
    // Unlike textEdited and clicked, valueChanged also fires for values set by code. Unblocked,
    // filling the portion could start the computation and replace the compression about to be
    // shown.
    const QSignalBlocker b1(m_dir), b2(m_portion), b3(m_compression), b4(m_auto), b5(m_database),
        b6(m_use);
    m_dir->setEnabled(use);
    m_portion->setEnabled(use);
    m_auto->setEnabled(use);
    m_database->setEnabled(use);
    m_compression->setEnabled(use && !compressionAuto);
    m_dir->setText(QString::fromStdString(dir));
    m_portion->setValue(portionTime);
    m_compression->setValue(compression);
    m_auto->setChecked(compressionAuto);
    m_database->setChecked(database);
    m_use->setChecked(use);
}

bool CAutoSaveCfgDlg::CheckDirectory() {
    if (!use) return true;
    // Spaces and tabs alone count as no folder.
    if (dir.find_first_not_of(" \t") == std::string::npos) {
        vz::ShowMessage("Не задан \"Каталог сохранения\". Укажите каталог, в который автоматически "
                        "сохраняются данные.",
                        vz::MsgIcon::Exclamation);
    } else if (!vz::MapPathInsideDrives(dir)) {
        // The parts are never written outside the drive folders.
        vz::ShowMessage(vz::OutsideDrivesText("\"Каталог сохранения\"", dir) +
                            " Укажите каталог на одном из дисков, например " + GetDefaultAutoSaveDir() + ".",
                        vz::MsgIcon::Exclamation);
    } else {
        return true;
    }
    // Both refusals end here, after their message.
    m_dir->setFocus();
    return false;
}

void CAutoSaveCfgDlg::TakeControls() {
    dir = m_dir->text().toStdString();
    portionTime = m_portion->value();
    compression = m_compression->value();
    compressionAuto = m_auto->isChecked();
    database = m_database->isChecked();
    use = m_use->isChecked();
}
