// SPDX-License-Identifier: MIT
// explain: what a member is, from the record's JSON Schema.
#include <ZEBCatalog.h>
#include <json/json.h>

#include <cstdio>
#include <string>
#include <vector>

#include "commands.h"
#include "io.h"
#include "path.h"

namespace zebcfg {

namespace {

std::string Compact(const Json::Value& v) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    return Json::writeString(builder, v);
}

// "integer", "string", "object", "[]object", "object or null".
std::string Kind(const Json::Value& schema) {
    // A list of types is joined here and returns early: ["object","null"] gives "object or null".
    // Entries of the list that are not strings are passed over.
    const Json::Value& type = SchemaMember(schema, "type");
    if (type.isArray()) {
        std::string kinds;
        for (const Json::Value& t : type)
            if (t.isString()) kinds += (kinds.empty() ? "" : " or ") + t.asString();
        return kinds;
    }
    const std::string kind = SchemaKind(schema);
    if (kind != "array") return kind.empty() ? "any" : kind;
    const Json::Value& items = SchemaMember(schema, "items");
    const Json::Value& prefix = SchemaMember(schema, "prefixItems");
    // The recursion puts one "[]" before the element kind for each level of nesting, so an array
    // of arrays of integers reads "[][]integer".
    if (items.isObject()) return "[]" + Kind(items);
    // A fixed array is described by its first element alone; Fields lists the kinds of the others.
    if (prefix.isArray() && !prefix.empty()) return "[]" + Kind(prefix[0]);
    return "[]";
}

// Returns "" when neither bound is an unsigned integer, which callers take as nothing to show.
// With the unit "elements", bounds 3 and 3 give "3 elements", a missing minimum with a maximum of
// 8 gives "0..8 elements", and a minimum of 1 alone gives "1.. elements".
std::string Count(const Json::Value& schema, const char* min, const char* max, const std::string& unit) {
    const Json::Value& lo = SchemaMember(schema, min);
    const Json::Value& hi = SchemaMember(schema, max);
    if (!lo.isUInt() && !hi.isUInt()) return "";
    const std::string suffix = unit.empty() ? "" : " " + unit;
    if (lo == hi) return std::to_string(lo.asUInt()) + suffix;
    return (lo.isUInt() ? std::to_string(lo.asUInt()) : "0") + ".." + (hi.isUInt() ? std::to_string(hi.asUInt()) : "") +
           suffix;
}

std::string Range(const Json::Value& schema) {
    const Json::Value& min = SchemaMember(schema, "minimum");
    const Json::Value& max = SchemaMember(schema, "maximum");
    if (min.isNull() && max.isNull()) return "";
    return Compact(min) + ".." + Compact(max);
}

// One line of what a member takes: "0..6, default 0".
std::string Summary(const Json::Value& schema) {
    std::vector<std::string> parts;
    // Each part is added only when it has text, so the ", " joins below leave no gaps. An integer
    // with bounds 0 and 6 and default 0 gives "0..6, default 0".
    if (!Range(schema).empty()) parts.push_back(Range(schema));
    const std::string items = Count(schema, "minItems", "maxItems", "elements");
    if (!items.empty()) parts.push_back(items);
    const std::string length = Count(schema, "minLength", "maxLength", "characters");
    if (!length.empty()) parts.push_back(length);
    const Json::Value& def = SchemaMember(schema, "default");
    if (!def.isNull()) {
        std::string shown = Compact(def);
        // A long default is cut to 36 bytes plus "...", so that it stays on the one summary line.
        if (shown.size() > 40) shown = shown.substr(0, 36) + "...";
        parts.push_back("default " + shown);
    }
    std::string line;
    for (const std::string& p : parts) line += (line.empty() ? "" : ", ") + p;
    return line;
}

// `text` wrapped at 78 columns, each line indented by `indent`.
std::string Wrap(const std::string& text, std::size_t indent) {
    std::string out;
    std::string line;
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t end = text.find(' ', from);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(from, end - from);
        // The 1 counts the space before the word. With an indent of 6 a line holds up to 72 bytes
        // of text. A longer word is not split: the test for an empty line lets it stand alone and
        // run over.
        if (!line.empty() && indent + line.size() + 1 + word.size() > 78) {
            out += std::string(indent, ' ') + line + "\n";
            line.clear();
        }
        // Runs of spaces yield empty words, which are dropped here, so they shrink to one space in
        // the output.
        if (!word.empty()) line += (line.empty() ? "" : " ") + word;
        from = end + 1;
    }
    if (!line.empty()) out += std::string(indent, ' ') + line + "\n";
    return out;
}

void Row(std::string& out, const std::string& label, const std::string& value) {
    // Values start in column 14: "KIND:" has 5 characters and gets 8 spaces. A label of 13 or more
    // still gets one space. An empty value prints no row, so Explain can call this for each
    // attribute without testing it first.
    if (!value.empty()) out += label + std::string(label.size() < 13 ? 13 - label.size() : 1, ' ') + value + "\n";
}

// The members of an object schema, or the elements of a fixed array, one
// entry each.
void Fields(std::string& out, const Json::Value& schema) {
    const Json::Value& properties = SchemaMember(schema, "properties");
    const Json::Value& prefix = SchemaMember(schema, "prefixItems");
    std::vector<std::pair<std::string, const Json::Value*>> fields;
    if (properties.isObject()) {
        // The fields keep pointers into the schema rather than copies, so the schema must stay
        // alive and unchanged until the loop below is done.
        for (const std::string& key : properties.getMemberNames()) fields.emplace_back(key, &SchemaMember(properties, key));
    } else if (prefix.isArray()) {
        for (Json::ArrayIndex i = 0; i < prefix.size(); ++i) fields.emplace_back("[" + std::to_string(i) + "]", &prefix[i]);
    }
    if (fields.empty()) return;
    const Json::Value& required = SchemaMember(schema, "required");
    out += properties.isObject() ? "\nFIELDS:\n" : "\nELEMENTS:\n";
    for (const auto& field : fields) {
        bool always = false;
        for (const Json::Value& r : required) always = always || (r.isString() && r.asString() == field.first);
        const std::string summary = Summary(*field.second);
        out += "  " + field.first + " <" + Kind(*field.second) + ">" + (always ? " (always written)" : "") + "\n";
        if (!summary.empty()) out += "      " + summary + "\n";
        const Json::Value& description = SchemaMember(*field.second, "description");
        if (description.isString()) out += Wrap(description.asString(), 6);
    }
}

}  // namespace

int Explain(const IZEBCatalogEntry& entry, const std::string& path) {
    Json::Value schema;
    if (!entry.Schema(schema)) return Fail(kOutOfMemory);
    std::vector<PathStep> parsed;
    std::vector<ResolvedStep> steps;
    std::string error;
    if (!ParsePath(path, parsed, error)) return Fail(error);
    if (!ResolvePath(schema, parsed, steps, error)) return Fail(std::string(entry.Name()) + ": " + error);
    // An empty path explains the whole record; otherwise the last resolved step gives the node.
    // The reference leads into the schema tree, so `schema` must outlive its use.
    const Json::Value& node = steps.empty() ? schema : *steps.back().schema;

    std::string out;
    Row(out, "RECORD:", entry.Name());
    Row(out, "FIELD:", steps.empty() ? "" : PathText(steps));
    Row(out, "KIND:", Kind(node));
    Row(out, "RANGE:", Range(node));
    Row(out, "ELEMENTS:", Count(node, "minItems", "maxItems", ""));
    Row(out, "LENGTH:", Count(node, "minLength", "maxLength", "characters"));
    Row(out, "ENCODING:", SchemaMember(node, "contentEncoding").isString() ? SchemaMember(node, "contentEncoding").asString() : "");
    Row(out, "PATTERN:", SchemaMember(node, "pattern").isString() ? SchemaMember(node, "pattern").asString() : "");
    const Json::Value& def = SchemaMember(node, "default");
    // An object default is left out because it would repeat, as one long line, what the fields
    // listed below show one by one.
    if (!def.isNull() && !def.isObject()) Row(out, "DEFAULT:", Compact(def));
    const Json::Value& description = SchemaMember(node, "description");
    if (description.isString()) out += "\nDESCRIPTION:\n" + Wrap(description.asString(), 4);
    // An array of records shows the members of its elements.
    const Json::Value& items = SchemaMember(node, "items");
    Fields(out, SchemaKind(node) == "array" && SchemaKind(items) == "object" ? items : node);
    // The text is gathered first and written once, so a path that fails to parse or resolve leaves
    // standard output empty.
    if (!WriteOut(out)) return Fail("cannot write to standard output");
    return kExitOk;
}

}  // namespace zebcfg
