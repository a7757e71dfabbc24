/*
 * Measurements of a control sample are edited here and a curve is fitted through them. The rows
 * vector is the source of truth, and the grid and chart are views of it. A change to the set of
 * rows is followed by FillTable, FitCurve and DrawChart, in that order, while a cell edit skips
 * the refill. Because the grid also signals changes made by the code, m_filling marks those to be
 * ignored. An accepted dialog leaves its outcome in resultCurve for the caller.
 */
#include "settings/ui/creategradfunctiondlg.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/message.h"
#include "platform/numtext.h"
#include "settings/settingshooks.h"
#include "settings/ui/gradplot.h"
#include "settings/ui/insertgradpointdlg.h"

namespace {
constexpr const char* kFilter = "Файлы контрольных образцов (*.cso)|*.cso||";
constexpr int kChartWidth = 420, kChartHeight = 200;

// The hook's answer is returned as it is, and an empty string means that no file was chosen. The
// extension is added here only for names from the Qt save dialog.
std::string AskFile(bool save) {
    const auto& hooks = vz::Hooks();
    const auto& ask = save ? hooks.askSaveFileName : hooks.askOpenFileName;
    if (ask) return ask(kFilter, "cso", {});
    const QString filter = "Файлы контрольных образцов (*.cso)";
    QString file = save ? QFileDialog::getSaveFileName(nullptr, QString(), QString(), filter)
                        : QFileDialog::getOpenFileName(nullptr, QString(), QString(), filter);
    if (save && !file.isEmpty() && !file.contains('.')) file += ".cso";
    return file.toStdString();
}
}  // namespace

CCreateGradFunctionDlg::CCreateGradFunctionDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Создание градуировочной кривой");
    setObjectName("CCreateGradFunctionDlg");
    auto* layout = new QVBoxLayout(this);
    m_chart = new QLabel(this);
    m_chart->setObjectName("Chart");
    // The label has the same size as m_image, so the chart is shown without scaling. Change both
    // through the shared constants.
    m_chart->setFixedSize(kChartWidth, kChartHeight);
    layout->addWidget(m_chart);
    auto* row = new QHBoxLayout;
    auto* measurements = new QGroupBox("Измерения", this);
    auto* mg = new QGridLayout(measurements);
    // Grid row 0 carries the captions as ordinary cells, which is why both built-in headers are
    // hidden. Measurement k of the vector is therefore in grid row k + 1.
    m_grid = new QTableWidget(1, 4, measurements);
    m_grid->setObjectName("Measurements");
    m_grid->horizontalHeader()->hide();
    m_grid->verticalHeader()->hide();
    m_grid->setMinimumSize(260, 160);
    mg->addWidget(m_grid, 0, 0, 1, 3);
    // Buttons in a QDialog are auto-default, and a focused one would take the Enter key. Switching
    // that off leaves Enter to the save-curve button, the default one.
    auto button = [this](QWidget* owner, const char* text, const char* objectName) {
        auto* b = new QPushButton(text, owner);
        b->setObjectName(objectName);
        b->setAutoDefault(false);
        return b;
    };
    m_btAdd = button(measurements, "Добавить", "Add");
    m_btDelete = button(measurements, "Удалить", "Delete");
    m_btClear = button(measurements, "Очистить", "Clear");
    m_btLoad = button(measurements, "Загрузить образец", "LoadSample");
    m_btSave = button(measurements, "Сохранить образец", "SaveSample");
    m_chMark = new QCheckBox("Отмечать на графике", measurements);
    mg->addWidget(m_btAdd, 1, 0);
    mg->addWidget(m_btDelete, 1, 1);
    mg->addWidget(m_btClear, 1, 2);
    mg->addWidget(m_btLoad, 2, 0, 1, 2);
    mg->addWidget(m_btSave, 3, 0, 1, 2);
    mg->addWidget(m_chMark, 4, 0, 1, 3);
    row->addWidget(measurements);
    auto* curveGroup = new QGroupBox("Кривая", this);
    auto* cg = new QGridLayout(curveGroup);
    cg->addWidget(new QLabel("Название (метка)", curveGroup), 0, 0);
    m_edName = new QLineEdit(curveGroup);
    m_edName->setObjectName("Name");
    m_edName->setMaxLength(50);
    cg->addWidget(m_edName, 0, 1);
    cg->addWidget(new QLabel("Номер канала", curveGroup), 1, 0);
    m_edChannel = new QLineEdit(curveGroup);
    m_edChannel->setReadOnly(true);
    cg->addWidget(m_edChannel, 1, 1);
    cg->addWidget(new QLabel("Описание (комментарий)", curveGroup), 2, 0, 1, 2);
    m_edComment = new QPlainTextEdit(curveGroup);
    m_edComment->setObjectName("Comment");
    cg->addWidget(m_edComment, 3, 0, 1, 2);
    row->addWidget(curveGroup);
    layout->addLayout(row);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    m_btSaveCurve = new QPushButton("Сохранить кривую", this);
    m_btSaveCurve->setObjectName("SaveCurve");
    m_btSaveCurve->setDefault(true);
    m_btCancel = new QPushButton("Отмена", this);
    m_btCancel->setObjectName("Cancel");
    m_btCancel->setAutoDefault(false);
    bottom->addWidget(m_btSaveCurve);
    bottom->addWidget(m_btCancel);
    layout->addLayout(bottom);
    // The image must exist before Begin at the end of the constructor, since Begin draws into it.
    m_image = QImage(kChartWidth, kChartHeight, QImage::Format_RGB32);

    connect(m_btAdd, &QPushButton::clicked, this, [this] { OnAddMeasurement(); });
    connect(m_btDelete, &QPushButton::clicked, this, [this] { OnDeleteRows(); });
    connect(m_btClear, &QPushButton::clicked, this, [this] { OnClearTable(); });
    connect(m_btLoad, &QPushButton::clicked, this, [this] { OnLoadSample(); });
    connect(m_btSave, &QPushButton::clicked, this, [this] { OnSaveSample(); });
    connect(m_btSaveCurve, &QPushButton::clicked, this, [this] { OnSaveCurve(); });
    connect(m_btCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Marks do not affect the fit, so redrawing is enough.
    connect(m_chMark, &QCheckBox::toggled, this, [this](bool on) {
        markOnChart = on ? 1 : 0;
        DrawChart();
    });
    // textEdited is sent for the operator's typing only, so setText in Begin does not come back
    // through this handler.
    connect(m_edName, &QLineEdit::textEdited, this, [this](const QString& t) { name = t.toStdString(); });
    // textChanged, unlike textEdited, also follows setPlainText from code. Only the first 200
    // characters are stored, while the edit itself may hold more.
    connect(m_edComment, &QPlainTextEdit::textChanged, this, [this] {
        std::string text = m_edComment->toPlainText().left(200).toStdString();
        // One line in the sample file: line breaks become blanks.
        std::replace(text.begin(), text.end(), '\n', ' ');
        comment = text;
    });
    // cellChanged is sent for changes made by code too; OnCellChanged sorts those out by
    // m_filling.
    connect(m_grid, &QTableWidget::cellChanged, this, [this](int r, int c) { OnCellChanged(r, c); });
    Begin(name);
}

// The channel number is put into its read-only edit only here, so channel must be set before the
// call. The previous fit stays in working, but with no rows DrawChart does not use it.
void CCreateGradFunctionDlg::Begin(const std::string& proposedName) {
    name = proposedName;
    comment.clear();
    rows.clear();
    m_edName->setText(QString::fromStdString(name));
    m_edComment->setPlainText(QString());
    m_edChannel->setText(QString::number(channel));
    FillTable();
    DrawChart();
}

// Rebuilds the whole grid from rows, discarding the old items. m_filling stays set throughout,
// otherwise each new cell would run OnCellChanged on a half-built table.
void CCreateGradFunctionDlg::FillTable() {
    m_filling = true;
    m_grid->clear();
    m_grid->setRowCount(static_cast<int>(rows.size()) + 1);
    m_grid->setColumnCount(4);
    // The grid takes ownership of each item given to setItem. Clearing the editable flag protects
    // the captions, the row numbers and the type column.
    auto cell = [this](int r, int c, const QString& text, Qt::Alignment align, bool editable) {
        auto* item = new QTableWidgetItem(text);
        item->setTextAlignment(align | Qt::AlignVCenter);
        if (!editable) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        item->setForeground(QColor(0, 0, 255));
        m_grid->setItem(r, c, item);
    };
    cell(0, 0, QString(), Qt::AlignCenter, false);
    cell(0, 1, "Тип", Qt::AlignCenter, false);
    cell(0, 2, "Глубина, мм", Qt::AlignCenter, false);
    cell(0, 3, "Фаза, град", Qt::AlignCenter, false);
    for (size_t k = 0; k < rows.size(); ++k) {
        const int r = static_cast<int>(k) + 1;
        cell(r, 0, QString::number(r), Qt::AlignRight, false);
        cell(r, 1, "Н", Qt::AlignCenter, false);
        // Depths are stored in tenths of a millimetre: 25 is shown as 2.5. OnCellChanged makes the
        // reverse conversion.
        cell(r, 2, QString::fromStdString(vz::FormatFixed(rows[k].depth / 10.0, 1)), Qt::AlignLeft, true);
        cell(r, 3, QString::number(rows[k].phase), Qt::AlignLeft, true);
    }
    m_grid->resizeColumnsToContents();
    m_grid->resizeRowsToContents();
    m_filling = false;
    // With no measurements there is nothing to save, so both save buttons follow the row count on
    // every refill.
    m_btSaveCurve->setEnabled(!rows.empty());
    m_btSave->setEnabled(!rows.empty());
}

// ValidateCell may accept a text and still give a message, so the message is shown and the stored
// form goes into the cell. A direct call changes the grid's text only: m_filling keeps
// OnCellChanged from updating rows and the curve.
bool CCreateGradFunctionDlg::SetCellText(int row, int column, const std::string& text) {
    if (row < 0 || row >= m_grid->rowCount()) return false;
    std::string stored, message;
    if (!vz::ValidateCell(column, text, stored, message)) return false;
    if (!message.empty()) vz::ShowMessage(message);
    m_filling = true;
    if (QTableWidgetItem* item = m_grid->item(row, column)) {
        item->setText(QString::fromStdString(stored));
    } else {
        m_grid->setItem(row, column, new QTableWidgetItem(QString::fromStdString(stored)));
    }
    m_filling = false;
    return true;
}

void CCreateGradFunctionDlg::OnCellChanged(int row, int column) {
    // Changes made by code, the caption row and rows beyond the vector are ignored. This also
    // protects the index below: grid row 3 is rows[2], and row 0 would give an index out of range.
    if (m_filling || row < 1 || row > static_cast<int>(rows.size())) return;
    QTableWidgetItem* item = m_grid->item(row, column);
    if (!item) return;
    if (!SetCellText(row, column, item->text().toStdString())) return;
    // The end of the edit: the row takes the stored text.
    const std::string stored = m_grid->item(row, column)->text().toStdString();
    vz::GradMeasurement& m = rows[static_cast<size_t>(row - 1)];
    // Only columns 2 and 3 carry values of the measurement. The grid is not refilled, since the
    // cell already shows the stored text.
    if (column == 2) m.depth = vz::DepthTenthsFromText(stored);
    if (column == 3) m.phase = vz::LeadingInteger(stored);
    FitCurve();
    DrawChart();
}

void CCreateGradFunctionDlg::FitCurve() { working = vz::FitCurve(rows); }

// A mark has the phase as its x and the depth, in tenths, as its y. Measurements with zero depth
// or a cleared used flag get no mark. Without rows a null curve is passed, so an old fit is not
// drawn.
void CCreateGradFunctionDlg::DrawChart() {
    std::vector<std::pair<double, double>> points;
    if (markOnChart)
        for (const vz::GradMeasurement& m : rows)
            if (m.depth != 0 && m.used != 0) points.emplace_back(m.phase, m.depth);
    DrawGradPlot(m_image, rows.empty() ? nullptr : &working, 2, 11, std::nullopt, 4, points);
    m_chart->setPixmap(QPixmap::fromImage(m_image));
}

void CCreateGradFunctionDlg::OnAddMeasurement() {
    // Checked before the dialog opens, so the operator does not fill in a measurement that cannot
    // be stored.
    if (rows.size() >= vz::kMaxGradMeasurements) {
        vz::ShowMessage("Таблица измерений заполнена (100 измерений).", vz::MsgIcon::Exclamation);
        return;
    }
    CInsertGradPointDlg dialog(this);
    if (dialog.exec() != QDialog::Accepted) return;
    vz::GradMeasurement m;
    m.position = dialog.position;
    // The list index starts at 0 and the stored type at 2, so the first choice becomes type 2.
    m.type = dialog.typeIndex + 2;
    m.depth = dialog.depth;
    m.used = 1;
    m.phase = dialog.phase;
    // New measurements go to the end without sorting, so the row numbers follow the order of
    // entry.
    rows.push_back(m);
    FillTable();
    FitCurve();
    DrawChart();
}

// All selected ranges are joined into one span from the topmost to the lowest row, including rows
// between separate ranges. For grid rows 2 to 4 the question names 3 records, and the erase covers
// indexes 1, 2 and 3.
void CCreateGradFunctionDlg::OnDeleteRows() {
    const QList<QTableWidgetSelectionRange> ranges = m_grid->selectedRanges();
    if (ranges.isEmpty()) return;
    int first = ranges.front().topRow(), last = ranges.front().bottomRow();
    for (const auto& r : ranges) {
        first = std::min(first, r.topRow());
        last = std::max(last, r.bottomRow());
    }
    // The caption row cannot be deleted. If it alone is selected, first becomes 1 and last stays
    // 0, so no question is asked.
    first = std::max(first, 1);
    last = std::min(last, static_cast<int>(rows.size()));
    if (first <= last &&
        vz::ShowMessage("Удалить " + std::to_string(last - first + 1) + " выбранных записей?", vz::MsgIcon::Question,
                        vz::MsgButtons::YesNo) == vz::MsgAnswer::Yes)
        rows.erase(rows.begin() + (first - 1), rows.begin() + last);
    // Reached after either answer; with No the rows are unchanged and the same table and curve are
    // built again.
    m_grid->clearSelection();
    FillTable();
    FitCurve();
    DrawChart();
}

void CCreateGradFunctionDlg::OnClearTable() {
    if (vz::ShowMessage("Очистить таблицу значений?", vz::MsgIcon::Question, vz::MsgButtons::YesNo) ==
        vz::MsgAnswer::Yes)
        rows.clear();
    FillTable();
    FitCurve();
    DrawChart();
}

// The sample file receives the comment and the measurements, not the curve or its name.
void CCreateGradFunctionDlg::OnSaveSample() {
    const std::string file = AskFile(true);
    if (file.empty()) return;
    std::string error;
    if (!vz::WriteCsoFile(file, comment, rows, error)) vz::ShowMessage(error, vz::MsgIcon::Stop);
}

void CCreateGradFunctionDlg::OnLoadSample() {
    const std::string file = AskFile(false);
    if (file.empty()) return;
    std::string readComment, error;
    std::vector<vz::GradMeasurement> read;
    if (!vz::ReadCsoFile(file, readComment, read, error)) {
        // Nothing of a refused file is taken.
        vz::ShowMessage("Невозможно загрузить данные из файла.\n" + error, vz::MsgIcon::Stop);
        return;
    }
    comment = readComment;
    // The file's measurements replace the current ones; they are not appended.
    rows = std::move(read);
    // Without blocking, the textChanged handler would run and replace the comment just read with
    // its shortened one-line form.
    m_edComment->blockSignals(true);
    m_edComment->setPlainText(QString::fromStdString(comment));
    m_edComment->blockSignals(false);
    FillTable();
    FitCurve();
    DrawChart();
}

void CCreateGradFunctionDlg::OnSaveCurve() {
    if (rows.empty()) return;
    // A fit may give values that are not finite. The dialog then stays open and resultCurve keeps
    // its former content, so the measurements can be corrected.
    if (!vz::CurveIsFinite(working)) {
        vz::ShowMessage("Кривая не может быть сохранена: измерения не дают конечной кривой.", vz::MsgIcon::Stop);
        return;
    }
    // The name and comment are set after the copy, because the assignment overwrites the whole
    // curve.
    resultCurve = working;
    resultCurve.Name = name;
    resultCurve.Comment = comment;
    accept();
}
