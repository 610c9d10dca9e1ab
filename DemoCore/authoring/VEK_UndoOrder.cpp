/*
 * Keeps two stacks of history names: a new step goes on the undo stack and empties the redo one,
 * and undoing or redoing moves the top name across, doing nothing when empty.
 */
#include "VEK_UndoOrder.h"

void UndoOrder::Made(History history)
{
    undo_.push_back(history);
    redo_.clear();
}

std::optional<UndoOrder::History> UndoOrder::NextUndo() const
{
    if (undo_.empty()) return std::nullopt;
    return undo_.back();
}

std::optional<UndoOrder::History> UndoOrder::NextRedo() const
{
    if (redo_.empty()) return std::nullopt;
    return redo_.back();
}

void UndoOrder::Undone()
{
    if (undo_.empty()) return;
    redo_.push_back(undo_.back());
    undo_.pop_back();
}

void UndoOrder::Redone()
{
    if (redo_.empty()) return;
    undo_.push_back(redo_.back());
    redo_.pop_back();
}
