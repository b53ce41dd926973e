#pragma once

// Answers for the modal dialogs that the code under test opens and then waits in.

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>

#include <functional>
#include <memory>

// Runs `answer` on the next modal dialog of the given type once it is shown: the code under
// test waits inside that dialog meanwhile. Gives up by itself after a few seconds.
template<typename Dialog> void answerNextDialog(std::function<void(Dialog *)> answer)
{
    auto *poll = new QTimer;
    auto tries = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, [poll, tries, answer] {
        auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget());
        if (dialog && dialog->isVisible()) {
            poll->deleteLater();
            answer(dialog);
        } else if (++*tries > 500) {
            poll->deleteLater();
        }
    });
    poll->start(10);
}

// Puts `path` into the dialog's file name field. QFileDialog::selectFile leaves the field as
// it is while it has the focus, which it gets once the dialog's window is active (on a loaded
// machine, often before the dialog is answered): the focus is taken from it first.
inline void enterFileName(QFileDialog *dialog, const QString &path)
{
    if (QWidget *focused = dialog->focusWidget())
        focused->clearFocus();
    dialog->selectFile(path);
}

// Picks `path` in the next file dialog.
inline void chooseFile(const QString &path)
{
    answerNextDialog<QFileDialog>([path](QFileDialog *dialog) {
        enterFileName(dialog, path);
        static_cast<QDialog *>(dialog)->accept();
    });
}

// Picks `path` in the next file dialog, replacing a file that is there without asking, and
// reads what the message box that the code under test shows after it says into `said`.
inline void chooseFileAndReadMessage(const QString &path, QString *said)
{
    answerNextDialog<QFileDialog>([path, said](QFileDialog *dialog) {
        answerNextDialog<QMessageBox>([said](QMessageBox *box) {
            *said = box->text();
            box->accept();
        });
        dialog->setOption(QFileDialog::DontConfirmOverwrite);
        enterFileName(dialog, path);
        static_cast<QDialog *>(dialog)->accept();
    });
}
