#pragma once
// The file and number work of the switch between control mode and analysis
// mode that needs no window: the time sweep's compression given back when
// analysis mode is left, the decimated display file kept open through
// analysis mode, the reopening of the recording files, and the copy of the
// automatic data file into the processed display file.
#include <cstddef>
#include <cstdint>
#include <string>

class BinaryFile;
class CAcquisition;

namespace vz {

// The lowest compression the time sweep may have in control mode: the
// total sampling rate in kHz / the acquisition averaging / 10 in integer
// division, at least 1. An averaging below 1 counts as 1.
int ControlCompressionFloor(int speedIndexKhz, int compressV);

// The time sweep's compression when analysis mode is left: the kept
// control-mode compression lowered to 1000 when above it, then raised to
// the floor when below it (the floor wins when it exceeds 1000).
int ControlModeCompression(int keptCompression, int speedIndexKhz, int compressV);

// Closes `file` and opens it again by its Windows name for reading and
// writing. False when it could not be opened.
bool ReopenReadWrite(BinaryFile& file, const std::string& windowsName);

// The decimated display file "C:\compdata.vrn" on entering analysis mode:
// created when the acquisition object has no file object for it, reopened
// when the object exists but is closed, then positioned at its beginning.
// False when it could not be created or reopened; `error` then holds the
// system's own text of the failure.
bool PrepareDisplayFile(CAcquisition& acquisition, std::string& error);

// Result of copying the automatic data file.
enum class AutoDataCopy {
  TooShort,       // shorter than its header: nothing done
  CreateFailed,   // the processed display file could not be made (reported)
  Copied,         // copied and reopened for reading and writing
  CopyFailed,     // a read or write failed (reported once)
  ReopenFailed,   // copied, but it could not be opened again (reported)
};

// Automatic operation wrote the processed frames into "C:\autodata.vrn"
// while it recorded: its header and the whole 16-bit samples behind it
// become the processed display file "c:\verlundfil.tmp" (made afresh),
// which is then closed and opened again for reading and writing. Copied in
// pieces of `pieceBytes`, so the length of a recording costs no memory.
AutoDataCopy CopyAutoDataToProcessed(CAcquisition& acquisition,
                                     size_t pieceBytes = size_t{1} << 20);

}  // namespace vz
