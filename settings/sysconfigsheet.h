// The program-settings sheet without its windows: gather (pages -> block),
// spread (block -> pages), the profile save and load of the program-settings
// sections, the *.clp files, and the configuration copy that every thread
// may take.
#pragma once

#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "settings/settingspages.h"
#include "settings/sysconfiguration.h"

namespace vz {
class ProfileFile;
}

// Designs the filters of a record in place (the main frame's DesignFilters).
using FilterDesigner = std::function<void(FilterDesign&)>;

// The pages of the sheet that carry configuration data.
struct SheetPages {
    CentrePageData* centre = nullptr;
    KalibrovkaPageData* kalibrovka = nullptr;
    CompressPageData* compress = nullptr;
    PorogiPageData* porogi = nullptr;
    DopChanPageData* dopChan = nullptr;
    VihodPageData* vihod = nullptr;
    GraduirovkaPageData* graduirovka = nullptr;
};

// Pages -> block.  Writes only the fields the gather owns; reserved bytes,
// padding, the 17th offset point, the reserved word and the current gap of
// the additional channel are left as the block holds them.
void GatherSysConfig(const SheetPages& pages, SysConfiguration& block);

// Block -> pages, with the forced zeros.  The coefficient arrays of the block
// are never read: the filters are designed again from its switches and
// cut-offs when either stored tap count is nonzero.
void SpreadSysConfig(const SysConfiguration& block, const SheetPages& pages,
                     const FilterDesigner& design);

// The program-settings sections of the profile, in their key order.
void SaveSheetToProfile(const SheetPages& pages, vz::ProfileFile& profile);
// Reads the sections into the page members with their defaults; values out
// of range take their defaults.  Refreshing windows is the caller's part.
void LoadSheetFromProfile(const SheetPages& pages, const vz::ProfileFile& profile,
                          const FilterDesigner& design);

// Parses a "%d," list item by item into `out` (count entries); an item that
// cannot be read leaves its entry unchanged.
void ParseProfileIntList(const std::string& text, int32_t* out, int count, size_t stride);

// Ranges that a stored block must keep before it is put into force; an empty
// text when the block is acceptable, else what is wrong (Russian).
std::string CheckSysConfiguration(const SysConfiguration& block);

// *.clp files: exactly one block.  Reading refuses a file of another size or
// with values out of range (the message text in `error`) and leaves `out`
// untouched.  Writing is atomic: a failure leaves an old file whole.
bool ReadClpFile(const std::filesystem::path& path, SysConfiguration& out, std::string& error,
                 bool* openFailed = nullptr);
bool WriteClpFile(const std::filesystem::path& path, const SysConfiguration& block,
                  std::string& error);

// The sheet's block and its pages.  The pages change only on the thread that
// built this object (the user-interface thread); GetSysConfig may be called
// from any thread and always hands out the block of one whole gather.
class SysConfigSheetCore {
public:
    explicit SysConfigSheetCore(const SheetPages& pages);

    // User-interface thread only.
    void GatherSysConfig();
    void SetSysConfig(const SysConfiguration& block, int flag, const FilterDesigner& design);
    void SaveToProfile(vz::ProfileFile& profile);
    void LoadFromProfile(const vz::ProfileFile& profile, const FilterDesigner& design);
    // Block processing writes the gap it measured straight into the block.
    void SetCurrentZazor(double gap);
    // The dialog initialisation clears the block's copy of DecimVkl.
    void ClearDecimVklCopy();

    // Any thread: on the user-interface thread a gather runs first; other
    // threads get the block of the last gather.
    SysConfiguration& GetSysConfig(SysConfiguration& out);
    // The same block without a copy, for the acquisition tick: on the
    // user-interface thread a gather runs and the sheet's own block is
    // handed out, valid until the next gather or change of the block (only
    // this thread changes it); other threads get a copy of their own.
    const SysConfiguration& CurrentSysConfig();

    const SheetPages& Pages() const { return pages_; }
    bool OnOwnerThread() const { return std::this_thread::get_id() == owner_; }

private:
    void GatherBlock();

    SheetPages pages_;
    std::thread::id owner_;
    mutable std::mutex mutex_;
    SysConfiguration block_;
};
