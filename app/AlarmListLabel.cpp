#include "app/AlarmListLabel.h"

#include <QFontMetrics>
#include <QResizeEvent>

namespace {

QString more(int others)
{
    return QStringLiteral("+%1 more").arg(others);
}

QString listed(const QStringList &items, int shown)
{
    QStringList parts = items.mid(0, shown);
    if (shown < items.size())
        parts << more(items.size() - shown);
    return parts.join(QStringLiteral(", "));
}

} // namespace

AlarmListLabel::AlarmListLabel(QWidget *parent)
    : QLabel(parent)
{
    // Its place is kept while it is hidden: alarms coming and going do not lay the panels out
    // again, which would repaint every one of them at once.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    policy.setRetainSizeWhenHidden(true);
    setSizePolicy(policy);
    // Set off from the connection before it, which a flood may cut short.
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setAlignment(Qt::AlignBottom | Qt::AlignLeft);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    hide();
}

void AlarmListLabel::setItems(const QStringList &items)
{
    if (items == all)
        return;
    all = items;
    setVisible(!all.isEmpty());
    setToolTip(all.join(QLatin1Char('\n')));
    setText(fitting(width()));
    updateGeometry();
}

// Every alarm, where there is room for them; the most recent and the count of the others at
// the least, measured item by item.
QSize AlarmListLabel::sizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    int width = textWidth(QString());
    for (const QString &item : all)
        width += metrics.horizontalAdvance(item) + metrics.horizontalAdvance(QStringLiteral(", "));
    return QSize(width, QLabel::sizeHint().height());
}

QSize AlarmListLabel::minimumSizeHint() const
{
    return QSize(textWidth(listed(all, 1)), QLabel::minimumSizeHint().height());
}

void AlarmListLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    setText(fitting(event->size().width()));
}

// Measured item by item, so that a flood of alarms costs one measure each; the text found is
// measured whole, as kerning may make it a little wider than its parts.
QString AlarmListLabel::fitting(int width) const
{
    const QFontMetrics metrics = fontMetrics();
    const int separator = metrics.horizontalAdvance(QStringLiteral(", "));
    int used = textWidth(QString());
    int shown = 0;
    for (; shown < all.size(); ++shown) {
        used += (shown > 0 ? separator : 0) + metrics.horizontalAdvance(all.at(shown));
        const int others = all.size() - shown - 1;
        const int count = others > 0 ? separator + metrics.horizontalAdvance(more(others)) : 0;
        if (used + count > width)
            break;
    }
    while (shown > 0 && textWidth(listed(all, shown)) > width)
        --shown;
    return listed(all, shown);
}

int AlarmListLabel::textWidth(const QString &text) const
{
    const QMargins margins = contentsMargins();
    return fontMetrics().horizontalAdvance(text) + 2 * margin() + margins.left() + margins.right();
}
