#pragma once

#include <QImage>
#include <QString>

class QFont;

// What a trend's PNG export holds: the plot as drawn under a heading line that names the
// channel and the period shown, so that a picture passed on still says what it is. The
// heading is also the picture's "Title" text.
namespace TrendPicture {

// "<module> · <from> – <to>" in local time, the date written once when both ends share it.
QString heading(const QString &moduleName, qint64 fromMs, qint64 toMs);
QImage headed(const QImage &plot, const QString &heading, const QFont &font);

} // namespace TrendPicture
