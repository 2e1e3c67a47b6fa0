/*
 * Cleans the suggested name before the dialog sees it, and takes bytes and name by value so that
 * both outlast the wait for the user.
 */
#include "core/platform/download_bytes_io.h"

#include "core/platform/platform_services.h"
#include "core/utils/pdf_download_io.h"

QCoro::Task<bool> saveDownloadedBytes(FileDialogs& dialogs, QWidget* parent, QByteArray bytes, QString suggestedName) {
    const auto path = co_await dialogs.chooseSavePath(parent, QStringLiteral("Save verification document"),
                                                      safeSuggestedFileName(suggestedName));
    if (!path) co_return false;
    writeBytesToFile(*path, bytes);
    co_return true;
}
