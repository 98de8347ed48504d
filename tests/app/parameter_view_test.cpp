// The window as a view of the parameter set: what is typed or chosen becomes the pending value, and
// whatever changes the set shows in the labels, boxes, lists and colours.
#include <gtest/gtest.h>

#include <bit>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "app/device_services.h"
#include "feature/parameter_module.h"
#include "params/limit_cache.h"
#include "presentation/parameter_set.h"
#include "support/program_fixture.h"

namespace soltara {
namespace {

using presentation::Validation;

// The program is built but not loaded, so the pass timer is not running and the tests call
// validate() themselves.
class ParameterViewTest : public ::testing::Test
{
protected:
    presentation::ParameterSet& set() { return f.parameterSet(); }
    // value() throws for an unknown name, so a misspelt label fails the test instead of reading
    // another entry.
    std::size_t index(const char* name) { return set().indexOf(QLatin1String(name)).value(); }
    QColor background(const char* box) { return f.get<QLineEdit>(box)->palette().color(QPalette::Base); }

    test::Program f;
};

}  // namespace

TEST_F(ParameterViewTest, TheWindowsInitialTextsAndItemsAreTheSetsStart)
{
    EXPECT_EQ(set().at(index("label_PAR_TEC1_Set_I")).shown, f.get<QLabel>("label_PAR_TEC1_Set_I")->text());
    // Null, not merely empty: a parameter that was never read can be told from one whose text is
    // empty.
    EXPECT_TRUE(set().at(index("label_PAR_TEC1_Set_I")).fullValue.isNull()) << "nothing read yet";
    auto* mode = f.get<QComboBox>("comboBox_PAR_TEC1_MODE");
    ASSERT_EQ(set().at(index("label_PAR_TEC1_MODE")).choices.size(), mode->count());
    EXPECT_EQ(set().at(index("label_PAR_TEC1_MODE")).choices.value(1), mode->itemText(1));
}

TEST_F(ParameterViewTest, TypingAndChoosingSetThePendingValuesAndTheSetShowsInTheWindow)
{
    f.get<QLineEdit>("textBox_PAR_TEC1_Set_I")->setText("1.5");
    EXPECT_EQ(set().at(index("label_PAR_TEC1_Set_I")).pendingText, "1.5");
    f.get<QComboBox>("comboBox_PAR_TEC1_MODE")->setCurrentIndex(2);
    EXPECT_EQ(set().at(index("label_PAR_TEC1_MODE")).pendingChoice, 2);

    // Set elsewhere (an import, the remote interface, a written value): the window follows.
    set().setPendingText(index("label_PAR_TEC1_Set_U"), "2,5");
    // The comma survives because the pending value is the text as entered, not a parsed number.
    EXPECT_EQ(f.get<QLineEdit>("textBox_PAR_TEC1_Set_U")->text(), "2,5");
    set().setShown(index("label_PAR_TEC1_Set_U"), "2.50", "2.5");
    EXPECT_EQ(f.get<QLabel>("label_PAR_TEC1_Set_U")->text(), "2.50");
    set().dropPendingValues();
    // Dropping empties the boxes and puts the lists back to item 0, which counts as no pending
    // choice; otherwise hasPendingValues() would stay true.
    EXPECT_TRUE(f.get<QLineEdit>("textBox_PAR_TEC1_Set_I")->text().isEmpty());
    EXPECT_EQ(f.get<QComboBox>("comboBox_PAR_TEC1_MODE")->currentIndex(), 0);
    EXPECT_FALSE(set().hasPendingValues());
}

TEST_F(ParameterViewTest, TheColourFollowsTheValidationAndANewListKeepsTheChoice)
{
    const QColor normal = background("textBox_PAR_TEC1_Set_I");
    // Limits are stored as raw 32-bit words, so 10.0 goes in as its bit pattern, and the plain 0
    // is also the pattern of 0.0f. With the range 0 to 10, the 11 typed below is outside and the 9
    // is inside.
    f.form->deviceServices().module<feature::ParameterModule>().limitCache().PAR_LimitStoreSaveNewLimit(
        0x00020004, 1, {params::sParLimits::kFloat, 0, std::bit_cast<std::uint32_t>(10.0f)});
    f.get<QLineEdit>("textBox_PAR_TEC1_Set_I")->setText("11");
    set().validate(index("label_PAR_TEC1_Set_I"));
    EXPECT_EQ(set().at(index("label_PAR_TEC1_Set_I")).validation, Validation::OutOfRange);
    EXPECT_EQ(background("textBox_PAR_TEC1_Set_I"), QColor(255, 192, 192));
    f.get<QLineEdit>("textBox_PAR_TEC1_Set_I")->setText("9");
    set().validate(index("label_PAR_TEC1_Set_I"));
    // Compared with the colour taken at the start, so the test does not depend on the palette of
    // the desktop.
    EXPECT_EQ(background("textBox_PAR_TEC1_Set_I"), normal);

    auto* source = f.get<QComboBox>("comboBox_TempMeasCh1_ISource");
    const std::size_t entry = index("label_TempMeasCh1_ISource");
    set().setChoices(entry, {"", "OFF", "50uA", "100uA"});
    // Index 2 is 50uA in this list, but in the next one 50uA is at index 3. A choice carried over
    // by index would silently become 10uA, so it has to be found again by its text.
    source->setCurrentIndex(2);
    set().setChoices(entry, {"", "OFF", "10uA", "50uA"});
    EXPECT_TRUE(source->isEnabled());
    EXPECT_EQ(source->count(), 4);
    EXPECT_EQ(source->currentText(), "50uA") << "the choice made before the new list";
    EXPECT_EQ(set().at(entry).pendingChoice, 3);
}

}  // namespace soltara
