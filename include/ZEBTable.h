/* The configuration table: rows of one record type with validation, commit, notification and recall. */
#ifndef ZEBTABLE_H
#define ZEBTABLE_H

#include "ZEBObject.h"

#endif /* ZEBTABLE_H */
