#pragma once

#include "ui_Body.h"

#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

class Kovra;
class aIC;
class QSettings;
struct AlertLevelTable;

// The one window. Its constructor does the whole start-up: form, configuration, client,
// alert levels, one panel per module and, last, the connection to the server.
class Body : public QMainWindow, private Ui::Body
{
    Q_OBJECT

public:
    explicit Body(const QString &configFile);
    ~Body() override;

private:
    void initKovra();
    void initAlertLevels();
    void initPanels();
    void initSupervision();

    // Panels and displays hold plain pointers to the client and the level table, so the
    // destructor removes them before these members go.
    std::unique_ptr<Kovra> kovra;
    QString nodeName;
    QStringList moduleNames;
    std::unique_ptr<QSettings> settings;
    QVector<aIC *> panels; // owned by the central widget, in module order
    std::unique_ptr<AlertLevelTable> alertLevels;
};
