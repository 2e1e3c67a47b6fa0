/*
 * Builds the text labels of the consultation rooms and puts the leave question, suspending the
 * caller until the alert is answered.
 */
#include "features/online_doctors/presentation/call_room_parts.h"

#include "core/widgets/dialogs.h"

#include <QLabel>

namespace CallRoom {

QLabel* label(const QString& text, QWidget* parent, const QColor& color, int px, bool bold) {
    auto* l = new QLabel(parent);
    l->setTextFormat(Qt::PlainText);
    l->setText(text);
    QFont f = l->font();
    f.setPixelSize(px);
    f.setBold(bold);
    l->setFont(f);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, color);
    l->setPalette(p);
    return l;
}

QCoro::Task<bool> askToLeave(QWidget* parent, QString text) {
    const int answer = co_await showAlert(parent, QStringLiteral("Leave Consultation?"), text,
                                          {{QStringLiteral("Stay in Call"), true}, {QStringLiteral("Leave Call"), false, true}});
    // The answer is compared with the button's place in the list above, counted from 0.
    co_return answer == 1;
}

}  // namespace CallRoom
