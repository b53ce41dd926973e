#pragma once

#include <QString>
#include <QVector>

// One thing in a configuration that will not do what its writer most likely meant.
struct ConfigFinding
{
    QString section; // as in the file: General, Levels, or a module's or a level's name
    QString key; // empty when the finding is about the whole section
    QString problem;
};

using ConfigFindings = QVector<ConfigFinding>;

// "FILE: [section] key: problem", or "FILE: [section]: problem" without a key; one line, its
// control characters written as codes (printable()).
QString formatFinding(const QString &file, const ConfigFinding &finding);
