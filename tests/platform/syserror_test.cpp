/*
 * Compares SystemErrorText with a table of errno values: related codes share one Russian phrase,
 * zero gives the unknown-error phrase, and EIO and EFBIG fall through to the system's own text.
 */
#include "platform/syserror.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace vz {
namespace {

TEST(SystemErrorText, RussianForTheErrorsOfTheOperatorSystemTextForTheRest) {
  struct Case {
    int error;
    std::string text;
  } cases[] = {
      {ENOSPC, "на диске недостаточно места"},
      {EDQUOT, "на диске недостаточно места"},
      {EACCES, "нет прав доступа"},
      {EPERM, "нет прав доступа"},
      {ENOENT, "файл или папка не существует"},
      {ENOTDIR, "файл или папка не существует"},
      {EROFS, "файловая система доступна только для чтения"},
      {0, "неизвестная ошибка"},
      {EIO, std::strerror(EIO)},
      {EFBIG, std::strerror(EFBIG)},
  };
  // Streaming the number names the failing row, since two rows can expect the same text.
  for (const Case& c : cases) EXPECT_EQ(SystemErrorText(c.error), c.text) << c.error;
}

}  // namespace
}  // namespace vz
