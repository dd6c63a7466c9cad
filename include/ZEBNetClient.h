/* Client service records. */
#ifndef ZEBNETCLIENT_H
#define ZEBNETCLIENT_H

#include "ZEBObject.h"

#endif /* ZEBNETCLIENT_H */
