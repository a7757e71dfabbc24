// Helper of the colour-scheme check: writes and reads *.cip files with the
// program's own code.
//   colorscheme_tool new <file>                 a new scheme
//   colorscheme_tool thresholds <file> <y1> <y2>  the thresholds page's scheme (mV)
//   colorscheme_tool read <file>                prints the scheme, one value a line
#include <cstdio>
#include <cstdlib>
#include <string>

#include "displays/colorscheme.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: colorscheme_tool new|thresholds|read <file> ...\n");
    return 2;
  }
  const std::string cmd = argv[1];
  std::string error;
  if (cmd == "new" || cmd == "thresholds") {
    CGradient g;
    if (cmd == "thresholds") {
      if (argc < 5) return 2;
      g = vz::MakeThresholdScheme(std::atoi(argv[3]), std::atoi(argv[4]));
    }
    if (!vz::WriteSchemeFile(argv[2], g, &error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
    return 0;
  }
  if (cmd == "read") {
    CGradient g;
    if (!vz::ReadSchemeFile(argv[2], g, &error)) {
      std::printf("refused\n");
      return 1;
    }
    std::printf("background %u\nstart %u\nend %u\nflag %u\nquantisation %d\nmethod %u\npegs %d\n",
                g.BackgroundColour(), g.StartPegColour(), g.EndPegColour(), g.UseBackground(),
                g.Quantization(), g.Interpolation(), g.PegCount());
    for (const CPeg& p : g.Pegs()) std::printf("peg %u %.9g\n", p.colour, static_cast<double>(p.position));
    return 0;
  }
  return 2;
}
