#pragma once

#include <QDockWidget>

class AlarmJournal;
class QAction;
class QTableView;

// "Alarm journal": the journal in a table, newest on top, in a dock of the main window.
// toggleViewAction() shows and hides it (F9), and exportAction() writes the journal to a CSV
// file the operator picks ("Export journal…", also in the table's context menu). Shortcuts
// work only for actions that belong to a widget of the window that is shown, so the window
// adds both actions to its menu or to itself.
class AlarmJournalDock : public QDockWidget
{
    Q_OBJECT

public:
    explicit AlarmJournalDock(AlarmJournal *journal, QWidget *parent = nullptr);

    QAction *exportAction() const { return exportJournal; }
    QTableView *view() const { return table; }

private:
    void exportRows();

    AlarmJournal *journal;
    QTableView *table;
    QAction *exportJournal;
};
