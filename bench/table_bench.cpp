#include "suite.h"
void bench::RegisterTables() {}
