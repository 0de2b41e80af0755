#pragma once
// A grid's current row across a refill of its model: a model reset (a new
// table, rows removed, a sort) leaves the view without a current row, and the
// commands that work on it (Ctrl+Delete, the "List" menu) then find nothing.

class QAbstractItemView;

namespace app {

// From now on, after every reset of the view's model the row that was current
// stays current (the last row when the table got shorter), and selected when
// the view selects whole rows. A view without a current row stays without one.
void keepCurrentRow(QAbstractItemView& view);

} // namespace app
