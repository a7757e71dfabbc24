#pragma once
// The validator of an edit that takes a whole number 0..max typed as digits:
// other characters are not taken, and a digit (or a paste) that would make
// the number exceed `max` is not taken either, but is refused with
// "Введите целое число от 0 до <max>." (shown after the key has been
// handled), so that a number too long is never cut to a shorter one
// without a word.
#include <QValidator>

namespace vz {

class DigitsValidator : public QValidator {
 public:
  DigitsValidator(int max, QObject* parent);
  State validate(QString& text, int& pos) const override;

 private:
  int max_;
};

}  // namespace vz
