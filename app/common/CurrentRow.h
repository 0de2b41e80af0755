#pragma once
// A grid's current row across a refill of its model: a model reset (a new
// table, rows removed, a sort) leaves the view without a current row, and the
// commands that work on it (Ctrl+Delete, the "List" menu) then find nothing.

class QAbstractItemView;

namespace app {

// From now on, after every reset of the view's model the row that was current
// stays current (the last row when the table got shorter), or the first row
// when none was, as in a grid that always has a current cell; the row is
// selected when the view selects whole rows.
void keepCurrentRow(QAbstractItemView& view);

} // namespace app
