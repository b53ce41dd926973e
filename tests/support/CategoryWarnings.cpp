/*
 * Qt's message handler is a plain function without an object, so the static handler finds the
 * living counter through a file-level pointer.
 */
#include "CategoryWarnings.h"

namespace {

CategoryWarnings *current = nullptr;

} // namespace

CategoryWarnings::CategoryWarnings(const QByteArray &category)
    : category(category)
{
    // Set before the handler is installed, so that the first message already finds its object.
    current = this;
    previous = qInstallMessageHandler(&CategoryWarnings::handle);
}

CategoryWarnings::~CategoryWarnings()
{
    qInstallMessageHandler(previous);
    current = nullptr;
}

void CategoryWarnings::handle(QtMsgType type, const QMessageLogContext &context,
                              const QString &text)
{
    CategoryWarnings *self = current;
    if (!self)
        return;
    if (type == QtWarningMsg && self->category == context.category) {
        ++self->counted;
        self->lastText = text;
    }
    self->previous(type, context, text);
}
