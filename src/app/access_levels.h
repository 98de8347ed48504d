#pragma once

#include <optional>
#include <vector>

#include <QFutureWatcher>
#include <QObject>

#include "app/pass_phrases.h"
#include "common/controls.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace soltara {

/// Which tab pages and channel labels a user sees. The level lives only in what is visible: it changes
/// on a login and is basic again at the next start; the status strip names it. The service cycle
/// works the same at every level. A pass phrase is checked on a worker thread, because the hashes
/// take about a second; the window and the service cycle go on meanwhile, and the level is applied
/// here when the check is done. A wrong phrase is said in the status line.
class AccessLevels : public QObject
{
    Q_OBJECT

public:
    static constexpr const char* kWrongPhrase = "Wrong pass phrase";

    AccessLevels(const Controls& controls, const PassPhrases& phrases, QObject* parent = nullptr);

    /// Removes every page but "Main", then adds back the level's pages in their designed order, and
    /// names the level in label_AccessLevel.
    void applyLevel(AccessLevel level);

    /// "Basic", "Customer", "Full".
    static QString levelName(AccessLevel level);

    /// Starts checking the text of textBox_login against the pass phrases and clears the box; the
    /// level whose phrase it is gets applied when the check is done. Ignored while a check runs.
    void button_login_Click();

protected:
    /// textBox_login_KeyDown: Enter logs in and is swallowed (no further handling, no beep).
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyCheckedLevel();

    const PassPhrases& phrases_;
    QTabWidget* tabControl1_;
    QLineEdit* textBox_login_;
    QPushButton* button_login_;
    QLabel* label_status_;
    QLabel* label_AccessLevel_;
    QFutureWatcher<std::optional<AccessLevel>> check_;
    bool checking_ = false;
    bool checkingEmptyPhrase_ = false;
    QString statusBeforeWrongPhrase_;
    std::vector<QWidget*> pages_;  // the fourteen pages after "Main", in their designed order
    std::vector<QLabel*> channelLabels_;
};

}  // namespace soltara
