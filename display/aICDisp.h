#pragma once

#include "ChCoord.h"
#include "ReadoutPainter.h"

#include <QColor>
#include <QFrame>
#include <QString>
#include <QVector>

class QMouseEvent;
class QPaintEvent;
class QPainter;
class QTimer;
class QWheelEvent;
struct AlertLevel;
struct AlertLevelTable;

// One channel at a glance: the latest value as a large readout and the last values as a
// trace, on the scale where the channel's full scale reads 10, over a background in the colour
// of the alert level that holds the value. A blinking level alternates its two colours on the
// display's timer and, when it asks for it, emits alert() on every blink.
class aICDisp : public QFrame
{
    Q_OBJECT

public:
    static constexpr int historyCapacity = 200;

    explicit aICDisp(QWidget *parent = nullptr);

    void setFullScale(double fullScale);
    void setModuleId(const QString &id);
    // The table is shared by every display and not owned; it must outlive the display.
    void setLevelTable(const AlertLevelTable *table);

    // Takes one raw channel value: normalised, kept in the history and shown.
    void pushValue(double raw);
    // The number of the first level that holds the normalised value v, or 0 when none does.
    // A match writes the level's EventOnActivated through eventOnActivated and starts or
    // stops blinking; no match leaves all of that as it was. colour, when given, receives
    // the colour to paint (white when nothing matches).
    int lookupLevel(double v, bool *eventOnActivated, QColor *colour = nullptr);

    // Whether a value has come at all: before the first one the display shows no reading.
    bool hasValue() const { return !history.isEmpty(); }
    // Why the shown value may no longer be the channel's ("disconnected", "12 s old");
    // empty while it is current.
    void setStaleReason(const QString &reason);
    // The last error answer about this channel, with the command it answers; empty when the
    // last answer was good.
    void setErrorText(const QString &text);

    // Readout texts of a display value: one decimal digit at the power of ten n; tens (or a
    // blank), units, point and tenths; hundredths and thousandths.
    static QString digitText(double v, int n);
    static QString mainDigits(double v);
    static QString extraDigits(double v);

signals:
    void alert();

private slots:
    void alarmCycle();
    void paintEvent(QPaintEvent *event) override;
    // The display takes no input, and mouse and wheel events over it go no further.
    void mouseMoveEvent(QMouseEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;

private:
    QColor blinkColour(const AlertLevel &level);
    void drawGrid(QPainter &painter);
    void drawTrace(QPainter &painter);

    int blinkPhase = 0;
    QTimer *blinkTimer;
    double fullScale = 1000000.0;
    double value = 0.0;
    QString moduleId;
    ChCoord coord;
    const AlertLevelTable *levelTable = nullptr;
    QVector<double> history;
    bool alertOnCycle = false;
    QString staleReason;
    QString errorText;
    ReadoutPainter readout { this };
};
