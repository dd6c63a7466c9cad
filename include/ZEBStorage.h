/* Disk groups, physical disks, disks and storage. */
#ifndef ZEBSTORAGE_H
#define ZEBSTORAGE_H

#include "ZEBObject.h"

#endif /* ZEBSTORAGE_H */
