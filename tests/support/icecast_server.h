#pragma once

// A real icecast2 server on loopback, owned by one test. It runs in the
// foreground from a config generated into a fresh temporary folder, and only
// the pid started for it is ever signalled. On Linux the test's own process
// starts it; a Windows test program under Wine has the test services host
// start it on the Linux side (support/service_messages.h).

#include <sys/types.h>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace skyflume::test {

struct IcecastOptions {
    std::string mount = "/stream";
    std::string sourceUser = "admin";  // the mount's own source login
    std::string sourcePassword = "tovrz";
    std::string generalSourcePassword = "general-source";  // user "source", any mount
    uint16_t fixedPort = 0;                                // 0: pick a free loopback port
    uint16_t relayFromPort = 0;  // relays `mount` from the server on this loopback port; 0: none
};

class IcecastServer {
public:
    explicit IcecastServer(IcecastOptions options = {});
    ~IcecastServer();  // kills the server and removes its folder
    IcecastServer(const IcecastServer&) = delete;
    IcecastServer& operator=(const IcecastServer&) = delete;

    // Starts the server and waits until it accepts connections. On failure
    // returns false and LastError() says why (including the server's log).
    // After Stop() or Kill() it starts again on the same port.
    bool Start();
    void Stop();  // SIGTERM, bounded wait (icecast2 takes about 2 s), SIGKILL
    void Kill();  // SIGKILL now: the server vanishes mid-stream
    bool Running();
    // The server's process, for a caller that holds it up (SIGSTOP) and lets
    // it go on (SIGCONT); -1 while none runs, and under Wine, where the
    // process runs on the Linux side.
    pid_t Pid() const;

    const IcecastOptions& Options() const { return options; }
    static std::string Host() { return "127.0.0.1"; }
    uint16_t Port() const { return port; }
    // Where a listener connects: http://127.0.0.1:PORT/stream
    std::string MountUrl() const;
    // Where FFmpeg sends as source: icecast://user:pass@127.0.0.1:PORT/stream
    std::string SourceUrl() const;
    const std::string& LastError() const { return lastError; }
    // The server's folder on the Linux side.
    std::string Folder() const;
    std::string ErrorLog() const;

    // Body of /status-json.xsl, empty if the server did not answer in time.
    std::string StatusJson() const;
    // Scalar fields of this mount's entry in the status JSON (server_name,
    // server_description, genre, server_url, server_type, listeners, ...);
    // nullopt while no source is on the mount.
    std::optional<std::map<std::string, std::string>> MountStatus() const;
    // Polls the status until a source is on the mount, or timeout.
    bool SourceConnected(std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;
    // Polls the status until the mount has no source, or timeout.
    bool SourceGone(std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;

private:
    // The server process with its folder, or the host's server for this program.
    struct Instance;

    IcecastOptions options;
    uint16_t port = 0;
    std::string lastError;
    std::unique_ptr<Instance> instance;
};

}  // namespace skyflume::test
