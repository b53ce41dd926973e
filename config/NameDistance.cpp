/*
 * Finds the candidate nearest to a mistyped name by counting edits, and gives up when even the
 * nearest is too far off for its length.
 */
#include "config/NameDistance.h"

#include <QVector>

#include <algorithm>

namespace {

// Edits (insertions, deletions, substitutions, and swaps of two neighbouring letters, the
// commonest slip of all: "tpye") that turn a into b, no letter edited twice.
int editDistance(const QString &a, const QString &b)
{
    // Three rows of the distance table are enough: a swap looks back two rows, the other edits
    // one.
    QVector<int> beforePrevious(b.size() + 1);
    QVector<int> previous(b.size() + 1);
    QVector<int> current(b.size() + 1);
    for (int j = 0; j <= b.size(); ++j)
        previous[j] = j;
    for (int i = 1; i <= a.size(); ++i) {
        current[0] = i;
        for (int j = 1; j <= b.size(); ++j) {
            const int substitution = previous[j - 1] + (a.at(i - 1) == b.at(j - 1) ? 0 : 1);
            current[j] = std::min({ previous[j] + 1, current[j - 1] + 1, substitution });
            // For "tpye" and "type" this applies at i = j = 3: beforePrevious[1] is 0, so the swap
            // costs 1 instead of two substitutions.
            if (i > 1 && j > 1 && a.at(i - 1) == b.at(j - 2) && a.at(i - 2) == b.at(j - 1))
                current[j] = std::min(current[j], beforePrevious[j - 2] + 1);
        }
        std::swap(beforePrevious, previous);
        std::swap(previous, current);
    }
    return previous[b.size()];
}

} // namespace

QString closestName(const QString &name, const QStringList &candidates)
{
    QString closest;
    int best = 0;
    for (const QString &candidate : candidates) {
        const int distance = editDistance(name.toCaseFolded(), candidate.toCaseFolded());
        // A name of 4 letters tolerates 1 edit, one of 9 tolerates 3. On a tie the earlier
        // candidate stays.
        const int tolerated = std::max(1, int(candidate.size()) / 3);
        if (distance <= tolerated && (closest.isEmpty() || distance < best)) {
            closest = candidate;
            best = distance;
        }
    }
    return closest;
}
