#pragma once

#include <QString>

#include <memory>
#include <optional>

class QSettings;

// The device's small preferences (integers, texts, switches) in QSettings. The application keeps
// them in its own settings; a test hands an INI file so the user's settings are never touched.
class PreferenceStore {
public:
    explicit PreferenceStore(QString iniFile = {}) : iniFile_(std::move(iniFile)) {}

    std::unique_ptr<QSettings> open() const;
    // The stored whole number, or nothing when the key is absent or holds no whole number.
    std::optional<int> integer(const QString& key) const;
    // True once the store has taken the value.
    bool setInteger(const QString& key, int value);
    // The stored text, or nothing when the key is absent.
    std::optional<QString> text(const QString& key) const;
    bool setText(const QString& key, const QString& value);

private:
    QString iniFile_;
};
