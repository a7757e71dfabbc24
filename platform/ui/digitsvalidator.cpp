/*
 * Rebuilds the number from the whole text on each call and refuses it at the first bad character
 * or excess digit; empty text is accepted.
 */
#include "platform/ui/digitsvalidator.h"

#include <QTimer>
#include <cstdio>

#include "platform/message.h"

namespace vz {

DigitsValidator::DigitsValidator(int max, QObject* parent) : QValidator(parent), max_(max) {}

QValidator::State DigitsValidator::validate(QString& text, int& pos) const {
  (void)pos;
  qint64 value = 0;
  for (QChar c : text) {
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return Invalid;
    value = value * 10 + (c.unicode() - '0');
    // Checking after each digit keeps a long paste from overflowing: with max 255, "2567" stops at
    // 256.
    if (value > max_) {
      // The program's own numbers fit: what is refused here was typed or pasted.
      char message[96];
      std::snprintf(message, sizeof message, "Введите целое число от 0 до %d.", max_);
      const std::string shown = message;
      QTimer::singleShot(0, const_cast<DigitsValidator*>(this),
                         [shown] { ShowMessage(shown, MsgIcon::Exclamation); });
      return Invalid;
    }
  }
  return Acceptable;
}

}  // namespace vz
