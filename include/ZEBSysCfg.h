/* System configuration with its daylight-saving rule. */
#ifndef ZEBSYSCFG_H
#define ZEBSYSCFG_H

#include "ZEBObject.h"

#endif /* ZEBSYSCFG_H */
