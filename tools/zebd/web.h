// SPDX-License-Identifier: MIT
// The files of the browser editor. The web root is walked once at start:
// only the regular files found then can be served, each by its exact path
// ("/" is index.html), so no request path ("..", encoded slashes, links)
// can reach a file outside it.
#ifndef ZEBD_WEB_H
#define ZEBD_WEB_H

#include <map>
#include <string>

namespace zebd {

class WebFiles {
 public:
    // Walks `root` (depth at most 8, at most 10000 files; symbolic links
    // and dot files are left out). An empty or missing root serves nothing.
    void Load(const std::string& root);
    // The file and content type for a request path; false when not served.
    bool Find(const std::string& path, std::string& file, std::string& type) const;
    std::size_t Count() const { return m_files.size(); }
    const std::string& Root() const { return m_root; }

 private:
    void Walk(const std::string& dir, const std::string& prefix, int depth);
    std::string m_root;
    std::map<std::string, std::string> m_files;  // "/assets/app.js" -> file
};

}  // namespace zebd

#endif  // ZEBD_WEB_H
