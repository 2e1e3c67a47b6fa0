#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <initializer_list>
#include <optional>
#include <utility>

// One file of a multipart upload. A description without bytes is skipped.
struct MultipartFile {
    std::optional<QByteArray> bytes;
    QString fileName;                       // optional
    QString field = QStringLiteral("file"); // form field name
    QString contentType;                    // optional, e.g. "image/png"
};

// The text fields of a multipart upload, sent in the order given. A map converts to its fields in
// key order.
class MultipartFields {
public:
    MultipartFields() = default;
    MultipartFields(std::initializer_list<std::pair<QString, QString>> fields) : fields_(fields) {}
    // Implicit, so that callers may go on passing a map.
    MultipartFields(const QMap<QString, QString>& fields) {
        for (auto it = fields.cbegin(); it != fields.cend(); ++it) fields_.append({it.key(), it.value()});
    }
    void append(const QString& name, const QString& value) { fields_.append({name, value}); }
    const QList<std::pair<QString, QString>>& items() const { return fields_; }

private:
    QList<std::pair<QString, QString>> fields_;
};
