#pragma once

#include <QByteArray>

// For the simulated server: one CT08, Counter1, whose two channels count at constant rates, so
// that their values hold still from cycle to cycle.
inline const QByteArray constantCounterDrivers = "[Counter1]\nType=CT08\nChannels=Ch1, Ch2\n"
                                                 "[Counter1.Ch1]\nModel=constant\nRate=4000\n"
                                                 "[Counter1.Ch2]\nModel=constant\nRate=1000\n";

// For the monitor: its panels Fast (the parent) and Slow on those channels, counting 0.2 s:
// 800 and 200 counts of a full scale of 1000.
inline const QByteArray constantCounterModules
    = "ModuleNames=Fast, Slow\nMonitorCycle=200\n"
      "[Fast]\ntype=CT08\nid=1\ndriver=Counter1\nch=Ch1\nparent=1\nfull_scale=1000\n"
      "[Slow]\ntype=CT08\nid=2\ndriver=Counter1\nch=Ch2\nfull_scale=1000\n";
