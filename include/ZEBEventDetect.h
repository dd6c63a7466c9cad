/* Motion and mask events. */
#ifndef ZEBEVENTDETECT_H
#define ZEBEVENTDETECT_H

#include "ZEBObject.h"

#endif /* ZEBEVENTDETECT_H */
