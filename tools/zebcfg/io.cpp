#include "io.h"

#include <json/json.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>

namespace zebcfg {

namespace {

bool ReadAll(std::FILE* f, std::string& text) {
    char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    return std::ferror(f) == 0;
}

// JsonCpp reports "* Line 3, Column 14\n  Missing ',' or '}'...\n"; the
// first error becomes "name:3:14: Missing ',' or '}'...".
std::string SyntaxError(const std::string& name, const std::string& errors) {
    int line = 0;
    int column = 0;
    if (std::sscanf(errors.c_str(), "* Line %d, Column %d", &line, &column) == 2) {
        std::istringstream lines(errors);
        std::string first;
        std::string message;
        std::getline(lines, first);
        std::getline(lines, message);
        const std::size_t start = message.find_first_not_of(' ');
        message = start == std::string::npos ? "syntax error" : message.substr(start);
        return name + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + message;
    }
    return name + ": " + errors;
}

}  // namespace

std::string InputName(const std::string& file) { return file == "-" ? "(standard input)" : file; }

bool ReadJson(const std::string& file, Json::Value& out, std::string& error, std::string* textOut) {
    const std::string name = InputName(file);
    std::string text;
    if (file == "-") {
        if (!ReadAll(stdin, text)) {
            error = name + ": " + std::strerror(errno);
            return false;
        }
    } else {
        std::FILE* f = std::fopen(file.c_str(), "rb");
        if (f == nullptr) {
            error = "cannot open '" + name + "': " + std::strerror(errno);
            return false;
        }
        const bool read = ReadAll(f, text);
        const int err = errno;
        std::fclose(f);
        if (!read) {
            error = "cannot read '" + name + "': " + std::strerror(err);
            return false;
        }
    }

    Json::CharReaderBuilder builder;
    Json::CharReaderBuilder::strictMode(&builder.settings_);
    builder["stackLimit"] = kMaxDepth;
    builder["skipBom"] = true;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    bool parsed = false;
    try {
        parsed = reader->parse(text.data(), text.data() + text.size(), &out, &errors);
    } catch (const Json::Exception&) {
        error = name + ": JSON nested deeper than " + std::to_string(kMaxDepth) + " levels";
        return false;
    }
    if (!parsed) {
        error = SyntaxError(name, errors);
        return false;
    }
    if (textOut != nullptr) textOut->swap(text);
    return true;
}

std::string JsonText(const Json::Value& value, bool compact) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = compact ? "" : "  ";
    builder["commentStyle"] = "None";
    return Json::writeString(builder, value) + "\n";
}

bool WriteOut(const std::string& text) {
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    return std::fflush(stdout) == 0 && written;
}

}  // namespace zebcfg
