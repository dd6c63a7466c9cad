/* Wired interfaces and bonding. */
#ifndef ZEBNETWIRED_H
#define ZEBNETWIRED_H

#include "ZEBObject.h"

#endif /* ZEBNETWIRED_H */
