#pragma once

#include <QApplication>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Qt's warnings about refused or reset sockets and odd settings would drown the fuzzer's own
// report; critical and fatal messages still go to standard error.
inline void quietMessages(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", qPrintable(text));
}

// The application object of a harness that builds widgets, from its LLVMFuzzerInitialize.
inline void startHeadlessApplication(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The plain event dispatcher: fewer layers between a socket and its notifier.
    qputenv("QT_NO_GLIB", "1");
    qInstallMessageHandler(quietMessages);
    // Never destroyed: Qt's headless platform plugin loses its screen when the application
    // goes, and the leak check at exit would report that.
    new QApplication(*argc, *argv);
}

// libFuzzer's two entry points for a harness whose Rig (a class with run(data, size)) needs
// the application: built once, after it, and kept for the life of the process.
#define PELUN_HEADLESS_FUZZER(Rig)                                                                 \
    static Rig *headlessRig = nullptr;                                                             \
    extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)                                   \
    {                                                                                              \
        startHeadlessApplication(argc, argv);                                                      \
        headlessRig = new Rig;                                                                     \
        return 0;                                                                                  \
    }                                                                                              \
    extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)              \
    {                                                                                              \
        headlessRig->run(data, size);                                                              \
        return 0;                                                                                  \
    }
