// SPDX-License-Identifier: MIT
// Which record type a configuration file is, for every command that reads
// one: the TYPE given (an operand or --type), the file's "$schema", and the
// folder it lies in. Where they disagree nothing is done with the file.
#ifndef ZEBCFG_TYPES_H
#define ZEBCFG_TYPES_H

#include <json/value.h>

#include <string>

class IZEBCatalogEntry;

namespace zebcfg {

// Whether `word` can only be a record type, not a path or a file name.
bool TypeLike(const std::string& word);

// The record type a folder of the path `file` names, nearest first; null
// when none does (always for "-").
const IZEBCatalogEntry* FolderType(const std::string& file);

// Whether `json` or the folder of `file` tells a type.
bool TellsType(const std::string& file, const Json::Value& json);

// The type of the file `file` (shown as `display`) whose content is `json`:
// every source that tells one must name the same. Null when none tells
// (`kind` "no-type"), when "$schema" names no record type ("no-type"), or
// when two disagree ("schema-mismatch"); `error` then says why, naming
// both types.
const IZEBCatalogEntry* FileType(const IZEBCatalogEntry* given, const std::string& file, const std::string& display,
                                 const Json::Value& json, std::string& error, std::string& kind);

}  // namespace zebcfg

#endif  // ZEBCFG_TYPES_H
