#pragma once

#include <string>

namespace platform {

// The path of `fileName` in the running executable's folder, where the build and an installation
// put the program's helper executables and modules. Needs the QCoreApplication.
std::string besideExecutable(const char *fileName);

} // namespace platform
