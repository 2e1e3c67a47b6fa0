/*
 * Joins the path to VELMORA_SOURCE_DIR without checking that the file exists.
 */
#include "support/source_tree.h"

#include <QDir>

QString sourceTreePath(const QString& relativePath) {
    return QDir(QStringLiteral(VELMORA_SOURCE_DIR)).filePath(relativePath);
}
