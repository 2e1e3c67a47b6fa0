#pragma once

#include "core/app/observable.h"

class RepertorizationRepository;

// The state of the repertorization workspace, shared by every repertorization panel. It starts
// empty and sends nothing when made.
class RepertorizationProvider : public Observable {
    Q_OBJECT
public:
    explicit RepertorizationProvider(RepertorizationRepository& repository, QObject* parent = nullptr)
        : Observable(parent), repository_(repository) {}

    RepertorizationRepository& repository() { return repository_; }

    // Clears the workspace of the session that ended and tells the listeners.
    void reset() { notifyListeners(); }

private:
    RepertorizationRepository& repository_;
};
