// What the settings sheets need of the main frame and of processing, which
// lie above this library: the main frame installs these calls when it is
// built and clears them when it goes.  An empty call means "no main frame".
#pragma once

#include <cstdint>
#include <functional>
#include <string>

struct FilterDesign;

// Calls left empty are skipped by the settings code (no main frame, or the
// part behind the call is not built yet).

namespace vz {

struct SettingsHooks {
    // The main frame's DesignFilters: designs both filters of the record in place.
    std::function<void(FilterDesign&)> designFilters;
    // Prepares the autosave directory (created when missing); false on failure
    // (the message has been shown by the callee).
    std::function<bool(const std::string& dir)> prepareAutoSaveDir;
    // True while the main frame is in analysis mode.
    std::function<bool()> isAnalysisMode;
    // Main frame flags read by the settings frame's apply: board stopped by
    // the hardware sheet (nothing acquired since), recording opened from a file.
    std::function<bool()> boardStopped;
    std::function<bool()> openedFromFile;
    // The main frame's AskSaveFileName / AskOpenFileName with a filter such as
    // "VERLUN Data Files (*.clp)|*.clp||", the filter's extension, and the
    // file the dialog starts at (empty: none); an empty text means cancelled.
    // The frame's dialog takes a typed drive name ("d:\\x.clp") as the
    // program's fixed paths are.
    using AskFileNameCall =
        std::function<std::string(const std::string& filter, const std::string& ext, const std::string& initial)>;
    AskFileNameCall askSaveFileName;
    AskFileNameCall askOpenFileName;
    // The main frame's RedrawUnwrappers(kind, reset).
    std::function<void(int kind, int reset)> redrawUnwrappers;
    // The recording is processed again (the main frame's ProcessRecord) and, when
    // the time sweep is open, its display data compressed again.
    std::function<void()> processRecordAgain;
    // The channel count of kind 1 / kind 2 of the current channel layout.
    std::function<int(int kind)> channelCount;
    // The main frame's FreeFilterState / AllocFilterState.
    std::function<void()> freeFilterState;
    std::function<void()> allocFilterState;
    // Analysis mode after a filter change of the filtering page: the
    // recording is decimated and filtered again (the main frame's DecimateAndFilter(0)),
    // processed again (the main frame's ProcessRecord), the time sweep's data
    // compressed again, and the settings frame's apply runs.
    std::function<void()> refilterRecording;
    // The autosave portion computation (compression from the portion) of the
    // autosave page, run when automatic compression is on.
    std::function<void()> computeAutoSaveCompression;
    // The main frame's GetChannelPoint: the X, Y point of a data channel (0-based)
    // in the newest processed frame; false when there is none.
    std::function<bool(int channel, int32_t& x, int32_t& y)> channelPoint;
    // The filtering page's filter record; installed by the program-settings
    // sheet itself while it exists (the hardware sheet's OK redesigns it).
    std::function<FilterDesign*()> filteringPageRecord;
};

// The one set of calls, used on the user-interface thread only.
SettingsHooks& Hooks();

}  // namespace vz
