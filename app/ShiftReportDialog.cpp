/*
 * Asks for a period and a file and has the shift report written. The menu action opens the dialog
 * modally, and its OK button leads to accept(), which checks the period and the journal before it
 * asks for the file. Any failure or a cancelled file choice returns early and leaves the dialog
 * open with the times as entered.
 */
#include "app/ShiftReportDialog.h"

#include "dialogs/SaveDialog.h"
#include "report/ShiftReport.h"

#include <QAction>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QMessageBox>

namespace {

QDateTimeEdit *timeEdit(const QDateTime &time, QWidget *parent)
{
    auto *edit = new QDateTimeEdit(time, parent);
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm"));
    edit->setCalendarPopup(true);
    return edit;
}

} // namespace

ShiftReportDialog::ShiftReportDialog(const QSettings &settings, QWidget *parent)
    : QDialog(parent)
    , settings(settings)
{
    setWindowTitle(tr("Shift report"));
    QDateTime now = QDateTime::currentDateTime();
    // Drops the seconds, which the fields do not show but would still hold. At 14:37:42 the period
    // offered is 06:37 to 14:37.
    now.setTime(QTime(now.time().hour(), now.time().minute()));
    // Goes back across midnight with the date: at 05:10 it gives 21:10 of the day before.
    from = timeEdit(now.addSecs(-8 * 3600), this);
    from->setObjectName(QStringLiteral("shiftReportFrom"));
    to = timeEdit(now, this);
    to->setObjectName(QStringLiteral("shiftReportTo"));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &ShiftReportDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ShiftReportDialog::reject);
    auto *layout = new QFormLayout(this);
    layout->addRow(tr("From"), from);
    layout->addRow(tr("To"), to);
    layout->addRow(buttons);
}

QAction *ShiftReportDialog::action(const QSettings &settings, QWidget *window)
{
    auto *action = new QAction(tr("Shift report…"), window);
    action->setObjectName(QStringLiteral("actionShiftReport"));
    // `settings` is captured by reference and must outlive the action. With `window` as the
    // context, the connection ends when the window is destroyed.
    connect(action, &QAction::triggered, window, [&settings, window] {
        ShiftReportDialog dialog(settings, window);
        dialog.exec();
    });
    return action;
}

void ShiftReportDialog::accept()
{
    const QString title = tr("Shift report");
    // Equal times are refused too, as an empty period.
    if (to->dateTime() <= from->dateTime()) {
        QMessageBox::warning(this, title, tr("The period must end after it begins."));
        return;
    }
    const QString journal = ShiftReport::journalPath(settings);
    if (journal.isEmpty()) {
        QMessageBox::warning(this, title,
                             tr("The configuration names no \"Journal File\" to report from."));
        return;
    }
    const QString path = SaveDialog::askPath(this, title, ShiftReport::defaultOutput(),
                                             tr("PDF (*.pdf);;HTML (*.html)"));
    if (path.isEmpty())
        return;
    // An empty text means that the report was written.
    const QString failure = ShiftReport::write(journal, from->dateTime(), to->dateTime(), path);
    if (!failure.isEmpty()) {
        QMessageBox::warning(this, title, failure);
        return;
    }
    // The base class's version closes the dialog; a plain accept() would call this method again.
    QDialog::accept();
}
