// GetSysConfig from worker threads while the user-interface thread changes
// the pages and gathers: every copy must be the block of one whole gather.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "settings/sysconfigsheet.h"
#include "tests/settings/settings_fixture.h"

using namespace settings_test;

namespace {

// Puts generation g into fields spread over the whole block.
void Stamp(PageSet& s, int g) {
    s.centre.centre[0].x = g;
    s.centre.smesh[15].y = g;
    s.kalibrovka.tables[2][16].koef = g;
    s.compress.compressV = g;
    s.compress.filter.MainTaps = 3000;
    s.compress.filter.MainCoeffs[2999] = g;
    s.compress.filter.DopTaps = 3000;
    s.compress.filter.DopCoeffs[2999] = g;
    s.porogi.rec.IsPorogColor = g;
    s.dopChan.rec.DopCentreY = g;
    s.vihod.rec.Zadergka3 = g;
}

bool Consistent(const SysConfiguration& b) {
    const int g = b.CompressV;
    return b.Centre[0].x == g && b.Smesh[15].y == g && b.Calibration[2][16].koef == g &&
           b.Filter.MainCoeffs[2999] == g && b.Filter.DopCoeffs[2999] == g &&
           b.Porogi.IsPorogColor == g && b.DopChan.DopCentreY == g && b.Vihod.Zadergka3 == g;
}

}  // namespace

TEST(GetSysConfigThreads, WorkersAlwaysGetTheBlockOfOneWholeGather) {
    PageSet pages;
    Stamp(pages, 0);
    SysConfigSheetCore sheet(pages.Pages());
    sheet.GatherSysConfig();

    std::atomic<bool> stop{false};
    std::atomic<int> inconsistent{0};
    std::atomic<int> copies{0};
    std::atomic<int> lastSeen{0};
    auto worker = [&] {
        SysConfiguration copy;
        int previous = 0;
        while (!stop.load()) {
            sheet.GetSysConfig(copy);
            if (!Consistent(copy)) ++inconsistent;
            if (copy.CompressV < previous) ++inconsistent;  // never goes back in time
            previous = copy.CompressV;
            lastSeen = previous;
            ++copies;
        }
    };
    std::thread a(worker), b(worker);
    constexpr int kGenerations = 2000;
    for (int g = 1; g <= kGenerations; ++g) {
        Stamp(pages, g);  // the pages change only on this thread
        if (g % 2) {
            sheet.GatherSysConfig();
        } else {
            SysConfiguration mine;
            sheet.GetSysConfig(mine);  // on this thread: gathers first
            EXPECT_EQ(mine.CompressV, g);
        }
        if (g % 100 == 0) sheet.SetCurrentZazor(g);
    }
    while (copies.load() < 100) std::this_thread::yield();
    stop = true;
    a.join();
    b.join();
    EXPECT_EQ(inconsistent.load(), 0);
    SysConfiguration last;
    sheet.GetSysConfig(last);
    EXPECT_EQ(last.CompressV, kGenerations);
    EXPECT_EQ(last.DopChan.CurrentZazor, kGenerations);
}

// The acquisition tick reads the sheet's own block through the reference it
// is handed, while workers copy the block under the lock.
TEST(GetSysConfigThreads, TheOwnersReferenceAndTheWorkersCopiesAgree) {
    PageSet pages;
    Stamp(pages, 0);
    SysConfigSheetCore sheet(pages.Pages());
    sheet.GatherSysConfig();

    std::atomic<bool> stop{false};
    std::atomic<int> inconsistent{0};
    std::atomic<int> copies{0};
    std::thread worker([&] {
        SysConfiguration copy;
        while (!stop.load()) {
            sheet.GetSysConfig(copy);
            if (!Consistent(copy)) ++inconsistent;
            // Another thread gets a whole block of its own, never the owner's.
            const SysConfiguration& own = sheet.CurrentSysConfig();
            if (!Consistent(own) || &own == &copy) ++inconsistent;
            ++copies;
        }
    });
    constexpr int kGenerations = 2000;
    const SysConfiguration* first = nullptr;
    for (int g = 1; g <= kGenerations; ++g) {
        Stamp(pages, g);
        const SysConfiguration& own = sheet.CurrentSysConfig();  // gathers first
        if (!first) first = &own;
        EXPECT_EQ(&own, first) << "always the sheet's one block";
        EXPECT_EQ(own.CompressV, g);
        EXPECT_TRUE(Consistent(own));
    }
    while (copies.load() < 100) std::this_thread::yield();
    stop = true;
    worker.join();
    EXPECT_EQ(inconsistent.load(), 0);
}
