// The graduation-curve editor "Создание градуировочной кривой": the
// measurements of a control sample in a table, the curve fitted through
// them after every change, its chart, the *.cso sample files, and
// "Сохранить кривую", which hands the curve to the graduation page.
#pragma once

#include <QDialog>
#include <QImage>
#include <string>
#include <vector>

#include "settings/gradcurve.h"
#include "settings/gradfit.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

class CCreateGradFunctionDlg : public QDialog {
    Q_OBJECT
public:
    explicit CCreateGradFunctionDlg(QWidget* parent = nullptr);

    // Each showing starts with an empty table and comment and the name the
    // page proposes.
    void Begin(const std::string& proposedName);
    void FillTable();
    void FitCurve();
    void DrawChart();
    void OnAddMeasurement();
    void OnDeleteRows();
    void OnClearTable();
    void OnSaveSample();
    void OnLoadSample();
    void OnSaveCurve();
    // A cell's text through the table's checks; false outside the table.
    bool SetCellText(int row, int column, const std::string& text);

    std::string comment;
    std::string name = "Кривая1";
    std::vector<vz::GradMeasurement> rows;
    int channel = 1;
    int markOnChart = 0;
    GradCurve resultCurve;  // filled by "Сохранить кривую"
    GradCurve working;  // the last fit

    QLabel* m_chart = nullptr;
    QTableWidget* m_grid = nullptr;
    QPushButton* m_btAdd = nullptr;
    QPushButton* m_btDelete = nullptr;
    QPushButton* m_btClear = nullptr;
    QPushButton* m_btLoad = nullptr;
    QPushButton* m_btSave = nullptr;
    QPushButton* m_btSaveCurve = nullptr;
    QPushButton* m_btCancel = nullptr;
    QCheckBox* m_chMark = nullptr;
    QLineEdit* m_edName = nullptr;
    QLineEdit* m_edChannel = nullptr;
    QPlainTextEdit* m_edComment = nullptr;

private:
    void OnCellChanged(int row, int column);
    QImage m_image;
    bool m_filling = false;
};
