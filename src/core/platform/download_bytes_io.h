#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>

class FileDialogs;
class QWidget;

// Asks for a path in the save dialog ("Save verification document") and writes the bytes there.
// True when a path was chosen and written, false when cancelled; a failed write throws PlainError.
QCoro::Task<bool> saveDownloadedBytes(FileDialogs& dialogs, QWidget* parent, QByteArray bytes, QString suggestedName);
