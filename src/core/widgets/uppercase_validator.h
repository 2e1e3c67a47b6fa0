#pragma once

#include <QValidator>

// Folds whatever is typed or pasted into capitals, so a code is shown and sent the way the server
// stores it.
class UppercaseValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        input = input.toUpper();
        return Acceptable;
    }
};
