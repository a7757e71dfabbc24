#pragma once
// A long operation that makes a recording file the display windows read:
// the processing of a recording, its re-filtering and thinning, the
// decimated display file, the copy of the automatic data file. While one
// runs, a display keeps its previous picture: a drawing that needs these
// files is put off until the last running operation has ended, so that it
// never reads a file half made.
//
// User-interface thread; the operations nest.
#include <functional>

namespace vz {

class FileProduction {
 public:
  FileProduction();
  ~FileProduction();
  FileProduction(const FileProduction&) = delete;
  FileProduction& operator=(const FileProduction&) = delete;

  // True while an operation runs.
  static bool Running();
  // `redraw` runs once the last running operation has ended (at once when
  // none runs). One call is kept per owner; a later one takes its place.
  static void WhenDone(const void* owner, std::function<void()> redraw);
};

}  // namespace vz
