#include "suite.h"
void bench::RegisterCommands() {}
