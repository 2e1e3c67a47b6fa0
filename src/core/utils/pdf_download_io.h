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

// Offers the save dialog ("Save PDF Document" / "Save File") and finishes once it is answered:
// true when the bytes were written to the chosen file, false when the dialog was cancelled. A
// failed write throws PlainError. Callers report the outcome only after it is known, so a
// message such as "PDF opened" never stands for a cancelled or failed save.
QCoro::Task<bool> downloadPdfBytes(FileDialogs& dialogs, QWidget* parent, QByteArray bytes, QString suggestedName);
QCoro::Task<bool> downloadFileBytes(FileDialogs& dialogs, QWidget* parent, QByteArray bytes, QString suggestedName);

// Opens a web link in the external browser; reports whether it was opened. Only http and https
// links are opened.
bool openUrlInNewTab(UrlLauncher& launcher, const QString& link);
