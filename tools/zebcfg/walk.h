// SPDX-License-Identifier: MIT
// The pieces of the shared findings library (src/check) that zebcfg's
// other commands use under their zebcfg names: which keys are secrets.
#ifndef ZEBCFG_WALK_H
#define ZEBCFG_WALK_H

#include "check.h"

namespace zebcfg {

using zebcheck::IsSecretKey;

}  // namespace zebcfg

#endif  // ZEBCFG_WALK_H
