/*
 * Supplies the widgets and layout helpers that the page functions build on. `RowGroup` fills a
 * three-column grid of caption, value and entry, with `row_` as the next free row, and
 * `PageColumns` stacks the groups in side-by-side columns. A page function calls `makeTabPage()`,
 * creates a `PageColumns` on the result, fills and adds its groups, and calls `finish()` last.
 * Widgets are mostly created without a parent and get one when they enter a layout that belongs to
 * a widget.
 */
#include "app/pages/page_builder.h"

#include <algorithm>

#include "presentation/choice_items.h"

namespace soltara::pages {

QLabel* makeLabel(const QString& name, const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    // Named labels show device and file text: never markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLineEdit* makeTextBox(const QString& name, const QString& text, QWidget* parent)
{
    auto* box = new QLineEdit(text, parent);
    box->setObjectName(name);
    return box;
}

QComboBox* makeComboBox(const QString& name, const QStringList& items, bool withEmptyItem, QWidget* parent)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(name);
    combo->setEditable(false);
    // The blank goes first and so becomes the initial selection, which leaves nothing chosen. The
    // items then sit one index higher: `items[0]` is at 1.
    if (withEmptyItem) {
        combo->addItem(QString());
    }
    combo->addItems(items);
    return combo;
}

QPushButton* makeButton(const QString& name, const QString& caption, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    // In a dialog a push button is auto-default, so Enter in a text box could press it; this turns
    // that off.
    button->setAutoDefault(false);
    return button;
}

QCheckBox* makeCheckBox(const QString& name, const QString& caption, bool checked, QWidget* parent)
{
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    box->setChecked(checked);
    return box;
}

QWidget* makeTabPage(const QString& name, const QString& caption)
{
    auto* page = new QWidget;
    page->setObjectName(name);
    page->setProperty(kCaptionProperty, caption);
    return page;
}

// Each `#` stands for the widest character of `alphabet`, which must not be empty. With digits 7
// wide and dots and colon 3, `###.###.###.###:#####` sums to 17 * 7 + 4 * 3 = 131, so without
// margin or frame the label needs 133 unless the whole text measures wider.
void fitLabelToPattern(QLabel* label, const QString& pattern, const QString& alphabet)
{
    const QFontMetrics metrics = label->fontMetrics();
    int widestCharacter = 0;
    QChar widest;
    for (const QChar character : alphabet) {
        if (metrics.horizontalAdvance(character) > widestCharacter) {
            widestCharacter = metrics.horizontalAdvance(character);
            widest = character;
        }
    }
    // Character by character gives room without kerning, the whole widest text with it: the larger.
    QString widestText = pattern;
    int sum = 0;
    for (QChar& character : widestText) {
        if (character == QLatin1Char('#')) {
            character = widest;
            sum += widestCharacter;
        } else {
            sum += metrics.horizontalAdvance(character);
        }
    }
    const int text = std::max(sum, metrics.horizontalAdvance(widestText));
    const int needed = text + 2 * label->margin() + 2 * label->frameWidth() + 2;
    // Never narrows a label: one fixed at 80 that needs 133 becomes 133, while one fixed at 150
    // stays as it is.
    if (label->maximumWidth() < needed || label->minimumWidth() < needed) {
        label->setFixedWidth(std::max(needed, label->minimumWidth()));
    }
}

QString entryName(const QString& labelName, const QString& prefix)
{
    Q_ASSERT(labelName.startsWith(QLatin1String("label_")));
    // Cuts the five letters of `label` but keeps the underscore: `label_PAR_LDD_MODE` with
    // `comboBox` gives `comboBox_PAR_LDD_MODE`.
    return prefix + labelName.mid(int(qstrlen("label")));
}

// `grid_` is built on `box_`, so the class has to declare `box_` first. Installing the grid on the
// box also makes widgets added later children of the box.
RowGroup::RowGroup(const QString& title, Headers headers, const Columns& columns, const QString& objectName)
    : box_(new QGroupBox(title)), grid_(new QGridLayout(box_)), columns_(columns)
{
    if (!objectName.isEmpty()) {
        box_->setObjectName(objectName);
    }
    grid_->setHorizontalSpacing(8);
    grid_->setVerticalSpacing(3);
    grid_->setContentsMargins(8, 6, 8, 6);
    grid_->setColumnMinimumWidth(0, columns_.caption);
    grid_->setColumnMinimumWidth(1, columns_.value);
    grid_->setColumnMinimumWidth(2, columns_.entry);
    // Display-only groups keep their values beside the captions; the empty entry column takes the rest.
    grid_->setColumnStretch(columns_.entry == 0 ? 2 : 0, 1);
    if (headers == Headers::ActualNew) {
        auto* actual = new QLabel(QStringLiteral("Actual"));
        auto* fresh = new QLabel(QStringLiteral("New"));
        QFont bold = actual->font();
        bold.setBold(true);
        actual->setFont(bold);
        fresh->setFont(bold);
        grid_->addWidget(actual, row_, 1);
        grid_->addWidget(fresh, row_, 2);
        ++row_;
    }
}

// Leaves `row_` alone; the caller fills the rest of the row and then advances it.
QLabel* RowGroup::caption(const QString& text)
{
    auto* label = new QLabel(text);
    grid_->addWidget(label, row_, 0);
    return label;
}

QLabel* RowGroup::display(const QString& caption, const QString& labelName, const QString& initial)
{
    // `this->` is needed because the parameter hides the method of the same name.
    this->caption(caption);
    QLabel* value = makeLabel(labelName, initial);
    // A row without a caption of its own is named by its group.
    value->setProperty(kCaptionProperty, caption.isEmpty() ? box_->title() : caption);
    value->setFixedWidth(columns_.value);
    grid_->addWidget(value, row_, 1);
    ++row_;
    return value;
}

QLabel* RowGroup::text(const QString& caption, const QString& labelName)
{
    QLabel* value = display(caption, labelName, QStringLiteral("?"));
    QLineEdit* entry = makeTextBox(entryName(labelName, QStringLiteral("textBox")));
    entry->setProperty(kCaptionProperty, value->property(kCaptionProperty));
    entry->setFixedWidth(columns_.entry);
    // `display()` has already moved on, so its row is `row_ - 1`: with the label in row 3, `row_`
    // is 4 and the entry goes to row 3.
    grid_->addWidget(entry, row_ - 1, 2);
    return value;
}

QLabel* RowGroup::choice(const QString& caption, const QString& labelName)
{
    const QStringList items = presentation::choiceItems(labelName);
    QLabel* value = display(caption, labelName, QStringLiteral("?"));
    // The label shows the chosen item: room for the longest one.
    int longest = 0;
    for (const QString& item : items) {
        longest = std::max(longest, value->fontMetrics().horizontalAdvance(item));
    }
    // Replaces the width set by `display()`: a longest item of 120 in a column of 80 gives 122
    // when the margin is 0.
    value->setFixedWidth(std::max(columns_.value, longest + 2 * value->margin() + 2));
    QComboBox* entry = makeComboBox(entryName(labelName, QStringLiteral("comboBox")), items, true);
    entry->setProperty(kCaptionProperty, value->property(kCaptionProperty));
    entry->setFixedWidth(columns_.entry);
    grid_->addWidget(entry, row_ - 1, 2);
    return value;
}

QLineEdit* RowGroup::field(const QString& caption, const QString& name, const QString& initial)
{
    this->caption(caption);
    QLineEdit* entry = makeTextBox(name, initial);
    entry->setProperty(kCaptionProperty, caption);
    // Covers both the value and the entry column, so no `attach()` may follow for this row.
    grid_->addWidget(entry, row_, 1, 1, 2);
    ++row_;
    return entry;
}

QComboBox* RowGroup::dropDown(const QString& caption, const QString& name, const QStringList& items,
                              bool withEmptyItem)
{
    this->caption(caption);
    QComboBox* entry = makeComboBox(name, items, withEmptyItem);
    entry->setProperty(kCaptionProperty, caption);
    grid_->addWidget(entry, row_, 1, 1, 2);
    ++row_;
    return entry;
}

// Fills the entry cell of the last row, so call it right after `display()`. After a `span()` it
// would lie on top of the spanned widget.
void RowGroup::attach(QWidget* entry)
{
    entry->setFixedWidth(columns_.entry);
    grid_->addWidget(entry, row_ - 1, 2);
}

void RowGroup::span(QWidget* widget)
{
    grid_->addWidget(widget, row_, 0, 1, 3);
    ++row_;
}

void RowGroup::span(QLayout* layout)
{
    // Adding the layout also makes the widgets it holds children of the box.
    grid_->addLayout(layout, row_, 0, 1, 3);
    ++row_;
}

QLabel* RowGroup::note(const QString& text)
{
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    span(label);
    return label;
}

QLabel* RowGroup::heading(const QString& text)
{
    auto* label = new QLabel(text);
    QFont font = label->font();
    font.setItalic(true);
    label->setFont(font);
    span(label);
    return label;
}

// `page` must not have a layout yet, since Qt does not replace an existing one.
PageColumns::PageColumns(QWidget* page, int columnCount, const QString& note) : outer_(new QVBoxLayout(page))
{
    outer_->setContentsMargins(6, 6, 6, 6);
    outer_->setSpacing(4);
    if (!note.isEmpty()) {
        auto* label = new QLabel(note);
        QFont font = label->font();
        font.setItalic(true);
        label->setFont(font);
        outer_->addWidget(label);
    }
    row_ = new QHBoxLayout;
    row_->setSpacing(8);
    outer_->addLayout(row_, 1);
    for (int i = 0; i < columnCount; ++i) {
        auto* column = new QVBoxLayout;
        column->setSpacing(6);
        row_->addLayout(column, 1);
        columns_.push_back(column);
    }
}

// Inserts directly above the columns, so repeated calls stack in call order. Without a note the
// first widget takes index 0 and moves `row_` to 1, where the second one goes.
void PageColumns::addAcross(QWidget* widget) { outer_->insertWidget(outer_->indexOf(row_), widget); }

// `at()` throws `std::out_of_range` for a column that does not exist; a negative number becomes a
// huge index and throws too.
void PageColumns::add(int column, QWidget* widget) { columns_.at(std::size_t(column))->addWidget(widget); }

void PageColumns::finish()
{
    for (QVBoxLayout* column : columns_) {
        // The stretch takes the spare height and keeps the groups packed at the top. A group added
        // later would end up below it.
        column->addStretch(1);
    }
}

QGroupBox* makeErrorStatusGroup(const QString& suffix, const Columns& columns)
{
    RowGroup error(QStringLiteral("Error Status"), Headers::None, columns);
    // The suffix goes on the object names only; the accessible names are the same in each copy of
    // this group.
    error.display(QStringLiteral("Error Number [..]"), QStringLiteral("label_CurrentErrorNumber") + suffix)
        ->setAccessibleName(QStringLiteral("Error Number"));
    error.display(QStringLiteral("Error Instance [..]"), QStringLiteral("label_PAR_ERROR_INSTANCE") + suffix)
        ->setAccessibleName(QStringLiteral("Error Instance"));
    error
        .display(QStringLiteral("Error Parameter [..]"), QStringLiteral("label_PAR_ERROR_PARAMETER") + suffix)
        ->setAccessibleName(QStringLiteral("Error Parameter"));
    auto* description = new QGroupBox(QStringLiteral("Error Description"));
    auto* descriptionLayout = new QVBoxLayout(description);
    QLabel* text = makeLabel(QStringLiteral("label_ErrorDescription") + suffix, QString());
    text->setWordWrap(true);
    // Keeps room for the text, so the box does not collapse while the description is empty.
    text->setMinimumHeight(60);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    descriptionLayout->addWidget(text);
    error.span(description);
    return error.box();
}

}  // namespace soltara::pages
