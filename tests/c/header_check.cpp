// SPDX-License-Identifier: MIT
// Compiled only: the umbrella header must stand on its own in C++.
#include <ZEBConfig.h>
