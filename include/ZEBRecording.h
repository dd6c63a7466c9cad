/* Recording schedules and per-channel recording. */
#ifndef ZEBRECORDING_H
#define ZEBRECORDING_H

#include "ZEBObject.h"

#endif /* ZEBRECORDING_H */
