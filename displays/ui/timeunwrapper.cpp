/*
 * Draws the time sweep: a row for each active X or Y trace, running across the plot while
 * recording and scrolled over the stored display file in analysis. RedrawNow brings the canvas to
 * the client's size and calls OnPaint, which picks DrawFrame, DrawLive or DrawAnalysis; they draw
 * into m_canvas, and the client's paint event just copies from it. Sweep column, previous rows and
 * trace levels are carried from one live pass to the next. Scroll position, marker and compression
 * fix which frames the analysis picture and the fragment take. The free functions ask a
 * TimeSweepHooks or DisplayHooks service first and the main frame or its acquisition object
 * otherwise.
 */
#include "displays/ui/timeunwrapper.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QProxyStyle>
#include <QStyleOptionTitleBar>
#include <QComboBox>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPointer>
#include <QPainter>
#include <QPalette>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "displays/ui/windowplacement.h"
#include "platform/ui/cellheightfont.h"
#include "acquisition/binaryfile.h"
#include "acquisition/fileproduction.h"
#include "acquisition/vxdtest.h"
#include "displays/ui/cexunwrapper.h"
#include "processing/decimation.h"
#include "displays/cexplane.h"
#include "displays/colorscheme.h"
#include "displays/timesweepadapt.h"
#include "displays/ui/colorref.h"
#include "displays/ui/displayhost.h"
#include "displays/ui/sweepparts.h"
#include "displays/ui/sweepraster.h"
#include "displays/ui/unwconfigdlg.h"
#include "displays/unwdisplayconfig.h"
#include "platform/message.h"
#include "platform/numtext.h"
#include "platform/profile.h"
#include "processing/processedblock.h"
#include "processing/signalhelpers.h"
#include "resources/ids_displays.h"
#include "settings/storedranges.h"
#include "settings/sysconfiguration.h"

using vz::DisplayHooks;
using vz::DisplayFrame;
using vz::DisplayHost;
using vz::TimeSweepHooks;

namespace vz {
// A function-local static gives one set of services for the whole program, made at the first call.
// It is returned by reference, so an entry filled in by one caller is seen by the helpers below at
// their next call.
TimeSweepServices& TimeSweepHooks() {
  static TimeSweepServices services;
  return services;
}

}  // namespace vz

namespace {


// COLORREF keeps red in its lowest byte and QRgb keeps blue there, so the two are swapped, green
// stays, and alpha is set to opaque: kRed, 0x0000FF, becomes 0xFFFF0000.
QRgb Px(COLORREF c) { return 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }


constexpr const char* kSection = "TimeUnwrapper";
constexpr COLORREF kGrey = 0x808080;
constexpr COLORREF kMarkerGrey = 0x9b9b9b;
constexpr COLORREF kRed = 0x0000FF;

// A service that is set decides alone, even when it answers false; the main frame is asked only if
// the service is empty. The helpers that follow keep the same order.
bool HasFrame() {
  auto& h = TimeSweepHooks();
  return h.hasFrame ? h.hasFrame() : DisplayHost::Frame() != nullptr;
}
bool Analysis() {
  auto& h = TimeSweepHooks();
  return h.analysisMode ? h.analysisMode() : DisplayHost::AnalysisMode();
}
bool Recording() {
  auto& h = TimeSweepHooks();
  if (h.recording) return h.recording();
  DisplayFrame* f = DisplayHost::Frame();
  return f && f->IsRecording();
}
// Without a service and a frame the count is 0, which makes DrawAnalysisFrame leave its read-outs
// at "0,000" and read no samples.
int32_t SampleCount() {
  auto& h = TimeSweepHooks();
  if (h.sampleCount) return h.sampleCount();
  DisplayFrame* f = DisplayHost::Frame();
  return f ? f->SampleCountOfFrame() : 0;
}
std::string StartupDir() {
  auto& h = TimeSweepHooks();
  if (h.startupDir) return h.startupDir();
  DisplayFrame* f = DisplayHost::Frame();
  return f ? f->StartupDirectory() : std::string();
}
void Redraw(int kind, int reset) {
  if (auto& h = TimeSweepHooks(); h.redraw) {
    h.redraw(kind, reset);
  } else if (DisplayFrame* f = DisplayHost::Frame()) {
    f->RedrawDisplays(kind, reset);
  }
}

// The acquisition object's files, when the services are not stood in.
CAcquisition* Acquisition() {
  DisplayFrame* f = DisplayHost::Frame();
  return f ? f->AcquisitionObject() : nullptr;
}
bool FileOpen(const std::unique_ptr<BinaryFile>& f) { return f && f->IsOpen(); }
// A frame is d channels of three 16-bit values, 6 * d bytes, counted after the header. With 16
// channels that is 96 bytes, so 1000 bytes behind the header give 10 frames and the incomplete
// eleventh is dropped. A file that is not open, a channel count of 0 or a failed length gives -1,
// which callers can tell from an empty file's 0.
int64_t FramesOf(const std::unique_ptr<BinaryFile>& f, int d) {
  if (!FileOpen(f) || d <= 0) return -1;
  const int64_t len = f->Length();
  if (len < 0) return -1;
  return std::max<int64_t>(0, (len - CAcquisition::GetVrnHeaderSize()) / (6 * d));
}

// With neither a service nor an acquisition object the answer is true, so the test does not stop
// DrawAnalysis by itself; DisplayFileFrames then returns -1 unless its own service is set, and
// that does.
bool FilteredFileOpen() {
  if (auto& h = TimeSweepHooks(); h.filteredFileOpen) return h.filteredFileOpen();
  CAcquisition* a = Acquisition();
  return !a || FileOpen(a->m_pTempFile);
}
bool AnalysisFileReadable() {
  if (auto& h = DisplayHooks(); h.analysisFileReadable) return h.analysisFileReadable();
  CAcquisition* a = Acquisition();
  return !a || FileOpen(a->m_pSecondTempFile);
}
// A negative result means the length is unknown and ends DrawAnalysis before anything is read; 0
// is a known, empty file.
int64_t DisplayFileFrames(int d) {
  if (auto& h = TimeSweepHooks(); h.displayFileFrames) return h.displayFileFrames();
  CAcquisition* a = Acquisition();
  return a ? FramesOf(a->m_pCompDataFile, d) : -1;
}
// Length of the processed recording, not of the display file. Here a missing acquisition object
// gives 0 and a closed file -1; DrawAnalysis gives up on both.
int64_t RecordFrames(int d) {
  if (auto& h = DisplayHooks(); h.processedFileFrames) return h.processedFileFrames();
  CAcquisition* a = Acquisition();
  return a ? FramesOf(a->m_pSecondTempFile, d) : 0;
}
// Offset and size are in bytes, while the result is used as a number of frames. ReadTempFrames
// takes int arguments, so a larger offset or size is refused with 0 instead of being cut to a
// wrong position.
int ReadDisplayFrames(void* dest, int64_t offset, int64_t bytes) {
  if (auto& h = DisplayHooks(); h.openTempFileForReading) return h.openTempFileForReading(dest, offset, bytes, 0);
  CAcquisition* a = Acquisition();
  if (!a || offset > INT32_MAX || bytes > INT32_MAX) return 0;
  return a->ReadTempFrames(dest, static_cast<int>(offset), static_cast<int>(bytes), 0);
}
// The index n counts 16-bit values, not frames or bytes: the caller passes (frame * d + channel) *
// 3. An index that does not fit an int, or is negative, gives a pair of zeros.
std::pair<int16_t, int16_t> ReadFilteredSamples(int64_t n) {
  if (auto& h = TimeSweepHooks(); h.readTempSamples) return h.readTempSamples(n, 0);
  CAcquisition* a = Acquisition();
  if (!a || n < 0 || n > INT32_MAX) return {0, 0};
  const SamplePair p = a->ReadTempSamples(static_cast<int>(n), 0);
  return {static_cast<int16_t>(p.x), static_cast<int16_t>(p.y)};
}
void StoreRecordLength(int64_t r) {
  if (auto& h = TimeSweepHooks(); h.storeRecordLength) {
    h.storeRecordLength(r);
  } else if (DisplayFrame* f = DisplayHost::Frame()) {
    f->StoreRecordLength(r);
  }
}
void ClearPeakToPeak() {
  if (auto& h = TimeSweepHooks(); h.clearPeakToPeak) {
    h.clearPeakToPeak();
  } else if (DisplayFrame* f = DisplayHost::Frame(); f && f->ComplexPlane(1)) {
    f->ComplexPlane(1)->m_bPeakToPeak = 0;
  }
}

// A cosmetic pen keeps its width in device pixels whatever transformation the painter has.
QPen Pen(COLORREF c, Qt::PenStyle style = Qt::SolidLine, int width = 1) {
  QPen p(vz::ColorFromRef(c));
  p.setStyle(style);
  p.setWidth(width);
  p.setCosmetic(true);
  return p;
}

// "Arial Cyr" of height 14: a character cell of 14 pixels.
// The buttons of a window without a close box: the application's style with
// the close button left out of the title bar and, while the window is
// maximised, out of the window buttons in the menu bar (drawing, size,
// layout and hit test).
class NoCloseBoxStyle : public QProxyStyle {
 public:
  // SC_None means the control has no close button here; the overrides below then hand the call on
  // to the base style as it came.
  static SubControl CloseOf(ComplexControl control) {
    if (control == CC_TitleBar) return SC_TitleBarCloseButton;
    if (control == CC_MdiControls) return SC_MdiCloseButton;
    return SC_None;
  }
  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                          const QWidget* widget) const override {
    if (const SubControl close = CloseOf(control); close != SC_None && option) {
      if (const auto* bar = qstyleoption_cast<const QStyleOptionTitleBar*>(option)) {
        // The option is const, so a copy loses the close button. A title bar's option has to be
        // copied as its own type: a plain QStyleOptionComplex copy would cut off the title, icon
        // and state fields that the base style reads.
        QStyleOptionTitleBar without(*bar);
        without.subControls &= ~close;
        QProxyStyle::drawComplexControl(control, &without, painter, widget);
      } else {
        QStyleOptionComplex without(*option);
        without.subControls &= ~close;
        QProxyStyle::drawComplexControl(control, &without, painter, widget);
      }
      return;
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
  }
  QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                       const QWidget* widget) const override {
    // The SC_None test is needed because CloseOf also returns SC_None for other controls; without
    // it a query for SC_None on one of those would match and get an empty rectangle.
    if (sub != SC_None && sub == CloseOf(control)) return QRect();
    if (control == CC_MdiControls && option) {
      // The buttons left share the room of the menu bar's group.
      QStyleOptionComplex without(*option);
      without.subControls &= ~SC_MdiCloseButton;
      return QProxyStyle::subControlRect(control, &without, sub, widget);
    }
    return QProxyStyle::subControlRect(control, option, sub, widget);
  }
  // The menu bar group is tested with the close button already taken out, so the hit matches the
  // places subControlRect gives. In a title bar a hit on the close button is turned into a hit on
  // the label, so a press there acts like one on the title text.
  SubControl hitTestComplexControl(ComplexControl control, const QStyleOptionComplex* option, const QPoint& point,
                                   const QWidget* widget) const override {
    if (control == CC_MdiControls && option) {
      QStyleOptionComplex without(*option);
      without.subControls &= ~SC_MdiCloseButton;
      return QProxyStyle::hitTestComplexControl(control, &without, point, widget);
    }
    const SubControl hit = QProxyStyle::hitTestComplexControl(control, option, point, widget);
    if (hit == SC_None || hit != CloseOf(control)) return hit;
    return control == CC_TitleBar ? SC_TitleBarLabel : SC_None;
  }
  // The group in the menu bar is measured without the close button; otherwise its room would stay
  // reserved and the remaining buttons would not fit the size given to them.
  QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                         const QWidget* widget) const override {
    if (type == CT_MdiControls) {
      if (const auto* controls = qstyleoption_cast<const QStyleOptionComplex*>(option)) {
        QStyleOptionComplex without(*controls);
        without.subControls &= ~SC_MdiCloseButton;
        return QProxyStyle::sizeFromContents(type, &without, size, widget);
      }
    }
    return QProxyStyle::sizeFromContents(type, option, size, widget);
  }
};

// Row labels take the bold face, read-outs and axis labels the medium one.
QFont SweepFont(bool bold) {
  return vz::CellHeightFont(QStringLiteral("Arial Cyr"), 14, bold ? QFont::Bold : QFont::Medium);
}

// The display record when a sheet is missing: channel colours and trace
// flags from the profile, every missing item 0.
vz::SweepDisplayInputs LoadDisplayConfig(int32_t& scale) {
  vz::ProfileFile& prof = vz::AppProfile();
  const std::string sec(vz::kUnwProfileSection);
  vz::SweepDisplayInputs in;
  int32_t colours[16], xs[16], ys[16];
  vz::ReadDisplayList(prof.GetString(sec, "ChanColors"), colours, 16, 0);
  vz::ReadDisplayList(prof.GetString(sec, "TFActiveChannelsX"), xs, 16, 0);
  vz::ReadDisplayList(prof.GetString(sec, "TFActiveChannelsY"), ys, 16, 0);
  for (int c = 0; c < 16; ++c) {
    in.chanColors[c] = static_cast<COLORREF>(colours[c]);
    in.activeX[c] = xs[c];
    in.activeY[c] = ys[c];
  }
  // Besides the returned record the caller's scale is overwritten. TakeInputs passes m_nScale, so
  // taking inputs without complete sheets also changes the vertical scale of the sweep.
  scale = vz::ProfileRangeScale(prof.GetInt("MainFrame", "MainDiapazon", 0));
  return in;
}

}  // namespace

// Settings as they stood at the start of a drawing pass. The pass reads this copy throughout, so a
// change made in a dialog meanwhile cannot mix two sets of colours, thresholds or channel counts
// in one picture.
struct CTimeUnwrapper::Inputs {
  vz::SweepDisplayInputs disp;
  vz::SweepConfig cfg;
  std::shared_ptr<SysConfiguration> sys;  // the whole copy, for the rotation of the sorting
  bool haveCfg = false;     // a configuration copy was taken
  bool haveSheets = false;  // main frame, display sheet and settings sheet
  // d is the number of channels in a frame and fixes the stride of 3 * d values; m is the number
  // of main channels. TakeInputs replaces both defaults.
  int d = 16, m = 15;
  vz::SweepRows rows;
  COLORREF ChannelColour(int c) const { return c >= 0 && c < 16 ? disp.chanColors[c] : 0; }
  // Component k is 0 for X and 1 for Y, the order in which the two values stand in a channel's
  // triple. Unlike ChannelColour, c is not checked here and must lie in 0..15.
  bool Active(int c, int k) const { return k == 0 ? disp.activeX[c] != 0 : disp.activeY[c] != 0; }
};

// Collects the configuration, then the display record from the service or else from the frame's
// settings sheet, and builds the rows from the result. It may also change m_nScale, so code that
// needs the scale has to read it after this call.
CTimeUnwrapper::Inputs CTimeUnwrapper::TakeInputs() {
  Inputs in;
  DisplayFrame* frame = DisplayHost::Frame();
  CUnwConfigDlg* sheet = frame ? frame->DisplaySettingsSheet() : nullptr;
  SysConfiguration sys;
  if (auto& h = DisplayHooks(); h.getSysConfig) in.haveCfg = h.getSysConfig(sys);
  if (in.haveCfg) {
    in.cfg = vz::SweepConfigFrom(sys);
    in.sys = std::make_shared<SysConfiguration>(sys);
  }
  bool haveSheet = false;
  UnwDisplayConfig rec{};
  if (auto& th = TimeSweepHooks(); th.getDisplaySettings) {
    haveSheet = th.getDisplaySettings(rec);
  } else if (sheet) {
    sheet->GetDisplaySettings(rec);
    haveSheet = true;
  }
  if (haveSheet) in.disp = vz::SweepInputsFrom(rec);
  // The three sources count together: if one is missing, the display record comes from the
  // profile, even when a sheet was read a moment ago. DrawAnalysis then stops after the empty
  // frame.
  in.haveSheets = HasFrame() && haveSheet && in.haveCfg;
  if (!in.haveSheets) in.disp = LoadDisplayConfig(m_nScale);
  // The colour and trace tables have 16 entries, so the counts are kept within 0..16 before they
  // are used as loop bounds.
  in.d = std::clamp(DisplayHost::ChannelCount(1), 0, 16);
  in.m = std::clamp(DisplayHost::ChannelCount(2), 0, 16);
  // Built last, because the rows depend on the final display record and on both clamped counts.
  in.rows = vz::BuildSweepRows(in.disp, in.m, in.d);
  return in;
}

// The rotated, gain-corrected plane of the thresholds for the sorting: the
// live pass transforms as processing does, the analysis picture rotates a
// stored sample; with "PrPorogVkl" and "bVklIsDefectEx" both on the values
// are taken as they are.
vz::SortingTransform CTimeUnwrapper::SortingTransform(const Inputs& in, int mode) {
  // An empty function is returned when no configuration was taken or when both switches are on;
  // the evaluation then works on the samples as they are.
  if (!in.sys || (in.cfg.prPorogVkl && in.cfg.sortingEx)) return {};
  // The functions returned below hold this shared pointer by value, so the configuration lives as
  // long as they do, even after the Inputs it came from are gone.
  std::shared_ptr<SysConfiguration> sys = in.sys;
  vz::FrameLayout layout;
  layout.channels = in.d;
  layout.mainChannels = in.m;
  // The acquisition object's rule for the additional channel's position.
  layout.additional = !DisplayHost::Frame() || CAcquisition::GetFrameLayout().additional;
  if (mode == vz::kSortingLive)
    return [sys, layout](int32_t x, int32_t y, int c) {
      const vz::SignalPoint p = vz::TransformSample(x, y, c, *sys, layout);
      return std::array<int32_t, 2>{p.x, p.y};
    };
  return [sys](int32_t x, int32_t y, int c) {
    const vz::SignalPoint p = vz::RotateChannel(x, y, c, *sys);
    return std::array<int32_t, 2>{p.x, p.y};
  };
}

// ---------------------------------------------------------------------------
// Construction and state

CTimeUnwrapper::CTimeUnwrapper(QWidget* parent) : QMdiSubWindow(parent) {
  setWindowTitle(QStringLiteral("Временная развертка"));
  // The object has to outlive a close request, since the frame and the bar's link hold pointers to
  // it.
  setAttribute(Qt::WA_DeleteOnClose, false);
  m_samples.assign(kSampleValues, 0);
  // Indexed by 32768 plus a clamped sample, which runs from 0 to 65536 with 32768 for a signal of
  // 0. It stays zero until LoadCScanColours fills it.
  m_crCScan.assign(vz::kCScanEntries, 0);

  auto* holder = new QWidget(this);
  auto* layout = new QVBoxLayout(holder);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  m_client = new QWidget(holder);
  // The paint handler covers the area from the canvas, so Qt need not erase the background first,
  // which would flicker at the rate of the live sweep.
  m_client->setAttribute(Qt::WA_OpaquePaintEvent);
  m_client->setMouseTracking(true);
  // The client is a plain QWidget without handlers of its own: its paint, resize and mouse events
  // are dealt with in eventFilter.
  m_client->installEventFilter(this);
  m_client->setMinimumSize(100, 60);
  layout->addWidget(m_client, 1);
  m_pScroll = new QScrollBar(Qt::Horizontal, holder);
  layout->addWidget(m_pScroll);
  setWidget(holder);

  // The operator cannot close the sweep: its title bar has the minimise and
  // maximise boxes but no close box, the Close of its menu is greyed and a
  // close request is ignored.
  auto* titleStyle = new NoCloseBoxStyle;
  // setStyle does not take ownership of a style, so the window is made its parent and deletes it.
  titleStyle->setParent(this);
  setStyle(titleStyle);
  // The entry is found by the standard close shortcut or by its text, whichever matches; a menu
  // that is missing gives an empty list.
  for (QAction* a : systemMenu() ? systemMenu()->actions() : QList<QAction*>{})
    if (a->shortcut() == QKeySequence::Close || a->text().contains(QStringLiteral("Close"), Qt::CaseInsensitive))
      a->setEnabled(false);

  m_dlgBar.setParent(m_client);
  m_dlgBar.Create(vz::res::IDD_DLGBAR_TIME);
  m_dlgBar.move(0, 0);
  // The last range is a starting choice; RestoreState replaces it by the stored or the frame's
  // one.
  if (m_dlgBar.m_RangeCombo && m_dlgBar.m_RangeCombo->count() > 0)
    m_dlgBar.m_RangeCombo->setCurrentIndex(m_dlgBar.m_RangeCombo->count() - 1);
  m_dlgBar.ShowControl(vz::res::IDC_CHANNEL_LABEL, false);
  m_dlgBar.ShowControl(vz::res::IDC_CHANNEL_COMBO, false);
  // Decided once, from the mode at construction: the fragment controls show just in analysis with
  // a main frame.
  const bool fragmentShown = HasFrame() && Analysis();
  for (int id : {vz::res::IDC_FRAGMENT_EDIT, vz::res::IDC_FRAGMENT_SPIN, vz::res::IDC_FRAGMENT_LABEL})
    m_dlgBar.ShowControl(id, fragmentShown);
  m_dlgBar.m_nKind = 5;
  m_dlgBar.ShowControl(vz::res::IDC_CSCAN_CHECK, true);
  m_dlgBar.ShowControl(vz::res::IDC_PULSES_CHECK, true);
  m_dlgBar.show();

  // A provisional range. DrawAnalysis sets the length of the display file and shows the bar as
  // soon as there are frames to scroll.
  m_pScroll->setRange(0, 1000);
  m_pScroll->setValue(m_nScrollPos);
  m_pScroll->hide();
  connect(m_pScroll, &QScrollBar::actionTriggered, this, [this](int action) {
    vz::ScrollCode code;
    switch (action) {
      case QAbstractSlider::SliderSingleStepSub: code = vz::ScrollCode::LineLeft; break;
      case QAbstractSlider::SliderSingleStepAdd: code = vz::ScrollCode::LineRight; break;
      case QAbstractSlider::SliderPageStepSub: code = vz::ScrollCode::PageLeft; break;
      case QAbstractSlider::SliderPageStepAdd: code = vz::ScrollCode::PageRight; break;
      case QAbstractSlider::SliderToMinimum: code = vz::ScrollCode::Left; break;
      case QAbstractSlider::SliderToMaximum: code = vz::ScrollCode::Right; break;
      case QAbstractSlider::SliderMove: code = vz::ScrollCode::ThumbTrack; break;
      default: return;
    }
    // actionTriggered comes after Qt has moved the slider position but before the value follows,
    // so sliderPosition() is where the thumb is now while m_nScrollPos still holds the old place.
    OnHScroll(code, m_pScroll->sliderPosition());
    // Puts the slider where OnHScroll decided. Without it Qt would go on to apply the step it had
    // worked out itself, and the bar and the picture would part.
    m_pScroll->setSliderPosition(m_nScrollPos);
  });

  vz::DlgBarTimeSweepLink::Set(this);
  // A child of the main frame's multi-document area, whoever creates it.
  if (DisplayFrame* f = DisplayHost::Frame()) f->AdoptDisplayWindow(this);
  resize(786, 888);
  hide();
}

CTimeUnwrapper::~CTimeUnwrapper() {
  OnDestroy();
  // Cleared just when it still points here: another sweep made in the meantime may have set its
  // own link, which has to stay.
  if (vz::DlgBarTimeSweepLink::Get() == static_cast<vz::DlgBarTimeSweep*>(this))
    vz::DlgBarTimeSweepLink::Set(nullptr);
}

// The state is saved first, while the bar's controls still exist and the frame still knows the
// window; the frame forgets the window next, and in analysis the fragment window is closed before
// the other displays are redrawn.
void CTimeUnwrapper::OnDestroy() {
  if (m_destroyed) return;
  // Set before the work starts, so that a second call, from the destructor or from something the
  // steps below set off, returns at once.
  m_destroyed = true;
  NotifyStop();
  SaveState();
  if (DisplayFrame* f = DisplayHost::Frame()) f->ForgetDisplayWindow(this);
  if (Analysis()) {
    if (auto& h = TimeSweepHooks(); h.closeFragment) h.closeFragment();
    else if (DisplayFrame* f = DisplayHost::Frame()) f->CloseFragmentWindowOfFrame();
    for (int kind : {1, 2, 3, 4, 7, 8}) Redraw(kind, 0);
  }
}

void CTimeUnwrapper::closeEvent(QCloseEvent* e) { e->ignore(); }

QColor CTimeUnwrapper::ButtonFace() const { return QApplication::palette().color(QPalette::Button); }

int CTimeUnwrapper::ClientWidth() const { return m_client->width(); }

// The bar's value can be 0; callers multiply and divide by this result, so it is at least 1.
int CTimeUnwrapper::Compression() const { return std::max(1, m_dlgBar.m_nCompression); }

// m_nScrollPos is the position the drawing uses and the bar follows it, with its signals blocked
// so that a change made by the code sets nothing off. QScrollBar limits the value to its range but
// m_nScrollPos is stored as given, so callers limit it beforehand.
void CTimeUnwrapper::SetScrollPosition(int32_t position) {
  m_nScrollPos = position;
  QSignalBlocker block(m_pScroll);
  m_pScroll->setValue(position);
}

// The marker is kept in columns of the scrolled picture; MarkerSpan gets the scroll position and
// the compression, frames per column, to place it in the recording.
vz::FrameSpan CTimeUnwrapper::FragmentSpan() const {
  return vz::MarkerSpan(m_nScrollPos, {m_nMarkerPos, m_nMarkerHalfWidth}, m_dlgBar.m_nCompression);
}

// Reads back what SaveState wrote. The fields of the bar are set first and UpdateData(false) comes
// last, when they are complete.
void CTimeUnwrapper::RestoreState() {
  vz::ProfileFile& prof = vz::AppProfile();
  vz::RestoreWindowRect(*this, kSection, vz::Rect{0, 0, 786, 888}, vz::StoredShowState(kSection, 1),
                        "Невозможно восстановить позицию окна Временная развертка", m_rcRestore);
  int index = vz::InStoredRange(prof.GetInt(kSection, "DiapazonIndex", 1), vz::kRangeIndexRange, 1);
  // A range chosen in the frame takes precedence over the stored one; a negative selection means
  // there is none. The scale and the combo box are then set from the same index, so they agree.
  if (DisplayHost::Frame() && DisplayHost::RangeSelection() >= 0) index = DisplayHost::RangeSelection();
  m_nScale = vz::RangeIndexToScale(index);
  if (m_dlgBar.m_RangeCombo && index >= 0 && index < m_dlgBar.m_RangeCombo->count())
    m_dlgBar.m_RangeCombo->setCurrentIndex(index);
  // Limited to 1..500, so a damaged profile cannot bring in a compression of 0 or a negative one.
  m_dlgBar.m_nCompression = std::clamp(prof.GetInt(kSection, "CompressValue", 200), 1, 500);
  m_dlgBar.m_nFragment = vz::InStoredRange(prof.GetInt(kSection, "TuFragValue", 4000), vz::kFragmentFramesRange, 4000);
  m_dlgBar.m_bX = prof.GetInt(kSection, "TuCheckX", 0) ? 1 : 0;
  m_dlgBar.m_bY = prof.GetInt(kSection, "TuCheckY", 0) ? 1 : 0;
  if (m_dlgBar.m_XCheck) m_dlgBar.m_XCheck->setChecked(m_dlgBar.m_bX);
  if (m_dlgBar.m_YCheck) m_dlgBar.m_YCheck->setChecked(m_dlgBar.m_bY);
  if (m_dlgBar.m_Pulses) m_dlgBar.m_Pulses->setChecked(prof.GetInt(kSection, "CheckImp", 0) != 0);
  m_dlgBar.UpdateData(false);
}

// A minimised window writes nothing, which keeps the placement and settings stored earlier.
void CTimeUnwrapper::SaveState() {
  if (isMinimized()) return;
  vz::ProfileBatch batch(vz::AppProfile());  // the window's keys are written at once
  vz::SaveWindowRect(*this, kSection, m_rcRestore);
  vz::ProfileFile& prof = vz::AppProfile();
  // 3 stands for a maximised window and 1 for a normal one; RestoreState reads the value back
  // through StoredShowState. A minimised window has returned above.
  prof.WriteInt(kSection, "WinState", isMaximized() ? 3 : 1);
  prof.WriteInt(kSection, "DiapazonIndex", m_dlgBar.m_RangeCombo ? m_dlgBar.m_RangeCombo->currentIndex() : 1);
  prof.WriteInt(kSection, "CompressValue", m_dlgBar.m_nCompression);
  prof.WriteInt(kSection, "TuFragValue", m_dlgBar.m_nFragment);
  prof.WriteInt(kSection, "TuCheckX", m_dlgBar.m_bX ? 1 : 0);
  prof.WriteInt(kSection, "TuCheckY", m_dlgBar.m_bY ? 1 : 0);
  prof.WriteInt(kSection, "CheckImp", m_dlgBar.m_Pulses && m_dlgBar.m_Pulses->isChecked() ? 1 : 0);
}

void CTimeUnwrapper::changeEvent(QEvent* e) {
  QMdiSubWindow::changeEvent(e);
  if (e->type() == QEvent::WindowStateChange && isMaximized()) {
    // Maximised, the window's buttons move into the main menu bar: they
    // too leave out the close box.
    QPointer<CTimeUnwrapper> self(this);
    // Put off to the next turn of the event loop, when the change of state is finished and the
    // buttons can be found in the menu bar's corner. The state is tested again there, since the
    // window may have been restored by then.
    QTimer::singleShot(0, this, [self] {
      if (!self || !self->isMaximized()) return;
      DisplayFrame* f = DisplayHost::Frame();
      QMenuBar* bar = f ? f->FrameMenuBar() : nullptr;
      QWidget* buttons = bar ? bar->cornerWidget(Qt::TopRightCorner) : nullptr;
      if (buttons && buttons->style() != self->style()) {
        buttons->setStyle(self->style());
        buttons->updateGeometry();
        buttons->adjustSize();
        bar->adjustSize();
        bar->update();
      }
    });
  }
  if (e->type() == QEvent::WindowStateChange && !isMaximized() && !isMinimized() && !m_rcRestore.isEmpty()) {
    const QRect r = m_rcRestore;
    // Emptied before setGeometry, so the remembered rectangle is applied once; later restores keep
    // the geometry the window had itself.
    m_rcRestore = QRect();
    setGeometry(r);
  }
}

void CTimeUnwrapper::resizeEvent(QResizeEvent* e) {
  QMdiSubWindow::resizeEvent(e);
  EnsureCanvas();
  if (HasFrame() && Analysis()) RefitAfterResize();
}

// However many resizes arrive in one turn, the pending flag lets a single timer call through.
// m_bRefitting guards the other direction: resizes caused by the refit itself do not start another
// one inside it.
void CTimeUnwrapper::RefitAfterResize() {
  // Once the resizes of this turn of the event loop are done: in fit mode
  // the recording is fitted to the new width again; the picture is drawn
  // for the new size.
  if (m_bRefitPending) return;
  m_bRefitPending = true;
  QTimer::singleShot(0, this, [this] {
    // Cleared before the work, so that a resize arriving during it can ask for a new call.
    m_bRefitPending = false;
    DisplayFrame* f = DisplayHost::Frame();
    if (!f || !f->InAnalysisMode() || f->TimeSweep() != this || m_bRefitting) return;
    if (vz::FileProduction::Running()) {
      // A recording file is being made: the refit waits for it.
      QPointer<CTimeUnwrapper> self(this);
      // The first argument differs from the one OnPaint passes, so the waiting refit and the
      // waiting redraw can be told apart. The pointer is tested when the call comes, as the window
      // may be gone.
      vz::FileProduction::WhenDone(&m_nFitWidth, [self] {
        if (self) self->RefitAfterResize();
      });
      return;
    }
    m_bRefitting = true;
    // Compared by width alone, because the fit depends on the number of columns: a change of
    // height just redraws the picture for the new size.
    const bool refit = f->FitMode() && m_nFitWidth != m_client->width();
    if (refit) {
      f->RefitRecordingToSweep();
      m_nFitWidth = m_client->width();
    }
    RedrawNow();
    // The other displays follow after a refit, since the compression and the fragment they show
    // have changed; a plain resize does not concern them.
    if (refit)
      for (int kind : {1, 2, 3, 4, 6, 7, 8}) Redraw(kind, 0);
    m_bRefitting = false;
  });
}

// Replaces the canvas when the client's size has changed, then has the picture drawn for it. It is
// called from the resize, from RedrawNow and from OnPaint, and returns at once when the sizes
// agree.
void CTimeUnwrapper::EnsureCanvas() {
  const QSize s = m_client->size();
  // A size noted in m_canvasRefusal as impossible is not tried again; otherwise each call for the
  // same size would repeat the failure.
  if (m_canvas.size() == s || m_canvasRefusal.Refused(s)) return;
  if (m_painting) {
    // The canvas is being drawn: the new size is taken after this paint.
    QMetaObject::invokeMethod(this, [this] { RedrawNow(); }, Qt::QueuedConnection);
    return;
  }
  QImage next = vz::NewCanvas(s, ButtonFace(), this, m_canvasRefusal);
  if (next.isNull() && !s.isEmpty()) {
    // No canvas for this size: nothing is drawn, and no redraw is asked for.
    m_canvas = QImage();
    return;
  }
  // While the files of the picture are being made, the new size shows the
  // previous picture until the redraw.
  if (vz::FileProduction::Running() && !m_canvas.isNull()) QPainter(&next).drawImage(0, 0, m_canvas);
  m_canvas = next;
  // RedrawNow calls EnsureCanvas again, but by now the canvas has the client's size and that call
  // returns at once, so the two do not go round in a circle.
  if (isVisible()) RedrawNow();
}

// Returning true ends the handling of the client's paint and mouse events here. Resize and leave
// are noted and still go on to the base class.
bool CTimeUnwrapper::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_client) {
    switch (event->type()) {
      case QEvent::Paint: {
        // Only the part of the canvas the paint asks for is copied.
        QPainter p(m_client);
        for (const QRect& r : static_cast<QPaintEvent*>(event)->region()) vz::BlitCanvas(p, m_canvas, r);
        return true;
      }
      case QEvent::Resize:
        EnsureCanvas();
        break;
      case QEvent::MouseButtonPress: {
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() == Qt::LeftButton) OnLButtonDown(me->position().toPoint().x(), me->position().toPoint().y());
        return true;
      }
      case QEvent::MouseButtonRelease:
        OnLButtonUp();
        return true;
      case QEvent::MouseMove: {
        auto* me = static_cast<QMouseEvent*>(event);
        OnMouseMove(me->position().toPoint().x(), me->position().toPoint().y());
        return true;
      }
      case QEvent::Leave:
        m_bDragging = 0;  // the pointer left the client area
        break;
      default:
        break;
    }
  }
  return QMdiSubWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// Notifications

void CTimeUnwrapper::NotifyNewData() {
  // Stays set until OnPaint has gone through the live branch, so RedrawNow and OnPaint can tell a
  // new block from an ordinary repaint.
  m_bNewData = 1;
  RedrawNow();
}

// Drops the frames not yet drawn and asks the next live paint for an empty plot. The history of
// the sorting is kept apart and goes with ClearCarriedFrames.
void CTimeUnwrapper::ResetData() {
  m_nBufferedFrames = 0;
  m_bClear = 1;
  m_nTraceLevel.fill(0);
}

// clear() alone would keep the memory of a long history reserved; shrink_to_fit asks for it to be
// given back.
void CTimeUnwrapper::ClearCarriedFrames() {
  m_sorting.clear();
  m_sorting.shrink_to_fit();
  m_nSortingFrames = 0;
}

// Draws the canvas at once and then asks Qt to show it. For a live pass just the columns recorded
// in m_drawn are updated, which keeps the cost of a block small; other passes update the whole
// client.
void CTimeUnwrapper::RedrawNow() {
  if (m_painting) return;  // a resize caused by the paint itself comes back later
  const QSize before = m_canvas.size();
  EnsureCanvas();
  m_painting = true;
  m_drawn = QRect();
  // A canvas of a new size makes the whole client stale, so the narrow update of the live sweep
  // would not be enough.
  m_drawnAll = before != m_canvas.size();
  // Worked out before OnPaint, because OnPaint clears both flags it is made from.
  const bool live = m_bNewData && !m_bClear && HasFrame() && Recording();
  OnPaint();
  m_painting = false;
  // A live pass that drew nothing, for instance because too few frames are held, leaves m_drawn
  // empty and asks for no update.
  if (live && !m_drawnAll) {
    if (!m_drawn.isEmpty()) m_client->update(m_drawn);
  } else {
    m_client->update();
  }
}

// Makes the display file anew at the present compression. False means that it could not be tried
// or that it failed; in automatic operation no progress is shown.
bool CTimeUnwrapper::CompressData(bool showProgress) {
  auto& h = TimeSweepHooks();
  if (h.compressData) return h.compressData(*this, showProgress);
  DisplayFrame* f = DisplayHost::Frame();
  CAcquisition* a = Acquisition();
  if (!f || !a) return false;
  return vz::CompressData(*a, Compression(), showProgress && !f->IsAutomatic(), f->CompressionProgress());
}

// Fits the whole recording into the window: the frame count of the processed file gives the
// compression, then the bar, the scroll position and the display file are brought into line with
// it. The file is made last, since CompressData reads the compression from the bar. With the file
// closed nothing is changed.
void CTimeUnwrapper::UpdateCompressionFactor() {
  if (auto& h = TimeSweepHooks(); h.updateCompressionFactor) {
    h.updateCompressionFactor(*this);
    return;
  }
  CAcquisition* a = Acquisition();
  if (!a || !a->m_pSecondTempFile) return;
  const int64_t frames = FramesOf(a->m_pSecondTempFile, DisplayHost::ChannelCount(1));
  if (frames < 0) return;
  const int c = FitCompression(frames);
  if (c <= 0) return;
  // Remembers the width this fit belongs to, so RefitAfterResize does not fit again for the same
  // width.
  m_nFitWidth = m_client->width();
  m_dlgBar.m_nCompression = c;
  // Gives a marker 100 columns wide, as the fragment is its width times the compression: a
  // compression of 40 makes 4000 frames.
  m_dlgBar.m_nFragment = c * 100;
  m_dlgBar.UpdateData(false);
  // Scroll positions count columns of the display file, so one taken at the old compression would
  // point to another place in the new file.
  SetScrollPosition(0);
  CompressData(true);
}

// A negative count is made 0 before the cast; as an unsigned number it would become enormous and
// give a huge compression.
int CTimeUnwrapper::FitCompression(int64_t frames) const {
  return vz::FitCompression(static_cast<uint64_t>(std::max<int64_t>(0, frames)), m_client->width());
}

int CTimeUnwrapper::DecimateMinMax(int16_t* samples, int frames) const {
  return vz::DecimateMinMax(samples, frames, DisplayHost::ChannelCount(1), Compression());
}

// Tells SampleToY where a row's zero line is measured from: the live sweep draws in window
// coordinates, below the strip at the top, the analysis picture in coordinates that start at the
// plot. OnPaint keeps the answer in m_origin for the pass.
vz::SweepOrigin CTimeUnwrapper::CurrentOrigin() const {
  if (!HasFrame()) return vz::SweepOrigin::NoFrame;
  if (!Analysis() && Recording()) return vz::SweepOrigin::LiveWindow;
  return vz::SweepOrigin::Plot;
}

// Besides returning the row it leaves the colour index in m_nColourIndex, which DrawLiveSorting
// reads right after the call. Parts drawn at the same time must therefore use the free
// vz::SampleToY, which writes no member.
vz::SweepY CTimeUnwrapper::SampleToY(int32_t value, int row, int rowHeight) {
  const vz::SweepY r = vz::SampleToY(value, row, rowHeight, m_nScale, m_origin);
  m_nColourIndex = r.colourIndex;
  return r;
}

// When the scheme cannot be read the result is false and m_crCScan keeps the colours it had.
bool CTimeUnwrapper::LoadCScanColours() {
  CGradient scheme;
  std::string error;
  if (!vz::ReadSchemeFile(vz::SystemSchemePath(StartupDir()), scheme, &error)) {
    static std::string lastShown;
    // A missing file is refused by the C-scan button already; a damaged one
    // is reported once, after the paint.
    if (std::filesystem::exists(vz::SystemSchemePath(StartupDir())) && error != lastShown) {
      // Kept for the life of the program, so a file that fails the same way at each pass is
      // reported once; a different error text is shown again.
      lastShown = error;
      vz::ShowMessage(error, vz::MsgIcon::Exclamation);
    }
    return false;
  }
  vz::FillCScanTable(scheme, m_crCScan.data());
  return true;
}

// ---------------------------------------------------------------------------
// Painting

void CTimeUnwrapper::OnPaint() {
  vz::MessageGuard guard;
  EnsureCanvas();
  if (m_canvas.isNull()) return;  // a client without a canvas shows nothing
  m_origin = CurrentOrigin();  // the modes do not change during a paint
  const bool frame = HasFrame();
  if (m_bNewData && frame && Recording()) {
    // The first paint after ResetData draws the empty frame and puts the sweep at column 30, the
    // left edge of the plot. It takes no samples; those come with the next paint.
    if (m_bClear) {
      m_nSweepX = 30;
      m_bClear = 0;
      QPainter p(&m_canvas);
      DrawFrame(p, m_canvas.rect());
      return;
    }
    const int d = std::max(1, DisplayHost::ChannelCount(1));
    const size_t stride = static_cast<size_t>(3 * d);
    if (auto& h = DisplayHooks(); h.getLastBlock) {
      // One block buffer for every paint (paints run one at a time).
      static const auto block = std::make_unique<ProcessedBlock>();
      h.getLastBlock(*block);
      // The count in the block is limited to the frames its value array can hold, so the copy
      // below cannot read past it.
      int frames = static_cast<int>(std::min<uint32_t>(block->count, kBlockValues / stride));
      // The buffer holds 49152 values: a block that does not fit makes the
      // frames already held be drawn first.
      if ((static_cast<size_t>(m_nBufferedFrames) + frames) * stride > m_samples.size() && m_nBufferedFrames > 0)
        DrawLive(m_samples, m_nBufferedFrames);
      // Room left in the buffer: with 16 channels a frame is 48 values and 49152 / 48 = 1024
      // frames fit. DrawLive normally empties the buffer, but with no rows it returns early and
      // the old frames stay; the room can then be 0 and nothing is copied.
      frames = std::min<int>(frames, static_cast<int>(m_samples.size() / stride) - m_nBufferedFrames);
      if (frames > 0) {
        std::memcpy(m_samples.data() + m_nBufferedFrames * stride, block->values,
                    static_cast<size_t>(frames) * stride * sizeof(int16_t));
        m_nBufferedFrames += frames;
      }
    }
    // Waits until more than two columns' worth of frames are held, since they are about to be
    // reduced to minima and maxima: at a compression of 200 drawing starts with 401 frames. Fewer
    // are kept for the next block.
    if (m_nBufferedFrames > 2 * Compression()) DrawLive(m_samples, m_nBufferedFrames);
    m_bNewData = 0;
    return;
  }
  // Reached without a main frame, or while recording when no new block is waiting. m_nSweepX is
  // left alone, so the next block goes on from the column the sweep had reached.
  if (!frame || (!Analysis() && Recording())) {
    QPainter p(&m_canvas);
    DrawFrame(p, m_canvas.rect());
    return;
  }
  if (vz::FileProduction::Running()) {
    // The recording's files are being made: the previous picture stays, and
    // the sweep is drawn again once they are complete.
    QPointer<CTimeUnwrapper> self(this);
    vz::FileProduction::WhenDone(this, [self] {
      if (self) QMetaObject::invokeMethod(self, [self] { if (self) self->RedrawNow(); }, Qt::QueuedConnection);
    });
    return;
  }
  DrawAnalysis();
}

// left and right are in the coordinates of the raster handed in, and they have to suit m_origin,
// from which SampleToY takes the height: window coordinates for DrawFrame, plot coordinates for
// DrawAnalysisFrame.
void CTimeUnwrapper::DrawThresholdLines(vz::SweepRaster& r, const Inputs& in, int left, int right, int h) {
  if (!in.haveCfg || !in.cfg.prPorogVkl || !HasFrame()) return;
  const QRgb grey = Px(kGrey);
  int row = 0;
  for (int c = 0; c < 16; ++c) {
    for (int k = 0; k < 2; ++k) {
      if (!in.Active(c, k) || !(c < in.m || c == 15) || !vz::ThresholdsApply(in.cfg, c)) continue;
      // +T1, -T1, +T2, -T2; the additional channel's four lie at 0, and so
      // does the line of a threshold that is 0.
      int32_t values[4] = {0, 0, 0, 0};
      if (c != 15) {
        const vz::TraceThresholds t = vz::ThresholdsOf(in.cfg, c, k);
        // Fractions are cut off. As the lines come in pairs mirrored about the zero line, the
        // turned sign of the X traces makes no difference to them.
        values[0] = static_cast<int32_t>(t.t1);
        values[1] = -values[0];
        values[2] = static_cast<int32_t>(t.t2);
        values[3] = -values[2];
      }
      for (int i = 0; i < 4; ++i) {
        const int y = SampleToY(values[i], row, h).y;
        // right is the first column past the area, so the line ends one before it.
        r.Line(left, y, right - 1, y, grey);
      }
      ++row;
    }
  }
}

// Draws an empty sweep: margins, background, row labels, zero lines and thresholds. It also sets
// m_nRows, on which DrawLive relies, and marks the whole client as drawn, so it serves as the
// clearing step when the sweep starts again at the left.
void CTimeUnwrapper::DrawFrame(QPainter& p, const QRect& client) {
  m_drawnAll = true;
  const Inputs in = TakeInputs();
  m_strRowLabels = in.rows.labels;
  m_nRows = static_cast<uint8_t>(in.rows.count);
  const int right = client.width(), bottom = client.height();
  const QColor face = ButtonFace();
  p.fillRect(0, 0, right, vz::kSweepTop, face);
  p.fillRect(vz::kSweepLeft, vz::kSweepTop, right - vz::kSweepLeft, bottom - vz::kSweepTop,
             vz::ColorFromRef(in.disp.background));
  p.fillRect(0, vz::kSweepTop, vz::kSweepLeft, bottom - vz::kSweepTop, face);
  p.setPen(Pen(0));
  p.drawLine(0, vz::kSweepTop, vz::kSweepLeft, vz::kSweepTop);
  const int h = vz::SweepRowHeight(bottom, m_nRows);
  vz::SweepRaster plot(m_canvas, 0, 0, QRect(vz::kSweepLeft, vz::kSweepTop, right - vz::kSweepLeft, bottom - vz::kSweepTop));
  // The labels lie in the left margin alone (each clipped to its
  // rectangle): a margin drawn from the same labels, rows and colour is put
  // back as it was.
  const bool keptMargin = p.device() == &m_canvas && right >= vz::kSweepLeft && m_labelMargin.height() == bottom &&
                          m_labelMargin.width() == vz::kSweepLeft && m_marginRowHeight == h &&
                          m_marginFace == face.rgb() && m_marginLabels == in.rows.labels;
  if (!keptMargin) p.setFont(SweepFont(true));
  for (int r = 0; r < static_cast<int>(in.rows.labels.size()); ++r) {
    // With rows 100 pixels high, row 1 has its zero line at 30 + 100 + 50 = 180. Drawn for kept
    // margins too, because the plot has just been filled.
    const int centre = vz::kSweepTop + r * h + h / 2;
    plot.DottedHLine(vz::kSweepLeft, right - 1, centre, Px(kGrey));
    if (keptMargin) continue;
    p.setPen(Pen(kRed));
    p.drawText(QRect(5, centre - 7, vz::kSweepLeft - 5, 16), Qt::AlignLeft | Qt::AlignTop,
               QString::fromStdString(in.rows.labels[r]));
  }
  if (keptMargin) {
    for (int y = 0; y < bottom; ++y) {
      const auto* from = reinterpret_cast<const QRgb*>(m_labelMargin.constScanLine(y));
      std::copy(from, from + vz::kSweepLeft, reinterpret_cast<QRgb*>(m_canvas.scanLine(y)));
    }
  } else if (right >= vz::kSweepLeft && bottom > 0 && p.device() == &m_canvas) {
    // Saved after the labels are drawn, together with the labels, row height and colour it was
    // made from. Something new drawn in the margin must be added to the comparison in keptMargin
    // as well, or an outdated margin would be put back.
    m_labelMargin = m_canvas.copy(0, 0, vz::kSweepLeft, bottom);
    m_marginLabels = in.rows.labels;
    m_marginRowHeight = h;
    m_marginFace = face.rgb();
  }
  DrawThresholdLines(plot, in, vz::kSweepLeft, right, h);
}

// Called once per live pass with the highest level reached. Levels 1 and 2 raise the indicator if
// signalling is on; the outputs take level 2 alone and do not depend on that switch. With the
// thresholds switched off neither happens.
void CTimeUnwrapper::RaiseIndication(int level, const vz::SweepConfig& cfg) {
  if (!cfg.prPorogVkl) return;
  auto& h = DisplayHooks();
  DisplayFrame* f = DisplayHost::Frame();
  if (level > 0 && cfg.signalize) {
    if (h.waitIndicator) {
      h.waitIndicator(level);
    } else if (f) {
      f->RaiseIndicator(level, true);  // resumed once more before the indication, as every display does
    }
  }
  const bool anyOutput = cfg.outputs[0] || cfg.outputs[1] || cfg.outputs[2];
  if (anyOutput && level == 2) {
    if (h.startOutputs) {
      h.startOutputs();
    } else if (f) {
      f->PulseOutputs(true);
    }
  }
}


// What one pass needs of each trace, worked out once.
struct CTimeUnwrapper::TraceGeom {
  bool active = false;
  // row counts the active traces of shown channels from 0; an inactive trace keeps 0 here, so row,
  // top and centre are to be read only when active is set. top and centre include the offset given
  // to PrepareTraces.
  int row = 0, top = 0, centre = 0;
  QRgb chan = 0;
  bool applies = false;
  vz::TraceThresholds t;
  bool zoned = false;  // threshold-coloured segments
  vz::ZoneRows zones;
};

// Fills g at 2 * c + k. Thresholds and colour are set for inactive traces too, since DrawLive
// tests their levels without drawing them. topOffset is kSweepTop for the live sweep and 0 for the
// analysis plot; the zones come from SampleToY, so m_origin and m_nScale must be right before the
// call.
void CTimeUnwrapper::PrepareTraces(const Inputs& in, int h, int topOffset, bool sorting,
                                   std::array<TraceGeom, 32>& g) {
  const vz::SweepConfig& cfg = in.cfg;
  g = {};
  int row = 0;
  for (int c = 0; c < std::min(in.d, 16); ++c) {
    if (!vz::SweepChannelShown(c, in.m, in.d)) continue;
    for (int k = 0; k < 2; ++k) {
      TraceGeom& tg = g[2 * c + k];
      tg.applies = vz::ThresholdsApply(cfg, c);
      tg.t = vz::ThresholdsOf(cfg, c, k);
      tg.chan = Px(in.ChannelColour(c));
      if (!in.Active(c, k)) continue;
      tg.active = true;
      tg.row = row;
      tg.top = topOffset + row * h;
      tg.centre = tg.top + h / 2;
      const int32_t t1 = static_cast<int32_t>(tg.t.t1), t2 = static_cast<int32_t>(tg.t.t2);
      // Coloured segments need the colour option, thresholds that are in force, or the live
      // sorting, and at least one threshold that is not 0 in whole counts.
      tg.zoned = cfg.isPorogColor && (sorting || (cfg.prPorogVkl && tg.applies)) && (t1 != 0 || t2 != 0);
      if (tg.zoned) {
        // A threshold of 0 has no zone of its own.
        tg.zones.y2u = t2 > 0 ? SampleToY(-t2, row, h).y : INT32_MIN;
        // Negative values lie above the zero line, so the upper boundary comes from the negated
        // threshold and the lower one from the threshold itself. A missing threshold gets the
        // extreme integers, rows that no sample reaches.
        tg.zones.y2d = t2 > 0 ? SampleToY(t2, row, h).y : INT32_MAX;
        // With threshold 1 at 0 and threshold 2 set, the first zone is laid on the boundary of the
        // second and so has no height; the trace changes straight from the channel's colour to
        // that of threshold 2.
        tg.zones.y1u = t1 > 0 ? SampleToY(-t1, row, h).y : (t2 > 0 ? tg.zones.y2u : INT32_MIN);
        tg.zones.y1d = t1 > 0 ? SampleToY(t1, row, h).y : (t2 > 0 ? tg.zones.y2d : INT32_MAX);
      }
      ++row;
    }
  }
}

// Draws the held frames into the canvas from column m_nSweepX on and empties the buffer. The
// samples are reduced in place, so what the buffer holds afterwards is no longer the recorded
// data.
void CTimeUnwrapper::DrawLive(std::vector<int16_t>& buffer, int frames) {
  const Inputs in = TakeInputs();
  const vz::SweepConfig& cfg = in.cfg;
  const int r = m_nRows;
  // The rows come from the last frame drawn. Without one the function returns with the frames
  // still held.
  if (r == 0) return;
  const int width = m_canvas.width();
  const int h = vz::SweepRowHeight(m_canvas.height(), r);
  const int d = std::max(1, in.d);
  // The reduced frames stand at the front of the buffer and F is their number; from here on one
  // frame is one column.
  const int F = vz::DecimateMinMax(buffer.data(), frames, d, Compression());
  const bool cscan = m_dlgBar.m_CScan && m_dlgBar.m_CScan->isChecked();
  const bool pulses = m_dlgBar.m_Pulses && m_dlgBar.m_Pulses->isChecked();
  const QRgb lc[4] = {Px(cfg.porogColor[0]), Px(cfg.porogColor[1]), Px(cfg.porogColor[2]), Px(cfg.porogColor[3])};
  // The scale follows the range selected in the frame, but not while its list is dropped down, so
  // moving through the entries does not change the picture. It has to be settled before
  // PrepareTraces, which turns thresholds into rows with it.
  if (!Analysis() && DisplayHost::RangeSelection() >= 0 && !DisplayHost::RangeDroppedDown())
    m_nScale = vz::RangeIndexToScale(DisplayHost::RangeSelection());
  const bool analysis = Analysis();
  std::array<TraceGeom, 32> g;
  PrepareTraces(in, h, vz::kSweepTop, cfg.sortingOn, g);
  const QRect plotClip(0, vz::kSweepTop, width, m_canvas.height() - vz::kSweepTop);

  if (cfg.sortingOn) {
    m_drawnAll = true;
    DrawLiveSorting(buffer, F, in, g, cscan, h);
  } else {
    const QRgb first = Px(m_crFirstPoint);
    const size_t stride = static_cast<size_t>(3 * d);
    // The traces in drawing order, with what each needs worked out once
    // (kept apart from the members, which the pixel writes could alias):
    // the levels against whole-number thresholds (|v| > t for a whole |v|
    // is |v| > floor(t)), and SampleToY's value-to-row mapping.
    struct Drawn {
      int c, k, trace;
      bool levels;     // tested against the thresholds
      bool active, zoned, marks;
      int64_t t1, t2;  // floor of each threshold; INT64_MAX where it does not count
      int yBase, top, centre;
      QRgb colours[3];  // the channel's, threshold 1's and threshold 2's
      vz::ZoneRows zones;
    };
    std::array<Drawn, 32> order;
    int traces = 0;
    // A threshold of 0 or less becomes INT64_MAX, which no sample exceeds. For 12.5 the whole part
    // is 12: 13 exceeds both, 12 neither. The cap keeps the cast inside the range of int64_t.
    auto whole = [](double t) {
      return t > 0 ? static_cast<int64_t>(std::min(std::floor(t), 9.0e18)) : INT64_MAX;
    };
    const int scale = m_nScale <= 0 ? 1 : m_nScale;
    // The largest deflection is half a row: with a scale of 4 the limit is 8192, and 8192 * h * 4
    // / 65536 is h / 2. Larger samples are held at the row's border and do not run into its
    // neighbour. The scale is at least 1, so the division is defined.
    const int32_t limit = 32768 / scale;
    const int64_t mul = int64_t{h} * scale;
    const int originY = m_origin == vz::SweepOrigin::LiveWindow ? vz::kSweepTop + h / 2
                        : m_origin == vz::SweepOrigin::Plot     ? h / 2
                                                                : 0;
    const int rowStep = m_origin == vz::SweepOrigin::NoFrame ? 0 : h;
    for (int c = 0; c < d; ++c) {
      if (!vz::SweepChannelShown(c, in.m, in.d)) continue;
      for (int k = 0; k < 2; ++k) {
        const TraceGeom& tg = g[2 * c + k];
        // The values stand in the order of Drawn's fields. The last channel of the frame takes no
        // part in the level test, and the Y trace of channel 14 shows the defect marks when the
        // thresholds are on.
        order[traces++] = {c, k, 2 * c + k, c != d - 1 && tg.applies, tg.active, tg.zoned,
                           c == 14 && k == 1 && cfg.prPorogVkl, whole(tg.t.t1), whole(tg.t.t2),
                           tg.row * rowStep + originY, tg.top, tg.centre, {tg.chan, lc[k], lc[2 + k]}, tg.zones};
      }
    }
    // Where a frame's traces lie: SampleToY of its value, as drawn.
    auto yOf = [&](const int16_t* fr, const Drawn& t) {
      // X is drawn with its sign turned and Y as it is. As smaller rows are higher up, a positive
      // X goes up and a positive Y goes down.
      const int32_t sample = fr[3 * t.c + t.k];
      const int32_t v = t.k == 0 ? -sample : sample;
      return t.yBase + static_cast<int>(std::clamp(v, -limit, limit) * mul / 65536);
    };
    // What drawing a run of frames leaves behind.
    struct State {
      // prevY is the row each trace had one column earlier, from which the next step is drawn;
      // levelOf starts from the levels of the last pass, so a trace that is not tested keeps its
      // old one.
      std::array<int32_t, 32> prevY, levelOf;
      int maxLevel = 0, lastY = 0, colourIndex = 0;
    };
    // Draws frames `from` .. `to` - 1, the first at column x, with `ras`
    // (or only works out their levels, without `paint`); the sweep moves one
    // column a frame up to the last one.
    auto drawFrames = [&](int from, int to, int x, vz::SweepRaster& ras, State& st, bool paint) {
      for (int f = from; f < to; ++f) {
        bool level2 = false;
        const int16_t* fr = buffer.data() + static_cast<size_t>(f) * stride;
        for (int o = 0; o < traces; ++o) {
          const Drawn& t = order[o];
          const int c = t.c, k = t.k, trace = t.trace;
          const int32_t sample = fr[3 * c + k];
          const int32_t v = k == 0 ? -sample : sample;
          if (t.levels) {
            const int64_t mag = v < 0 ? -int64_t{v} : v;
            // Threshold 2 is asked first, so a sample above it is level 2 even if threshold 1 is
            // set higher.
            const int level = mag > t.t2 ? 2 : mag > t.t1 ? 1 : 0;
            st.levelOf[trace] = level;
            // Gathered along the frame in drawing order, so when channel 14 is drawn it knows what
            // the channels before it reached. It is reset for the next frame.
            level2 = level2 || level == 2;
            st.maxLevel = std::max(st.maxLevel, level);
          }
          // Placed after the level test: a trace hidden on the sheet still counts for the
          // indication and for the defect mark.
          if (!t.active) continue;
          const int32_t clamped = std::clamp(v, -limit, limit);
          st.colourIndex = 32768 + clamped;
          const int y = t.yBase + static_cast<int>(clamped * mul / 65536);
          st.lastY = y;
          // A run that is only evaluated draws nothing, yet goes on to the end of the loop, where
          // its rows are stored for the first step of the run after it.
          if (!paint) {
          } else if (cscan) {
            const TraceGeom& tg = g[trace];
            if (c == 14) {
              if (k == 1 && cfg.prPorogVkl && level2) ras.Line(x, tg.top, x, tg.top + h - 1, lc[3]);
            } else {
              const int level = vz::CScanTraceLevel(cfg, c, k, fr[3 * c], fr[3 * c + 1]);
              ras.Line(x, tg.top, x, tg.top + h - 1, level == 2 ? lc[2 + k] : level == 1 ? lc[k] : tg.chan);
            }
          } else if (pulses) {
            const TraceGeom& tg = g[trace];
            // A pulse always points up: the negated magnitude lies above the zero line whatever
            // the sign of the sample was. Below the thresholds just a point is left on the zero
            // line.
            const double mag = std::fabs(static_cast<double>(v));
            // The free SampleToY: the parts run at once and write no member.
            if (tg.applies && mag > tg.t.t2)
              ras.Line(x, tg.centre, x, vz::SampleToY(-static_cast<int32_t>(mag), tg.row, h, m_nScale, m_origin).y,
                       lc[2 + k]);
            else if (tg.applies && mag > tg.t.t1)
              ras.Line(x, tg.centre, x, vz::SampleToY(-static_cast<int32_t>(mag), tg.row, h, m_nScale, m_origin).y,
                       lc[k]);
            else
              ras.Point(x, tg.centre, tg.chan);
          } else if (x == vz::kSweepLeft) {
            // The first column has no neighbour to be joined to; prevY still holds the row at the
            // right edge, and a step from there would draw a false vertical line.
            ras.Point(x, y, first);
          } else if (c == 14) {
            // The mark trace does not show its sample: it is a flat line along the centre, with a
            // spike up to the top of the row where a channel of this frame is at level 2.
            if (t.marks) {
              if (level2)
                ras.Line(x, t.centre, x, t.top, t.colours[0]);
              else
                ras.Line(x - 1, t.centre, x, t.centre, t.colours[0]);
            }
          } else if (t.zoned) {
            ras.ZonedStep(x, st.prevY[trace], y, t.zones, t.colours);
          } else {
            ras.Step(x, st.prevY[trace], y, t.colours[0]);
          }
          st.prevY[trace] = y;
        }
        // Stops at the last column, so the frames of an analysis run that reaches it are drawn
        // over one another there.
        if (x + 1 < width) ++x;
      }
    };
    // Taken from the members and written back after the loop. In between the drawing works on
    // local copies, which can be handed to parts that run at once.
    State st{m_nPrevY, m_nTraceLevel, 0, m_nLastY, m_nColourIndex};
    int drawnFrom = INT32_MAX, drawnTo = INT32_MIN;
    // A sweep that reaches the right edge clears the plot and starts again
    // at the left: what the frames before its last start would draw is not
    // drawn, only their levels are worked out.
    // The frames from f, drawn from column x, up to the right edge (in
    // analysis, where the sweep stays at the last column, all of them).
    auto runAt = [&](int f, int x) {
      return x + 1 >= width ? (analysis ? F - f : 1) : std::min(F - f, width - x);
    };
    int lastStart = m_nStartFrame;
    // Runs through the sweeps without drawing to find the frame at which the last one starts. With
    // a width of 786, column 700 and 200 frames, the first run takes 86 frames up to the edge and
    // lastStart becomes 86; the other 114 fit into the next sweep.
    if (!analysis)
      for (int f = m_nStartFrame, x = m_nSweepX; f < F;) {
        const int run = runAt(f, x);
        f += run;
        x += run;
        if (x >= width) {
          x = vz::kSweepLeft;
          lastStart = f;
        }
      }
    for (int f = m_nStartFrame; f < F;) {
      const int x = m_nSweepX;
      const bool atEdge = x + 1 >= width;
      const int run = runAt(f, x);
      // In that example the first run ends at 86, which is not past lastStart, so just its levels
      // are worked out; the run from 86 on is drawn.
      const bool paint = f + run > lastStart;
      if (paint && !analysis) {
        // The parts have states of their own, so the highest level is gathered apart, beginning
        // with that of earlier runs, and put into st when they are done.
        int maxLevel = st.maxLevel;
        vz::DrawInParts(
            f, f + run, x, plotClip, st,
            [&](const QRect& clip) { return vz::SweepRaster(m_canvas, 0, 0, clip); },
            [&](vz::SweepRaster& ras, int first, int end, int at, State& s) {
              drawFrames(first, end, at, ras, s, true);
            },
            [&](int frame, State& s) {
              // A part that starts inside the run needs the rows of the frame before it for its
              // first step. They are worked out again from that frame's samples, so it need not
              // wait for the part to its left.
              const int16_t* fr = buffer.data() + static_cast<size_t>(frame - 1) * stride;
              for (int o = 0; o < traces; ++o)
                if (order[o].active) s.prevY[order[o].trace] = yOf(fr, order[o]);
            },
            [&](const State& part) { maxLevel = std::max(maxLevel, part.maxLevel); });
        st.maxLevel = maxLevel;
      } else {
        vz::SweepRaster ras(m_canvas, 0, 0, plotClip);
        drawFrames(f, f + run, x, ras, st, paint);
      }
      // One column further left, because the flat piece of a defect mark starts at x - 1 and would
      // otherwise be missing from the update.
      drawnFrom = std::min(drawnFrom, x - 1);
      drawnTo = std::max(drawnTo, atEdge ? x : x + run - 1);
      f += run;
      // In analysis the sweep stops at the last column and stays there. The live sweep goes back
      // to the left edge instead.
      if (analysis) {
        m_nSweepX = atEdge ? x : std::min(x + run, width - 1);
      } else if (x + run < width) {
        m_nSweepX = x + run;
      } else {
        m_nSweepX = vz::kSweepLeft;
        QPainter p(&m_canvas);
        // Clears the plot for the next sweep. The settings are read afresh for this frame, while
        // the traces of the present pass go on with those taken at its start.
        DrawFrame(p, m_canvas.rect());
      }
    }
    m_nTraceLevel = st.levelOf;
    m_nPrevY = st.prevY;
    m_nLastY = st.lastY;
    m_nColourIndex = st.colourIndex;
    const int maxLevel = st.maxLevel;
    if (drawnFrom <= drawnTo) m_drawn |= QRect(drawnFrom, 0, drawnTo - drawnFrom + 1, m_canvas.height());
    RaiseIndication(maxLevel, cfg);
  }
  vz::FreeLevelBuffers(m_levels, vz::kSortingLive, cscan);
  // The frames have been used up. DrawAnalysis sets m_nStartFrame to the scroll position, so it is
  // put back to 0 for the next block.
  m_nStartFrame = 0;
  m_nBufferedFrames = 0;
}

// Evaluates the new frames together with those kept from earlier passes, because the sorting looks
// at a stretch of time and not at single samples. Drawing starts when enough time has been
// gathered, and then covers the frames of this block; the older ones just serve the evaluation.
void CTimeUnwrapper::DrawLiveSorting(const std::vector<int16_t>& block, int frames, const Inputs& in,
                                     const std::array<TraceGeom, 32>& g, bool cscan, int h) {
  const vz::SweepConfig& cfg = in.cfg;
  const int d = std::max(1, in.d);
  const size_t stride = static_cast<size_t>(3 * d);
  // Brings the vector to exactly the frames counted as held, so the new block is appended at a
  // frame boundary.
  m_sorting.resize(static_cast<size_t>(m_nSortingFrames) * stride);
  m_sorting.insert(m_sorting.end(), block.begin(), block.begin() + static_cast<ptrdiff_t>(frames * stride));
  m_nSortingFrames += frames;
  const int S = m_nSortingFrames;
  bool due = false, trim = false;
  if (S > 0) {
    for (int c = 0; c < d; ++c) {
      // The third value of a channel's triple serves as its time mark. One channel whose first and
      // last marks lie far enough apart is enough.
      const int first = m_sorting[3 * c + 2];
      const int last = m_sorting[static_cast<size_t>(S - 1) * stride + 3 * c + 2];
      // With lTime 50 and a first mark of 1000 the evaluation is due from 1100 on, and old frames
      // are dropped from 1200 on. The products are formed in 64 bits, so a large lTime cannot
      // overflow.
      if (last >= first + 2 * int64_t{cfg.lTime}) due = true;
      if (last >= first + 4 * int64_t{cfg.lTime}) trim = true;
    }
  }
  const vz::ThresholdMode tmode =
      vz::ThresholdModeOf(vz::ThresholdCounts(cfg.prPorogX), vz::ThresholdCounts(cfg.prPorogY),
                          vz::ThresholdCounts(cfg.prPorogX2), vz::ThresholdCounts(cfg.prPorogY2));
  if (!due || !cfg.signalize) {
    // Nothing is evaluated or drawn in this pass. A level above 0 turns into -1, and at the next
    // such pass the -1 turns into 0.
    for (int32_t& l : m_nTraceLevel) l = l > 0 ? -1 : 0;
  } else {
    if (cscan) LoadCScanColours();
    vz::EvaluateSorting(m_levels, m_sorting.data(), S, d, vz::SortingParamsFrom(cfg), vz::kSortingLive, cscan,
                        SortingTransform(in, vz::kSortingLive));
    for (int t = 0; t < 32; ++t) {
      // The highest level within the new frames and the one before them. A trace that was not
      // evaluated has no level list and gets 0.
      int best = 0;
      if (!m_levels.level[t].empty())
        for (int f = std::max(0, S - frames - 1); f < S; ++f) best = std::max(best, m_levels.level[t][f]);
      // Odd traces are Y and even ones X; when the thresholds are set for one component alone, the
      // levels of the other do not count.
      if ((tmode == vz::ThresholdMode::XOnly && t % 2 == 1) || (tmode == vz::ThresholdMode::YOnly && t % 2 == 0))
        best = 0;
      m_nTraceLevel[t] = best;
    }
    const int width = m_canvas.width();
    const QRect plotClip(0, vz::kSweepTop, width, m_canvas.height() - vz::kSweepTop);
    vz::SweepRaster ras(m_canvas, 0, 0, plotClip);
    const QRgb first = Px(m_crFirstPoint);
    const QRgb lc[4] = {Px(cfg.porogColor[0]), Px(cfg.porogColor[1]), Px(cfg.porogColor[2]), Px(cfg.porogColor[3])};
    const int32_t t2y = static_cast<int32_t>(vz::ThresholdCounts(cfg.prPorogY2));
    for (int f = std::max(0, S - frames); f < S; ++f) {
      const int16_t* fr = m_sorting.data() + static_cast<size_t>(f) * stride;
      // With 16 channels the bound 2 * d - 4 is 28, that is channels 0 to 13: channel 14, which
      // shows the mark, and the one behind it do not raise it.
      bool anyLevel2 = false;
      for (int t = 0; t < std::min(32, 2 * d - 4); ++t)
        if (m_levels.level[t][f] == 2) anyLevel2 = true;
      for (int c = 0; c < d; ++c) {
        if (!vz::SweepChannelShown(c, in.m, in.d)) continue;
        for (int k = 0; k < 2; ++k) {
          const int trace = 2 * c + k;
          const TraceGeom& tg = g[trace];
          if (!tg.active) continue;
          const int32_t sample = fr[3 * c + k];
          const int32_t v = k == 0 ? -sample : sample;
          // Must directly precede the colour lookup below, since it also sets m_nColourIndex for
          // this sample.
          const int y = SampleToY(v, tg.row, h).y;
          const int x = m_nSweepX;
          if (cscan) {
            // The sample's own colour is the default. The tests below replace it: a defect mark
            // takes entry 1, a trace below level 1 the entry for a signal of 0, and level 1, when
            // sorting goes by threshold 2, the entry at that threshold.
            COLORREF colour = m_crCScan[static_cast<size_t>(m_nColourIndex)];
            if (c == 14 && k == 1 && cfg.prPorogVkl && anyLevel2)
              colour = m_crCScan[1];
            else if (m_levels.level[trace][f] < 1)
              colour = m_crCScan[32768];
            else if (cfg.sortingByThreshold2 && m_levels.level[trace][f] == 1)
              colour = m_crCScan[static_cast<size_t>(std::clamp(32768 + t2y, 0, 65536))];
            ras.Line(x, tg.top, x, tg.top + h - 1, Px(colour));
          } else if (x == vz::kSweepLeft) {
            ras.Point(x, y, first);
          } else if (c == 14 && k == 1 && cfg.prPorogVkl) {
            if (anyLevel2)
              ras.Line(x, tg.centre, x, tg.top, tg.chan);
            else
              ras.Line(x - 1, tg.centre, x, tg.centre, tg.chan);
          } else if (tg.zoned) {
            const QRgb colours[3] = {tg.chan, lc[k], lc[2 + k]};
            ras.ZonedStep(x, m_nPrevY[trace], y, tg.zones, colours);
          } else {
            ras.Step(x, m_nPrevY[trace], y, tg.chan);
          }
          m_nPrevY[trace] = y;
        }
      }
      // At the right edge the live sweep clears the plot and returns to the left; in analysis the
      // column stays where it is.
      if (m_nSweepX + 1 < width) {
        ++m_nSweepX;
      } else if (!Analysis()) {
        m_nSweepX = vz::kSweepLeft;
        QPainter p(&m_canvas);
        DrawFrame(p, m_canvas.rect());
      }
    }
  }
  // Drops as many old frames as have just come in, so the history stops growing: of 500 held
  // frames with a block of 40, 460 remain. The comparison makes sure that something is left.
  if (trim && frames > 0 && m_nSortingFrames > frames) {
    m_sorting.erase(m_sorting.begin(), m_sorting.begin() + static_cast<ptrdiff_t>(frames * stride));
    m_nSortingFrames -= frames;
  }
}

// ---------------------------------------------------------------------------
// Analysis picture

void CTimeUnwrapper::DrawMarker(vz::SweepRaster& plot, int plotHeight, int right) {
  // Alpha is masked out, because XOR would otherwise turn the opaque pixels transparent. The
  // marker inverts what lies beneath it, so it has to be drawn after the background and the zero
  // lines.
  const QRgb grey = Px(kMarkerGrey) & 0xFFFFFFu;
  plot.XorVLine(m_nMarkerPos, 0, plotHeight - 1, grey, 3, false);
  // A marker at 100 with a half width of 50 has its edges at 50 and 150. An edge that falls
  // outside the plot is left out, while the centre line is drawn in any case.
  const int left = m_nMarkerPos - m_nMarkerHalfWidth, rightEdge = m_nMarkerPos + m_nMarkerHalfWidth;
  if (left > 0) plot.XorVLine(left, 0, plotHeight - 1, grey, 1, true);
  if (rightEdge < right - vz::kSweepReadoutWidth) plot.XorVLine(rightEdge, 0, plotHeight - 1, grey, 1, true);
}

// Draws what surrounds the traces: margins, labels, zero lines, read-outs, marker and thresholds.
// It also moves the marker to suit the fragment and the width, and sets m_nRows, which
// DrawAnalysis needs for its row height.
void CTimeUnwrapper::DrawAnalysisFrame(QPainter& w, const Inputs& in, int64_t /*records*/) {
  m_strRowLabels = in.rows.labels;
  m_nRows = static_cast<uint8_t>(in.rows.count);
  const int right = m_canvas.width(), bottom = m_canvas.height();
  const int plotH = bottom - vz::kSweepTop;
  const QColor face = ButtonFace();
  // Outside analysis the picture keeps the compression held in m_nAnalysisCompression, whatever
  // the bar says by then.
  const int c = Analysis() ? Compression() : std::max(1, m_nAnalysisCompression);
  w.fillRect(0, 0, right, vz::kSweepTop, face);
  w.fillRect(vz::kSweepLeft, vz::kSweepTop, right - vz::kSweepLeft, plotH, vz::ColorFromRef(in.disp.background));
  w.fillRect(0, vz::kSweepTop, vz::kSweepLeft, plotH, face);
  w.fillRect(right - vz::kSweepReadoutWidth, vz::kSweepTop, vz::kSweepReadoutWidth, plotH, face);
  w.setPen(Pen(0));
  w.drawLine(right - vz::kSweepReadoutWidth, vz::kSweepTop, right - 1, vz::kSweepTop);
  w.drawLine(0, vz::kSweepTop, vz::kSweepLeft, vz::kSweepTop);

  // The marker is placed first, so that the read-outs belong to the marker shown.
  if (m_dlgBar.m_nCompression == 0) m_dlgBar.m_nCompression = 1;
  vz::SweepMarker mk{m_nMarkerPos, m_nMarkerHalfWidth};
  vz::PlaceMarker(mk, m_dlgBar.m_nFragment, Compression(), right, right);
  m_nMarkerPos = mk.pos;
  m_nMarkerHalfWidth = mk.halfWidth;

  const int h = vz::SweepRowHeight(bottom, m_nRows);
  const int32_t samples = SampleCount();
  // Column to frame of the recording: scroll position 100, marker at 50 and a compression of 200
  // give frame 30000. Widened first, as the product can exceed 32 bits in a long recording.
  const int64_t markerFrame = (static_cast<int64_t>(m_nScrollPos) + m_nMarkerPos) * c;
  const int d = std::max(1, in.d);
  vz::SweepRaster frameRaster(m_canvas, 0, 0, QRect(0, 0, right, bottom));
  m_strReadouts.clear();
  m_readoutBoxes.clear();
  m_axisLabelBoxes.clear();
  for (int r = 0; r < static_cast<int>(in.rows.rows.size()); ++r) {
    const int centre = vz::kSweepTop + r * h + h / 2;
    frameRaster.DottedHLine(vz::kSweepLeft, right - vz::kSweepReadoutWidth - 1, centre, Px(kGrey));
    w.setPen(Pen(kRed));
    w.setFont(SweepFont(true));
    w.drawText(QRect(5, centre - 7, vz::kSweepLeft - 5, 16), Qt::AlignLeft | Qt::AlignTop,
               QString::fromStdString(in.rows.labels[r]));
    std::string text = "0,000";
    if (samples != 0) {
      const vz::SweepRow& row = in.rows.rows[r];
      // Index of the channel's X value: frame 10 and channel 2 with 16 channels give (160 + 2) * 3
      // = 486.
      const auto xy = ReadFilteredSamples((markerFrame * d + row.channel) * 3);
      // Y is read out with its sign turned and X as it is. Together with the signs used for
      // drawing, a positive number belongs to a trace above its zero line in both cases.
      const int32_t value = row.component == 0 ? xy.first : -static_cast<int32_t>(xy.second);
      // A sample of 16384 reads 10: 16384 * 4 / 6553.6.
      text = vz::FormatFixed(value * 4 / 6553.6, 3);
    }
    m_strReadouts.push_back(text);
    w.setFont(SweepFont(false));
    // At 35 pixels from the right. A value wider than that ends at the
    // window's edge, and one wider than the margin takes a smaller size of
    // the font, so that no read-out runs past the window or into the plot.
    const QString shown = QString::fromStdString(text);
    QFont font = SweepFont(false);
    int tw = QFontMetrics(font).horizontalAdvance(shown);
    while (tw > vz::kSweepReadoutWidth - 1 && font.pixelSize() > 8) {
      font.setPixelSize(font.pixelSize() - 1);
      tw = QFontMetrics(font).horizontalAdvance(shown);
    }
    w.setFont(font);
    const QFontMetrics fm(font);
    // In a window 786 pixels wide a text of 30 pixels starts at 751, as the rule says; one of 38
    // pixels starts at 747 and so ends at the edge.
    const int x = std::min(right - 35, right - 1 - tw);
    w.drawText(QRect(x, centre - 5, right - x, 16), Qt::AlignLeft | Qt::AlignTop, shown);
    m_readoutBoxes.push_back(QRect(x, centre - 5, tw, fm.height()));
  }


  // The origin lies at the corner of the plot, so the marker's columns and the threshold rows are
  // given without the margins, to match m_origin.
  vz::SweepRaster plot(m_canvas, vz::kSweepLeft, vz::kSweepTop,
              QRect(vz::kSweepLeft, vz::kSweepTop, right - vz::kSweepLeft - vz::kSweepReadoutWidth, plotH));
  DrawMarker(plot, plotH, right);
  // Threshold lines of the frame, ending at the read-out margin.
  DrawThresholdLines(plot, in, 0, right - vz::kSweepLeft - vz::kSweepReadoutWidth, h);
}

// The frame is drawn first, so the rows and the marker are seen even when settings or files are
// missing and the function returns early. After that one stretch of the display file is read, from
// the scroll position on, a frame to a column.
void CTimeUnwrapper::DrawAnalysis() {
  const Inputs in = TakeInputs();
  m_nSweepX = 0;
  m_nStartFrame = m_nScrollPos;
  QPainter w(&m_canvas);
  DrawAnalysisFrame(w, in, 0);
  const int right = m_canvas.width(), bottom = m_canvas.height();
  const int plotH = bottom - vz::kSweepTop;
  if (!in.haveSheets) return;
  const int d = std::max(1, in.d);
  if (!FilteredFileOpen() || !AnalysisFileReadable()) return;
  const int64_t displayFrames = DisplayFileFrames(d);
  if (displayFrames < 0) return;
  // A canvas 786 pixels wide takes 716 frames.
  const int columns = std::max(0, right - 70);
  if (columns == 0) return;
  std::vector<int16_t>& frames = m_analysisFrames;
  frames.resize(static_cast<size_t>(columns) * 3 * d);
  // Offset and size in bytes, 6 * d to a frame: scroll position 100 with 16 channels starts at
  // byte 9600. Near the end of the file fewer frames come back, and the clamp keeps a failure code
  // or an overlong count from being used as a loop bound.
  const int n = std::clamp(ReadDisplayFrames(frames.data(), static_cast<int64_t>(m_nScrollPos) * 6 * d,
                                             static_cast<int64_t>(columns) * 6 * d),
                           0, columns);
  const int64_t R = RecordFrames(d);
  if (n == 0 || R <= 0) return;

  {
    QSignalBlocker block(m_pScroll);
    // The range has to be set before the value, which would otherwise be limited to the old one.
    // Signals are blocked, since nothing has been scrolled.
    m_pScroll->setRange(0, static_cast<int>(std::min<int64_t>(displayFrames, INT32_MAX)));
    m_pScroll->setValue(m_nScrollPos);
  }
  // Setting the range shows the scroll bar, as for a window's own bar.
  if (!m_pScroll->isVisible() && displayFrames > 0) m_pScroll->show();
  StoreRecordLength(R);
  const int c = Analysis() ? Compression() : std::max(1, m_nAnalysisCompression);
  const double L = vz::ParseTubeLength(vz::AppProfile().GetString("PlanConfiguration", "ObrazObozn"));
  const auto axis = vz::ComputeAxisScale(R, c, L, right);

  const vz::SweepConfig& cfg = in.cfg;
  const bool cscan = m_dlgBar.m_CScan && m_dlgBar.m_CScan->isChecked();
  const bool pulses = m_dlgBar.m_Pulses && m_dlgBar.m_Pulses->isChecked();
  // Here the sorting works with the C-scan view alone; the trace and pulse views of a recording
  // use the plain thresholds.
  const bool sorting = cfg.sortingOn && cscan;
  if (sorting)
    vz::EvaluateSorting(m_levels, frames.data(), n, d, vz::SortingParamsFrom(cfg), vz::kSortingAnalysis, cscan,
                        SortingTransform(in, vz::kSortingAnalysis));
  const QRgb lc[4] = {Px(cfg.porogColor[0]), Px(cfg.porogColor[1]), Px(cfg.porogColor[2]), Px(cfg.porogColor[3])};
  if (!Analysis() && DisplayHost::RangeSelection() >= 0 && !DisplayHost::RangeDroppedDown())
    m_nScale = vz::RangeIndexToScale(DisplayHost::RangeSelection());
  const int h = vz::SweepRowHeight(bottom, m_nRows);
  const vz::ThresholdMode tmode =
      vz::ThresholdModeOf(vz::ThresholdCounts(cfg.prPorogX), vz::ThresholdCounts(cfg.prPorogY),
                          vz::ThresholdCounts(cfg.prPorogX2), vz::ThresholdCounts(cfg.prPorogY2));
  std::array<TraceGeom, 32> g;
  // Offset 0, because the raster below already starts at the plot. Sorting is passed as false:
  // zones in this picture need the thresholds to be switched on and to apply to the channel.
  PrepareTraces(in, h, 0, false, g);

  w.end();
  {
    // The plot: origin at the window point (30, 30), up to the read-out margin.
    const QRect plotClip(vz::kSweepLeft, vz::kSweepTop, right - vz::kSweepLeft - vz::kSweepReadoutWidth, plotH);
    vz::SweepRaster ras(m_canvas, vz::kSweepLeft, vz::kSweepTop, plotClip);
    const QRgb first = Px(m_crFirstPoint);
    const size_t stride = static_cast<size_t>(3 * d);
    for (int f = 0; f < n; ++f) {
      const int x = f;
      const int16_t* fr = frames.data() + static_cast<size_t>(f) * stride;
      bool level2 = false;
      // The bound 2 * d - 2 takes in one channel more than the live pass: with 16 channels 30
      // traces, channels 0 to 14.
      bool anySortLevel2 = false;
      if (sorting)
        for (int t = 0; t < std::min(32, 2 * d - 2); ++t)
          if (m_levels.level[t][f] == 2) anySortLevel2 = true;
      for (int ch = 0; ch < d; ++ch) {
        // A channel with neither trace active is passed over altogether, so here it does not raise
        // the defect mark either, unlike in DrawLive.
        if (!vz::SweepChannelShown(ch, in.m, in.d) || !(in.Active(ch, 0) || in.Active(ch, 1))) continue;
        // The flag depends on the channel alone, so the X entry speaks for both components.
        const bool applies = g[2 * ch].applies;
        // The point's level: X, then Y replacing it.
        if (ch != d - 1 && applies) {
          const int pointLevel = vz::ThresholdLevel(std::fabs(static_cast<double>(fr[3 * ch + 1])),
                                                    g[2 * ch + 1].t.t1, g[2 * ch + 1].t.t2);
          if (pointLevel == 2) level2 = true;
        }
        for (int k = 0; k < 2; ++k) {
          const int trace = 2 * ch + k;
          const TraceGeom& tg = g[trace];
          if (!tg.active) continue;
          const int32_t sample = fr[3 * ch + k];
          const int32_t v = k == 0 ? -sample : sample;
          const double mag = std::fabs(static_cast<double>(v));
          const int y = SampleToY(v, tg.row, h).y;
          if (cscan) {
            if (x < right - 70) {
              // The cells of a channel take its Y level in both rows.
              QRgb colour = tg.chan;
              bool draw = true;
              if (sorting) {
                // The Y level is read for both values of k, which gives the two cells of a channel
                // the same colour.
                const int sl = m_levels.level[2 * ch + 1][f];
                if (ch == 14)
                  colour = anySortLevel2 ? lc[3] : tg.chan;
                else if (sl < 1 || tmode == vz::ThresholdMode::XOnly || !applies)
                  colour = tg.chan;
                else if (cfg.sortingByThreshold2)
                  colour = sl < 2 ? lc[1] : lc[3];
                else
                  colour = sl == 2 ? lc[3] : lc[1];
              } else if (ch == 14) {
                // the defect-mark row: only its Y cell at level 2
                draw = k == 1 && cfg.prPorogVkl && level2;
                colour = lc[3];
              } else {
                // Component 1 is passed for the X row as well, for the same reason as in the
                // sorting above.
                const int level = vz::CScanTraceLevel(cfg, ch, 1, fr[3 * ch], fr[3 * ch + 1]);
                colour = level == 2 ? lc[3] : level == 1 ? lc[1] : tg.chan;
              }
              if (draw) ras.Line(x, tg.top, x, tg.top + h - 1, colour);
            }
          } else if (pulses) {
            if (applies && mag > tg.t.t2)
              ras.Line(x, tg.centre, x, SampleToY(-static_cast<int32_t>(mag), tg.row, h).y, lc[2 + k]);
            else if (applies && mag > tg.t.t1)
              ras.Line(x, tg.centre, x, SampleToY(-static_cast<int32_t>(mag), tg.row, h).y, lc[k]);
            else
              ras.Point(x, tg.centre, tg.chan);
          } else if (x == 0) {
            // Columns count from the plot's corner here, so the first one is 0 and not kSweepLeft;
            // there is no earlier frame to join it to.
            ras.Point(x, y, first);
          } else if (ch == 14) {
            if (k == 1 && cfg.prPorogVkl) {
              if (level2)
                ras.Line(x, tg.centre, x, tg.top, tg.chan);
              else
                ras.Line(x - 1, tg.centre, x, tg.centre, tg.chan);
            }
          } else if (tg.zoned) {
            const QRgb colours[3] = {tg.chan, lc[k], lc[2 + k]};
            ras.ZonedStep(x, m_nPrevY[trace], y, tg.zones, colours);
          } else {
            ras.Step(x, m_nPrevY[trace], y, tg.chan);
          }
          m_nPrevY[trace] = y;
        }
      }
    }
  }
  // Beginning again resets the painter, so translation, clipping, font and pen are set anew. From
  // here on it draws in plot coordinates.
  w.begin(&m_canvas);
  QPainter& p = w;
  p.translate(vz::kSweepLeft, vz::kSweepTop);
  p.setClipRect(0, 0, right - vz::kSweepLeft - vz::kSweepReadoutWidth, plotH);

  // Length axis.
  if (axis) {
    p.setFont(SweepFont(false));
    const QFontMetrics fm(p.font());
    const std::vector<vz::AxisTick> ticks = vz::AxisTicks(*axis, m_nScrollPos, n, L, right);
    std::vector<QRect> boxes;
    for (const vz::AxisTick& tick : ticks) {
      p.setPen(Pen(kRed));
      p.drawLine(tick.x, plotH - 1, tick.x, plotH - 1 - tick.height);
      const int tw = fm.horizontalAdvance(QString::fromStdString(tick.label));
      // A label starts 11 pixels left of its tick but may not pass the plot's end: with a width of
      // 786, a tick at 700 and a text of 40 pixels it starts at 676 instead of 689.
      const int lx = std::min(tick.x - 11, right - 70 - tw);
      boxes.emplace_back(lx, plotH - 43, tw, fm.height());
    }
    // Labels that would cover one another: the one further right (the end
    // label last of all) keeps its place, the one it would cover is left out.
    std::vector<bool> shown(ticks.size(), false);
    QRect kept;
    for (size_t i = ticks.size(); i-- > 0;) {
      // The kept label is widened by 2 pixels to the left, so two neighbours do not touch.
      // Comparing with the last one kept is enough, as the labels are taken from right to left.
      if (!kept.isNull() && boxes[i].intersects(kept.adjusted(-2, 0, 0, 0))) continue;
      shown[i] = true;
      kept = boxes[i];
    }
    for (size_t i = 0; i < ticks.size(); ++i) {
      if (!shown[i]) continue;
      p.fillRect(boxes[i], Qt::black);
      p.drawText(boxes[i], Qt::AlignLeft | Qt::AlignTop, QString::fromStdString(ticks[i].label));
      // Stored in window coordinates, while the drawing above uses those of the plot.
      m_axisLabelBoxes.push_back(boxes[i].translated(vz::kSweepLeft, vz::kSweepTop));
    }
  }
  p.end();
  // The C-scan cells fill the full height of their rows and cover the marker drawn with the frame,
  // so it is drawn again on top of them.
  if (cscan) {
    vz::SweepRaster plot(m_canvas, vz::kSweepLeft, vz::kSweepTop,
                QRect(vz::kSweepLeft, vz::kSweepTop, right - vz::kSweepLeft - vz::kSweepReadoutWidth, plotH));
    DrawMarker(plot, plotH, right);
  }
  vz::FreeLevelBuffers(m_levels, vz::kSortingAnalysis, cscan);
}

// ---------------------------------------------------------------------------
// Marker and scrolling

void CTimeUnwrapper::OnLButtonDown(int x, int /*y*/) {
  // Only the column matters, so the marker can be taken hold of at any height.
  m_grab = vz::MarkerHitTest({m_nMarkerPos, m_nMarkerHalfWidth}, x);
  m_bDragging = m_grab != vz::MarkerGrab::None;
  // Mode 1 pulls an edge and so changes the width of the fragment, 0 moves the marker as a whole;
  // OnMouseMove turns it back into the grab for MarkerDrag.
  m_nDragMode = m_grab == vz::MarkerGrab::Edge ? 1 : 0;
}

void CTimeUnwrapper::OnLButtonUp() { m_bDragging = 0; }

void CTimeUnwrapper::OnMouseMove(int x, int y) {
  if (!m_bDragging) return;
  // The pointer has left the client area (the button holds the mouse, so
  // moves still arrive): the drag ends there.
  if (!m_client->rect().contains(x, y)) {
    m_bDragging = 0;
    return;
  }
  vz::SweepMarker mk{m_nMarkerPos, m_nMarkerHalfWidth};
  // Works on a copy: a refused move ends the drag with the marker left where it was.
  if (!vz::MarkerDrag(mk, m_nDragMode == 1 ? vz::MarkerGrab::Edge : vz::MarkerGrab::Centre, x, y, 0,
                      m_client->width())) {
    m_bDragging = 0;
    return;
  }
  m_nMarkerPos = mk.pos;
  m_nMarkerHalfWidth = mk.halfWidth;
  AfterMarkerMove();
}

// The marker is the source here and the fragment follows: a half width of 50 at a compression of
// 200 makes 20000 frames. The bar and the sweep are brought up to date before the other displays
// are asked to redraw, since they depend on the new fragment.
void CTimeUnwrapper::AfterMarkerMove() {
  m_dlgBar.m_nFragment = m_nMarkerHalfWidth * 2 * m_dlgBar.m_nCompression;
  m_dlgBar.UpdateData(false);
  RedrawNow();
  for (int kind : {1, 2, 3, 4}) Redraw(kind, 0);
  // Stands between the two groups of redraws: kinds 1 to 4 are drawn before the flag is cleared,
  // kinds 6 to 8 after it. Keep this order when adding a kind.
  ClearPeakToPeak();
  for (int kind : {6, 7, 8}) Redraw(kind, 0);
}

// A step that leads nowhere, such as one to the left at the start, returns early and spares the
// redraw of the other displays.
void CTimeUnwrapper::OnHScroll(vz::ScrollCode code, int32_t track) {
  const int32_t pos = vz::ScrollStep(code, m_nScrollPos, m_pScroll->minimum(), m_pScroll->maximum(), track);
  if (pos == m_nScrollPos) return;
  // Limited to the bar's maximum, because SetScrollPosition stores what it is given and the
  // reading offset in DrawAnalysis is taken from it.
  SetScrollPosition(std::min(pos, m_pScroll->maximum()));
  for (int kind : {1, 2, 3, 4, 6, 7, 8}) Redraw(kind, 0);
  RedrawNow();
}
