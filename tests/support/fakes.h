#pragma once

// Test doubles of the desktop seams, recording what the application asked of them.

#include "core/platform/platform_services.h"
#include "core/services/chime_sound.h"

#include <QCoroTimer>
#include <QList>
#include <QTimer>
#include <QUrl>

#include <deque>
#include <optional>

class FakeUrlLauncher final : public UrlLauncher {
public:
    bool openExternal(const QUrl& url) override {
        opened.append(url);
        return accept && !refusedSchemes.contains(url.scheme());
    }
    QCoro::Task<bool> hasSchemeHandler(QString scheme) override {
        schemeQueries.append(scheme);
        co_return handledSchemes.contains(scheme);
    }
    QList<QUrl> opened;
    bool accept = true;
    QStringList handledSchemes;   // schemes with a registered application
    QStringList refusedSchemes;   // schemes whose links fail to open
    QStringList schemeQueries;
};

// Records the local files the application asked the desktop to open, with their bytes at that moment.
class FakeLocalFileOpener final : public LocalFileOpener {
public:
    bool openLocalFile(const QString& path) override;
    struct Opened {
        QString path;
        QByteArray bytes;
    };
    QList<Opened> opened;
    bool accept = true;
};

class FakeFileDialogs final : public FileDialogs {
public:
    QCoro::Task<QList<PickedFile>> pickFiles(QWidget*, const QString& title, const QStringList& extensions,
                                             bool multiple) override {
        pickRequests.append({title, extensions, multiple});
        QList<PickedFile> out;
        if (!picks.empty()) {
            out = picks.front();
            picks.pop_front();
        }
        co_return out;
    }
    QCoro::Task<std::optional<QString>> chooseSavePath(QWidget*, const QString& title,
                                                       const QString& suggestedName) override {
        saveRequests.append({title, suggestedName});
        // A dialog the user has not answered yet: the caller waits as it would for the real one.
        while (holdSave) {
            QTimer tick;
            tick.setSingleShot(true);
            tick.start(5);
            co_await tick;
        }
        co_return savePath;
    }

    struct PickRequest {
        QString title;
        QStringList extensions;
        bool multiple;
    };
    struct SaveRequest {
        QString title;
        QString suggestedName;
    };
    std::deque<QList<PickedFile>> picks;        // answers to pickFiles, in order; empty = cancelled
    std::optional<QString> savePath;            // answer to chooseSavePath; nullopt = cancelled
    bool holdSave = false;                      // while true, the save dialog stays unanswered
    QList<PickRequest> pickRequests;
    QList<SaveRequest> saveRequests;
};

class FakeClipboard final : public Clipboard {
public:
    void setText(const QString& text) override { value = text; }
    QString text() const override { return value; }
    QString value;
};

class FakeClock final : public Clock {
public:
    QDateTime nowUtc() const override { return current; }
    QDateTime current = QDateTime(QDate(2026, 12, 17), QTime(9, 0), Qt::UTC);
};

// Counts the chimes instead of sounding them.
class FakeChimeSound final : public ChimeSound {
public:
    void play() override { ++plays; }
    int plays = 0;
};
