/* Stream and device URIs. */
#ifndef ZEBURI_H
#define ZEBURI_H

#include "ZEBObject.h"

#endif /* ZEBURI_H */
