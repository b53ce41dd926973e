#include "config/IniSyntax.h"

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isLineBreak(char c)
{
    return c == '\n' || c == '\r';
}

// One line as QSettings reads it: where its text starts, its length, and where its first
// "=" outside quotes is (-1 when there is none).
struct LogicalLine
{
    int start = 0;
    int length = 0;
    int equals = -1;
};

// The next line from `pos` on, by QSettings' own rules: blanks and comment lines before it
// are skipped, quotes and a backslash carry it over line breaks, a ";" outside quotes ends it.
bool nextLine(const QByteArray &text, int &pos, LogicalLine &line)
{
    const int size = text.size();
    bool inQuotes = false;
    line.equals = -1;
    int start = pos;
    while (start < size && isSpace(text.at(start)))
        ++start;
    int i = start;
    while (i < size) {
        const char c = text.at(i++);
        if (c == '=') {
            if (!inQuotes && line.equals == -1)
                line.equals = i - 1;
        } else if (isLineBreak(c)) {
            if (i == start + 1) {
                ++start;
            } else if (!inQuotes) {
                --i;
                break;
            }
        } else if (c == '\\') {
            if (i < size) {
                const char escaped = text.at(i++);
                if (i < size && isLineBreak(escaped) && isLineBreak(text.at(i))
                    && escaped != text.at(i))
                    ++i;
            }
        } else if (c == '"') {
            inQuotes = !inQuotes;
        } else if (c == ';') {
            if (i == start + 1) {
                while (i < size && !isLineBreak(text.at(i)))
                    ++i;
                while (i < size && isSpace(text.at(i)))
                    ++i;
                start = i;
            } else if (!inQuotes) {
                --i;
                break;
            }
        }
    }
    pos = i;
    line.start = start;
    line.length = i - start;
    return line.length > 0;
}

// The number of the line at `offset`, counting CR LF, LF and a lone CR as one line break.
int lineNumber(const QByteArray &text, int offset)
{
    int number = 1;
    for (int i = 0; i < offset; ++i) {
        const bool crBeforeLf = i + 1 < text.size() && text.at(i + 1) == '\n';
        if (text.at(i) == '\n' || (text.at(i) == '\r' && !crBeforeLf))
            ++number;
    }
    return number;
}

QString shown(const QByteArray &line)
{
    constexpr int longest = 60;
    const QString text = QString::fromUtf8(line).simplified();
    return text.size() <= longest ? text : text.left(longest) + QChar(0x2026);
}

} // namespace

QVector<IniSyntaxError> iniSyntaxErrors(const QByteArray &text)
{
    QVector<IniSyntaxError> errors;
    // A UTF-8 byte order mark is no part of the first line.
    int pos = text.startsWith("\xef\xbb\xbf") ? 3 : 0;
    LogicalLine line;
    while (nextLine(text, pos, line)) {
        const QByteArray content = text.mid(line.start, line.length);
        const char first = content.at(0);
        QString problem;
        if (first == '[' && !content.contains(']'))
            problem = QStringLiteral("section header '%1' has no closing ']'").arg(shown(content));
        else if (first != '[' && line.equals < 0 && first != ';')
            problem = QStringLiteral("'%1' is neither key=value, a [section] header nor a "
                                     "comment")
                          .arg(shown(content));
        if (problem.isEmpty())
            continue;
        if (first == '#')
            problem += QStringLiteral(" (comments start with ';')");
        errors.append({ lineNumber(text, line.start), problem });
    }
    return errors;
}
