#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// What a list screen may show of its rows while it loads and reloads them. The screen keeps the
// rows; this object decides, load by load, whether they still answer what the user asked for:
//
// - Every load names the list it asks for with a key (the clinic, the scope and filters, the
//   case: whatever decides which rows are the answer). Only the reply of the latest load counts.
// - A load that fails while the rows on show answer the same key keeps them: a failed reload
//   never wipes what is on screen. The screen reports the failure as its own design asks (a
//   message bar, an error line, or nothing).
// - A load that fails while the rows belong to another key (an earlier filter, another clinic), or
//   before any load succeeded, drops them: the screen shows its failure page with "Try Again",
//   never an empty state and never rows of another question.
// - After a successful write the screen first brings its rows up to date with what the write did
//   (a sent cart is empty, a cancelled order is no longer waiting). When it cannot tell, it calls
//   invalidate(): a failed reload then drops the rows instead of showing the state before the
//   write as if it were still true.
class ListLoadState {
public:
    enum class View { Loading, Rows, Empty, Failure };
    enum class Failure { KeepRows, DropRows };

    // A screen whose first load starts after its first frame shows the progress from the start.
    explicit ListLoadState(bool loadingAtStart = false) : loading_(loadingAtStart) {}

    // A load of the list named `key` begins; the ticket identifies it.
    quint64 begin(const QString& key = {}) {
        pendingKey_ = key;
        loading_ = true;
        return ++latest_;
    }
    // Whether the reply of `ticket` may still change the screen: a later load (or reset) makes it stale.
    bool isLatest(quint64 ticket) const { return ticket == latest_; }

    // The latest load's reply is now the rows shown.
    void succeeded(quint64 ticket) {
        if (!isLatest(ticket)) return;
        loading_ = false;
        heldKey_ = pendingKey_;
        error_.reset();
    }

    // The latest load failed with `error`. The answer says whether the rows on show may stay;
    // DropRows means the screen must empty them.
    Failure failed(quint64 ticket, const QString& error) {
        if (!isLatest(ticket)) return Failure::KeepRows;
        loading_ = false;
        error_ = error;
        if (heldKey_ && *heldKey_ == pendingKey_) return Failure::KeepRows;
        heldKey_.reset();
        return Failure::DropRows;
    }

    // A write changed the list in a way the rows held cannot show; until the next successful load,
    // a failure drops them.
    void invalidate() { heldKey_.reset(); }

    // Forgets everything; a reply still on its way is stale when it arrives.
    void reset() {
        ++latest_;
        loading_ = false;
        heldKey_.reset();
        error_.reset();
    }

    bool isLoading() const { return loading_; }
    // Why the latest load failed; none after a success or a reset.
    const std::optional<QString>& error() const { return error_; }
    // The rows shown came from an earlier load, and the latest load of the same list failed.
    bool showsKeptRows() const { return error_.has_value() && heldKey_.has_value(); }
    // Whether rows of `key` are held (a success for it and no drop since).
    bool holds(const QString& key) const { return heldKey_ && *heldKey_ == key; }

    // What the screen shows: the progress while loading, else the rows it has, else the failure
    // page when the latest load failed, else its empty state.
    View view(bool hasRows) const {
        if (loading_) return View::Loading;
        if (hasRows) return View::Rows;
        if (error_) return View::Failure;
        return View::Empty;
    }

private:
    quint64 latest_ = 0;
    bool loading_ = false;
    QString pendingKey_;
    std::optional<QString> heldKey_;
    std::optional<QString> error_;
};
