#pragma once

#include <functional>

// Runs `forget` whenever the application's fonts change (a font added or taken away), for
// what is kept from drawing or measuring text: the same text may then come out otherwise.
// Without a GUI application there are no font changes to follow.
void forgetWhenFontsChange(std::function<void()> forget);
