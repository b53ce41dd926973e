/*
 * Examines the settings through the same reader functions that supply the configuration, and lists
 * what looks wrong as findings of section, key and problem. Checker's constructor groups the keys
 * by section and reads the two lists of names. run() then makes its passes: first over the keys as
 * written, then over the names, modules, levels, history and metrics as the readers understand
 * them. The passes append to one list, so their order is the order of the report. The settings
 * themselves are not changed.
 */
#include "config/ConfigCheck.h"

#include "config/AlertLevel.h"
#include "config/ConfigKeys.h"
#include "config/HistoryConfig.h"
#include "config/KnownKeys.h"
#include "config/MetricsConfig.h"
#include "config/ModuleConfig.h"
#include "config/NameDistance.h"
#include "config/ValueCheck.h"

#include <QMap>
#include <QSettings>

#include <algorithm>
#include <cmath>

namespace {

using KnownKeys::Scope;

const QString generalSection = QStringLiteral("General");
const QString levelsSection = QStringLiteral("Levels");

QString whereItBelongs(Scope scope)
{
    // Without a default case a compiler can warn when a new Scope has no text here; the return
    // after the switch serves values outside the enumerators.
    switch (scope) {
    case Scope::General:
        return QStringLiteral("[General]");
    case Scope::Levels:
        return QStringLiteral("[Levels]");
    case Scope::Module:
        return QStringLiteral("a module's section");
    case Scope::Level:
        return QStringLiteral("a level's section");
    }
    return QString();
}

// Six significant digits at most, and never in exponent form below 10^15: "1000000", "333333",
// "1.5".
QString shownNumber(double number)
{
    // The inner call rounds but may write an exponent: 1234567 becomes "1.23457e+06". Reading that
    // back and writing it with 15 digits gives "1234570".
    return QString::number(QString::number(number, 'g', 6).toDouble(), 'g', 15);
}

QStringList uniqueInOrder(const QStringList &names)
{
    // removeDuplicates keeps the first of equal strings, so the findings follow the order in which
    // names or problems first appeared.
    QStringList unique = names;
    unique.removeDuplicates();
    return unique;
}

// Serves for one run: run() appends to findings without emptying it first, so a second call on the
// same object would list everything twice.
class Checker
{
public:
    explicit Checker(const QSettings &settings)
        : settings(settings)
        , moduleNames(readModuleNames(settings))
        , levelNames(Convert::toList(settings.value(ConfigKeys::levelNames)))
    {
        // QSettings names the keys of [General] without a prefix, so a key with no slash belongs
        // there. Others split at the first slash: "A/b/c" is the key "b/c" of section "A".
        for (const QString &key : settings.allKeys()) {
            const int slash = key.indexOf(QLatin1Char('/'));
            if (slash < 0)
                sections[generalSection].append(key);
            else
                sections[key.left(slash)].append(key.mid(slash + 1));
        }
    }

    ConfigFindings run()
    {
        checkSections();
        checkNameList(generalSection, ConfigKeys::moduleNames, moduleNames);
        // The key of the level names carries its section in front, while a finding names section
        // and key apart; the key of the module names lies in [General] and has nothing to cut.
        checkNameList(levelsSection, KnownKeys::nameInSection(ConfigKeys::levelNames), levelNames);
        checkModules();
        checkLevels();
        checkHistory();
        checkMetrics();
        return findings;
    }

private:
    void add(const QString &section, const QString &key, const QString &problem)
    {
        findings.append({ section, key, problem });
    }

    // A name may stand in both lists; its section then has two scopes, and a key is known when
    // either has it. The two fixed sections are tested first, so a module called "Levels" does not
    // add the module's keys to that section. An empty result marks a section that belongs to no
    // listed name.
    QVector<Scope> scopesOf(const QString &section) const
    {
        if (section == generalSection)
            return { Scope::General };
        if (section == levelsSection)
            return { Scope::Levels };
        QVector<Scope> scopes;
        if (moduleNames.contains(section))
            scopes.append(Scope::Module);
        if (levelNames.contains(section))
            scopes.append(Scope::Level);
        return scopes;
    }

    void checkSections()
    {
        // QMap goes through the sections sorted by name, so these findings do not follow the order
        // of the file.
        for (auto it = sections.cbegin(); it != sections.cend(); ++it) {
            const QVector<Scope> scopes = scopesOf(it.key());
            if (scopes.isEmpty()) {
                // A stray section gets a single finding with an empty key; its keys are not
                // examined one by one.
                checkStraySection(it.key());
                continue;
            }
            for (const QString &key : it.value())
                checkKey(it.key(), key, scopes);
        }
    }

    void checkStraySection(const QString &section)
    {
        QString problem
            = QStringLiteral("no module or level of this name, so its keys are never read");
        // Both lists supply candidates, since nothing tells whether the section was meant for a
        // module or a level.
        const QString meant = closestName(section, moduleNames + levelNames);
        if (!meant.isEmpty())
            problem += QStringLiteral("; did you mean %1?").arg(meant);
        add(section, QString(), problem);
    }

    void checkKey(const QString &section, const QString &key, const QVector<Scope> &scopes)
    {
        // Keys of [General] are asked for without a prefix, just as allKeys() named them; with
        // "General/" in front QSettings would look in a different section.
        const QVariant value
            = settings.value(section == generalSection ? key : section + QLatin1Char('/') + key);
        // In a section that is both module and level, a key may be known to two scopes with
        // different kinds. The value is then judged by each, and uniqueInOrder drops a problem
        // that both report.
        QStringList problems;
        bool known = false;
        for (const Scope scope : scopes) {
            if (const KnownKeys::Key *entry = KnownKeys::find(scope, key)) {
                known = true;
                problems += valueProblems(entry->kind, value);
            }
        }
        if (!known) {
            add(section, key, unknownKeyProblem(section, key, scopes));
            return;
        }
        for (const QString &problem : uniqueInOrder(problems))
            add(section, key, problem);
    }

    QString unknownKeyProblem(const QString &section, const QString &key,
                              const QVector<Scope> &scopes) const
    {
        // This comes before the guess at a spelling: a key that exists elsewhere is written
        // correctly and merely misplaced. The section's own scopes have been searched by now, so a
        // hit points to another one.
        if (const KnownKeys::Key *entry = knownElsewhere(key))
            return QStringLiteral("not read in this section; it belongs in %1")
                .arg(whereItBelongs(entry->scope));
        // Only keys that this section could hold are candidates, so the suggestion is one that
        // would be read here.
        const QString meant = closestName(key, keysOf(scopes));
        if (meant.isEmpty())
            return QStringLiteral("unknown key");
        const bool fullScale = scopes.contains(Scope::Module)
            && meant == KnownKeys::nameInSection(ConfigKeys::moduleFullScale);
        return QStringLiteral("unknown key; %1did you mean %2?")
            .arg(fullScale ? misspeltFullScale(section, key) + QStringLiteral("; ") : QString(),
                 meant);
    }

    // A misspelt full scale is not read: the one in force stays, and every value reads as
    // many times smaller or larger than the one meant would make it.
    QString misspeltFullScale(const QString &module, const QString &key) const
    {
        // Called only for a section with the module scope, so the name is in the list and indexOf
        // does not give -1. For a name listed twice the first position counts.
        const double kept
            = readModuleConfig(settings, module, int(moduleNames.indexOf(module))).fullScale;
        QString effect = QStringLiteral("full scale stays %1").arg(shownNumber(kept));
        bool number = false;
        const double meant = settings.value(module + QLatin1Char('/') + key).toDouble(&number);
        // Both numbers have to be finite and above 0 before one is divided by the other; otherwise
        // the text ends with the full scale that stays. As values are divided by the full scale,
        // 1000 kept and 500 meant give "values read 2 times smaller than with 500".
        const bool comparable
            = number && std::isfinite(meant) && meant > 0.0 && std::isfinite(kept) && kept > 0.0;
        if (comparable && meant == kept)
            effect += QStringLiteral(", the same as with %1").arg(shownNumber(meant));
        else if (comparable)
            effect += QStringLiteral(": values read %1 times %2 than with %3")
                          .arg(shownNumber(kept > meant ? kept / meant : meant / kept),
                               kept > meant ? QStringLiteral("smaller") : QStringLiteral("larger"),
                               shownNumber(meant));
        return effect;
    }

    static const KnownKeys::Key *knownElsewhere(const QString &key)
    {
        const QVector<KnownKeys::Key> &all = KnownKeys::all();
        // The first entry of this name wins, so a key that several other scopes know is reported
        // with just one of them.
        const auto entry = std::find_if(all.cbegin(), all.cend(), [&](const KnownKeys::Key &known) {
            return known.name == key;
        });
        return entry == all.cend() ? nullptr : &*entry;
    }

    static QStringList keysOf(const QVector<Scope> &scopes)
    {
        QStringList keys;
        for (const KnownKeys::Key &entry : KnownKeys::all()) {
            if (scopes.contains(entry.scope))
                keys.append(entry.name);
        }
        return keys;
    }

    void checkNameList(const QString &section, const QString &key, const QStringList &names)
    {
        // Goes over the distinct names but counts in the whole list: A, B, A gives one finding,
        // that A is listed 2 times.
        for (const QString &name : uniqueInOrder(names)) {
            if (const int count = names.count(name); count > 1)
                add(section, key,
                    QStringLiteral("%1 is listed %2 times; each entry reads the same section")
                        .arg(quoted(name), QString::number(count)));
            // sections was built from keys, so a section heading with no key below it counts as
            // missing too.
            if (!sections.contains(name))
                add(section, key,
                    QStringLiteral("%1 has no section of its own; it takes every default")
                        .arg(quoted(name)));
        }
    }

    void checkModules()
    {
        // Keyed by cell and by driver: the first module found on each cell, whether a driver has a
        // parent among its modules, and the first module on each driver, under which a finding
        // about the driver is filed.
        QMap<QPair<int, int>, QString> cellOwners;
        QMap<QString, bool> driverHasParent;
        QMap<QString, QString> firstOnDriver;
        for (int index = 0; index < moduleNames.size(); ++index) {
            const QString &name = moduleNames.at(index);
            const ModuleConfig module = readModuleConfig(settings, name, index);
            // A second listing reads the same section and would repeat the same findings, so the
            // module's own checks run at the first one only.
            if (moduleNames.indexOf(name) == index)
                checkModule(module);

            const QPair<int, int> cell(module.cell.column, module.cell.row);
            const QString owner = cellOwners.value(cell);
            // The first module on a cell stays its owner: with A, B and C on one cell, B and C are
            // each reported against A. A name that meets itself again is passed over, as
            // checkNameList has already told of the double listing.
            if (owner.isEmpty())
                cellOwners.insert(cell, name);
            else if (owner != name)
                add(name, KnownKeys::nameInSection(ConfigKeys::modulePosition),
                    QStringLiteral("column %1, row %2 is also the cell of %3; the panels overlap")
                        .arg(QString::number(cell.first), QString::number(cell.second), owner));

            // Modules without a driver stay out of both maps; they would otherwise count as
            // sharing one device with an empty name.
            if (!module.driver.isEmpty()) {
                // One parent is enough, wherever it stands in the list: value() gives false for a
                // driver not seen before, and once true the entry stays true.
                driverHasParent[module.driver]
                    = driverHasParent.value(module.driver) || module.isParent;
                if (!firstOnDriver.contains(module.driver))
                    firstOnDriver.insert(module.driver, name);
            }
        }
        // This has to wait until the loop above is done, since the last module listed may be the
        // parent.
        for (auto it = driverHasParent.cbegin(); it != driverHasParent.cend(); ++it) {
            if (!it.value())
                add(firstOnDriver.value(it.key()),
                    KnownKeys::nameInSection(ConfigKeys::moduleDriver),
                    QStringLiteral("no module on %1 has parent=1, so nothing sets the device up or "
                                   "restarts its count")
                        .arg(quoted(it.key())));
        }
    }

    void checkModule(const ModuleConfig &module)
    {
        const QString fullScaleKey = KnownKeys::nameInSection(ConfigKeys::moduleFullScale);
        const double fullScale = module.fullScale;
        // Tested first because a NaN would fail both comparisons below and go unreported. Dividing
        // a finite value by infinity gives 0, dividing by NaN gives NaN, hence the two outcomes in
        // the text.
        if (!std::isfinite(fullScale))
            add(module.name, fullScaleKey,
                QStringLiteral("%1 is not finite; every value reads as 0 or as no number")
                    .arg(QString::number(fullScale)));
        else if (fullScale == 0.0)
            add(module.name, fullScaleKey,
                QStringLiteral("0 divides every value by zero; the readout shows only out-of-range "
                               "marks and dashes"));
        else if (fullScale < 0.0)
            add(module.name, fullScaleKey,
                QStringLiteral("%1 is negative; every positive value reads below 0")
                    .arg(QString::number(fullScale)));

        const QStringList knownTypes { QStringLiteral("CT08"), QStringLiteral("974") };
        // A missing type is no finding; only one that is given and not recognised is.
        if (!module.type.isEmpty() && !knownTypes.contains(module.type))
            add(module.name, KnownKeys::nameInSection(ConfigKeys::moduleType),
                QStringLiteral("%1 is neither CT08 nor 974 (letter case counts); the device gets "
                               "no set-up of its type")
                    .arg(quoted(module.type)));

        constexpr int shortestCountTime = 1000;
        // Concerns the parent alone, the module that sets the device up. The finding is filed
        // under [General], where the cycle is written, so the text has to name the module. A cycle
        // of 999 is reported, 1000 is not.
        if (module.type == QLatin1String("974") && module.isParent
            && module.monitorCycle < shortestCountTime)
            add(generalSection, ConfigKeys::monitorCycle,
                QStringLiteral("%1 is under %2, too short for the 974 counter of %3, whose count "
                               "preset counts whole seconds")
                    .arg(QString::number(module.monitorCycle), QString::number(shortestCountTime),
                         module.name));

        // A module without a section is reported as such; its missing keys say nothing more.
        if (!sections.contains(module.name))
            return;
        if (module.driver.isEmpty())
            add(module.name, KnownKeys::nameInSection(ConfigKeys::moduleDriver),
                QStringLiteral("missing; the panel talks to a driver with an empty name"));
        if (module.ch.isEmpty())
            add(module.name, KnownKeys::nameInSection(ConfigKeys::moduleChannel),
                QStringLiteral("missing; the channel address is %1")
                    .arg(quoted(module.chAddress())));
    }

    void checkLevels()
    {
        const AlertLevelTable table = readAlertLevelTable(settings);
        // Points into table.levels, which must not change while the loop runs.
        QVector<const AlertLevel *> earlier;
        for (int index = 0; index < table.levels.size(); ++index) {
            const AlertLevel &level = table.levels.at(index);
            // The table has one record for each listed name, in the same order, so the positions
            // compare directly. Without this test the second listing of a level would be reported
            // as lying wholly within its own band.
            if (levelNames.indexOf(level.Name) != index)
                continue;
            checkBlinking(level);
            checkOverlaps(level, earlier);
            earlier.append(&level);
        }
    }

    void checkBlinking(const AlertLevel &level)
    {
        // The record holds a cycle of 0 both when the key is missing and when 0 is written; only
        // contains() tells the two apart. The first is filed under the blinking key, the second
        // under the cycle.
        const auto has
            = [&](const QString &suffix) { return settings.contains(level.Name + suffix); };
        const QString cycleKey = KnownKeys::nameInSection(ConfigKeys::levelCycle);
        if (level.Brink && !has(ConfigKeys::levelCycle))
            add(level.Name, KnownKeys::nameInSection(ConfigKeys::levelBrink),
                QStringLiteral("blinks without %1; blinks every %2 ms")
                    .arg(cycleKey, QString::number(level.blinkInterval())));
        else if (level.Brink && level.Cycle <= 0)
            add(level.Name, cycleKey,
                QStringLiteral("%1 is no blink period; blinks every %2 ms")
                    .arg(QString::number(level.Cycle), QString::number(level.blinkInterval())));
        if (!level.Brink && has(ConfigKeys::levelColor2))
            add(level.Name, KnownKeys::nameInSection(ConfigKeys::levelColor2),
                QStringLiteral("not read, since Brink is not 1"));
        if (!level.Brink && level.EventWCycle)
            add(level.Name, KnownKeys::nameInSection(ConfigKeys::levelEventWCycle),
                QStringLiteral("has no effect, since the level does not blink (Brink is not 1)"));
    }

    void checkOverlaps(const AlertLevel &level, const QVector<const AlertLevel *> &earlier)
    {
        const QString rangeKey = KnownKeys::nameInSection(ConfigKeys::levelRange);
        for (const AlertLevel *first : earlier) {
            // The part that both bands share. Bands that merely touch, such as 0 to 5 and 5 to 10,
            // give low and high of 5 and are passed over, and so is a level whose own band is
            // empty or reversed.
            const double low = std::max(level.RangeLow, first->RangeLow);
            const double high = std::min(level.RangeHigh, first->RangeHigh);
            if (!(low < high))
                continue;
            // When the shared part is the whole band, nothing is left for this level: 2 to 4 after
            // 0 to 10. A band of 8 to 12 after 0 to 10 shares only 8 to 10. Earlier bands are
            // compared one at a time, so 2 to 8 after 0 to 5 and 5 to 10 gives two overlaps. The
            // names go into one arg() call, so a "%2" within a name stays as it is.
            if (low == level.RangeLow && high == level.RangeHigh)
                add(level.Name, rangeKey,
                    QStringLiteral("lies wholly within the band of %1, which is listed first and "
                                   "wins; %2 never matches")
                        .arg(first->Name, level.Name));
            else
                add(level.Name, rangeKey,
                    QStringLiteral("overlaps %1 from %2 to %3; %1 wins there (listed first)")
                        .arg(first->Name, QString::number(low), QString::number(high)));
        }
    }

    void checkHistory()
    {
        // Without the key the default applies, and there is no written number to judge.
        if (!settings.contains(ConfigKeys::history))
            return;
        // The limits are tested on the number as written, while the text also quotes the number in
        // force, so that the reader sees both.
        const int hours = HistoryConfig::writtenHours(settings);
        const int kept = HistoryConfig::readHours(settings);
        if (hours < HistoryConfig::fewestHours)
            add(generalSection, ConfigKeys::history,
                QStringLiteral("%1 hours is no history; keeps %2 hour")
                    .arg(QString::number(hours), QString::number(kept)));
        else if (hours > HistoryConfig::mostHours)
            add(generalSection, ConfigKeys::history,
                QStringLiteral("%1 hours is more than the %2 (a week) a history keeps; keeps %2")
                    .arg(QString::number(hours), QString::number(kept)));
    }

    void checkMetrics()
    {
        const QString &addressKey = ConfigKeys::metricsAddress;
        // Only a written address is examined; a port without one gives no finding here.
        if (!settings.contains(addressKey))
            return;
        const MetricsConfig metrics = readMetricsConfig(settings);
        // The raw value is handed over together with the address that was read from it, so a
        // problem can be told in terms of what is in force.
        for (const QString &problem :
             ipAddressProblems(settings.value(addressKey), metrics.address.toString()))
            add(generalSection, addressKey, problem);
        if (!metrics.enabled())
            add(generalSection, addressKey,
                QStringLiteral("has no effect, since %1 is 0; no metrics are served")
                    .arg(ConfigKeys::metricsPort));
    }

    // Held by reference: the settings have to outlive the Checker.
    const QSettings &settings;
    const QStringList moduleNames;
    const QStringList levelNames;
    QMap<QString, QStringList> sections; // the keys of each section, as the file has them
    ConfigFindings findings;
};

} // namespace

ConfigFindings checkConfiguration(const QSettings &settings)
{
    // One finding with an empty key stands for the whole file, and the Checker is not run:
    // findings about single keys would rest on a file that could not be parsed.
    if (settings.status() == QSettings::FormatError)
        return { { generalSection, QString(),
                   QStringLiteral("the file is not in INI format; every key takes its default") } };
    return Checker(settings).run();
}
