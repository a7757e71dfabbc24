// Autosave page "Автосохранение" of the hardware sheet.
#pragma once

#include "settings/hardwareconfig.h"
#include "settings/ui/hardwarepage.h"

class QCheckBox;
class QLineEdit;
class QSpinBox;

class CAutoSaveCfgDlg : public CHardwarePage, public AutoSavePageData {
    Q_OBJECT
public:
    explicit CAutoSaveCfgDlg(QWidget* parent = nullptr);
    // Enables the controls by the switches and fills them from the members.
    void UpdateControls() override;
    void TakeControls() override;
    // With autosave on, an empty "Каталог сохранения" is refused with a
    // message and the folder edit takes the focus: false.
    bool CheckDirectory();

    QLineEdit* DirEdit() const { return m_dir; }
    QSpinBox* PortionSpin() const { return m_portion; }
    QSpinBox* CompressionSpin() const { return m_compression; }
    QCheckBox* AutoBox() const { return m_auto; }
    QCheckBox* DatabaseBox() const { return m_database; }
    QCheckBox* UseBox() const { return m_use; }

private:
    // The portion computation (automatic compression), its result shown.
    void RunPortionComputation();

    QLineEdit* m_dir = nullptr;
    QSpinBox* m_portion = nullptr;
    QSpinBox* m_compression = nullptr;
    QCheckBox* m_auto = nullptr;
    QCheckBox* m_database = nullptr;
    QCheckBox* m_use = nullptr;
};
