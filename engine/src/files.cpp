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
// On failure errno tells why (EISDIR for a folder, ENXIO for another file that is not a regular one).
int openRegular(const std::string& path, int flags, off_t* size) {
    int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) {
        const int err = errno;
        if (err == ENXIO) {  // a pipe with no reader, a device with nothing behind it
            log("files: %s is not a regular file; taken as missing", path.c_str());
        } else if ((flags & O_ACCMODE) != O_RDONLY) {  // a file that can't be read reads as empty
            log("files: can't write %s: %s", path.c_str(), std::strerror(err));
        }
        errno = err;
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        log("files: %s is not a regular file; taken as missing", path.c_str());
        ::close(fd);
        errno = S_ISDIR(st.st_mode) ? EISDIR : ENXIO;
        return -1;
    }
    // Reads and writes of the file itself block as usual.
    const int status = ::fcntl(fd, F_GETFL);
    if (status >= 0 && (status & O_NONBLOCK)) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
    if (size) *size = st.st_size;
    return fd;
}

// Has fill write the contents (synced to disk when sync), closes fd and logs a failure under
// path's name.
bool finishWrite(int fd, const std::string& path, const std::function<bool(int)>& fill, bool sync) {
    errno = 0;
    bool ok = fill(fd) && (!sync || ::fsync(fd) == 0);
    int err = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok) log("files: can't write %s: %s", path.c_str(), err ? std::strerror(err) : "the contents could not be made");
    return ok;
}

std::function<bool(int)> bytesOf(const void* data, size_t size) {
    return [data, size](int fd) { return writeFd(fd, data, size); };
}

}  // namespace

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

ReadResult read(const std::string& path, std::vector<uint8_t>& bytes, int* error) {
    bytes.clear();
    off_t size = 0;
    int fd = openRegular(path, O_RDONLY, &size);
    if (fd < 0) {
        const int err = errno;
        if (error) *error = err;
        return err == ENOENT ? ReadResult::missing : ReadResult::unreadable;
    }
    bytes.resize(static_cast<size_t>(size) + 1);  // one spare byte to see the end
    size_t got = 0;
    int failure = 0;
    for (;;) {
        if (got == bytes.size()) bytes.resize(bytes.size() * 2);  // the file grew meanwhile
        ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            failure = errno;
            log("files: can't read %s: %s", path.c_str(), std::strerror(failure));
            got = 0;
            break;
        }
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    bytes.resize(got);
    if (error) *error = failure;
    return failure ? ReadResult::unreadable : ReadResult::ok;
}

std::vector<uint8_t> readAll(const std::string& path) {
    std::vector<uint8_t> bytes;
    read(path, bytes);
    return bytes;
}

std::string readText(const std::string& path) {
    std::vector<uint8_t> bytes = readAll(path);
    return std::string(bytes.begin(), bytes.end());
}

bool writeAll(const std::string& path, const void* data, size_t size) {
    int fd = openRegular(path, O_WRONLY | O_CREAT | O_TRUNC, nullptr);
    if (fd < 0) return false;
    return finishWrite(fd, path, bytesOf(data, size), false);
}

bool writeAtomic(const std::string& path, const void* data, size_t size) {
    return writeAtomic(path, bytesOf(data, size));
}

bool writeAtomic(const std::string& path, const std::function<bool(int fd)>& fill) {
    // A new file of our own: whatever file was left under the temporary name (a killed write's
    // temporary, a link, a pipe) goes first, so nothing is followed or waited for.
    std::string temp = path + ".tmp";
    int fd = -1;
    if (::unlink(temp.c_str()) == 0 || errno == ENOENT) {
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    } else {
        // Not a file (a folder, most likely): it is not ours to remove, and it must not stop
        // every write for good, so a temporary of a name no one else has takes its place.
        log("files: %s is in the way (%s); writing %s through a temporary of another name", temp.c_str(),
            std::strerror(errno), path.c_str());
        temp += ".XXXXXX";
        fd = ::mkostemp(temp.data(), O_CLOEXEC);
        if (fd >= 0) ::fchmod(fd, 0644);
    }
    if (fd < 0) {
        log("files: can't write %s: can't make %s: %s", path.c_str(), temp.c_str(), std::strerror(errno));
        return false;
    }
    if (!finishWrite(fd, temp, fill, true)) {
        ::unlink(temp.c_str());
        return false;
    }
    // rename() replaces the name itself: a link there is replaced, not followed.
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        log("files: can't write %s: can't put %s in its place: %s", path.c_str(), temp.c_str(), std::strerror(errno));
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
