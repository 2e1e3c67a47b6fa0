/*
 * Starts the queue with an already open gate, so the first save runs without waiting.
 */
#include "core/services/journal_save_queue.h"

JournalSaveQueue::JournalSaveQueue(QObject* parent) : QObject(parent), tail_(std::make_shared<JournalSaveGate>()) {
    tail_->open = true;
}
