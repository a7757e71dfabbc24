// The operators' rights on the program-settings pages in the main frame on
// the simulated board: an operator sees every page locked, also after
// "Старт" and "Стоп" (the mode switches); an administrator edits them.
#include <QCheckBox>

#include "settings/ui/centredlg.h"
#include "settings/ui/compressdlg.h"
#include "settings/ui/dopchandlg.h"
#include "settings/ui/kalibrovkadlg.h"
#include "settings/ui/porogidlg.h"
#include "settings/ui/vihoddlg.h"
#include "tests/settings/ui/pageframe_fixture.h"

namespace {

using pages_test::PageFrameTest;

class OperatorPages : public PageFrameTest {
protected:
    bool Administrator() const override { return false; }
    std::vector<CSettingsPage*> Guarded() {
        CSystemConfigDlg& s = Sheet();
        return {&s.m_CentreDlg, &s.m_KalibrovkaDlg, &s.m_CompressDlg, &s.m_PorogiDlg, &s.m_DopChanDlg, &s.m_VihodDlg};
    }
    void ShowAll() {
        for (CSettingsPage* page : Guarded()) Show(*page);
    }
};

class AdministratorPages : public OperatorPages {
protected:
    bool Administrator() const override { return true; }
};

TEST_F(OperatorPages, EveryPageIsLockedAlsoAfterStartAndStop) {
    ShowAll();
    for (CSettingsPage* page : Guarded()) EXPECT_FALSE(page->isEnabled()) << page->metaObject()->className();
    Record(200);
    Record(200);
    ShowAll();
    for (CSettingsPage* page : Guarded()) EXPECT_FALSE(page->isEnabled()) << page->metaObject()->className();
    // The filtering page's switches and averaging stay out of reach.
    CCompressDlg& filtering = Sheet().m_CompressDlg;
    const int32_t compress = Config().CompressV;
    const int32_t lowPass = Config().Filter.LowPassVkl;
    EXPECT_FALSE(filtering.m_edCompress->isEnabled());
    Click(filtering.m_chLowPass);
    Up(filtering.m_spCompress);
    EXPECT_EQ(Config().CompressV, compress);
    EXPECT_EQ(Config().Filter.LowPassVkl, lowPass);
    // A locked thresholds page takes no arrow either.
    const int32_t porogY = Config().Porogi.PrPorogY;
    Up(Sheet().m_PorogiDlg.m_spY1);
    EXPECT_EQ(Config().Porogi.PrPorogY, porogY);
}

TEST_F(AdministratorPages, EveryPageIsOpenAlsoAfterStartAndStop) {
    ShowAll();
    for (CSettingsPage* page : Guarded()) EXPECT_TRUE(page->isEnabled()) << page->metaObject()->className();
    Record(200);
    ShowAll();
    for (CSettingsPage* page : Guarded()) EXPECT_TRUE(page->isEnabled()) << page->metaObject()->className();
    Show(Sheet().m_CompressDlg);
    Up(Sheet().m_CompressDlg.m_spCompress);
    EXPECT_EQ(Config().CompressV, Sheet().m_CompressDlg.compressV);
    EXPECT_TRUE(Sheet().m_CompressDlg.m_edCompress->isEnabled());
}

}  // namespace
