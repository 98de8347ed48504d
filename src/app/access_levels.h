#pragma once

#include <vector>

#include <QObject>

#include "app/pass_phrases.h"
#include "common/controls.h"

class QLabel;
class QLineEdit;
class QTabWidget;

namespace soltara {

/// Which tab pages and channel labels a user sees. The level lives only in what is visible: it changes
/// on a login and is basic again at the next start. The service cycle works the same at every level.
class AccessLevels : public QObject
{
    Q_OBJECT

public:
    AccessLevels(const Controls& controls, const PassPhrases& phrases, QObject* parent = nullptr);

    /// Removes every page but "Main", then adds back the level's pages in their designed order.
    void applyLevel(AccessLevel level);

    /// Applies the level whose pass phrase equals the text of textBox_login; always clears the box.
    void button_login_Click();

protected:
    /// textBox_login_KeyDown: Enter logs in and is swallowed (no further handling, no beep).
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const PassPhrases& phrases_;
    QTabWidget* tabControl1_;
    QLineEdit* textBox_login_;
    std::vector<QWidget*> pages_;  // the fourteen pages after "Main", in their designed order
    std::vector<QLabel*> channelLabels_;
};

}  // namespace soltara
