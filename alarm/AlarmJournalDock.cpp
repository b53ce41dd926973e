/*
 * Shows the journal through a table that uses it directly as its model, so no rows are copied
 * here. The constructor wires the actions, the table and the column fitting; exportRows() hands
 * the save dialog a writer that reads the same journal.
 */
#include "alarm/AlarmJournalDock.h"

#include "alarm/ColumnFit.h"
#include "dialogs/SaveDialog.h"
#include "files/SaveToFile.h"
#include "journal/AlarmJournal.h"

#include <QAction>
#include <QHeaderView>
#include <QTableView>

AlarmJournalDock::AlarmJournalDock(AlarmJournal *journal, QWidget *parent)
    : QDockWidget(tr("Alarm journal"), parent)
    , journal(journal)
    , table(new QTableView(this))
    , exportJournal(new QAction(tr("Export journal…"), this))
{
    // QMainWindow::saveState() and restoreState() tell docks apart by this name, so changing it
    // loses the dock's place in a saved layout.
    setObjectName(QStringLiteral("alarmJournalDock"));
    toggleViewAction()->setObjectName(QStringLiteral("actionAlarmJournal"));
    toggleViewAction()->setShortcut(Qt::Key_F9);
    exportJournal->setObjectName(QStringLiteral("actionExportJournal"));
    connect(exportJournal, &QAction::triggered, this, &AlarmJournalDock::exportRows);

    table->setObjectName(QStringLiteral("alarmJournalView"));
    table->setModel(journal);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setWordWrap(false);
    // Row numbers would change with every new event on top.
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    // Comes after setModel(), because follow() connects to the model the table has at this moment.
    ColumnFit::follow(this, table);
    table->addAction(exportJournal);
    table->setContextMenuPolicy(Qt::ActionsContextMenu);
    setWidget(table);
}

void AlarmJournalDock::exportRows()
{
    // A pointer to const, so that the writer can read the journal but not change it.
    const AlarmJournal *rows = journal;
    SaveDialog::askAndWrite(this, tr("Export journal"),
                            SaveToFile::stampedName(tr("Alarm journal"), QStringLiteral("csv")),
                            tr("CSV files (*.csv)"),
                            [rows](QIODevice &device) { return rows->writeCsv(device); });
}
