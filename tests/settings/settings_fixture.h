// Shared helpers of the settings tests: a full set of sheet pages and a
// profile file of their own in the test home.
#pragma once

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/cp1251.h"
#include "platform/profile.h"
#include "settings/sysconfigsheet.h"
#include "tests/support/testhome.h"

namespace settings_test {

struct PageSet {
    CentrePageData centre;
    KalibrovkaPageData kalibrovka;
    CompressPageData compress;
    PorogiPageData porogi;
    DopChanPageData dopChan;
    VihodPageData vihod;
    GraduirovkaPageData graduirovka;

    SheetPages Pages() {
        return {&centre, &kalibrovka, &compress, &porogi, &dopChan, &vihod, &graduirovka};
    }
};

// A fresh file path in the test home.
inline std::filesystem::path TempPath(const std::string& name) {
    static int counter = 0;
    const auto dir = std::filesystem::path(vz::test::TestHome()) / "settings_tests";
    std::filesystem::create_directories(dir);
    return dir / (std::to_string(++counter) + "_" + name);
}

inline std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void WriteText(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// A profile file with the given INI text (UTF-8 here, code page 1251 on
// disk; CR LF lines written by the caller).
inline std::unique_ptr<vz::ProfileFile> ProfileWith(const std::string& text) {
    const auto path = TempPath("profile.ini");
    WriteText(path, vz::Utf8ToCp1251(text));
    return std::make_unique<vz::ProfileFile>(path);
}

// The keys of one section of an INI text in the order the file holds them.
inline std::vector<std::string> SectionKeys(const std::string& text, const std::string& section) {
    std::vector<std::string> keys;
    bool in = false;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        pos = end + 1;
        if (!line.empty() && line[0] == '[') {
            in = line == "[" + section + "]";
            continue;
        }
        const size_t eq = line.find('=');
        if (in && eq != std::string::npos) keys.push_back(line.substr(0, eq));
    }
    return keys;
}

// A deterministic stand-in for the filter design: taps and coefficients
// follow the switches and cut-offs only.
inline void FakeDesign(FilterDesign& f) {
    if (f.HighPassVkl || f.LowPassVkl) {
        f.MainTaps = 100 + static_cast<int>(f.LowFPassV);
        f.MainInterleave = 2;
        for (int i = 0; i < f.MainTaps; ++i) f.MainCoeffs[i] = f.LowFPassV / (i + 1);
    } else {
        f.MainTaps = f.MainInterleave = 0;
    }
    if (f.ZazorPassVkl) {
        f.DopTaps = 50 + static_cast<int>(f.ZazorPassV);
        f.DopInterleave = 3;
        for (int i = 0; i < f.DopTaps; ++i) f.DopCoeffs[i] = -f.ZazorPassV / (i + 2);
    } else {
        f.DopTaps = f.DopInterleave = 0;
    }
}

}  // namespace settings_test
