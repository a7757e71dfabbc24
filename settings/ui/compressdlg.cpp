/*
 * Edits the acquisition compression, the decimation of recordings, three filter cut-offs and
 * detection, and has the filters designed again when needed. Typing stores a clamped value at once
 * but keeps the typed number in m_typed fields, so that leaving the edit can tell whether it must
 * be corrected. Changing a value generally switches off the processing that depended on it.
 * RecomputeFilters and ApplySettings run the design hook, then free or allocate the filter state
 * by the resulting tap counts. In analysis mode the recording is processed again afterwards.
 */
#include "settings/ui/compressdlg.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "settings/pagevalues.h"
#include "settings/settingshooks.h"
#include "settings/ui/spinbutton.h"
#include "settings/ui/valueedit.h"

namespace {
struct Range {
    double lo, hi;
};
constexpr Range kCompress{1, 1000}, kDecimate{1, 100};
// Indexed by Cut, in the order high, low, additional channel. The first two ranges do not overlap:
// a high-pass cut-off of at most 50 stays below a low-pass one of at least 51.
constexpr Range kCuts[3] = {{1, 50}, {51, 500}, {10, 200}};
double Clamp(double v, Range r) { return std::clamp(v, r.lo, r.hi); }
}  // namespace

CCompressDlg::CCompressDlg(QWidget* parent) : CSettingsPage(parent) {
    auto* layout = new QVBoxLayout(this);
    auto* compression = new QGroupBox("Сжатие", this);
    auto* cg = new QGridLayout(compression);
    m_edCompress = AddEdit(cg, 0, 0, "при сборе", "CompressV", &m_spCompress);
    m_edDecimate = AddEdit(cg, 1, 0, "при анализе", "DecimateV", &m_spDecimate);
    m_chDecimate = AddCheck(cg, 1, 3, "Вкл./Выкл.", "DecimVkl");
    layout->addWidget(compression);

    const char* const titles[3] = {"ФВЧ", "ФНЧ", "ФНЧ доп.канала"};
    const char* const names[3] = {"HighFPassV", "LowFPassV", "ZazorPassV"};
    CValueEdit** edits[3] = {&m_edHighPass, &m_edLowPass, &m_edZazorPass};
    CSpinButton** spins[3] = {&m_spHighPass, &m_spLowPass, &m_spZazorPass};
    QCheckBox** checks[3] = {&m_chHighPass, &m_chLowPass, &m_chZazorPass};
    const char* const checkNames[3] = {"HighPassVkl", "LowPassVkl", "ZazorPassVkl"};
    // The arrays above hold addresses of members, so one pass creates and stores the controls of
    // each filter. Their order must agree with Cut, because i is cast to it.
    for (int i = 0; i < 3; ++i) {
        auto* group = new QGroupBox(titles[i], this);
        auto* g = new QGridLayout(group);
        *edits[i] = AddEdit(g, 0, 0, "Частота среза", names[i], spins[i]);
        g->addWidget(new QLabel("Гц", group), 0, 3);
        *checks[i] = AddCheck(g, 0, 4, "Вкл./Выкл.", checkNames[i]);
        layout->addWidget(group);
        const Cut c = static_cast<Cut>(i);
        connect(*edits[i], &QLineEdit::textEdited, this, [this, c] { OnCutChanged(c); });
        connect(*edits[i], &CValueEdit::focusLost, this, [this, c] { OnCutLeft(c); });
        connect(*spins[i], &CSpinButton::stepped, this, [this, c](int s) { OnCutSpin(c, s); });
    }
    auto* detect = new QGroupBox("Детектирование", this);
    auto* dg = new QGridLayout(detect);
    m_chDetect = AddCheck(dg, 0, 0, "Вкл./Выкл.", "DetectVkl");
    layout->addWidget(detect);
    layout->addStretch(1);

    connect(m_edCompress, &QLineEdit::textEdited, this, [this] { OnCompressChanged(); });
    connect(m_edCompress, &CValueEdit::focusLost, this, [this] { OnCompressLeft(); });
    connect(m_spCompress, &CSpinButton::stepped, this, [this](int s) { OnCompressSpin(s); });
    connect(m_edDecimate, &QLineEdit::textEdited, this, [this] { OnDecimateChanged(); });
    connect(m_edDecimate, &CValueEdit::focusLost, this, [this] { OnDecimateLeft(); });
    connect(m_spDecimate, &CSpinButton::stepped, this, [this](int s) { OnDecimateSpin(s); });
    // The stored switch is flipped and the box then follows it. RecomputeFilters may switch it off
    // again if the design yields no taps.
    auto toggleFilter = [this](int32_t& sw) {
        sw = sw ? 0 : 1;
        UpdateControls();
        RecomputeFilters();
    };
    connect(m_chHighPass, &QCheckBox::clicked, this, [this, toggleFilter] { toggleFilter(filter.HighPassVkl); });
    connect(m_chLowPass, &QCheckBox::clicked, this, [this, toggleFilter] { toggleFilter(filter.LowPassVkl); });
    connect(m_chZazorPass, &QCheckBox::clicked, this, [this, toggleFilter] { toggleFilter(filter.ZazorPassVkl); });
    connect(m_chDecimate, &QCheckBox::clicked, this, [this] {
        filter.DecimVkl = filter.DecimVkl ? 0 : 1;
        UpdateControls();
        ApplySettings(0);
    });
    connect(m_chDetect, &QCheckBox::clicked, this, [this] {
        filter.DetectVkl = filter.DetectVkl ? 0 : 1;
        UpdateControls();
        // Outside analysis mode only the switch is stored; there is no recording to process again.
        if (!AnalysisMode()) return;
        if (vz::SettingsHost* f = MainFrame()) f->DecimateAndFilterAgain();
        Apply();
    });
}

void CCompressDlg::OnInitDialog() {
    windowFlag = 1;
    // The argument 1 only fills the controls, so opening the page designs no filter.
    ApplySettings(1);
}

double& CCompressDlg::CutOff(Cut c) {
    switch (c) {
        case Cut::High: return filter.HighFPassV;
        case Cut::Low: return filter.LowFPassV;
        default: return filter.ZazorPassV;
    }
}

void CCompressDlg::UpdateControls() {
    if (!m_edCompress) return;
    // After a redraw the typed numbers equal the stored ones, so leaving an edit finds nothing to
    // correct. Handlers that redraw during typing must save the typed number first.
    m_typedCompress = compressV;
    m_typedDecimate = filter.DecimateV;
    m_edCompress->SetShown(QString::number(compressV));
    m_edDecimate->SetShown(QString::number(filter.DecimateV));
    CValueEdit* edits[3] = {m_edHighPass, m_edLowPass, m_edZazorPass};
    for (int i = 0; i < 3; ++i) {
        m_typedCut[i] = CutOff(static_cast<Cut>(i));
        edits[i]->SetShown(Num(m_typedCut[i], 0));
    }
    m_chDecimate->setChecked(filter.DecimVkl);
    m_chHighPass->setChecked(filter.HighPassVkl);
    m_chLowPass->setChecked(filter.LowPassVkl);
    m_chZazorPass->setChecked(filter.ZazorPassVkl);
    m_chDetect->setChecked(filter.DetectVkl);
}

void CCompressDlg::ApplySettings(int initial) {
    UpdateControls();
    if (initial == 1) return;
    const auto& hooks = vz::Hooks();
    if (filter.HighPassVkl || filter.LowPassVkl || filter.ZazorPassVkl) {
        if (hooks.designFilters) hooks.designFilters(filter);
        // No taps for either the main or the additional channels means there is no filter to run:
        // the state is freed and all three switches go off.
        if (filter.MainTaps == 0 && filter.DopTaps == 0) {
            if (hooks.freeFilterState) hooks.freeFilterState();
            filter.HighPassVkl = filter.LowPassVkl = filter.ZazorPassVkl = 0;
            UpdateControls();
        } else if (hooks.allocFilterState) {
            hooks.allocFilterState();
        }
    }
    if (AnalysisMode()) {
        // The analysis re-filtering and re-processing of the recording.
        if (hooks.refilterRecording) hooks.refilterRecording();
    }
}

void CCompressDlg::RecomputeFilters() {
    const auto& hooks = vz::Hooks();
    // Unlike ApplySettings, this designs even with every switch off, so the filter state also
    // follows a switching off.
    if (hooks.designFilters) hooks.designFilters(filter);
    if (filter.MainTaps == 0 && filter.DopTaps == 0) {
        if (hooks.freeFilterState) hooks.freeFilterState();
        filter.HighPassVkl = filter.LowPassVkl = filter.ZazorPassVkl = 0;
        UpdateControls();
    } else if (hooks.allocFilterState) {
        hooks.allocFilterState();
    }
    if (!AnalysisMode()) return;
    // The recording is skipped only if the board is known to be stopped and no file was opened.
    // Without the boardStopped hook processing goes on.
    const bool nothingRecorded = hooks.boardStopped && hooks.boardStopped() &&
                                 !(hooks.openedFromFile && hooks.openedFromFile());
    if (nothingRecorded) return;
    if (vz::SettingsHost* f = MainFrame()) f->DecimateAndFilterAgain();
    Apply();
}

// ----- acquisition compression -----

void CCompressDlg::MainFiltersOff() {
    // Changes the two fields only; callers refresh the boxes and, where needed, design the filters
    // again. The additional channel's filter is not touched.
    filter.HighPassVkl = 0;
    filter.LowPassVkl = 0;
}

void CCompressDlg::OnCompressChanged() {
    // Unreadable text counts as 1. For a typed 5000 the clamped 1000 is stored while the edit
    // keeps its text, which is why only the boxes are refreshed here and not the whole page.
    m_typedCompress = vz::ParseTypedValue(TextOf(m_edCompress), false).value_or(1);
    compressV = vz::StoredFromShown(Clamp(m_typedCompress, kCompress));
    MainFiltersOff();
    m_chHighPass->setChecked(false);
    m_chLowPass->setChecked(false);
}

void CCompressDlg::OnCompressLeft() {
    // True only if the typed number lay outside 1..1000; the redraw then replaces the 5000 by
    // 1000.
    if (Clamp(m_typedCompress, kCompress) != m_typedCompress) {
        compressV = vz::StoredFromShown(Clamp(m_typedCompress, kCompress));
        MainFiltersOff();
        UpdateControls();
    }
}

void CCompressDlg::OnCompressSpin(int step) {
    compressV = vz::StoredFromShown(Clamp(compressV + step, kCompress));
    MainFiltersOff();
    UpdateControls();
}

// ----- decimation of recordings -----

void CCompressDlg::DecimationOff() {
    // Does nothing if decimation is already off. While "25" is typed, the first key switches it
    // off and processes the recording again; the second key costs nothing.
    if (!filter.DecimVkl) return;
    filter.DecimVkl = 0;
    ApplySettings(0);
}

void CCompressDlg::OnDecimateChanged() {
    m_typedDecimate = vz::ParseTypedValue(TextOf(m_edDecimate), false).value_or(1);
    filter.DecimateV = vz::StoredFromShown(Clamp(m_typedDecimate, kDecimate));
    if (filter.DecimVkl) {
        // DecimationOff redraws and so overwrites the typed number with the stored one. With a
        // pasted 500 it would become 100, and OnDecimateLeft would see nothing to correct.
        const double typed = m_typedDecimate;
        DecimationOff();
        m_typedDecimate = typed;
    }
    m_chDecimate->setChecked(filter.DecimVkl);
}

void CCompressDlg::OnDecimateLeft() {
    if (Clamp(m_typedDecimate, kDecimate) != m_typedDecimate) {
        filter.DecimateV = vz::StoredFromShown(Clamp(m_typedDecimate, kDecimate));
        DecimationOff();
        UpdateControls();
    }
}

void CCompressDlg::OnDecimateSpin(int step) {
    // Stepping stays within 1..100, so a step down from 1 leaves 1.
    filter.DecimateV = vz::StoredFromShown(Clamp(filter.DecimateV + step, kDecimate));
    DecimationOff();
    UpdateControls();
}

// ----- cut-offs -----

void CCompressDlg::OnCutChanged(Cut c) {
    const int i = static_cast<int>(c);
    CValueEdit* edits[3] = {m_edHighPass, m_edLowPass, m_edZazorPass};
    m_typedCut[i] = vz::ParseTypedValue(TextOf(edits[i]), false).value_or(0);
    CutOff(c) = Clamp(m_typedCut[i], kCuts[i]);
    // Saved because RecomputeFilters may redraw the page and replace it with the clamped cut-off.
    const double typed = m_typedCut[i];
    if (c == Cut::Zazor) {
        // A new cut-off for the additional channel switches off all three filters, while a main
        // cut-off leaves the additional one alone.
        if (filter.HighPassVkl || filter.LowPassVkl || filter.ZazorPassVkl) {
            filter.HighPassVkl = filter.LowPassVkl = filter.ZazorPassVkl = 0;
            RecomputeFilters();
        }
    } else {
        // A main cut-off changed: both main filters go off until they are
        // switched on again for the new band.
        if (filter.HighPassVkl || filter.LowPassVkl) {
            MainFiltersOff();
            RecomputeFilters();
        }
    }
    m_typedCut[i] = typed;
    m_chHighPass->setChecked(filter.HighPassVkl);
    m_chLowPass->setChecked(filter.LowPassVkl);
    m_chZazorPass->setChecked(filter.ZazorPassVkl);
}

void CCompressDlg::OnCutLeft(Cut c) {
    const int i = static_cast<int>(c);
    // A low-pass cut-off typed as 30 becomes 51 here. The filters are designed again only when
    // clamping changed the number.
    const double clamped = Clamp(m_typedCut[i], kCuts[i]);
    const bool changed = clamped != m_typedCut[i];
    CutOff(c) = vz::RoundShown(clamped, 0);
    if (changed) RecomputeFilters();
    UpdateControls();
}

void CCompressDlg::OnCutSpin(Cut c, int step) {
    const int i = static_cast<int>(c);
    // Rounding first makes the step start from the whole number shown: 12.4 steps up to 13. At the
    // end of the range it stays, so 50 remains 50 for the high-pass.
    CutOff(c) = vz::RoundShown(Clamp(std::round(CutOff(c)) + step, kCuts[i]), 0);
    bool recompute = false;
    if (c == Cut::Zazor) {
        if (filter.ZazorPassVkl) {
            filter.ZazorPassVkl = 0;
            recompute = true;
        }
    } else {
        // Unlike typing, stepping a main cut-off leaves its switch on and designs the filter for
        // the new frequency. The additional channel's filter is switched off instead.
        recompute = c == Cut::High ? filter.HighPassVkl != 0 : filter.LowPassVkl != 0;
    }
    UpdateControls();
    if (recompute) RecomputeFilters();
}
