#pragma once

#include <QLineEdit>
#include <QValidator>

// Keeps only digits, at most maxDigits of them: other characters are dropped as they are typed
// or pasted instead of refusing the whole input.
class DigitsOnlyValidator : public QValidator {
    Q_OBJECT
public:
    explicit DigitsOnlyValidator(int maxDigits, QObject* parent = nullptr);
    State validate(QString& input, int& position) const override;
    int maxDigits() const { return maxDigits_; }

private:
    int maxDigits_;
};

// The field for a one-time code: digits only, at most six, large centred digits with wide
// spacing, shown in the clear. Enter emits submitted().
class OtpCodeField : public QLineEdit {
    Q_OBJECT
public:
    static constexpr int kDigits = 6;

    explicit OtpCodeField(QWidget* parent = nullptr);

    // The typed code with blanks around it removed.
    QString code() const { return text().trimmed(); }
    bool isComplete() const { return code().size() == kDigits; }

Q_SIGNALS:
    void submitted();
};
