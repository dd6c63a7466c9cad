// SPDX-License-Identifier: MIT
#include "web.h"

#include <dirent.h>
#include <sys/stat.h>

namespace zebd {

namespace {

// Builds a fixed list of servable files and answers request paths from it. Load clears the list
// and lets Walk fill it, recursing through directories; Find then looks only in that map, never on
// the disk, and takes the content type from the text after the last dot of the key, with a generic
// binary type for an unlisted or missing suffix. Load must run before Find can return anything.
std::string TypeOf(const std::string& name) {
    static const std::map<std::string, std::string> types = {
        {"html", "text/html; charset=utf-8"}, {"js", "text/javascript; charset=utf-8"},
        {"mjs", "text/javascript; charset=utf-8"}, {"css", "text/css; charset=utf-8"},
        {"json", "application/json"}, {"svg", "image/svg+xml"}, {"png", "image/png"},
        {"ico", "image/x-icon"}, {"woff2", "font/woff2"}, {"txt", "text/plain; charset=utf-8"},
        {"map", "application/json"}};
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) return "application/octet-stream";
    const auto it = types.find(name.substr(dot + 1));
    return it == types.end() ? "application/octet-stream" : it->second;
}

}  // namespace

void WebFiles::Load(const std::string& root) {
    m_root = root;
    m_files.clear();
    if (!root.empty()) Walk(root, "", 0);
}

void WebFiles::Walk(const std::string& dir, const std::string& prefix, int depth) {
    // The root is depth 0, so directories eight levels below it are still read and deeper ones are
    // skipped without an error.
    if (depth > 8) return;
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) return;
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name.empty() || name[0] == '.') continue;
        const std::string full = dir + "/" + name;
        struct stat st;
        if (::lstat(full.c_str(), &st) != 0) continue;  // lstat: links are not followed
        if (S_ISDIR(st.st_mode))
            Walk(full, prefix + "/" + name, depth + 1);
        else if (S_ISREG(st.st_mode) && m_files.size() < 10000)
            m_files[prefix + "/" + name] = full;
    }
    ::closedir(d);
}

bool WebFiles::Find(const std::string& path, std::string& file, std::string& type) const {
    // Keys begin with "/" because the prefix of the root is empty, which matches the form of a
    // request path.
    const auto it = m_files.find(path == "/" ? "/index.html" : path);
    if (it == m_files.end()) return false;
    file = it->second;
    type = TypeOf(it->first);
    return true;
}

}  // namespace zebd
