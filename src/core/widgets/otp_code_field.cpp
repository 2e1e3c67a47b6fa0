/*
 * Filters what enters a one-time code field instead of rejecting it: the validator rewrites text
 * and cursor in place and always answers Acceptable. QLineEdit therefore emits returnPressed for a
 * short or empty code too, and a listener to submitted() has to ask isComplete().
 */
#include "core/widgets/otp_code_field.h"

DigitsOnlyValidator::DigitsOnlyValidator(int maxDigits, QObject* parent) : QValidator(parent), maxDigits_(maxDigits) {}

// Pasting "12a 34" into an empty field leaves "1234" and moves the cursor from 6 to 4, the number
// of kept digits before it.
QValidator::State DigitsOnlyValidator::validate(QString& input, int& position) const {
    QString kept;
    kept.reserve(input.size());
    int keptBeforeCursor = 0;
    for (int i = 0; i < input.size(); ++i) {
        const QChar ch = input.at(i);
        // Only ASCII digits travel to the server; other scripts' digits are dropped too.
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9')) continue;
        // Digits past the limit fall off the end: typing 9 in front of "123456" gives "912345".
        if (kept.size() >= maxDigits_) break;
        kept.append(ch);
        if (i < position) ++keptBeforeCursor;
    }
    input = kept;
    position = qMin(keptBeforeCursor, static_cast<int>(kept.size()));
    return Acceptable;
}

OtpCodeField::OtpCodeField(QWidget* parent) : QLineEdit(parent) {
    setValidator(new DigitsOnlyValidator(kDigits, this));
    setAlignment(Qt::AlignCenter);
    setPlaceholderText(QStringLiteral("000000"));
    setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhNoPredictiveText | Qt::ImhSensitiveData);
    setEchoMode(QLineEdit::Normal);
    QFont f = font();
    f.setPixelSize(24);
    f.setWeight(QFont::Bold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 8);
    setFont(f);
    connect(this, &QLineEdit::returnPressed, this, &OtpCodeField::submitted);
}
