/*
 * Keeps a button that tells which panels in alarm are scrolled out of the view. Alarm changes and
 * scroll bar changes both lead to review(), which asks outOfView() for the list and rebuilds the
 * button's visibility, text and tooltip from it. Nothing is cached between calls: a click computes
 * the list again and scrolls to its first panel.
 */
#include "app/OffViewAlarms.h"

#include "channel/ChannelState.h"
#include "panel/aIC.h"
#include "session/AlarmBoard.h"

#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace {

// The panel's place in the view's coordinates.
QRect placeIn(const QWidget *view, const aIC *panel)
{
    // `view` must be an ancestor of the panel, as mapTo() requires. A panel scrolled off above or
    // to the left gets negative coordinates.
    return QRect(panel->mapTo(view, QPoint(0, 0)), panel->size());
}

bool inAlarm(const aIC *panel)
{
    // Every state but these three counts as in alarm.
    const AlarmState state = panel->channel()->alarm().state();
    return state != AlarmState::Normal && state != AlarmState::Shelved
        && state != AlarmState::OutOfService;
}

} // namespace

OffViewAlarms::OffViewAlarms(QScrollArea *area, const QVector<aIC *> &panels,
                             const AlarmBoard *alarms, QWidget *parent)
    : QToolButton(parent)
    , area(area)
    , panels(panels)
{
    setObjectName(QStringLiteral("offViewAlarms"));
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    setAutoRaise(true);
    // Hidden until a first signal leads to review(); the constructor does not call it.
    hide();
    connect(alarms, &AlarmBoard::changed, this, &OffViewAlarms::review);
    // The ranges change with the view's size, the values with its scrolling.
    for (const QScrollBar *bar : { area->horizontalScrollBar(), area->verticalScrollBar() }) {
        connect(bar, &QScrollBar::valueChanged, this, &OffViewAlarms::review);
        connect(bar, &QScrollBar::rangeChanged, this, &OffViewAlarms::review);
    }
    connect(this, &QToolButton::clicked, this, [this] {
        // Asked anew, as the list may have changed since the text was set. `this->area` is needed
        // below because the plain name would mean the constructor's parameter, which is not
        // captured.
        const QVector<aIC *> hidden = outOfView();
        if (!hidden.isEmpty())
            this->area->ensureWidgetVisible(hidden.first());
    });
}

QVector<aIC *> OffViewAlarms::outOfView() const
{
    const QRect view = area->viewport()->rect();
    QVector<aIC *> hidden;
    for (aIC *panel : panels) {
        // A panel that shows even partly intersects the view and is left out.
        if (inAlarm(panel) && !view.intersects(placeIn(area->viewport(), panel)))
            hidden.append(panel);
    }
    // The latest entry time comes first; panels with equal times keep their order in `panels`.
    std::stable_sort(hidden.begin(), hidden.end(), [](const aIC *a, const aIC *b) {
        return a->channel()->alarm().enteredMs() > b->channel()->alarm().enteredMs();
    });
    return hidden;
}

// Beyond the top or the bottom edge first, then beyond the left or the right.
void OffViewAlarms::review()
{
    const QVector<aIC *> hidden = outOfView();
    setVisible(!hidden.isEmpty());
    if (hidden.isEmpty())
        return;
    const QRect view = area->viewport()->rect();
    int counts[4] = {}; // above, below, left, right
    QStringList names;
    for (const aIC *panel : hidden) {
        const QRect place = placeIn(area->viewport(), panel);
        // Each panel counts for one edge, so one beyond a corner counts as above or below. With a
        // view from 0 to 599, a panel at -200 and 150 high has its bottom at -51 and counts as
        // above. The last case needs no test: what is hidden but not above, below or left lies to
        // the right.
        const int edge = place.bottom() < view.top() ? 0
            : place.top() > view.bottom()            ? 1
            : place.right() < view.left()            ? 2
                                                     : 3;
        ++counts[edge];
        names << panel->moduleName() + QLatin1Char(' ') + panel->channel()->alarm().label();
    }
    // In the order of `counts`, since one index serves both: counts of 1, 0, 0, 3 give "↑1 →3 out
    // of view".
    const QChar arrows[4] = { QChar(0x2191), QChar(0x2193), QChar(0x2190), QChar(0x2192) };
    QStringList edges;
    for (int edge = 0; edge < 4; ++edge) {
        if (counts[edge] > 0)
            edges << arrows[edge] + QString::number(counts[edge]);
    }
    setText(tr("%1 out of view").arg(edges.join(QLatin1Char(' '))));
    // The names are joined on after arg(), so a "%1" within a name stays as it is. The first name
    // is the panel a click goes to.
    setToolTip(tr("%1 in alarm, scrolled out of view (a click shows the most recent):\n")
                   .arg(hidden.size())
               + names.join(QLatin1Char('\n')));
}
