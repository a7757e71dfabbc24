// The filtering page in the main frame on the simulated board: the
// compressions and cut-offs typed, left and spun with their clamps, the rule
// that a change of "при сборе" switches the main filters off, and the
// analysis chain that filters and processes the recording again.
#include <QCheckBox>
#include <fstream>
#include <iterator>
#include <vector>

#include "settings/ui/compressdlg.h"
#include "tests/settings/ui/pageframe_fixture.h"

namespace {

using pages_test::PageFrameTest;

// The page lives in the sheet of a running main frame, so what is put into an edit can be checked
// straight away in Config().
class CompressPage : public PageFrameTest {
protected:
    // Reads the whole processed recording as raw bytes, so that two runs can be compared. A file
    // that does not open gives an empty vector, not an error, hence the size check in the test
    // that uses it.
    static std::vector<char> Processed() {
        std::ifstream in(vz::MapPath("c:\\verlundfil.tmp"), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
};

TEST_F(CompressPage, AcquisitionCompressionIsKeptInRangeAndSwitchesTheMainFiltersOff) {
    CCompressDlg& page = Show(Sheet().m_CompressDlg);
    ExpectLaidOutWhole(&page);
    // One box is clicked, yet both flags must be 1 here: the zeros expected after the compression
    // is typed prove something only if both filters were on before.
    Click(page.m_chHighPass);
    ASSERT_EQ(Config().Filter.HighPassVkl, 1);
    ASSERT_EQ(Config().Filter.LowPassVkl, 1);
    EXPECT_GT(Config().Filter.MainTaps, 0) << "switching a filter on designs it";
    Type(page.m_edCompress, "5");
    EXPECT_EQ(Config().CompressV, 5);
    EXPECT_EQ(Config().Filter.HighPassVkl, 0);
    EXPECT_EQ(Config().Filter.LowPassVkl, 0);
    EXPECT_FALSE(page.m_chLowPass->isChecked()) << "the page shows what the record holds";
    TypeAndLeave(page.m_edCompress, "0");
    EXPECT_EQ(page.m_edCompress->text(), "1");
    EXPECT_EQ(Config().CompressV, 1);
    // A number followed by a letter must not end up in the record as 2.
    Type(page.m_edCompress, "2x");
    EXPECT_EQ(Config().CompressV, 1);
    TypeAndLeave(page.m_edCompress, "5000");
    EXPECT_EQ(Config().CompressV, 1000);
    // The spin stops at the same limit as the edit: 1000 stays 1000, and two steps down give 998.
    Up(page.m_spCompress);
    EXPECT_EQ(Config().CompressV, 1000);
    Down(page.m_spCompress, 2);
    EXPECT_EQ(page.m_edCompress->text(), "998");
    // The compression is typed before the box is clicked, because a change of it afterwards would
    // clear the flag again. The arrow step from 5 then shows that the spin switches the filter off
    // just as typing does.
    Type(page.m_edCompress, "5");
    Click(page.m_chLowPass);
    EXPECT_EQ(Config().Filter.LowPassVkl, 1);
    Down(page.m_spCompress);
    EXPECT_EQ(Config().Filter.LowPassVkl, 0);
}

TEST_F(CompressPage, CutOffsAreWholeNumbersWithinTheirBands) {
    CCompressDlg& page = Show(Sheet().m_CompressDlg);
    // A decimal comma is accepted and the value rounded to the nearest whole number, 12,6 to 13.
    TypeAndLeave(page.m_edHighPass, "12,6");
    EXPECT_EQ(page.m_edHighPass->text(), "13");
    EXPECT_EQ(Config().Filter.HighFPassV, 13.0);
    TypeAndLeave(page.m_edHighPass, "80");
    EXPECT_EQ(Config().Filter.HighFPassV, 50.0);
    Up(page.m_spHighPass);
    EXPECT_EQ(Config().Filter.HighFPassV, 50.0);
    // The record is held at the lower limit of 51 while the edit still has the typed 0; the text
    // is checked once the edit is left.
    Type(page.m_edLowPass, "0");
    EXPECT_EQ(Config().Filter.LowFPassV, 51.0) << "no cut-off outside the band reaches the record";
    Leave(page.m_edLowPass);
    EXPECT_EQ(page.m_edLowPass->text(), "51");
    TypeAndLeave(page.m_edLowPass, "600");
    EXPECT_EQ(Config().Filter.LowFPassV, 500.0);
    Down(page.m_spLowPass, 3);
    EXPECT_EQ(Config().Filter.LowFPassV, 497.0);
    // A change of the additional channel's cut-off switches the filters off.
    ASSERT_EQ(Config().Filter.ZazorPassVkl, 1);
    Type(page.m_edZazorPass, "20");
    EXPECT_EQ(Config().Filter.ZazorPassV, 20.0);
    EXPECT_EQ(Config().Filter.ZazorPassVkl, 0);
    EXPECT_EQ(Config().Filter.LowPassVkl, 0);
    // 5 is raised to the lower limit of 10. The click switches the filter on again, so that the
    // two steps to 12 have a flag to clear.
    TypeAndLeave(page.m_edZazorPass, "5");
    EXPECT_EQ(Config().Filter.ZazorPassV, 10.0);
    Click(page.m_chZazorPass);
    EXPECT_EQ(Config().Filter.ZazorPassVkl, 1);
    EXPECT_GT(Config().Filter.DopTaps, 0);
    Up(page.m_spZazorPass, 2);
    EXPECT_EQ(Config().Filter.ZazorPassV, 12.0);
    EXPECT_EQ(Config().Filter.ZazorPassVkl, 0);

    // Decimation of recordings: 1..100; 0 never reaches the record.
    Click(page.m_chDecimate);
    EXPECT_EQ(Config().Filter.DecimVkl, 1);
    // Besides being raised to 1, the typed value clears the decimation flag that the click has
    // just set.
    Type(page.m_edDecimate, "0");
    EXPECT_EQ(Config().Filter.DecimateV, 1);
    EXPECT_EQ(Config().Filter.DecimVkl, 0);
    TypeAndLeave(page.m_edDecimate, "250");
    EXPECT_EQ(Config().Filter.DecimateV, 100);
    Down(page.m_spDecimate);
    EXPECT_EQ(Config().Filter.DecimateV, 99);
    Click(page.m_chDetect);
    EXPECT_EQ(Config().Filter.DetectVkl, 1);
}

TEST_F(CompressPage, AFilterSwitchedOnInAnalysisModeFiltersTheRecordingAgain) {
    CCompressDlg& page = Show(Sheet().m_CompressDlg);
    // A click toggles, so only ticked boxes are clicked. This has to come before Record, or the
    // bytes kept for comparison would already be filtered.
    for (QCheckBox* box : {page.m_chHighPass, page.m_chLowPass, page.m_chZazorPass})
        if (box->isChecked()) Click(box);
    ASSERT_EQ(Config().Filter.LowPassVkl, 0);
    Record(2000);
    const std::vector<char> unfiltered = Processed();
    ASSERT_GT(unfiltered.size(), 100000u);
    TypeAndLeave(page.m_edLowPass, "60");
    Click(page.m_chLowPass);
    EXPECT_EQ(Config().Filter.LowPassVkl, 1);
    const std::vector<char> filtered = Processed();
    // Filtering changes the values but not their number, so the size stays and the bytes differ.
    EXPECT_EQ(filtered.size(), unfiltered.size());
    EXPECT_NE(filtered, unfiltered) << "the recording was filtered and processed again";
    EXPECT_TRUE(messages.Texts().empty()) << messages.Texts().front();
}

}  // namespace
