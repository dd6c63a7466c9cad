/* The reference-counted asynchronous command base. */
#ifndef ZEBCOMMAND_H
#define ZEBCOMMAND_H

#include "ZEBObject.h"

#endif /* ZEBCOMMAND_H */
