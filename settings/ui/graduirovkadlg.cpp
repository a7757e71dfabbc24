/*
 * Converts a phase into a depth by the selected curve and keeps the fields and the plot in step
 * with it. The phase arrives by typing, by the spin button or through SetPhase; each stores it,
 * then runs ComputeDepth for the texts and DrawPlot for the picture. The selection counts from 1,
 * with 0 for no curve, so it equals the index in the curve list while its curve sits one place
 * lower in the array. The curves in use fill the front of that array without gaps, which creating
 * and deleting both preserve.
 */
#include "settings/ui/graduirovkadlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <algorithm>
#include <cmath>

#include "platform/message.h"
#include "platform/numtext.h"
#include "settings/graddepth.h"
#include "settings/pagevalues.h"
#include "settings/settingshooks.h"
#include "settings/ui/creategradfunctiondlg.h"
#include "settings/ui/gradplot.h"
#include "settings/ui/spinbutton.h"
#include "settings/ui/valueedit.h"

namespace {
constexpr int kPlotWidth = 260, kPlotHeight = 170;
}  // namespace

CGraduirovkaDlg::CGraduirovkaDlg(QWidget* parent) : CSettingsPage(parent) {
    auto* g = new QGridLayout(this);
    g->addWidget(new QLabel("Канал", this), 0, 0);
    m_cbChannel = new QComboBox(this);
    m_cbChannel->setObjectName("Channel");
    // Provisional entries; OnInitDialog clears the list and fills it again.
    for (int i = 1; i <= 11; ++i) m_cbChannel->addItem(QString::number(i));
    g->addWidget(m_cbChannel, 0, 1);
    g->addWidget(new QLabel("Кривая", this), 1, 0);
    m_cbCurve = new QComboBox(this);
    m_cbCurve->setObjectName("Curve");
    m_cbCurve->setMinimumContentsLength(12);
    g->addWidget(m_cbCurve, 1, 1);
    m_btCreate = AddButton(g, 1, 2, "Создать", "Create");
    m_btDelete = AddButton(g, 1, 3, "Удалить", "Delete");
    m_plot = new QLabel(this);
    m_plot->setObjectName("Plot");
    m_plot->setFixedSize(kPlotWidth, kPlotHeight);
    g->addWidget(m_plot, 2, 0, 1, 2);
    auto* measure = new QGroupBox("Измерение", this);
    auto* mg = new QGridLayout(measure);
    m_edPhase = AddEdit(mg, 0, 0, "Фаза", "Phase", &m_spPhase);
    mg->addWidget(new QLabel("Глубина", measure), 1, 0);
    m_edDepth = new QLineEdit(measure);
    m_edDepth->setObjectName("Depth");
    m_edDepth->setReadOnly(true);
    mg->addWidget(m_edDepth, 1, 1);
    mg->addWidget(new QLabel("Тип", measure), 2, 0);
    m_edType = new QLineEdit(measure);
    m_edType->setObjectName("Type");
    m_edType->setReadOnly(true);
    mg->addWidget(m_edType, 2, 1);
    g->addWidget(measure, 2, 2, 1, 2);
    g->setRowStretch(3, 1);
    m_image = QImage(kPlotWidth, kPlotHeight, QImage::Format_RGB32);
    m_editor = std::make_unique<CCreateGradFunctionDlg>();
    // The default editor run. One editor object serves every call, so Begin comes before each
    // exec, and the caller's curve is written only after OK.
    editCurve = [this](const std::string& name, GradCurve& curve) {
        m_editor->Begin(name);
        if (m_editor->exec() != QDialog::Accepted) return false;
        curve = m_editor->resultCurve;
        return true;
    };

    // The activated signal comes only from the user's choice, so setting the index in
    // UpdateControls or FillCurveList does not return here.
    connect(m_cbCurve, &QComboBox::activated, this, [this](int index) {
        selectedCurve = std::clamp(index, 0, curveCount);
        ComputeDepth();
        DrawPlot();
    });
    connect(m_cbChannel, &QComboBox::activated, this, [this](int index) { channelChoice = index; });
    connect(m_btCreate, &QPushButton::clicked, this, [this] { OnCreateCurve(); });
    connect(m_btDelete, &QPushButton::clicked, this, [this] { OnDeleteCurve(); });
    connect(m_edPhase, &QLineEdit::textEdited, this, [this] {
        // Text that does not parse leaves the previous phase in force; a number outside the range
        // is limited, so 200 is stored as 180.
        if (const auto v = vz::ParseTypedValue(TextOf(m_edPhase), true)) phase = std::clamp(vz::StoredFromShown(*v), 0, 180);
        ComputeDepth();
        DrawPlot();
    });
    connect(m_edPhase, &CValueEdit::focusLost, this, [this] {
        phase = std::clamp(phase, 0, 180);
        UpdateControls();
    });
    connect(m_spPhase, &CSpinButton::stepped, this, [this](int step) {
        phase = std::clamp(phase + step, 0, 180);
        ComputeDepth();
        DrawPlot();
    });
}

CGraduirovkaDlg::~CGraduirovkaDlg() = default;

void CGraduirovkaDlg::OnInitDialog() {
    const auto& count = vz::Hooks().channelCount;
    // Without the channel-count hook the list gets 15 entries.
    const int n = count && vz::Hooks().isAnalysisMode ? count(2) : 15;
    m_cbChannel->clear();
    for (int i = 1; i <= n; ++i) m_cbChannel->addItem(QString::number(i));
    channelChoice = 0;
    m_cbChannel->setCurrentIndex(0);
    // Curves may be fewer than when the selection was stored; an index past the end falls back to
    // "Нет кривой" before the list is built.
    if (selectedCurve > curveCount) selectedCurve = 0;
    FillCurveList();
    // Set last: until then SetPhase only stores the phase and leaves the controls and the plot
    // alone.
    initialised = 1;
}

void CGraduirovkaDlg::showEvent(QShowEvent* event) {
    CSettingsPage::showEvent(event);
    DrawPlot();
}

// Wraps by a half turn once: -30 becomes 150 and 190 becomes 10, while 0 and 180 both stay as they
// are. A single wrap is enough for inputs from -180 to 360.
void CGraduirovkaDlg::SetPhase(int p) {
    if (p < 0) p += 180;
    if (p > 180) p -= 180;
    phase = p;
    if (initialised) {
        ComputeDepth();
        DrawPlot();
    }
}

void CGraduirovkaDlg::ComputeDepth() {
    // Zero stands for no curve selected, an empty value for a curve that gives no depth at this
    // phase. DepthText receives the optional itself and can tell the two apart; depthTenths is 0
    // in both cases.
    std::optional<int> tenths = 0;
    region = 2;
    if (selectedCurve > 0 && selectedCurve <= curveCount) {
        const vz::GradDepth d = vz::DepthOfPhase(curves[static_cast<size_t>(selectedCurve - 1)], phase);
        region = d.region;
        tenths = d.tenths;
    }
    depthTenths = tenths.value_or(0);
    depthText = vz::DepthText(tenths);
    typeText = "Н";
    UpdateControls();
}

void CGraduirovkaDlg::UpdateControls() {
    if (!m_edPhase) return;
    m_edPhase->SetShown(QString::number(phase));
    m_edDepth->setText(QString::fromStdString(depthText));
    m_edType->setText(QString::fromStdString(typeText));
    // Skipped while the list is shorter than the selection, as before its first filling.
    if (selectedCurve < m_cbCurve->count()) m_cbCurve->setCurrentIndex(selectedCurve);
}

// Entry 0 is "Нет кривой", so entry i + 1 names curves[i]. Clearing the list does not touch
// selectedCurve, which is why the choice can be restored afterwards.
void CGraduirovkaDlg::FillCurveList() {
    m_cbCurve->clear();
    m_cbCurve->addItem("Нет кривой");
    for (int i = 0; i < curveCount; ++i) m_cbCurve->addItem(QString::fromStdString(curves[static_cast<size_t>(i)].Name));
    m_cbCurve->setCurrentIndex(std::clamp(selectedCurve, 0, curveCount));
    DrawPlot();
    ComputeDepth();
}

void CGraduirovkaDlg::OnCreateCurve() {
    if (!editCurve) return;
    // Checked before the editor opens, so the user does not draw a curve that cannot be stored.
    if (curveCount >= kMaxGradCurves) {
        vz::ShowMessage("Создано максимальное число кривых (50). Удалите ненужную кривую.", vz::MsgIcon::Exclamation);
        return;
    }
    GradCurve curve;
    if (!editCurve(vz::NextCurveName(curves.data(), curveCount), curve)) return;
    // With 3 curves the new one goes into curves[3], the count becomes 4 and the selection 4,
    // which again points to curves[3].
    curves[static_cast<size_t>(curveCount)] = curve;
    ++curveCount;
    selectedCurve = curveCount;
    FillCurveList();
}

void CGraduirovkaDlg::OnDeleteCurve() {
    if (selectedCurve < 1 || selectedCurve > curveCount) return;  // "Нет кривой" names no curve
    // A reference into the array, valid as this curve's name only until the shift below overwrites
    // the element.
    const std::string& name = curves[static_cast<size_t>(selectedCurve - 1)].Name;
    if (vz::ShowMessage("Вы действительно хотите удалить кривую " + name + "?", vz::MsgIcon::Question,
                        vz::MsgButtons::YesNo) != vz::MsgAnswer::Yes)
        return;
    // Closes the gap: with 5 curves and number 2 selected, curves[2] to curves[4] move down one
    // place and the last element is then emptied.
    for (int i = selectedCurve; i < curveCount; ++i) curves[static_cast<size_t>(i - 1)] = curves[static_cast<size_t>(i)];
    curves[static_cast<size_t>(curveCount - 1)] = GradCurve{};
    --curveCount;
    selectedCurve = 0;
    ComputeDepth();
    FillCurveList();
    DrawPlot();
}

// Works out the depth itself instead of using depthTenths, because FillCurveList draws before it
// calls ComputeDepth.
void CGraduirovkaDlg::DrawPlot() {
    const GradCurve* curve = selectedCurve > 0 && selectedCurve <= curveCount
                                 ? &curves[static_cast<size_t>(selectedCurve - 1)]
                                 : nullptr;
    std::optional<std::pair<double, double>> marker;
    // With no curve the marker gets depth 0, which DrawGradPlot leaves out; a curve without a
    // depth at this phase gives no marker at all.
    const vz::GradDepth d = curve ? vz::DepthOfPhase(*curve, phase) : vz::GradDepth{2, 0};
    if (d.tenths) marker = std::pair<double, double>(phase, *d.tenths);
    DrawGradPlot(m_image, curve, 1, 9, marker, 3, {});
    if (m_plot) m_plot->setPixmap(QPixmap::fromImage(m_image));
}
