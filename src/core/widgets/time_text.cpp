/*
 * Limits a line edit to 12-hour times and repairs or steps its text. attach() gives the field two
 * helpers it owns: a validator that judges each edit, and an event filter that remembers the last
 * whole time and acts on focus loss and the arrow keys. Both decide what a whole time is with the
 * same pattern.
 */
#include "core/widgets/time_text.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTime>
#include <QValidator>

namespace {

const QRegularExpression& wholeTime() {
    static const QRegularExpression re(QStringLiteral("^(0[1-9]|1[0-2]):[0-5][0-9] (AM|PM)$"));
    return re;
}

// Every beginning of a whole time, the empty text included.
const QRegularExpression& beginning() {
    // "1" and "10:3" match as beginnings, while "13" and "10:7" match no branch, so that keystroke
    // is refused.
    static const QRegularExpression re(QStringLiteral(
        "^([01]?|0[1-9]|1[0-2]|(0[1-9]|1[0-2]):|(0[1-9]|1[0-2]):[0-5]|(0[1-9]|1[0-2]):[0-5][0-9] ?|"
        "(0[1-9]|1[0-2]):[0-5][0-9] [AP])$"));
    return re;
}

class TimeValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        input = input.toUpper();
        // Blanks around the time are ignored for the verdict only; the input keeps them.
        const QString time = input.trimmed();
        if (wholeTime().match(time).hasMatch()) return Acceptable;
        return beginning().match(time).hasMatch() ? Intermediate : Invalid;
    }
};

// Keeps the last whole time, puts it back when the field is left unfinished, and steps with the
// arrow keys.
class TimeKeeper : public QObject {
public:
    // The starting text may not be a time, so last_ is checked again before it is used.
    explicit TimeKeeper(QLineEdit* field) : QObject(field), field_(field), last_(field->text()) {
        connect(field, &QLineEdit::textChanged, this, [this](const QString& text) {
            if (TimeText::isTime(text)) last_ = text;
        });
        field->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A field that is being destroyed still sends its focus-out; by then it is no line edit.
        if (!qobject_cast<QLineEdit*>(watched)) return false;
        // An emptied field stays empty; only a started but unfinished time is replaced.
        if (event->type() == QEvent::FocusOut && !field_->hasAcceptableInput() && !field_->text().trimmed().isEmpty() &&
            TimeText::isTime(last_)) {
            field_->setText(last_);
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Up || key == Qt::Key_Down) {
                step(key == Qt::Key_Up ? 30 : -30);
                return true;
            }
        }
        return false;
    }

private:
    void step(int minutes) {
        const QString shown = field_->text().trimmed();
        // addSecs() wraps at midnight: Up on "11:45 PM" gives "12:15 AM". With no usable time at
        // all, stepping starts at 09:00 AM.
        QTime time = QTime::fromString(TimeText::isTime(shown) ? shown : last_.trimmed(), QLatin1String(TimeText::kFormat));
        if (!time.isValid()) time = QTime(9, 0);
        else time = time.addSecs(minutes * 60);
        field_->setText(time.toString(QLatin1String(TimeText::kFormat)));
        field_->selectAll();
    }

    QLineEdit* field_;
    QString last_;
};

}  // namespace

namespace TimeText {

void attach(QLineEdit* field) {
    field->setValidator(new TimeValidator(field));
    field->setInputMethodHints(Qt::ImhTime | Qt::ImhPreferUppercase);
    new TimeKeeper(field);
}

bool isTime(const QString& text) { return wholeTime().match(text.trimmed()).hasMatch(); }

}  // namespace TimeText
