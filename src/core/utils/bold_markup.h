#pragma once

#include <QList>
#include <QString>

// The light markup of assistant answers: "**" around bold text, backticks around names. Both
// chats show it the same way, so they split it here.
namespace BoldMarkup {

struct TextPiece {
    QString text;
    bool bold = false;
    bool operator==(const TextPiece&) const = default;
};

// The text split at every "**" (odd pieces bold, empty pieces left out), backticks removed.
QList<TextPiece> formatPieces(const QString& text);

}  // namespace BoldMarkup
