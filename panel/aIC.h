#pragma once

#include "ValueAge.h"
#include "ui_aIC.h"

#include <QString>
#include <QWidget>

class Kovra;
class SMsg;
class ValueTrail;
struct AlertLevelTable;
struct ModuleConfig;
struct PanelStatus;

// One channel panel: the module's name over its value display. It drives the counter's
// measuring cycle through the driver node, takes its channel's values and reports level
// alerts to "System". All of its work happens in slots driven by the client and the display.
class aIC : public QWidget, private Ui_aIC
{
    Q_OBJECT

public:
    aIC();

    // Connects the client's signals to this panel's slots; a null client is ignored.
    void setKovra(Kovra *kovra);
    // The module's settings: name label, addresses, type, parent role, full scale and cycle.
    void configure(const ModuleConfig &module);
    // The window's one level table, shared by every display.
    void setLevelTable(const AlertLevelTable *table);
    // The module's own background colour, in place of the window's.
    void setBackground(const QColor &colour);
    // The client's connection state in words, as the window shows it.
    void setConnectionState(const QString &state);
    // Run by the window's one timer and on every change of the connection: marks the display
    // stale while not logged in or when the value is older than staleAfterMs, and lets a
    // parent panel ask "IsBusy" again once valueTimeoutMs have passed without a value (0 turns
    // either off).
    void review(qint64 now, bool loggedIn, int staleAfterMs, int valueTimeoutMs);

    // The values behind the trace, with their arrival times; announces each value taken.
    const ValueTrail *values() const { return trail; }
    // What the tooltip tells about the panel, as it stands now.
    PanelStatus status() const;

private slots:
    void checkAlert(double v);
    void sendAlert();
    void kovraIsReady(Kovra *s);
    void changedIsBusy(const SMsg &msg);
    void ansGetValue(const SMsg &msg);
    void askEmitAlertLevel(const SMsg &msg);

private:
    void send(const QString &receiver, const QString &command, const QString &params = QString());
    // Keeps the value with its arrival time and level, and names the level on screen.
    void recordValue(const QString &rawText, double v);
    void startNextCount();
    // Error answers ("Er: ...") are shown until the next good value, never taken as values.
    void answerOther(const SMsg &msg);
    void showError(const SMsg &msg);

    bool isParent = false;
    Kovra *kovra = nullptr;
    QString id;
    QString driver;
    QString ch;
    QString chAddress;
    QString type;
    double fullScale = 0.0;
    int monitorCycle = 0;
    bool busy = false;
    int alertLevel = 0;
    double alertValue = 0.0;

    QString connectionState;
    QString lastError; // the last error answer with the command it answers; empty after a value
    const AlertLevelTable *levelTable = nullptr;
    ValueTrail *trail;
    ValueAge age;
};
