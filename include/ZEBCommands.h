/* The typed device commands and their request and response records. */
#ifndef ZEBCOMMANDS_H
#define ZEBCOMMANDS_H

#include "ZEBObject.h"

#endif /* ZEBCOMMANDS_H */
