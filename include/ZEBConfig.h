// SPDX-License-Identifier: MIT
/*
 * ZEBConfig — the configuration data model of the recorder and its SDK.
 * Include this one header. In C it declares the records and their
 * functions; in C++ also the exchanger classes, the table and the commands.
 */
#ifndef ZEBCONFIG_H
#define ZEBCONFIG_H

#include "JXBase.h"
#include "ZEBExport.h"
#include "ZEBObject.h"
#include "ZEBValue.h"
#include "ZEBDay.h"
#include "ZEBSysInfo.h"
#include "ZEBSysCfg.h"
#include "ZEBStream.h"
#include "ZEBStreamAbility.h"
#include "ZEBEventHandler.h"
#include "ZEBEventDetect.h"
#include "ZEBRecording.h"
#include "ZEBStorage.h"
#include "ZEBNetWired.h"
#include "ZEBNetWireless.h"
#include "ZEBNetService.h"
#include "ZEBNetUpload.h"
#include "ZEBNetFilter.h"
#include "ZEBNetClient.h"
#include "ZEBOsd.h"
#include "ZEBUri.h"
#include "ZEBCatalog.h"
#include "ZEBTable.h"
#include "ZEBCatalogTable.h"
#include "ZEBCommand.h"
#include "ZEBCommands.h"
#include "ZEBCommandCatalog.h"

#endif /* ZEBCONFIG_H */
