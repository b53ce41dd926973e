#pragma once

#include <QDialog>

class QDateTimeEdit;
class QSettings;

// "Shift report…" of the Alarms menu: asks for the period (FROM and TO, local times to the
// minute; the last eight hours at first), then for the file, and writes the report of the
// configured "Journal File". What goes wrong is said in a message box.
class ShiftReportDialog : public QDialog
{
    Q_OBJECT

public:
    ShiftReportDialog(const QSettings &settings, QWidget *parent);

    // The menu's action, owned by `window`, that opens the dialog.
    static QAction *action(const QSettings &settings, QWidget *window);

    void accept() override;

private:
    const QSettings &settings;
    QDateTimeEdit *from;
    QDateTimeEdit *to;
};
