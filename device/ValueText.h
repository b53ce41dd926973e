#pragma once

#include <QString>

#include <optional>

class SMsg;

// What a value answer ("@GetValue") says. Its parameter is a value only when it is one finite
// number, read in the C locale after the blanks around it: "12abc", "1,5", "5 6", an empty
// parameter, "nan" and "inf" are not, and neither is a number that a zero byte cut short.
namespace ValueText {

std::optional<double> read(const SMsg &answer);

// "unreadable value 'abc'": the parameter as it came, shortened, with control characters
// (and the zero byte that cut it) written out, so that the note is one line of plain text.
QString unreadableNote(const SMsg &answer);

} // namespace ValueText
