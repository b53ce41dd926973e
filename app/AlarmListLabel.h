#pragma once

#include <QLabel>
#include <QStringList>

// The unacknowledged alarms in the status line, most recent first, as many as its width
// holds, the rest counted: "Ramp High 09:04:37, Sine Alarm 09:04:12, +11 more". It needs no
// more room than the most recent and the count take, so that a flood never pushes what stands
// before it out of the window; the whole list is its tooltip.
class AlarmListLabel : public QLabel
{
    Q_OBJECT

public:
    explicit AlarmListLabel(QWidget *parent = nullptr);

    void setItems(const QStringList &items);
    const QStringList &items() const { return all; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // The most items, from the first, that fit `width` with the count of the others.
    QString fitting(int width) const;
    int textWidth(const QString &text) const;

    QStringList all;
};
