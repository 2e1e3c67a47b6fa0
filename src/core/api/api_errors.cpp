/*
 * Turns caught exceptions and the JSON detail of an error reply into message text. Exception
 * pointers are rethrown to reach the object behind them, and structured details are flattened by a
 * recursive walk whose messages are then joined.
 */
#include "core/api/api_errors.h"

#include <QStringList>

QString errorText(const std::exception& e) {
    if (const auto* app = dynamic_cast<const AppError*>(&e)) return app->text();
    return QStringLiteral("Exception: ") + QString::fromUtf8(e.what());
}

QString errorText(std::exception_ptr e) {
    // Rethrowing a null pointer is undefined behaviour, so null ends here with an empty text.
    if (!e) return {};
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        return errorText(ex);
    } catch (...) {
        return QStringLiteral("Exception: unknown error");
    }
}

QString errorTextWithoutPrefix(std::exception_ptr e) {
    QString t = errorText(e);
    static const QString kPrefix = QStringLiteral("Exception: ");
    // Removes one leading prefix at most: "Exception: Exception: x" becomes "Exception: x".
    if (t.startsWith(kPrefix)) t.remove(0, kPrefix.size());
    return t;
}

bool AcceptedReplyError::is(std::exception_ptr failure) {
    if (!failure) return false;
    try {
        std::rethrow_exception(failure);
    } catch (const AcceptedReplyError&) {
        // Catching by reference also matches types derived from AcceptedReplyError.
        return true;
    } catch (...) {
        return false;
    }
}

namespace {

void collectMessages(const Json& value, QStringList& out) {
    if (value.is_array()) {
        for (const Json& entry : value) collectMessages(entry, out);
        return;
    }
    if (value.is_object()) {
        // A validation entry of the usual kind ({"loc": [...], "msg": "...", "type": "..."}) says
        // what is wrong in its message.
        for (const char* key : {"msg", "message", "detail"}) {
            const Json& message = json::at(value, key);
            // An empty or non-string value falls through to the next key, and after the last one
            // to the listing of all members.
            if (message.is_string() && !message.get_ref<const std::string&>().empty()) {
                out << json::text(message);
                return;
            }
        }
        for (auto it = value.begin(); it != value.end(); ++it) {
            QStringList inner;
            collectMessages(it.value(), inner);
            const QString key = QString::fromStdString(it.key());
            // {"email": ["too short", "taken"]} gives "email: too short, taken"; a member without
            // any text leaves just its key.
            out << (inner.isEmpty() ? key : key + QStringLiteral(": ") + inner.join(QStringLiteral(", ")));
        }
        return;
    }
    const QString text = json::text(value).trimmed();
    if (!text.isEmpty()) out << text;
}

}  // namespace

QString ApiException::detailText(const Json& detail) {
    if (!detail.is_array() && !detail.is_object()) return json::text(detail);
    QStringList messages;
    collectMessages(detail, messages);
    return messages.join(QStringLiteral("; "));
}

QString NetworkError::textFor(QString text, int code) {
    // Both codes share one fixed text; any other code keeps the text passed in.
    if (code == kRemoteHostClosed || code == kProxyConnectionClosed) return QString::fromLatin1(kConnectionLostText);
    return text;
}
