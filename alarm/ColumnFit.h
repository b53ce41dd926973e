#pragma once

class QDockWidget;
class QTableView;

// A table's columns fitted to its rows while they come: once a dock is shown, every column
// to what is in view, and then, as rows come in, wider where the new rows need it. A flood of
// rows measures each new row once, not every row in view at each of them; a hidden table
// measures nothing.
namespace ColumnFit {

// Follows the view's model (set before) in `dock` for as long as the view lives.
void follow(QDockWidget *dock, QTableView *table);

} // namespace ColumnFit
