/*
 * Reads a fixed-size record through a temporary buffer and hands it over once the whole file has
 * proved to have the expected length, so the caller's record is never left half filled.
 */
#include "settings/recordfile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include "platform/syserror.h"

namespace vz {

bool ReadExactFile(const std::filesystem::path& path, void* out, size_t size,
                   std::string& error, bool* openFailed) {
    if (openFailed) *openFailed = false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (openFailed) *openFailed = true;
        error = "Невозможно открыть файл " + path.string() + ": " + SystemErrorText(errno);
        return false;
    }
    // The spare byte exposes a longer file: with size 100, a file of 150 bytes ends the loop at
    // got 101, which differs from size.
    std::vector<char> buf(size + 1);
    size_t got = 0;
    bool ok = true;
    while (got < buf.size()) {
        const ssize_t n = ::read(fd, buf.data() + got, buf.size() - got);
        if (n < 0) {
            // A signal that arrived before any byte is no failure; the same read is repeated.
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    if (!ok) {
        error = "Ошибка чтения файла " + path.string() + ".";
        return false;
    }
    if (got != size) {
        error = "Файл " + path.string() + " имеет неверный размер (ожидается " +
                std::to_string(size) + " байт). Файл не загружен.";
        return false;
    }
    std::memcpy(out, buf.data(), size);
    return true;
}

}  // namespace vz
