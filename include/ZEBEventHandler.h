/* The reaction to an event and the event schedule. */
#ifndef ZEBEVENTHANDLER_H
#define ZEBEVENTHANDLER_H

#include "ZEBObject.h"

#endif /* ZEBEVENTHANDLER_H */
