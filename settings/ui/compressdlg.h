// Filtering page "Фильтрация": acquisition compression, decimation of
// recordings, the filter switches and cut-offs and the filter record.
#pragma once

#include "settings/settingspages.h"
#include "settings/ui/settingspage.h"

class CCompressDlg : public CSettingsPage, public CompressPageData {
    Q_OBJECT
public:
    explicit CCompressDlg(QWidget* parent = nullptr);
    // The page takes the record's values; unless `initial` is 1 the filters
    // are designed again (all three switches go off when no taps result)
    // and, in analysis mode, the recording is filtered and processed again.
    void ApplySettings(int initial);

protected:
    void OnInitDialog() override;
};
