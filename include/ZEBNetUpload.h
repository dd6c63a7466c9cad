/* Mail, file upload, cloud and network schedule. */
#ifndef ZEBNETUPLOAD_H
#define ZEBNETUPLOAD_H

#include "ZEBObject.h"

#endif /* ZEBNETUPLOAD_H */
