// SPDX-License-Identifier: MIT
// The transport floor on Boost.Beast and Asio: the least an HTTP/1.1
// server on this library does for a GET over a kept-alive connection,
// answering a fixed JSON body. Built as zebd's transport is: LOOPS threads,
// each running a loop of its own with its connections (no strand).
//
//   zebd_floor_beast BODY_BYTES LOOPS   prints "listening on http://127.0.0.1:PORT"
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>
#include <algorithm>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

std::string g_body;

class Session : public std::enable_shared_from_this<Session> {
 public:
    explicit Session(tcp::socket s) : m_socket(std::move(s)) {}
    void Read() {
        m_req = {};
        auto self = shared_from_this();
        http::async_read(m_socket, m_buffer, m_req, [self](beast::error_code ec, std::size_t) {
            if (ec) return;
            self->Write();
        });
    }

 private:
    void Write() {
        m_res = http::response<http::string_body>(http::status::ok, m_req.version());
        m_res.set(http::field::content_type, "application/json");
        m_res.body() = g_body;
        m_res.keep_alive(m_req.keep_alive());
        m_res.prepare_payload();
        auto self = shared_from_this();
        http::async_write(m_socket, m_res, [self](beast::error_code ec, std::size_t) {
            if (ec || !self->m_res.keep_alive()) return;
            self->Read();
        });
    }
    tcp::socket m_socket;
    beast::flat_buffer m_buffer;
    http::request<http::string_body> m_req;
    http::response<http::string_body> m_res;
};

std::vector<std::unique_ptr<asio::io_context>> g_loops;
std::size_t g_next = 0;

void Accept(tcp::acceptor& a) {
    a.async_accept(*g_loops[g_next++ % g_loops.size()], [&a](beast::error_code ec, tcp::socket s) {
        if (!ec) {
            s.set_option(tcp::no_delay(true));
            std::make_shared<Session>(std::move(s))->Read();
        }
        Accept(a);
    });
}

}  // namespace

int main(int argc, char** argv) {
    g_body.assign(argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100, ' ');
    if (!g_body.empty()) {
        g_body.front() = '{';
        g_body.back() = '}';
    }
    const int loops = argc > 2 ? std::max(1, std::atoi(argv[2])) : 2;
    for (int i = 0; i < loops; ++i) g_loops.push_back(std::make_unique<asio::io_context>(1));
    tcp::acceptor a(*g_loops[0], tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    a.listen(asio::socket_base::max_listen_connections);
    std::fprintf(stderr, "listening on http://127.0.0.1:%d\n", a.local_endpoint().port());
    Accept(a);
    std::vector<asio::executor_work_guard<asio::io_context::executor_type>> guards;
    for (auto& l : g_loops) guards.push_back(asio::make_work_guard(*l));
    std::vector<std::thread> threads;
    for (int i = 1; i < loops; ++i) threads.emplace_back([i] { g_loops[i]->run(); });
    g_loops[0]->run();
    for (auto& t : threads) t.join();
}
