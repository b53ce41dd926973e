#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QMenu;
class QWidget;
class ChannelState;
struct AlarmAction;

// What an operator does to one channel's alarm from its panel: acknowledge with a comment,
// shelve for a while, take out of service and back. Each asks what it needs in a small
// dialog and signs the action with `sign` (the operator's name and host, and the comment).
namespace AlarmActions {

using Signer = std::function<AlarmAction(const QString &comment)>;

// The shelving durations offered, in minutes, none longer than maxShelveHours.
QList<int> shelveMinutes(int maxShelveHours);
// "15 min", "1 h", "4 h".
QString durationText(int minutes);

// Adds "Acknowledge", "Acknowledge with comment…", "Shelve…" or "Unshelve", and "Take out of
// service…" or "Return to service" to `menu`, each enabled as the alarm's state allows.
void addTo(QMenu *menu, ChannelState *state, const Signer &sign, int maxShelveHours,
           QWidget *parent);
// Acknowledges the alarm, if it is unacknowledged, signed by `sign` (none: unsigned).
void acknowledge(ChannelState *state, const Signer &sign);
// Asks once for a comment and acknowledges with it every alarm of `states` that is
// unacknowledged; a cancel does nothing, and so does a list without one.
void acknowledgeWithComment(const QList<ChannelState *> &states, const Signer &sign,
                            QWidget *parent);

} // namespace AlarmActions
