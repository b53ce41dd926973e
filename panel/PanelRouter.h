#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QVector>

class Kovra;
class SMsg;
class aIC;

// Takes the client's busy reports, value answers and other answers and hands each to the
// panels whose driver or channel address sent it, found in one look-up, in the order the
// panels were added. Every other panel would only have turned the line away, so a line costs
// the same with 400 panels as with one. The panels' slots still check the sender themselves.
class PanelRouter : public QObject
{
    Q_OBJECT

public:
    explicit PanelRouter(Kovra *kovra, QObject *parent = nullptr);

    // A configured panel; it must outlive the router.
    void add(aIC *panel);

private:
    using Panels = QVector<aIC *>;

    void busyReported(const SMsg &msg);
    void valueAnswered(const SMsg &msg);
    void otherAnswered(const SMsg &msg);

    QHash<QString, Panels> byDriver;
    QHash<QString, Panels> byChannel;
    // Both addresses of each panel, once, for the answers that either may concern.
    QHash<QString, Panels> byEither;
};
