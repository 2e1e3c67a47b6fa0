/*
 * Reads and writes single settings values through a QSettings opened anew for each call, so no
 * handle is kept between calls.
 */
#include "core/storage/preference_store.h"

#include <QSettings>

std::unique_ptr<QSettings> PreferenceStore::open() const {
    if (iniFile_.isEmpty()) return std::make_unique<QSettings>();
    return std::make_unique<QSettings>(iniFile_, QSettings::IniFormat);
}

std::optional<int> PreferenceStore::integer(const QString& key) const {
    const QVariant value = open()->value(key);
    if (!value.isValid()) return std::nullopt;
    bool ok = false;
    // An INI file gives values back as strings: "42" converts to 42, while "abc" clears ok and
    // reads as nothing.
    const int number = value.toInt(&ok);
    if (!ok) return std::nullopt;
    return number;
}

bool PreferenceStore::setInteger(const QString& key, int value) {
    auto settings = open();
    settings->setValue(key, value);
    // setValue only changes the copy in memory; sync writes it out, so the status read next covers
    // the write too.
    settings->sync();
    return settings->status() == QSettings::NoError;
}

std::optional<QString> PreferenceStore::text(const QString& key) const {
    const QVariant value = open()->value(key);
    if (!value.isValid()) return std::nullopt;
    return value.toString();
}

bool PreferenceStore::setText(const QString& key, const QString& value) {
    auto settings = open();
    settings->setValue(key, value);
    settings->sync();
    return settings->status() == QSettings::NoError;
}
