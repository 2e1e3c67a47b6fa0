#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>

class FileDialogs;
class UrlLauncher;
class QWidget;

// Saving fetched bytes (bills, prescriptions, reports) through the save dialog, and opening links.

// A file name safe to propose in a save dialog: the last path component only, without
// separators, control characters or leading dots; "download" when nothing is left.
QString safeSuggestedFileName(const QString& suggested);

// Writes bytes to path, replacing any file there. Throws PlainError when the file cannot be written.
void writeBytesToFile(const QString& path, const QByteArray& bytes);

// Open the save dialog ("Save PDF Document" / "Save File") and return at once; a failed write is
// shown in the window's message bar since no caller waits for it.
void downloadPdfBytes(FileDialogs& dialogs, QWidget* parent, const QByteArray& bytes, const QString& suggestedName);
void downloadFileBytes(FileDialogs& dialogs, QWidget* parent, const QByteArray& bytes, const QString& suggestedName);

// Opens a web link in the external browser; reports whether it was opened. Only http and https
// links are opened.
bool openUrlInNewTab(UrlLauncher& launcher, const QString& link);
