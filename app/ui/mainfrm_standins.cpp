// Placeholders of CMainFrame handlers whose own code is not built yet. Each
// does nothing (or the least that keeps start-up going). Whoever defines one
// of them for real in its own mainfrm_<concern>.cpp deletes its placeholder
// here in the same change.
#include "app/ui/mainfrm.h"

// ----- files, protocol, settings files, range combo (mainfrm_files.cpp) -----
