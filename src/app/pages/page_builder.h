#pragma once

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QWidget>

// Small helpers that let each page read like its list of rows: a group box with a caption column, a
// value column ("Actual") and an entry column ("New"). All groups share the column widths, so the
// columns line up from one group to the next on a page.
namespace soltara::pages {

/// Dynamic property that holds the row caption of a value label or entry, and the caption of a tab
/// page while it is not in its tab control.
inline constexpr char kCaptionProperty[] = "caption";

enum class Headers { None, ActualNew };

/// Column widths of a page; the caption column grows with the group box.
struct Columns
{
    int caption = 200;
    int value = 88;
    int entry = 96;
};

QLabel* makeLabel(const QString& name, const QString& text, QWidget* parent = nullptr);
QLineEdit* makeTextBox(const QString& name, const QString& text = {}, QWidget* parent = nullptr);
/// A drop-down with a fixed list; `withEmptyItem` puts the "no change" item first.
QComboBox* makeComboBox(const QString& name, const QStringList& items, bool withEmptyItem,
                        QWidget* parent = nullptr);
QPushButton* makeButton(const QString& name, const QString& caption, QWidget* parent = nullptr);
QCheckBox* makeCheckBox(const QString& name, const QString& caption, bool checked, QWidget* parent = nullptr);
/// A tab page: its caption travels with it while the access level keeps it out of the tab control.
QWidget* makeTabPage(const QString& name, const QString& caption);

/// Widens `label` to show every text of `pattern` in its font, each '#' of the pattern standing for
/// any character of `alphabet`; a label already wide enough stays as it is.
void fitLabelToPattern(QLabel* label, const QString& pattern, const QString& alphabet);

/// "label_X" -> "textBox_X" / "comboBox_X".
QString entryName(const QString& labelName, const QString& prefix);

class RowGroup
{
public:
    RowGroup(const QString& title, Headers headers, const Columns& columns = {},
             const QString& objectName = {});

    QGroupBox* box() const { return box_; }
    QGridLayout* grid() const { return grid_; }

    /// Caption + value label (display row, initial "NA" unless stated).
    QLabel* display(const QString& caption, const QString& labelName,
                    const QString& initial = QStringLiteral("NA"));
    /// Caption + value label ("?") + text box named after the label.
    QLabel* text(const QString& caption, const QString& labelName);
    /// Caption + value label ("?") + drop-down named after the label: the empty "no change" item, then
    /// the entry's items (presentation/choice_items.cpp).
    QLabel* choice(const QString& caption, const QString& labelName);
    /// Caption + a text box in the value and entry columns, without a value label.
    QLineEdit* field(const QString& caption, const QString& name, const QString& initial = {});
    /// Caption + a drop-down in the value and entry columns.
    QComboBox* dropDown(const QString& caption, const QString& name, const QStringList& items,
                        bool withEmptyItem);
    /// Puts a widget into the entry column of the last row.
    void attach(QWidget* entry);
    /// A row of widgets spanning all columns.
    void span(QWidget* widget);
    void span(QLayout* layout);
    /// A line of explanatory text spanning all columns.
    QLabel* note(const QString& text);
    /// A caption on its own, e.g. a sub heading inside a group.
    QLabel* heading(const QString& text);

    int row() const { return row_; }

private:
    QLabel* caption(const QString& text);

    QGroupBox* box_;
    QGridLayout* grid_;
    Columns columns_;
    int row_ = 0;
};

/// The "Error Status" group (number, instance, parameter, description) that "Main" and "Monitor"
/// both show; `suffix` tells the two sets of labels apart ("" or "_2").
QGroupBox* makeErrorStatusGroup(const QString& suffix, const Columns& columns);

/// A page laid out in columns of group boxes, each column topped and left open at the bottom.
class PageColumns
{
public:
    PageColumns(QWidget* page, int columnCount, const QString& note = {});

    /// Adds a widget across all columns, above them.
    void addAcross(QWidget* widget);
    /// Adds a widget to the bottom of a column.
    void add(int column, QWidget* widget);
    void add(int column, RowGroup& group) { add(column, group.box()); }
    /// Closes the columns: each one keeps its groups at the top.
    void finish();

private:
    QVBoxLayout* outer_;
    QHBoxLayout* row_;
    std::vector<QVBoxLayout*> columns_;
};

}  // namespace soltara::pages
