// SPDX-License-Identifier: MIT
// A request as the routes see it and the answer they fill in. Header names
// are matched without regard to case; the path is percent-decoded and the
// query split into parameters.
#ifndef ZEBD_HTTP_MESSAGE_H
#define ZEBD_HTTP_MESSAGE_H

#include <functional>
#include <map>
#include <string>
#include <vector>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zebd {
namespace http {

// Header fields in the order given; names compared without regard to
// case. A request has a handful: a list searched in order is cheaper than
// any map.
class Headers {
 public:
    using Field = std::pair<std::string, std::string>;
    using const_iterator = std::vector<Field>::const_iterator;

    void emplace(std::string name, std::string value) { m_fields.emplace_back(std::move(name), std::move(value)); }
    std::size_t count(const std::string& name) const;
    const_iterator find(const std::string& name) const;
    void erase(const std::string& name);
    const_iterator begin() const { return m_fields.begin(); }
    const_iterator end() const { return m_fields.end(); }
    std::size_t size() const { return m_fields.size(); }

 private:
    std::vector<Field> m_fields;
};

struct Request {
    std::string method;
    std::string target;  // as sent, query included
    std::string path;    // decoded, without the query
    std::multimap<std::string, std::string> params;
    Headers headers;
    std::string body;
    std::string peer;    // the client's address

    bool has_header(const std::string& name) const { return headers.count(name) > 0; }
    std::size_t header_count(const std::string& name) const { return headers.count(name); }
    std::string get_header_value(const std::string& name) const;
    bool has_param(const std::string& name) const { return params.count(name) > 0; }
    std::string get_param_value(const std::string& name) const;
};

// An answer that goes on after its head: an event stream. The transport
// calls Pull on the connection's own thread whenever Wake told it there is
// more; Pull appends what is ready and returns false once the stream has
// ended. Wake may be called from any thread.
class Stream {
 public:
    virtual ~Stream() = default;
    virtual void SetWake(std::function<void()> wake) = 0;
    virtual bool Pull(std::string& out) = 0;
    // Sent when nothing was sent for a while, so a peer that left is found.
    virtual std::string Heartbeat() const = 0;
    // The connection is gone (or the service is stopping).
    virtual void Close() = 0;
};

struct Response {
    int status = 200;
    Headers headers;
    std::string body;
    std::shared_ptr<Stream> stream;  // set: the body is this stream, sent in chunks

    bool has_header(const std::string& name) const { return headers.count(name) > 0; }
    void set_header(const std::string& name, const std::string& value);
    void set_content(std::string text, const std::string& type) {
        body = std::move(text);
        set_header("Content-Type", type);
    }
};

// Percent-decoding of a path ("+" stays) or of a query part ("+" is a space).
std::string Decode(const std::string& text, bool query);

}  // namespace http
}  // namespace zebd

#endif  // ZEBD_HTTP_MESSAGE_H
