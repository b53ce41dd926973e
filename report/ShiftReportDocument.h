#pragma once

#include <QImage>
#include <QString>

class QIODevice;
struct ShiftStatistics;

// The shift report as a document: its text as HTML, with the alarms per hour drawn as a bar
// chart, written as PDF (QPdfWriter, A4) or as an HTML file that holds its chart itself.
// Drawing text needs a QGuiApplication for the fonts.
namespace ShiftReportDocument {

// The report's HTML; the chart is the image at `chartSource`.
QString html(const ShiftStatistics &stats, const QString &journalPath, const QString &chartSource);
// The alarms entered in each hour of the period, as bars.
QImage chart(const ShiftStatistics &stats);

bool writePdf(QIODevice &device, const ShiftStatistics &stats, const QString &journalPath);
bool writeHtml(QIODevice &device, const ShiftStatistics &stats, const QString &journalPath);

// "45 s", "3 min 05 s", "2 h 07 min".
QString duration(qint64 ms);

} // namespace ShiftReportDocument
