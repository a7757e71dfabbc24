// CMainFrame: saving an autosave series to the autosave database at "Стоп".
#include <QComboBox>

#include "acquisition/vxdtest.h"
#include "app/autosaveseries.h"
#include "app/ui/frameacquisitionhost.h"
#include "app/ui/mainfrm.h"
#include "platform/clock.h"
#include "platform/message.h"
#include "platform/profile.h"
#include "records/dbconnection.h"
#include "records/dbsettings.h"

// Returns 0 on every path, so the caller cannot tell success from failure; the operator learns of
// a failure from the message. Without a connection, an acquisition or its host it ends silently.
int CMainFrame::SaveAutoSaveSeriesToDatabase() {
  if (!m_pDbConnection || !m_pAcquisition || !m_pAcquisitionHost) return 0;
  vz::CDbConnection& db = *m_pDbConnection;
  // Read from the profile at each save, so changed settings apply to the next series.
  db.SetSettings(vz::DbKind::AutoSave, vz::LoadDbSettings(vz::AppProfile(), vz::DbKind::AutoSave));

  auto record = std::make_unique<DbCompResultRecord>();
  record->hardware = m_pAcquisitionHost->GetHardwareRecord();
  record->plan = m_pAcquisitionHost->GatherPlan();
  // The rows of the recording carry the tube that was recorded.
  record->plan.OborNomTrubi = m_nRecordTubeNumber;
  // Like the tube number, this must follow GatherPlan, which would otherwise overwrite it.
  SetPlanText(record->plan.OborNomKontrola, m_strRecordControlNumber);
  record->config = m_pAcquisitionHost->GatherSysConfig();
  // The toolbar's choice comes first; the stored index serves when there is no combo box.
  record->scale = DiapazonToScale(m_pDiapazonCombo ? m_pDiapazonCombo->currentIndex() : m_nDiapazonIndex);
  record->time = vz::LocalTimeNow();

  const int mainChannels = CAcquisition::GetChannelCount(2);
  const std::vector<vz::SeriesPart> parts =
      vz::FindSeriesParts(m_pAcquisition->m_SeriesName, m_pAcquisition->m_PartName, mainChannels);
  // Starts as a failure, so a series with no parts found is reported too, without EnterSeries
  // being called.
  int32_t result = vz::kDbLookupFailed;
  if (!parts.empty()) {
    result = vz::EnterSeries(
        db, parts, mainChannels,
        [this](const int16_t* points, int count) {
          vz::DefectCounts counts;
          CountSeriesDefects(points, count, counts);
          return counts;
        },
        *record);
  }
  if (result < 0) {
    std::string text = "Серия автосохранения не внесена в базу данных. Файлы серии сохранены.";
    if (!db.LastErrorText().empty()) text += "\n" + db.LastErrorText();
    vz::ShowMessage(text, vz::MsgIcon::None);
  }
  return 0;
}
