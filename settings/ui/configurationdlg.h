// CConfigurationDlg, the hardware-settings sheet "Аппаратные настройки":
// the channels, sampling-rate and autosave pages (the harmonics and gain
// pages are built but never shown), the HardwareRecord and the
// AutoSaveSettings built from them, their three profile sections and the
// *.clb files.  Run modally with exec(); each opening shows the profile's
// values, edits survive switching between the tabs, "OK" puts them into
// force and "Отмена" changes nothing.
#pragma once

#include <QDialog>
#include <optional>
#include <string>

#include "settings/hardwareconfig.h"
#include "settings/ui/autosavecfgdlg.h"
#include "settings/ui/bistrodeystviedlg.h"
#include "settings/ui/channelsdlg.h"
#include "settings/ui/harmonicsdlg.h"
#include "settings/ui/usileniedlg.h"

class QPushButton;
class QTabWidget;

class CConfigurationDlg : public QDialog {
    Q_OBJECT
public:
    explicit CConfigurationDlg(const QString& caption = "Аппаратные настройки",
                               QWidget* parent = nullptr, int firstPage = 0);
    ~CConfigurationDlg() override;

    // Pages -> HardwareRecord and AutoSaveSettings (Configured untouched).
    void BuildHardwareRecord();
    // A record (from a *.clb file or a file header) -> the channels and
    // sampling-rate pages; the record member itself is not changed.  A record
    // out of range changes nothing and gives false.
    bool ApplyHardwareRecord(const HardwareRecord& hw);
    // All pages from the profile, then BuildHardwareRecord.
    void ReadProfileSettings();
    // The three sections from the page members.
    void WriteProfileSettings();
    // The user's rights: the pages and "Открыть" (loading a *.clb file
    // changes the settings) are enabled only for administrators;
    // "Сохранить" stays open to everyone.
    void SetAdministrator(bool administrator);

    void OnOK();                 // command 3
    void OnCancel();             // command 4
    void OnSaveHardwareFile();   // command 1, "Сохранить"
    void OnLoadHardwareFile();   // command 2, "Открыть" (administrators only, once the rights are known)
    // Escape and the close box: as "Отмена".
    void reject() override;

    QTabWidget* Tabs() const { return m_tabs; }
    HardwarePages Pages();
    // From its showing until "OK" or "Отмена": the pages hold edits that are
    // not in force yet.
    bool IsOpen() const { return m_open; }

    // Members, in the sheet's order.
    CBistrodeystvieDlg m_BistrodeystvieDlg;
    CChannelsDlg m_ChannelsDlg;
    CHarmonicsDlg m_HarmonicsDlg;
    CUsilenieDlg m_UsilenieDlg;
    CAutoSaveCfgDlg m_AutoSaveCfgDlg;
    HardwareRecord m_HardwareRecord;
    AutoSaveSettings m_AutoSaveSettings;
    std::string m_strOpenPath;   // the *.clb file last chosen for opening
    std::string m_strSavePath;   // the path chosen for saving (emptied after each save)

protected:
    void showEvent(QShowEvent* event) override;

private:
    void RefreshPages();
    void TakePages();

    QTabWidget* m_tabs = nullptr;
    QPushButton* m_buttons[4] = {};
    bool m_open = false;
    std::optional<bool> m_administrator;  // unknown until the rights are set
    // What the pages and records held when the sheet was opened; "Отмена"
    // puts it back.
    struct Kept {
        ChannelsPageData channels;
        BistrodeystviePageData speed;
        AutoSavePageData autoSave;
        HardwareRecord record;
        AutoSaveSettings autoSaveSettings;
    } m_kept;
};
