#include "app/WindowFit.h"

#include "display/DisplayLooks.h"
#include "display/aICDisp.h"

#include <QFont>
#include <QFontMetricsF>
#include <QLabel>
#include <QLayout>
#include <QMainWindow>
#include <QScreen>
#include <QScrollArea>
#include <QVector>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

// A hidden window lays itself out only when it is shown; this does it now, outside in, after
// the style sheets have given each widget its frames and fonts. The window's menu bar takes
// its height off the top first, as the window's layout does once it is shown.
void layOut(QMainWindow &window)
{
    window.ensurePolished();
    QRect area = window.rect();
    if (QWidget *menu = window.menuWidget()) {
        const int height = menu->heightForWidth(area.width());
        menu->setGeometry(area.left(), area.top(), area.width(),
                          height > 0 ? height : menu->sizeHint().height());
        area.setTop(menu->geometry().bottom() + 1);
    }
    window.layout()->setGeometry(area);
    for (QWidget *widget : window.findChildren<QWidget *>()) {
        if (QLayout *layout = widget->layout())
            layout->setGeometry(widget->testAttribute(Qt::WA_LayoutOnEntireRect)
                                    ? widget->rect()
                                    : widget->contentsRect());
    }
}

// The layouts between each display and the grid are asked again, as a size given to a
// widget of a hidden window reaches only the layout it lies in.
void setMinimumSizes(const QList<aICDisp *> &displays, const QVector<QSize> &sizes,
                     const QWidget *grid)
{
    for (int index = 0; index < displays.size(); ++index) {
        aICDisp *display = displays.at(index);
        display->setMinimumSize(sizes.at(index));
        for (QWidget *widget = display->parentWidget(); widget && widget != grid;
             widget = widget->parentWidget())
            widget->updateGeometry();
    }
}

} // namespace

// The readout scales the application's font until its main digits and the half-size extra
// digits fill the display (drawReadout), in whole points; the widest digits stand for every
// value.
QSize readableDisplaySize()
{
    const QFont font;
    const QFontMetricsF metrics(font);
    const double widest = 88.888;
    const QRectF reference(0.0, 0.0, 1000.0, 1000.0);
    const QRectF main
        = metrics.boundingRect(reference, Qt::AlignCenter, aICDisp::mainDigits(widest));
    const QRectF extra
        = metrics.boundingRect(reference, Qt::AlignCenter, aICDisp::extraDigits(widest));
    const double pairWidth = main.width() + extra.width() / extra.height() * main.height() * 0.5;
    const double digitHeight = metrics.tightBoundingRect(QStringLiteral("0")).height();
    // The fitted size is cut to whole points: the scale reaches the next whole point, and one
    // more for the rounding inside the fit.
    const double points = std::ceil(readableDigitPixels / digitHeight * font.pointSizeF());
    const double scale = (points + 1.0) / font.pointSizeF();
    return QSize(int(std::ceil(pairWidth * scale)), int(std::ceil(main.height() * scale)));
}

void fitWindowToPanels(QMainWindow &window, const QScrollArea &panels, const QLabel &statusLine,
                       const QStringList &statusTexts)
{
    // A window without panels keeps the form's size.
    const QScreen *screen = window.screen();
    const QList<aICDisp *> displays
        = panels.widget() ? panels.widget()->findChildren<aICDisp *>() : QList<aICDisp *>();
    if (!screen || displays.isEmpty())
        return;
    layOut(window);
    // What the window has around its panels: the menu, the margins and the status line.
    const QSize around = window.size() - panels.size();
    // The grid as large as its displays at the opening size, each display's minimum kept.
    QVector<QSize> minimums;
    QVector<QSize> opening;
    for (const aICDisp *display : displays) {
        minimums.append(display->minimumSize());
        opening.append(display->minimumSize().expandedTo(openingDisplaySize));
    }
    setMinimumSizes(displays, opening, panels.widget());
    QSize wanted = around + panels.widget()->minimumSizeHint();
    setMinimumSizes(displays, minimums, panels.widget());
    int statusWidth = 0;
    for (const QString &text : statusTexts)
        statusWidth = std::max(statusWidth, statusLine.fontMetrics().horizontalAdvance(text));
    statusWidth += 2 * statusLine.margin() + statusLine.contentsMargins().left()
        + statusLine.contentsMargins().right();
    wanted.setWidth(std::max(wanted.width(), window.width() - statusLine.width() + statusWidth));
    window.resize(wanted.boundedTo(screen->availableGeometry().size()).expandedTo(window.size()));
}
