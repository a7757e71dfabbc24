// Graduation page "Градуировка" (metrology mode): turns the phase that the
// complex plane measures into a depth by the selected graduation curve, and
// shows the curve with the point on a small plot.
#pragma once

#include <QImage>
#include <functional>
#include <memory>

#include "settings/settingspages.h"
#include "settings/ui/settingspage.h"

class CCreateGradFunctionDlg;
class CSpinButton;
class CValueEdit;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CGraduirovkaDlg : public CSettingsPage, public GraduirovkaPageData {
    Q_OBJECT
public:
    explicit CGraduirovkaDlg(QWidget* parent = nullptr);
    ~CGraduirovkaDlg() override;
    bool GuardedByRights() const override { return false; }  // never disabled

    // Called by the complex plane while it paints; keeps the phase in 0..180.
    void SetPhase(int phase);
    // Depth, region and the two texts from the phase and the selected curve.
    void ComputeDepth();
    // The list "Кривая" from the curves; plot and depth follow.
    void FillCurveList();
    // "Создать" (through the curve editor) and "Удалить" (after the question).
    void OnCreateCurve();
    void OnDeleteCurve();
    void UpdateControls() override;
    // The plot of the selected curve with the phase marker.
    void DrawPlot();
    const QImage& Plot() const { return m_image; }

    // The graduation-curve editor, made with the page and shown modally for
    // every "Создать"; `editCurve` runs it (given the name to offer, fills a
    // curve and returns true on OK).
    CCreateGradFunctionDlg* Editor() const { return m_editor.get(); }
    std::function<bool(const std::string& name, GradCurve& curve)> editCurve;

    QComboBox* m_cbChannel = nullptr;
    QComboBox* m_cbCurve = nullptr;
    QPushButton* m_btCreate = nullptr;
    QPushButton* m_btDelete = nullptr;
    QLabel* m_plot = nullptr;
    CValueEdit* m_edPhase = nullptr;
    CSpinButton* m_spPhase = nullptr;
    QLineEdit* m_edDepth = nullptr;
    QLineEdit* m_edType = nullptr;

protected:
    void OnInitDialog() override;
    void showEvent(QShowEvent* event) override;

private:
    QImage m_image;
    std::unique_ptr<CCreateGradFunctionDlg> m_editor;
};
