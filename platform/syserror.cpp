/*
 * Turns an errno value into operator text, giving related codes such as ENOSPC and EDQUOT one
 * message; 0 means no cause is known, so strerror's success text is avoided.
 */
#include "platform/syserror.h"

#include <cerrno>
#include <cstring>

namespace vz {

std::string SystemErrorText(int error) {
  switch (error) {
    case 0:
      return "неизвестная ошибка";
    case ENOSPC:
    case EDQUOT:
      return "на диске недостаточно места";
    case EACCES:
    case EPERM:
      return "нет прав доступа";
    case ENOENT:
    case ENOTDIR:
      return "файл или папка не существует";
    case EROFS:
      return "файловая система доступна только для чтения";
    default:
      return std::strerror(error);
  }
}

}  // namespace vz
