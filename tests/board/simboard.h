#pragma once
// Test access to the simulated board: the library the program loads
// (liblcomp.so beside the test program) and its test hooks.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "board/lcompsim.h"
#include "board/ldevice.h"
#include "platform/paths.h"

namespace simboard {

inline std::string LibraryPath() { return (vz::ProgramDir() / lcomp::kLibraryFileName).string(); }

inline void* Library() {
  static void* handle = ::dlopen(LibraryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
  return handle;
}

inline lcomp::ISimulator* Sim() {
  void* lib = Library();
  if (!lib) return nullptr;
  auto fn = reinterpret_cast<lcomp::SimulatorFn>(::dlsym(lib, lcomp::kSimulatorName));
  return fn ? fn() : nullptr;
}

inline lcomp::CreateInstanceFn Factory() {
  void* lib = Library();
  return lib ? reinterpret_cast<lcomp::CreateInstanceFn>(::dlsym(lib, lcomp::kCreateInstanceName))
             : nullptr;
}

// Puts the board back to a known state for one test: deterministic, ramp
// signal unless the test says otherwise.
inline lcomp::ISimulator* Fresh(bool deterministic = true, const char* signal = "ramp") {
  lcomp::ISimulator* sim = Sim();
  if (!sim) {
    ADD_FAILURE() << "liblcomp.so not found at " << LibraryPath();
    return nullptr;
  }
  sim->Reset();
  EXPECT_TRUE(sim->Configure("deterministic", deterministic ? "1" : "0"));
  EXPECT_TRUE(sim->Configure("signal", signal));
  EXPECT_TRUE(sim->Configure("seed", "12345"));
  return sim;
}

}  // namespace simboard
