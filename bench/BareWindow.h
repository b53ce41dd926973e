#pragma once

#include <QMainWindow>
#include <QString>

#include <memory>

struct AlertLevelTable;

// The floor of the monitor's start-up: the window with the same panels, read from the same
// configuration, built bare. A panel is a label over a value display in one layout, with no
// style sheet, no nested frames and no client.
class BareWindow : public QMainWindow
{
public:
    explicit BareWindow(const QString &configFile);
    ~BareWindow() override;

private:
    std::unique_ptr<AlertLevelTable> levels;
};
