/* Encoding abilities of a device. */
#ifndef ZEBSTREAMABILITY_H
#define ZEBSTREAMABILITY_H

#include "ZEBObject.h"

#endif /* ZEBSTREAMABILITY_H */
