/* Device information records. */
#ifndef ZEBSYSINFO_H
#define ZEBSYSINFO_H

#include "ZEBObject.h"

#endif /* ZEBSYSINFO_H */
