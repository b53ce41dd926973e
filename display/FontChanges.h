#pragma once

#include <functional>

// Runs `forget` whenever the application's fonts change (a font added or taken away), for
// what is kept from drawing or measuring text: the same text may then come out otherwise.
// Without a GUI application there are no font changes to follow.
void forgetWhenFontsChange(std::function<void()> forget);

// Runs `forget` whenever a screen comes or goes or changes its logical resolution: text
// measured or drawn for a widget on it may then come out at another pixel size.
void forgetWhenScreensChange(std::function<void()> forget);
