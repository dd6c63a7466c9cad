/* Wi-Fi, modem and authentication settings. */
#ifndef ZEBNETWIRELESS_H
#define ZEBNETWIRELESS_H

#include "ZEBObject.h"

#endif /* ZEBNETWIRELESS_H */
