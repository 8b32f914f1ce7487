// files.h: the writable folder, the asset search path and whole-file reads and writes.
//
// Writable folder: where the game keeps what it writes (settings, downloaded pictures, photos).
// The host sets it from a flag; otherwise it is SDL's per-user folder for "quorvane"/"tamberlux".
// The folder is created when set, and getWritablePath() always ends with '/'.
//
// Assets: read-only folders searched in order. fullPathForAsset(name) gives an absolute name
// back unchanged; otherwise the first asset folder holding the file, else the writable folder if
// it holds it, else the first asset folder + name (so the caller's load fails and logs there).
//
// Reads and writes take paths as given (resolve asset names first). A missing or unreadable file
// reads as empty; read() tells the two apart. Only regular files are read or written in place (a link to one is followed):
// anything else under the name (a folder, a pipe, a device) is never waited for, is logged once
// per attempt and is taken as missing, so it reads as empty and writeAll() fails on it.
// writeAll() creates or truncates in place; writeAtomic() writes a new "<path>.tmp" in the same
// folder (whatever file had that name is removed first; a folder in the way is left alone and a
// temporary of a unique name "<path>.tmp.XXXXXX" is used instead), syncs it, renames it over the name and syncs
// the folder, so that a crash at any moment leaves either the old file or the new one, and a link
// or a pipe under the name is replaced, not followed; on failure the old file is left as it was,
// the temporary is removed and false is returned. Files the game keeps in the writable folder are
// written with writeAtomic(). One writer per path at a time. Failures are logged. Path settings
// may be read from any thread; the host sets them before the game starts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine::files {

// --- folders ---------------------------------------------------------------------------------
// An empty dir goes back to the default folder. The folder is created if it is missing.
void setWritablePath(const std::string& dir);
std::string getWritablePath();

void setAssetPaths(std::vector<std::string> dirs);
void addAssetPath(const std::string& dir);
std::vector<std::string> getAssetPaths();
std::string fullPathForAsset(const std::string& name);
// Every place on the search path that holds name as a regular file, in search order (the asset
// folders, then the writable folder): the first is fullPathForAsset's answer, the later ones the
// copies it hides. Empty for an absolute name or when no folder holds it.
std::vector<std::string> pathsForAsset(const std::string& name);

// --- whole files -----------------------------------------------------------------------------
// A descriptor open for reading (close-on-exec, blocking reads) when path names a regular file,
// else -1 (see above): for readers that take the file from a descriptor. The caller closes it.
int openForReading(const std::string& path);
std::vector<uint8_t> readAll(const std::string& path);
// The whole file into bytes: ok; missing when nothing has the name; unreadable when something
// has it that can't be read (no permission, a folder or another file that is not a regular one,
// a failed read), with the errno of the failure in *error. Logs as readAll() does.
enum class ReadResult { ok, missing, unreadable };
ReadResult read(const std::string& path, std::vector<uint8_t>& bytes, int* error = nullptr);
std::string readText(const std::string& path);

bool writeAll(const std::string& path, const void* data, size_t size);
inline bool writeAll(const std::string& path, const std::vector<uint8_t>& bytes) {
    return writeAll(path, bytes.data(), bytes.size());
}
inline bool writeAll(const std::string& path, std::string_view text) {
    return writeAll(path, text.data(), text.size());
}

bool writeAtomic(const std::string& path, const void* data, size_t size);
inline bool writeAtomic(const std::string& path, const std::vector<uint8_t>& bytes) {
    return writeAtomic(path, bytes.data(), bytes.size());
}
inline bool writeAtomic(const std::string& path, std::string_view text) {
    return writeAtomic(path, text.data(), text.size());
}
// The same, for a file written as it is made: fill writes the contents to the descriptor of the
// temporary and answers whether it could.
bool writeAtomic(const std::string& path, const std::function<bool(int fd)>& fill);
// Writes all size bytes to fd (a short write goes on, an interrupted one is retried).
bool writeFd(int fd, const void* data, size_t size);

// True when path names a regular file.
bool exists(const std::string& path);
// Names (not paths) of the regular files in the writable folder, sorted.
std::vector<std::string> listWritable();
bool removeFile(const std::string& path);

}  // namespace engine::files
