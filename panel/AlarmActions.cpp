/*
 * Fills a menu with the alarm actions of a channel and carries out the one that is picked. addTo()
 * reads the alarm's state when the menu is filled; the handlers run later, ask for a reason or
 * comment where one is needed, sign it and call the matching ChannelState method. Cancelling a
 * dialog changes nothing, and neither does a blank reason, whereas the comment on an
 * acknowledgement may be blank.
 */
#include "panel/AlarmActions.h"

#include "channel/ChannelState.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include <algorithm>

namespace AlarmActions {

// A limit of 1 hour offers 15 and 60; 3 hours offer 15, 60 and 180; 24 hours offer 15, 60, 240,
// 480 and 1440.
QList<int> shelveMinutes(int maxShelveHours)
{
    QList<int> offered;
    for (const int minutes : { 15, 60, 240, 480 }) {
        if (minutes <= maxShelveHours * 60)
            offered.append(minutes);
    }
    // The limit itself ends the list unless a fixed step equals it. The empty test comes first
    // because last() needs an element.
    if (offered.isEmpty() || offered.last() < maxShelveHours * 60)
        offered.append(maxShelveHours * 60);
    return offered;
}

QString durationText(int minutes)
{
    // The division in double keeps part of an hour: 90 gives "1.5 h", 60 gives "1 h".
    return minutes < 60 ? QObject::tr("%1 min").arg(minutes)
                        : QObject::tr("%1 h").arg(double(minutes) / 60.0);
}

namespace {

// "Shelve…": a duration and a reason, which is required.
void askShelve(ChannelState *state, const Signer &sign, int maxShelveHours, QWidget *parent)
{
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("shelveDialog"));
    dialog.setWindowTitle(QObject::tr("Shelve"));
    auto *form = new QFormLayout(&dialog);
    auto *duration = new QComboBox(&dialog);
    duration->setObjectName(QStringLiteral("shelveDuration"));
    for (const int minutes : shelveMinutes(maxShelveHours))
        duration->addItem(durationText(minutes), minutes);
    auto *reason = new QLineEdit(&dialog);
    reason->setObjectName(QStringLiteral("shelveReason"));
    form->addRow(QObject::tr("For"), duration);
    form->addRow(QObject::tr("Reason"), reason);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    form->addRow(buttons);
    QPushButton *ok = buttons->button(QDialogButtonBox::Ok);
    // Set by hand, as textChanged does not come for the empty text the field starts with.
    ok->setEnabled(false);
    QObject::connect(reason, &QLineEdit::textChanged, ok,
                     [ok](const QString &text) { ok->setEnabled(!text.trimmed().isEmpty()); });
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (dialog.exec() != QDialog::Accepted || reason->text().trimmed().isEmpty())
        return;
    // The item's data holds minutes, and 15 become 900000 ms. Widening to qint64 comes before the
    // product, which would overflow an int from 35792 minutes on.
    state->shelve(qint64(duration->currentData().toInt()) * 60'000, sign(reason->text().trimmed()));
}

void askOutOfService(ChannelState *state, const Signer &sign, QWidget *parent)
{
    bool ok = false;
    const QString reason
        = QInputDialog::getText(parent, QObject::tr("Take out of service"), QObject::tr("Reason"),
                                QLineEdit::Normal, QString(), &ok)
              .trimmed();
    // A blank reason counts as a cancel, since this dialog cannot disable its OK button as the
    // shelving one does.
    if (ok && !reason.isEmpty())
        state->takeOutOfService(sign(reason));
}

} // namespace

void acknowledge(ChannelState *state, const Signer &sign)
{
    // Calling an empty std::function throws, hence the default action. The other actions call
    // `sign` without this test and need one that is set.
    state->acknowledge(sign ? sign(QString()) : AlarmAction());
}

void acknowledgeWithComment(const QList<ChannelState *> &states, const Signer &sign,
                            QWidget *parent)
{
    const auto unacknowledged
        = [](const ChannelState *state) { return state->alarm().unacknowledged(); };
    if (std::none_of(states.cbegin(), states.cend(), unacknowledged))
        return;
    bool ok = false;
    const QString comment
        = QInputDialog::getText(parent, QObject::tr("Acknowledge"), QObject::tr("Comment"),
                                QLineEdit::Normal, QString(), &ok);
    if (!ok)
        return;
    for (ChannelState *state : states) {
        // Tested again for each alarm: the list may mix both kinds, and states can change while
        // the dialog runs its event loop.
        if (unacknowledged(state))
            state->acknowledge(sign(comment.trimmed()));
    }
}

void addTo(QMenu *menu, ChannelState *state, const Signer &sign, int maxShelveHours,
           QWidget *parent)
{
    const AlarmState now = state->alarm().state();
    // The handlers copy the signer, because the reference may be gone when the entry is picked.
    // With `parent` as context, a handler no longer runs once that widget is destroyed.
    QAction *plain = menu->addAction(QObject::tr("Acknowledge"), parent,
                                     [state, sign] { acknowledge(state, sign); });
    QAction *withComment
        = menu->addAction(QObject::tr("Acknowledge with comment…"), parent, [state, sign, parent] {
              acknowledgeWithComment({ state }, sign, parent);
          });
    plain->setEnabled(state->alarm().unacknowledged());
    withComment->setEnabled(state->alarm().unacknowledged());
    // A shelved alarm can only be unshelved here, one out of service gets no shelving entry, and
    // any other state can be shelved.
    if (now == AlarmState::Shelved) {
        menu->addAction(QObject::tr("Unshelve"), parent,
                        [state, sign] { state->unshelve(sign(QString())); });
    } else if (now != AlarmState::OutOfService) {
        menu->addAction(QObject::tr("Shelve…"), parent, [state, sign, maxShelveHours, parent] {
            askShelve(state, sign, maxShelveHours, parent);
        });
    }
    if (now == AlarmState::OutOfService) {
        menu->addAction(QObject::tr("Return to service"), parent,
                        [state, sign] { state->returnToService(sign(QString())); });
    } else {
        menu->addAction(QObject::tr("Take out of service…"), parent,
                        [state, sign, parent] { askOutOfService(state, sign, parent); });
    }
}

} // namespace AlarmActions
