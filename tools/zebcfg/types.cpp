// SPDX-License-Identifier: MIT
#include "types.h"

#include <ZEBCatalog.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "check.h"
#include "findings.h"

namespace zebcfg {

bool TypeLike(const std::string& word) {
    return !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    });
}

const IZEBCatalogEntry* FolderType(const std::string& file) {
    if (file == "-") return nullptr;
    const std::filesystem::path parent = std::filesystem::path(file).parent_path();
    std::vector<std::string> parts;
    for (const std::filesystem::path& part : parent) parts.push_back(part.string());
    for (auto it = parts.rbegin(); it != parts.rend(); ++it)
        if (TypeLike(*it))
            if (const IZEBCatalogEntry* e = IZEBCatalog::Find(it->c_str())) return e;
    return nullptr;
}

bool TellsType(const std::string& file, const Json::Value& json) {
    return !zebcheck::SchemaType(json).empty() || FolderType(file) != nullptr;
}

const IZEBCatalogEntry* FileType(const IZEBCatalogEntry* given, const std::string& file, const std::string& display,
                                 const Json::Value& json, std::string& error, std::string& kind) {
    const std::string named = zebcheck::SchemaType(json);
    const IZEBCatalogEntry* schema = nullptr;
    if (!named.empty()) {
        schema = IZEBCatalog::Find(named.c_str());
        if (schema == nullptr) {
            kind = "no-type";
            error = display + ": \"$schema\" names an " + UnknownType(named);
            return nullptr;
        }
    }
    const IZEBCatalogEntry* folder = FolderType(file);
    struct Source {
        const IZEBCatalogEntry* entry;
        const char* what;
    };
    const Source sources[] = {{given, "given"}, {schema, "by its \"$schema\""}, {folder, "by its folder"}};
    const Source* first = nullptr;
    for (const Source& s : sources) {
        if (s.entry == nullptr) continue;
        if (first == nullptr) {
            first = &s;
        } else if (s.entry != first->entry) {
            kind = "schema-mismatch";
            error = display + ": the types disagree: " + first->entry->Name() + " " + first->what + ", " +
                    s.entry->Name() + " " + s.what + "; nothing is done with the file";
            return nullptr;
        }
    }
    if (first != nullptr) return first->entry;
    kind = "no-type";
    error = display + ": no record type: give TYPE, a \"$schema\" of \"" + zebcheck::kSchemaPrefix +
            "TYPE\" or a folder named after the type";
    return nullptr;
}

}  // namespace zebcfg
