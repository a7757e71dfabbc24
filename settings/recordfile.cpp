#include "settings/recordfile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/syserror.h"

namespace vz {

namespace {

std::string NameOf(const std::filesystem::path& path) { return path.filename().string(); }

}  // namespace

bool WriteFileAtomically(const std::filesystem::path& path, const void* data, size_t size,
                         std::string& error) {
    const std::filesystem::path dir =
        path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    std::string tmpl = (dir / ("." + NameOf(path) + ".XXXXXX")).string();
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0) {
        error = "Невозможно создать файл " + path.string() + ": " + SystemErrorText(errno);
        return false;
    }
    bool ok = true;
    int err = 0;
    const char* p = static_cast<const char*>(data);
    size_t left = size;
    while (ok && left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
            ok = false;
        } else {
            p += n;
            left -= static_cast<size_t>(n);
        }
    }
    if (ok && ::fchmod(fd, 0644) != 0) { err = errno; ok = false; }
    if (ok && ::fsync(fd) != 0) { err = errno; ok = false; }
    if (::close(fd) != 0 && ok) { err = errno; ok = false; }
    if (ok && std::rename(name.data(), path.c_str()) != 0) { err = errno; ok = false; }
    if (!ok) {
        ::unlink(name.data());
        error = "Невозможно сохранить файл " + path.string() + ": " + SystemErrorText(err);
        return false;
    }
    return true;
}

bool ReadExactFile(const std::filesystem::path& path, void* out, size_t size,
                   std::string& error, bool* openFailed) {
    if (openFailed) *openFailed = false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (openFailed) *openFailed = true;
        error = "Невозможно открыть файл " + path.string() + ": " + SystemErrorText(errno);
        return false;
    }
    std::vector<char> buf(size + 1);
    size_t got = 0;
    bool ok = true;
    while (got < buf.size()) {
        const ssize_t n = ::read(fd, buf.data() + got, buf.size() - got);
        if (n < 0) {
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
