/* The address filter and SNMP. */
#ifndef ZEBNETFILTER_H
#define ZEBNETFILTER_H

#include "ZEBObject.h"

#endif /* ZEBNETFILTER_H */
