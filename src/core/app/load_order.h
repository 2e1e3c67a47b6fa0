#pragma once

#include <QtGlobal>

// The order of overlapping loads of one kind. A poll may start while an earlier load still
// waits, and either reply may come first: a reply is applied unless the reply of a load started
// after it has already been applied. A slow reply is never dropped only because a newer request
// is on its way, so a server slower than the poll still shows its answers.
class LoadOrder {
public:
    quint64 begin() { return ++started_; }
    bool accept(quint64 turn) {
        if (turn < applied_) return false;
        applied_ = turn;
        return true;
    }
    bool isLatest(quint64 turn) const { return turn == started_; }
    // A load started after this one has been applied: its reply and its failure are moot.
    bool superseded(quint64 turn) const { return turn < applied_; }

private:
    quint64 started_ = 0;
    quint64 applied_ = 0;
};
