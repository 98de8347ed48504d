#pragma once

#include <QObject>
#include <QString>

namespace soltara::lut {

/// What the lookup table feature shows and what the user has typed for it: the download's status,
/// progress and whether it may start or runs, channel 1's table status and hint, and the start
/// fields. The download and the execution control write it, the view shows it and fills the inputs;
/// every change is announced by `changed`.
class LookupTableState : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // The download.
    const QString& downloadInfo() const { return downloadInfo_; }
    void setDownloadInfo(const QString& text);
    /// Percent, 0 to 100.
    int downloadProgress() const { return downloadProgress_; }
    void setDownloadProgress(int percent);
    /// A successfully compiled table is loaded: "Download" may be used.
    bool downloadAllowed() const { return downloadAllowed_; }
    void setDownloadAllowed(bool allowed);
    /// A download runs: "Download" cancels it.
    bool downloading() const { return downloading_; }
    void setDownloading(bool running);

    // Channel 1's execution.
    const QString& tableStatus() const { return tableStatus_; }
    void setTableStatus(const QString& text);
    /// What the output settings lack for a table to run; empty when nothing.
    const QString& hint() const { return hint_; }
    void setHint(const QString& text);
    /// The start fields as typed: they are read when a start is carried out.
    const QString& tableToExecute() const { return tableToExecute_; }
    void setTableToExecute(const QString& text);
    const QString& executions() const { return executions_; }
    void setExecutions(const QString& text);

signals:
    void changed();

private:
    template <class T>
    void assign(T& field, const T& value)
    {
        if (field != value) {
            field = value;
            emit changed();
        }
    }

    QString downloadInfo_;
    int downloadProgress_ = 0;
    bool downloadAllowed_ = false;
    bool downloading_ = false;
    QString tableStatus_;
    QString hint_;
    QString tableToExecute_;
    QString executions_;
};

}  // namespace soltara::lut
