#pragma once
// Undoing and redoing what a user does to cells. A step keeps, before an
// edit, the blocks of cells the edit is about to change (values, formulas,
// formats and merges; for whole rows or columns their own settings too),
// packed small. Undoing the step puts them back and keeps what they
// replace, so that redoing it is the same exchange again. The workbooks
// then recalculate what reads those cells.

#include "xl/xl.h"

#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace xl {

class UndoStep {
public:
    UndoStep();
    ~UndoStep();
    UndoStep(UndoStep&&) noexcept;
    UndoStep& operator=(UndoStep&&) noexcept;

    // The cells of a block as they stand now, before the edit changes them.
    void keep(Worksheet& sheet, const RangeRef& block);
    // The workbook's defined names as they stand now.
    void keep_names(Workbook& book);
    bool empty() const;
    // True while everything kept still stands as it was kept: undoing the
    // step would change nothing.
    bool unchanged() const;
    // Memory the step holds.
    std::size_t bytes() const;

private:
    friend class UndoHistory;
    struct Kept;
    // Puts back what each part kept and keeps what was there instead, the
    // parts in reverse order (undo) or in order (redo). The first block.
    Range exchange(bool reverse);
    bool alive(Application& app) const;
    std::vector<Kept> kept_;
};

class UndoHistory {
public:
    // The steps kept; older ones are forgotten.
    static constexpr std::size_t depth = 100;

    explicit UndoHistory(Application& app) : app_(app) {}
    // A step done: it can be undone, and what was undone can no longer be
    // redone. An empty step is left out.
    void add(UndoStep step);
    bool can_undo() const { return !done_.empty(); }
    bool can_redo() const { return !undone_.empty(); }
    // The last step undone (redone): the cells it changed first, to be
    // selected. nullopt when there is none, or when a sheet it changed is
    // gone (then the history is cleared).
    std::optional<Range> undo();
    std::optional<Range> redo();
    void clear();
    std::size_t bytes() const;

private:
    std::optional<Range> move_step(std::deque<UndoStep>& from, std::deque<UndoStep>& to, bool reverse);
    Application& app_;
    std::deque<UndoStep> done_;
    std::deque<UndoStep> undone_;
};

}  // namespace xl
