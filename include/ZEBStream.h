/* Video and audio stream configuration. */
#ifndef ZEBSTREAM_H
#define ZEBSTREAM_H

#include "ZEBObject.h"

#endif /* ZEBSTREAM_H */
