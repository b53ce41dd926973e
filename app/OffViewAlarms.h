#pragma once

#include <QToolButton>
#include <QVector>

class AlarmBoard;
class QScrollArea;
class aIC;

// Panels in alarm that the scrolled grid does not show, counted by the edge they lie beyond:
// "↓2 →1 out of view", their names in the tooltip; a click scrolls to the most
// recent of them. Hidden while every panel in alarm is in view.
class OffViewAlarms : public QToolButton
{
    Q_OBJECT

public:
    // The panels are the session's and outlive this; they lie in `area`'s grid.
    OffViewAlarms(QScrollArea *area, const QVector<aIC *> &panels, const AlarmBoard *alarms,
                  QWidget *parent = nullptr);

    // The panels in alarm out of view, the most recent alarm first.
    QVector<aIC *> outOfView() const;

private:
    void review();

    QScrollArea *area;
    const QVector<aIC *> panels;
};
