#pragma once

#include <QString>

// A start that cannot go on. The reason goes to standard error, and also into a message box
// when the program runs on a real display: started from a desktop menu, nobody reads its
// standard error. Headless runs, and the offscreen and minimal platforms that tests use, get
// no box, so that nothing waits for a click there. The exit status is 1 either way.
class StartFailure
{
public:
    // `headless`: the program was asked to run without a window.
    StartFailure(int &argc, char **argv, bool headless);

    // Tells `reason` and returns the exit status.
    int operator()(const QString &reason) const;

private:
    bool mayShowBox() const;

    int &argc;
    char **argv;
    const bool headless;
};
