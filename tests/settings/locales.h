// Runs a table of page conversions under each locale the program meets: the
// C locale and the Russian one (decimal comma).  The number texts must not
// depend on it.
#pragma once

#include <gtest/gtest.h>

#include <clocale>
#include <functional>
#include <string>

namespace settings_test {

inline void UnderEachLocale(const std::function<void()>& table) {
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    for (const char* name : {"C", "ru_RU.UTF-8"}) {
        SCOPED_TRACE(name);
        ASSERT_NE(std::setlocale(LC_ALL, name), nullptr) << "locale " << name << " missing (tools/setup makes it)";
        table();
    }
    std::setlocale(LC_ALL, saved.c_str());
}

}  // namespace settings_test
