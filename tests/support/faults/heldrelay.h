// A relay on 127.0.0.1 in front of a server's port that can be held: while
// held it passes nothing either way and takes no new connection (the kernel
// still accepts them), as a server that has stopped answering does, for this
// test's connections alone; released, it passes on what waited. It relays on
// a thread of its own, which ends with the object.
#pragma once

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <list>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

class HeldRelay {
public:
    explicit HeldRelay(int serverPort) : m_serverPort(serverPort)
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_in address = loopback(0);
        socklen_t length = sizeof address;
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
            || ::listen(m_listener, 16) != 0
            || ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0
            || ::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0)
            return;
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { relay(); });
    }
    ~HeldRelay()
    {
        m_ending = true;
        wake();
        if (m_thread.joinable())
            m_thread.join();
        for (Pair& pair : m_pairs) {
            ::close(pair.client);
            ::close(pair.server);
        }
        for (int fd : {m_listener, m_wake[0], m_wake[1]})
            if (fd >= 0)
                ::close(fd);
    }
    HeldRelay(const HeldRelay&) = delete;
    HeldRelay& operator=(const HeldRelay&) = delete;

    // 0 when no relay could be set up.
    int port() const { return m_port; }
    // From now on nothing passes, until release.
    void hold()
    {
        m_held = true;
        wake();
        // The relay thread may be passing bytes it read before: it is
        // held once it has gone back to its wait.
        std::unique_lock lock(m_passing);
    }
    void release()
    {
        m_held = false;
        wake();
    }

private:
    struct Pair {
        int client;
        int server;
        std::string toServer, toClient;   // read, not yet written on
        bool closed = false;
    };

    static sockaddr_in loopback(int port)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(uint16_t(port));
        return address;
    }
    void wake() { (void)!::write(m_wake[1], "x", 1); }

    void relay()
    {
        while (!m_ending) {
            std::vector<pollfd> watched{{m_wake[0], POLLIN, 0}};
            const bool held = m_held;
            if (!held) {
                watched.push_back({m_listener, POLLIN, 0});
                for (Pair& pair : m_pairs) {
                    watched.push_back({pair.client, short(pair.toServer.empty() ? POLLIN : 0), 0});
                    watched.push_back({pair.server, short(pair.toClient.empty() ? POLLIN : 0), 0});
                    if (!pair.toServer.empty())
                        watched.back().events |= POLLOUT;
                    if (!pair.toClient.empty())
                        watched[watched.size() - 2].events |= POLLOUT;
                }
            }
            ::poll(watched.data(), watched.size(), -1);
            char drop[64];
            while (::read(m_wake[0], drop, sizeof drop) > 0) {
            }
            if (held)
                continue;
            std::unique_lock lock(m_passing);
            if (m_held)
                continue;
            if (watched[1].revents & POLLIN)
                accept();
            size_t i = 2;
            for (Pair& pair : m_pairs) {
                if (i + 1 >= watched.size())
                    break;
                pass(pair, pair.client, pair.server, pair.toServer, watched[i].revents);
                pass(pair, pair.server, pair.client, pair.toClient, watched[i + 1].revents);
                i += 2;
            }
            m_pairs.remove_if([](const Pair& pair) {
                if (!pair.closed)
                    return false;
                ::close(pair.client);
                ::close(pair.server);
                return true;
            });
        }
    }

    void accept()
    {
        const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (client < 0)
            return;
        const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_in address = loopback(m_serverPort);
        if (server < 0 || ::connect(server, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            ::close(client);
            if (server >= 0)
                ::close(server);
            return;
        }
        ::fcntl(server, F_SETFL, ::fcntl(server, F_GETFL) | O_NONBLOCK);
        m_pairs.push_back({client, server, {}, {}});
    }

    // Reads from from into its buffer when it is empty, and writes what the
    // buffer holds on to to, as much as to takes now.
    static void pass(Pair& pair, int from, int to, std::string& buffer, short fromEvents)
    {
        if (buffer.empty() && (fromEvents & (POLLIN | POLLHUP | POLLERR))) {
            char chunk[65536];
            const ssize_t n = ::read(from, chunk, sizeof chunk);
            if (n > 0)
                buffer.assign(chunk, size_t(n));
            else if (n == 0 || (errno != EAGAIN && errno != EINTR))
                pair.closed = true;
        }
        if (!buffer.empty()) {
            const ssize_t n = ::send(to, buffer.data(), buffer.size(), MSG_NOSIGNAL);
            if (n > 0)
                buffer.erase(0, size_t(n));
            else if (n < 0 && errno != EAGAIN && errno != EINTR)
                pair.closed = true;
        }
    }

    int m_serverPort;
    int m_listener = -1;
    int m_wake[2] = {-1, -1};
    int m_port = 0;
    std::atomic<bool> m_held{false};
    std::atomic<bool> m_ending{false};
    std::mutex m_passing;   // held while bytes pass
    std::list<Pair> m_pairs;
    std::thread m_thread;
};
