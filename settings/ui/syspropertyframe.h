// CSysPropertyFrame, the window "Программные настройки": a sub-window of the
// main frame's MDI area hosting the program-settings sheet, with the *.clp
// buttons "Сохранить" (17) and "Открыть" (18) below it.  Closing only hides
// it; every hiding gathers the pages and saves the profile, every showing
// loads them back ("SysPropFrameOpened" follows).  After the sheet's "OK" or
// "Отмена" the frame hides; showing it again shows the sheet as before.
#pragma once

#include <QMdiSubWindow>
#include <QRect>
#include <optional>

class CSystemConfigDlg;
class QMdiArea;
class QPushButton;

class CSysPropertyFrame : public QMdiSubWindow {
    Q_OBJECT
public:
    // Builds the frame and its sheet (which loads the profile), hidden, at
    // the remembered position; added to `area` when one is given.  Show it
    // with ShowAsRestored() or show().
    explicit CSysPropertyFrame(QMdiArea* area = nullptr);
    ~CSysPropertyFrame() override;

    CSystemConfigDlg* Sheet() const { return m_pSheet; }

    // Shows the frame in the show state the profile remembers ("WinState").
    void ShowAsRestored();
    void SavePosition();
    void RestorePosition();
    // The normal-position rectangle (Qt keeps none for sub-windows).
    QRect NormalRect() const { return m_normalRect.isValid() ? m_normalRect : geometry(); }

    // The user's rights into the sheet's pages and the load button: loading
    // a *.clp file changes the settings, so an operator's "Открыть" is
    // disabled; "Сохранить" stays open to everyone.
    void SetAdministrator(bool administrator);

    // Command 17: the configuration into a *.clp file.
    void OnSaveSysParams();
    // Command 18: a *.clp file replaces the configuration (administrators only,
    // once the rights are known).
    void OnLoadSysParams();
    // Command 20 and the pages' apply: in analysis mode the recording is
    // processed again (when the re-processing flag is 1) and the displays
    // redrawn.
    void ApplySettings();
    // Refresh of the pages whose windows exist, after a stored block was spread.
    void RefreshPages();

    // Cleared by the calibration command while it runs.
    int32_t m_bReprocess = 1;

    void setVisible(bool visible) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void OnShowWindow(bool show);
    void RefreshAfterLoad();

    CSystemConfigDlg* m_pSheet = nullptr;
    QPushButton* m_pSaveButton = nullptr;
    QPushButton* m_pLoadButton = nullptr;
    bool m_shown = false;
    QRect m_normalRect;
    std::optional<bool> m_administrator;  // unknown until the rights are set
};
