/*
 * Keeps the one hook set, built empty at first use.
 */
#include "settings/settingshooks.h"

namespace vz {

SettingsHooks& Hooks() {
    static SettingsHooks hooks;
    return hooks;
}

}  // namespace vz
