/* Service ports, time servers and dynamic DNS. */
#ifndef ZEBNETSERVICE_H
#define ZEBNETSERVICE_H

#include "ZEBObject.h"

#endif /* ZEBNETSERVICE_H */
