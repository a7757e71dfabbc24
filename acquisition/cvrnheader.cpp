/*
 * Translates between the settings records and the packed file header. Writing and reading walk the
 * same field tables, so each field returns to the offset it came from. The header's static_asserts
 * tie the table totals to the sizes of Config and Plan, which is why Pack and Unpack take no
 * length.
 */
#include "acquisition/cvrnheader.h"

#include <cstring>
#include <iterator>

namespace {

// The destination fills without gaps while the source offsets jump: after fields of 128 and 816
// bytes, the one from source offset 992 lands at 944.
template <size_t N>
void Pack(uint8_t* dest, const CvrnField (&fields)[N], const void* source) {
  const auto* src = static_cast<const uint8_t*>(source);
  for (const CvrnField& f : fields) {
    std::memcpy(dest, src + f.sourceOffset, f.size);
    dest += f.size;
  }
}

template <size_t N>
void Unpack(const uint8_t* from, const CvrnField (&fields)[N], void* target) {
  auto* dst = static_cast<uint8_t*>(target);
  for (const CvrnField& f : fields) {
    std::memcpy(dst + f.sourceOffset, from, f.size);
    from += f.size;
  }
}

// The board fields the header carries, either way between the hardware
// record and the header (all but "Configured").
template <class From, class To>
void CopyBoardFields(const From& from, To& to) {
  to.DopChan = from.DopChan;
  to.AdcChannels = from.AdcChannels;
  to.LayoutByte = from.LayoutByte;
  to.GeneralUsil = from.GeneralUsil;
  to.DopChanUsil = from.DopChanUsil;
  to.AdcFreq = from.AdcFreq;
}

}  // namespace

CvrnHeader MakeCvrnHeader(const HardwareRecord& hardware, const SysConfiguration& config,
                          const PlanRecord& plan, int32_t compression, int32_t firstPart,
                          int32_t lastPart) {
  CvrnHeader h;
  std::memset(&h, 0, sizeof h);
  std::memcpy(h.Magic, "cvrn", 4);
  h.Version = 1;
  CopyBoardFields(hardware, h);
  Pack(h.Config, kCvrnConfigFields, &config);
  Pack(h.Plan, kCvrnPlanFields, &plan);
  h.AutoSaveCompression = compression;
  h.FirstPart = firstPart;
  h.LastPart = lastPart;
  return h;
}

HardwareRecord CvrnHardware(const CvrnHeader& h) {
  HardwareRecord r;
  r.Configured = 0;
  CopyBoardFields(h, r);
  return r;
}

void CvrnConfigInto(const CvrnHeader& h, SysConfiguration& config) {
  Unpack(h.Config, kCvrnConfigFields, &config);
}

void CvrnPlanInto(const CvrnHeader& h, PlanRecord& plan) {
  Unpack(h.Plan, kCvrnPlanFields, &plan);
}

// Compares exactly four bytes, because a string comparison would run on into Version.
bool CvrnMagicOk(const CvrnHeader& h) { return std::memcmp(h.Magic, "cvrn", 4) == 0; }
