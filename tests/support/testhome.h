#pragma once
// Every test runs with VERLUNRZ_HOME in a fresh temporary folder, so no test
// touches the user's profile or data. The folder is made before the first
// test and removed after the last.
#include <string>

namespace vz::test {

// The temporary VERLUNRZ_HOME of this test program.
const std::string& TestHome();

// Makes the folder, sets VERLUNRZ_HOME; called by the test mains.
void SetUpTestHome();
void TearDownTestHome();

}  // namespace vz::test
