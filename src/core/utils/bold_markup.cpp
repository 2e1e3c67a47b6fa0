/*
 * Turns marked-up text into plain and bold pieces.
 */
#include "core/utils/bold_markup.h"

#include <QStringList>

namespace BoldMarkup {

QList<TextPiece> formatPieces(const QString& text) {
    QString clean = text;
    clean.remove(QLatin1Char('`'));
    const QStringList parts = clean.split(QStringLiteral("**"));
    QList<TextPiece> pieces;
    for (int i = 0; i < parts.size(); ++i) {
        // Empty pieces still advance i: "**a**" splits into "", "a", "", so "a" is bold.
        if (!parts[i].isEmpty()) pieces.append({parts[i], i % 2 == 1});
    }
    return pieces;
}

}  // namespace BoldMarkup
