// Fits graduation curves for the python check: each input line holds pairs
// "depth phase" (tenths, degrees); each output line the fitted offset,
// factor, phase origin and exponent, the hole and reverse flags.
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "settings/gradfit.h"

int main() {
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::vector<vz::GradMeasurement> rows;
        int depth = 0, phase = 0;
        while (in >> depth >> phase) {
            vz::GradMeasurement m;
            m.depth = depth;
            m.phase = phase;
            m.used = 1;
            rows.push_back(m);
        }
        const GradCurve c = vz::FitCurve(rows);
        std::printf("%.17g %.17g %.17g %.17g %d %d %d\n", c.OuterDepthOffset, c.OuterFactor, c.OuterPhaseOrigin,
                    c.OuterExponent, c.HoleFlag, c.ReverseFlag, vz::CurveIsFinite(c) ? 1 : 0);
    }
    return 0;
}
