#include <engine/files.h>

#include <engine/log.h>

#include <SDL.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>

namespace engine::files {
namespace {

std::mutex g_mutex;
std::string g_writable;  // empty: not chosen yet
std::vector<std::string> g_assets;

std::string withSlash(std::string dir) {
    if (dir.empty() || dir.back() != '/') dir += '/';
    return dir;
}

std::string defaultWritablePath() {
    char* pref = SDL_GetPrefPath("quorvane", "tamberlux");
    if (!pref) {
        log("files: no per-user folder (%s); writing to the current folder", SDL_GetError());
        return withSlash(std::filesystem::current_path().string());
    }
    std::string dir = pref;
    SDL_free(pref);
    return withSlash(dir);
}

std::string parentFolder(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Opens path with flags when it is (or, with O_CREAT, becomes) a regular file; links are followed.
// The open itself never waits: a pipe without a peer or a device is refused like any other
// file that is not a regular one, with one log line. A read that can't open is -1 without one.
int openRegular(const std::string& path, int flags, off_t* size) {
    int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) {
        const int err = errno;
        if (err == ENXIO) {  // a pipe with no reader, a device with nothing behind it
            log("files: %s is not a regular file; taken as missing", path.c_str());
        } else if ((flags & O_ACCMODE) != O_RDONLY) {  // a file that can't be read reads as empty
            log("files: can't write %s: %s", path.c_str(), std::strerror(err));
        }
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        log("files: %s is not a regular file; taken as missing", path.c_str());
        ::close(fd);
        return -1;
    }
    // Reads and writes of the file itself block as usual.
    const int status = ::fcntl(fd, F_GETFL);
    if (status >= 0 && (status & O_NONBLOCK)) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
    if (size) *size = st.st_size;
    return fd;
}

bool writeFd(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = ::write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Writes the bytes (synced to disk when sync), closes fd and logs a failure under path's name.
bool finishWrite(int fd, const std::string& path, const void* data, size_t size, bool sync) {
    bool ok = writeFd(fd, data, size) && (!sync || ::fsync(fd) == 0);
    int err = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok) log("files: can't write %s: %s", path.c_str(), std::strerror(err));
    return ok;
}

}  // namespace

void setWritablePath(const std::string& dir) {
    std::string chosen;
    if (!dir.empty()) {
        std::error_code ec;
        std::filesystem::path p = std::filesystem::absolute(dir, ec);
        if (ec) p = dir;
        std::filesystem::create_directories(p, ec);
        if (ec) log("files: can't create writable folder %s: %s", p.c_str(), ec.message().c_str());
        chosen = withSlash(p.string());
    }
    std::lock_guard<std::mutex> lock(g_mutex);
    g_writable = chosen;
}

std::string getWritablePath() {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_writable.empty()) g_writable = defaultWritablePath();
    return g_writable;
}

void setAssetPaths(std::vector<std::string> dirs) {
    for (std::string& d : dirs) d = withSlash(std::move(d));
    std::lock_guard<std::mutex> lock(g_mutex);
    g_assets = std::move(dirs);
}

void addAssetPath(const std::string& dir) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_assets.push_back(withSlash(dir));
}

std::vector<std::string> getAssetPaths() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_assets;
}

std::string fullPathForAsset(const std::string& name) {
    if (!name.empty() && name.front() == '/') return name;
    std::vector<std::string> assets = getAssetPaths();
    for (const std::string& dir : assets) {
        if (exists(dir + name)) return dir + name;
    }
    std::string writable = getWritablePath() + name;
    if (exists(writable)) return writable;
    return assets.empty() ? name : assets.front() + name;
}

std::vector<std::string> pathsForAsset(const std::string& name) {
    std::vector<std::string> found;
    if (name.empty() || name.front() == '/') return found;
    for (const std::string& dir : getAssetPaths())
        if (exists(dir + name)) found.push_back(dir + name);
    if (std::string writable = getWritablePath() + name; exists(writable)) found.push_back(writable);
    return found;
}

int openForReading(const std::string& path) { return openRegular(path, O_RDONLY, nullptr); }

std::vector<uint8_t> readAll(const std::string& path) {
    std::vector<uint8_t> bytes;
    off_t size = 0;
    int fd = openRegular(path, O_RDONLY, &size);
    if (fd < 0) return bytes;
    bytes.resize(static_cast<size_t>(size) + 1);  // one spare byte to see the end
    size_t got = 0;
    for (;;) {
        if (got == bytes.size()) bytes.resize(bytes.size() * 2);  // the file grew meanwhile
        ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            log("files: can't read %s: %s", path.c_str(), std::strerror(errno));
            got = 0;
            break;
        }
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    bytes.resize(got);
    return bytes;
}

std::string readText(const std::string& path) {
    std::vector<uint8_t> bytes = readAll(path);
    return std::string(bytes.begin(), bytes.end());
}

bool writeAll(const std::string& path, const void* data, size_t size) {
    int fd = openRegular(path, O_WRONLY | O_CREAT | O_TRUNC, nullptr);
    if (fd < 0) return false;
    return finishWrite(fd, path, data, size, false);
}

bool writeAtomic(const std::string& path, const void* data, size_t size) {
    // A new file of our own: whatever was left under the temporary name (a killed write's
    // temporary, a link, a pipe) goes first, so nothing is followed or waited for.
    const std::string temp = path + ".tmp";
    ::unlink(temp.c_str());
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        log("files: can't write %s: %s", path.c_str(), std::strerror(errno));
        return false;
    }
    if (!finishWrite(fd, path, data, size, true)) {
        ::unlink(temp.c_str());
        return false;
    }
    // rename() replaces the name itself: a link there is replaced, not followed.
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        log("files: can't write %s: %s", path.c_str(), std::strerror(errno));
        ::unlink(temp.c_str());
        return false;
    }
    // The rename is durable once the folder is synced; the new file is in place either way.
    int dirFd = ::open(parentFolder(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::vector<std::string> listWritable() {
    std::vector<std::string> names;
    const std::string dir = getWritablePath();
    DIR* d = ::opendir(dir.c_str());
    if (!d) return names;
    while (dirent* e = ::readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        if (exists(dir + name)) names.push_back(std::move(name));
    }
    ::closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

bool removeFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

}  // namespace engine::files
