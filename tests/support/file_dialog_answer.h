#pragma once

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QTimer>

namespace soltara::test {

/// Answers the next file dialog the program opens: notes the folder it opened in, then picks `file`
/// (a path) and accepts, or cancels when `file` is empty. Start it before the click that opens the
/// dialog; the click returns once the dialog is answered.
class FileDialogAnswer
{
public:
    explicit FileDialogAnswer(QString file = {}) : file_(std::move(file))
    {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr) {
                return;
            }
            timer_.stop();
            ++shown;
            openedIn = QDir(dialog->directory()).absolutePath();
            if (!file_.isEmpty()) {
                dialog->selectFile(file_);
            }
            QMetaObject::invokeMethod(dialog, file_.isEmpty() ? "reject" : "accept", Qt::QueuedConnection);
        });
        timer_.start();
    }

    int shown = 0;
    QString openedIn;  ///< absolute

private:
    QString file_;
    QTimer timer_;
};

}  // namespace soltara::test
