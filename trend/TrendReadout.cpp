/*
 * Turns the mouse position into lines of text and paints them in a box beside the mouse. The
 * bottom axis's scale map gives the time under the mouse and the time one pixel covers, and that
 * width sets how far values, gaps and marks may lie from it. The drawing asks for the box and the
 * text afresh, so both follow the current axis and histories. Either history may be null once
 * forgotten; textAt() checks both, and valueLines() relies on that check.
 */
#include "trend/TrendReadout.h"

#include "history/AlarmHistory.h"
#include "history/ChannelHistory.h"

#include <QDateTime>
#include <QPainter>
#include <qwt_plot.h>
#include <qwt_text.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

QString clockText(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("HH:mm:ss.zzz"));
}

// A display value to the thousandth: a ten-thousandth of full scale.
QString displayNumber(float value)
{
    return QString::number(double(value), 'f', 3);
}

// How far a row lies from a time: 0 within its span.
qint64 distance(const HistoryRow &row, qint64 ms)
{
    // For a row from 1000 to 1200, the time 900 is 100 away, 1100 is 0 and 1250 is 50.
    if (ms < row.firstMs)
        return row.firstMs - ms;
    return ms > row.lastMs ? ms - row.lastMs : 0;
}

} // namespace

TrendReadout::TrendReadout(QwtPlot *plot, const ChannelHistory *history,
                           const TrendChannel &channel)
    : QwtPlotPicker(plot->canvas())
    , history(history)
    , alarms(channel.alarms)
    , channel(channel)
{
    setTrackerMode(QwtPicker::AlwaysOn);
}

// A gap is drawn at least a pixel wide, and so is read out a pixel from the mouse; a value
// up to `reach` pixels away.
QStringList TrendReadout::valueLines(qint64 atMs, qint64 pixelMs) const
{
    // The first gap found ends the search, so a gap takes precedence over values that are also
    // within reach.
    for (const HistoryGap &gap : history->gaps(atMs - pixelMs, atMs + pixelMs)) {
        const QString until = gap.isOpen() ? tr("now") : clockText(gap.endMs);
        return { clockText(atMs), tr("no values: %1").arg(gapReasonText(gap.reason)),
                 tr("from %1 to %2").arg(clockText(gap.beginMs), until) };
    }
    const qint64 reachMs = reach * pixelMs;
    std::optional<HistoryRow> nearest;
    // The strict comparison keeps the earlier of two equally near rows in the order the history
    // gives them.
    for (const HistoryRow &row : history->rows(atMs - reachMs, atMs + reachMs)) {
        if (!nearest || distance(row, atMs) < distance(*nearest, atMs))
            nearest = row;
    }
    // Checked here whatever span the history returned; with no row near enough, the mouse's own
    // time stands alone.
    if (!nearest || distance(*nearest, atMs) > reachMs)
        return { clockText(atMs) };
    const HistoryRow &row = *nearest;
    QString value = tr("value %1").arg(displayNumber(row.last));
    // Levels count from 1, so level 2 is entry 1 of the list; 0 or a number beyond the list adds
    // no name.
    if (row.level > 0 && row.level <= channel.levels.levels.size())
        value += QStringLiteral(" · ") + channel.levels.levels.at(row.level - 1).Name;
    if (row.summary)
        value += tr(" (%1 to %2 in %n values)", nullptr, int(row.count))
                     .arg(displayNumber(row.min), displayNumber(row.max));
    QString raw = tr("raw %1").arg(QString::number(row.lastRaw, 'g', 10));
    if (!channel.unit.isEmpty())
        raw += QLatin1Char(' ') + channel.unit;
    // The time is that of the value read out, not the mouse's.
    return { clockText(row.lastMs), value, raw };
}

QString TrendReadout::textAt(const QPoint &position) const
{
    const QwtScaleMap map = plot()->canvasMap(QwtPlot::xBottom);
    const double ms = map.invTransform(position.x());
    const auto atMs = qint64(std::llround(ms));
    // Rounded up, so that a pixel covering 0.4 ms counts as 1 ms and the reach is still 6 ms
    // instead of shrinking to nothing.
    const auto pixelMs = qint64(std::ceil(std::abs(map.invTransform(position.x() + 1) - ms)));
    const qint64 reachMs = reach * pixelMs;
    QStringList lines = history ? valueLines(atMs, pixelMs) : QStringList { clockText(atMs) };
    if (alarms) {
        const QVector<AlarmMark> marks = alarms->between(atMs - reachMs, atMs + reachMs);
        for (int i = 0; i < std::min(int(marks.size()), marksNamed); ++i) {
            const AlarmMark &mark = marks.at(i);
            lines.append(tr("%1 %2 at %3")
                             .arg(mark.levelName, alarmMarkText(mark.kind), clockText(mark.atMs)));
        }
        // Five marks give three lines and "+2 more".
        if (marks.size() > marksNamed)
            lines.append(tr("+%n more", nullptr, int(marks.size()) - marksNamed));
    }
    return lines.join(QLatin1Char('\n'));
}

QwtText TrendReadout::trackerText(const QPoint &position) const
{
    QwtText text(textAt(position));
    text.setRenderFlags(Qt::AlignLeft | Qt::AlignTop);
    text.setColor(Qt::black);
    return text;
}

// Above and to the right of the mouse, or on the other side where the canvas ends, so that
// the box never covers what it reads out.
QRect TrendReadout::trackerRect(const QFont &font) const
{
    const QPoint at = trackerPosition();
    const QRect canvas = pickArea().boundingRect().toRect();
    // Without the mouse on the canvas the box is empty, which drawTracker() takes as nothing to
    // draw.
    if (at.x() < 0 || !canvas.contains(at))
        return QRect();
    const QSize size = trackerText(at).textSize(font).toSize() + QSize(2 * margin, 2 * margin);
    // A mouse at (100, 100) and a box of 80 by 40 put its top left corner at (108, 52). Each of
    // the two checks below moves the box along one axis only, so in the top right corner both
    // apply.
    QRect box(QPoint(at.x() + gapToMouse, at.y() - gapToMouse - size.height()), size);
    if (box.right() > canvas.right())
        box.moveRight(at.x() - gapToMouse);
    if (box.top() < canvas.top())
        box.moveTop(at.y() + gapToMouse);
    return box;
}

void TrendReadout::drawTracker(QPainter *painter) const
{
    const QRect box = trackerRect(painter->font());
    if (box.isEmpty())
        return;
    painter->save();
    painter->fillRect(box, QColor(255, 255, 255, 235));
    painter->setPen(QColor(60, 60, 60));
    // One less each way, because drawRect() with a one-pixel pen paints a pixel beyond the
    // rectangle's width and height.
    painter->drawRect(box.adjusted(0, 0, -1, -1));
    trackerText(trackerPosition()).draw(painter, box.adjusted(margin, margin, -margin, -margin));
    painter->restore();
}
