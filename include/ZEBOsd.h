/* On-screen display settings and information. */
#ifndef ZEBOSD_H
#define ZEBOSD_H

#include "ZEBObject.h"

#endif /* ZEBOSD_H */
