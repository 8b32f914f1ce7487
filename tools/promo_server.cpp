// promo_server: the maker's promotions web service, played on this machine for trying the game.
//
//   promo_server [--root DIR] [--port N]
//
// Serves, from DIR (the sample folder tools/promo unless given):
//   GET /webservice/api/banner/6       DIR/banner.json       (the web poster's list)
//   GET /webservice/api/moregames/6    DIR/moregames.json    (the more-games list)
//   GET /webservice/api/singlegame/6   DIR/singlegame.json   (the new-game icon)
//   GET /pictures/NAME                 DIR/pictures/NAME     (.png, .jpg or .jpeg)
// Every "{base}" in a reply becomes the server's own URL, so the pictures the replies name are
// fetched from it. Files are read at each request: edit them while it runs. A missing file is a
// 404. It listens on 127.0.0.1 only, on port N (8765 unless given; 0: any free port), prints
// "promo_server: serving DIR at URL" once it listens, logs each request to stderr and runs until
// it gets SIGINT or SIGTERM. Exit codes: 0 stopped, 1 cannot listen, 2 bad arguments.
//
// The game is then run with --web-service URL (README, "Playing against the local promotions
// service").
#include <httplib.h>

#include <sys/socket.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

constexpr int kDefaultPort = 8765;

bool readFile(const std::filesystem::path& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    out = bytes.str();
    return true;
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

int usage(const char* why) {
    std::fprintf(stderr, "promo_server: %s\nusage: promo_server [--root DIR] [--port N]\n", why);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::filesystem::path root = TAMBERLUX_PROMO_ROOT;
    int port = kDefaultPort;
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        if (flag == "--help") {
            std::printf("usage: promo_server [--root DIR] [--port N]\n");
            return 0;
        }
        if (i + 1 >= argc) return usage(("missing value after " + flag).c_str());
        const std::string value = argv[++i];
        if (flag == "--root") {
            root = value;
        } else if (flag == "--port") {
            char* end = nullptr;
            const long n = std::strtol(value.c_str(), &end, 10);
            if (value.empty() || *end || n < 0 || n > 65535) return usage(("bad port " + value).c_str());
            port = int(n);
        } else {
            return usage(("unknown flag " + flag).c_str());
        }
    }
    std::error_code ec;
    if (!std::filesystem::is_directory(root, ec)) return usage(("no folder " + root.string()).c_str());

    httplib::Server server;
    // Address reuse only: a port that another server holds is refused, not shared.
    server.set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    std::string base;  // set once bound, before the first request is served

    auto reply = [&](const char* file) {
        return [&, file](const httplib::Request&, httplib::Response& res) {
            std::string body;
            if (!readFile(root / file, body)) {
                res.status = 404;
                res.set_content(std::string("no ") + file + "\n", "text/plain");
                return;
            }
            res.set_content(replaceAll(body, "{base}", base), "application/json");
        };
    };
    server.Get("/webservice/api/banner/6", reply("banner.json"));
    server.Get("/webservice/api/moregames/6", reply("moregames.json"));
    server.Get("/webservice/api/singlegame/6", reply("singlegame.json"));
    server.Get(R"(/pictures/([A-Za-z0-9_-][A-Za-z0-9_.-]*))", [&](const httplib::Request& req, httplib::Response& res) {
        const std::string name = req.matches[1];
        const std::string ext = std::filesystem::path(name).extension().string();
        const char* type = ext == ".png" ? "image/png" : (ext == ".jpg" || ext == ".jpeg") ? "image/jpeg" : nullptr;
        std::string body;
        if (!type || name.find("..") != std::string::npos || !readFile(root / "pictures" / name, body)) {
            res.status = 404;
            res.set_content("no picture " + name + "\n", "text/plain");
            return;
        }
        res.set_content(body, type);
    });
    server.set_logger([](const httplib::Request& req, const httplib::Response& res) {
        std::fprintf(stderr, "promo_server: %s %s -> %d\n", req.method.c_str(), req.path.c_str(), res.status);
    });

    int bound = port;
    if (port == 0) bound = server.bind_to_any_port("127.0.0.1");
    else if (!server.bind_to_port("127.0.0.1", port)) bound = -1;
    if (bound <= 0) {
        std::fprintf(stderr, "promo_server: cannot listen on 127.0.0.1:%d\n", port);
        return 1;
    }
    base = "http://127.0.0.1:" + std::to_string(bound);

    // The signals are taken by this thread alone (sigwait), not by the server's threads.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::thread listener([&] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::yield();
    std::printf("promo_server: serving %s at %s\n", root.string().c_str(), base.c_str());
    std::fflush(stdout);

    int signal = 0;
    sigwait(&stopSignals, &signal);
    server.stop();
    listener.join();
    return 0;
}
