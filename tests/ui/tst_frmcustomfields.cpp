// SPDX-License-Identifier: GPL-3.0-or-later
// The custom-field window: the four slots as the store holds them, "OK" with its column check,
// cancel, and the column map opened for the record a slot is set to.
#include "controlarrays.h"

#include "settings/settingskeys.h"
#include "settings/settingsstore.h"
#include "support/testfiles.h"
#include "ui/frmcustomfields.h"
#include "ui/kit/messagebox.h"
#include "ui/mapcolnum.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <memory>

using common::MessageIcon;
using ui::FrmCustomFields;
using ui::MessageBox;
namespace keys = settings::keys;

namespace {

// stored() returns this when a key is missing, so a missing key can be told apart from an empty
// value.
const QString absent = QStringLiteral("<absent>");

} // namespace

// Each test gets a new temporary home and settings file. The message box answers Ok and records
// each message it shows.
class tst_FrmCustomFields : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void showsTheFourSlots();
    void storedRowsOutsideTheListShowMaster_data();
    void storedRowsOutsideTheListShowMaster();
    void okRefusesColumnsThatAreNotNumbers_data();
    void okRefusesColumnsThatAreNotNumbers();
    void cancelLeavesEverySettingAsItWas();
    void columnMapOpensForTheSlotsRecord_data();
    void columnMapOpensForTheSlotsRecord();

private:
    std::unique_ptr<FrmCustomFields> makeWindow();
    // The slot here counts from 0, matching the controls' index property, while the stored keys
    // count from 1.
    QLineEdit *nameBox(FrmCustomFields &window, int slot)
    {
        return uitest::arrayControl<QLineEdit>(&window, QStringLiteral("TxtFieldName"), slot);
    }
    QLineEdit *columnBox(FrmCustomFields &window, int slot)
    {
        return uitest::arrayControl<QLineEdit>(&window, QStringLiteral("TxtMapDataCol"), slot);
    }
    QComboBox *rowBox(FrmCustomFields &window, int slot)
    {
        return uitest::arrayControl<QComboBox>(&window, QStringLiteral("CboRows"), slot);
    }
    // Reads through m_store, the same store the window saves into.
    QString stored(const QString &key) const
    {
        return m_store->read(keys::customFields, key, absent);
    }

    // Replacing the folder in each init gives every test an empty one; the old folder is removed
    // with its QTemporaryDir.
    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<settings::SettingsStore> m_store;
};

void tst_FrmCustomFields::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    // Both variables are set before the store is built. The default SettingsStore takes no path,
    // and a second default store later reads the same file from disk.
    qputenv("CORVIX_HOME", m_home->path().toLocal8Bit());
    qputenv("CORVIX_SETTINGS", m_home->filePath(QStringLiteral("settings.ini")).toLocal8Bit());
    m_store = std::make_unique<settings::SettingsStore>();
    MessageBox::clearShownMessages();
    MessageBox::setAutoAnswer(QMessageBox::Ok);
}

void tst_FrmCustomFields::cleanup()
{
    // Turning the automatic answer off and clearing the record keeps one test's messages out of
    // the next.
    MessageBox::setAutoAnswer(QMessageBox::NoButton);
    MessageBox::clearShownMessages();
    m_store.reset();
}

std::unique_ptr<FrmCustomFields> tst_FrmCustomFields::makeWindow()
{
    // The window works on m_store, so whatever it saves can be read back through stored().
    auto window = std::make_unique<FrmCustomFields>(*m_store);
    window->show();
    return window;
}

void tst_FrmCustomFields::showsTheFourSlots()
{
    // Slots 1 and 3 are filled, while slots 2 and 4 have nothing stored and must show empty boxes
    // and row 0.
    m_store->write(keys::customFields, QStringLiteral("Field1"), QStringLiteral("Room"));
    m_store->write(keys::customFields, QStringLiteral("MapCol1"), QStringLiteral("4"));
    m_store->write(keys::customFields, QStringLiteral("MapRow1"), QStringLiteral("1"));
    m_store->write(keys::customFields, QStringLiteral("Field3"), QStringLiteral("Customer"));
    m_store->write(keys::customFields, QStringLiteral("MapCol3"), QStringLiteral("2"));
    m_store->write(keys::customFields, QStringLiteral("MapRow3"), QStringLiteral("2"));
    auto window = makeWindow();
    QCOMPARE(window->windowTitle(), QStringLiteral("Custom fields..."));

    const QStringList names = {"Room", "", "Customer", ""};
    const QStringList columns = {"4", "", "2", ""};
    // Row index 0 is Master, so a slot with no stored row shows Master.
    const QList<int> rows = {1, 0, 2, 0};
    for (int slot = 0; slot < 4; ++slot) {
        auto *frame = uitest::arrayControl<QGroupBox>(window.get(), QStringLiteral("Frame"), slot);
        QVERIFY(frame);
        QCOMPARE(frame->title(), QStringLiteral("Field %1").arg(slot + 1));
        QStringList labels;
        // The help label is also a QLabel in the frame, so it is skipped by name, which leaves the
        // three captions in order.
        for (const QLabel *label : frame->findChildren<QLabel *>()) {
            if (label->objectName() != QLatin1String("ImgHelp"))
                labels.append(label->text());
        }
        QCOMPARE(labels, QStringList({"Name:", "Map Column #:", "Map to Row(s):"}));
        QCOMPARE(nameBox(*window, slot)->text(), names.at(slot));
        QCOMPARE(columnBox(*window, slot)->text(), columns.at(slot));
        QComboBox *row = rowBox(*window, slot);
        QCOMPARE(row->currentIndex(), rows.at(slot));
        QCOMPARE(row->count(), 3);
        QCOMPARE(row->itemText(0), QStringLiteral("Master (M)"));
        QCOMPARE(row->itemText(1), QStringLiteral("Detail Items (D)"));
        QCOMPARE(row->itemText(2), QStringLiteral("Customer (C)"));
        auto *help = uitest::arrayControl<QLabel>(window.get(), QStringLiteral("ImgHelp"), slot);
        QVERIFY(help);
        QCOMPARE(help->toolTip(), QStringLiteral("View Column Map Numbers..."));
        // Every control of a slot sits in that slot's frame.
        QCOMPARE(nameBox(*window, slot)->parentWidget(), frame);
        QCOMPARE(help->parentWidget(), frame);
    }
    QCOMPARE(window->findChild<QPushButton *>(QStringLiteral("CmdOK"))->text(),
             QStringLiteral("OK"));
    QCOMPARE(window->findChild<QPushButton *>(QStringLiteral("CmdCancel"))->text(),
             QStringLiteral("CANCEL"));
}

void tst_FrmCustomFields::storedRowsOutsideTheListShowMaster_data()
{
    QTest::addColumn<QString>("storedRow");
    QTest::addColumn<int>("position");
    // Only 0, 1 and 2 are valid rows. Any other value, including one too large for an int, selects
    // index 0, Master.
    QTest::newRow("customer") << "2" << 2;
    QTest::newRow("beyond the list") << "3" << 0;
    QTest::newRow("negative") << "-1" << 0;
    QTest::newRow("not a number") << "Detail" << 0;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("huge") << "99999999999999999999" << 0;
}

void tst_FrmCustomFields::storedRowsOutsideTheListShowMaster()
{
    QFETCH(QString, storedRow);
    QFETCH(int, position);
    // An edited settings file may hold anything: the window still opens.
    m_store->write(keys::customFields, QStringLiteral("MapRow2"), storedRow);
    auto window = makeWindow();
    QCOMPARE(rowBox(*window, 1)->currentIndex(), position);
}

void tst_FrmCustomFields::okRefusesColumnsThatAreNotNumbers_data()
{
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QStringList>("storedColumns");
    QTest::addColumn<int>("messages");

    // "abc" sits in slot index 2, so MapCol3 is stored empty while the other columns are stored as
    // typed.
    QTest::newRow("letters in slot 3")
        << QStringList{"2", "7", "abc", "12"} << QStringList{"2", "7", "", "12"} << 1;
    // Each refused column gets its own message and is stored empty, and the empty box in the third
    // slot is not refused.
    QTest::newRow("two refused slots, each with its own message")
        << QStringList{"x1", "4", "", "2b"} << QStringList{"", "4", "", ""} << 2;
    // Empty boxes belong to free slots and read as column 0; decimals and blanks are numbers.
    QTest::newRow("empty and decimal columns pass")
        << QStringList{"", " 3 ", "2.6", "-1"} << QStringList{"", " 3 ", "2.6", "-1"} << 0;
}

void tst_FrmCustomFields::okRefusesColumnsThatAreNotNumbers()
{
    QFETCH(QStringList, columns);
    QFETCH(QStringList, storedColumns);
    QFETCH(int, messages);

    auto window = makeWindow();
    for (int slot = 0; slot < 4; ++slot) {
        // Names follow the 0-based slot, so the slots get "Field 0", an empty name, "Field 2" and
        // "Field 3".
        nameBox(*window, slot)->setText(slot == 1 ? QString() : QStringLiteral("Field %1").arg(slot));
        columnBox(*window, slot)->setText(columns.at(slot));
        // (slot + 1) % 3 gives rows 1, 2, 0, 1, so every record kind is used.
        rowBox(*window, slot)->setCurrentIndex((slot + 1) % 3);
    }
    QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("CmdOK")), Qt::LeftButton);

    QCOMPARE(MessageBox::shownMessages().size(), messages);
    for (const MessageBox::Shown &shown : MessageBox::shownMessages()) {
        QCOMPARE(shown.text,
                 QStringLiteral("Only numbers can be entered into Map Data Columns\n"
                                "Canceled Save!"));
        QCOMPARE(shown.icon, MessageIcon::Information);
        QCOMPARE(shown.title, QStringLiteral("Corvix"));
    }
    // Names and rows of every slot are stored all the same, and the window closes.
    for (int slot = 0; slot < 4; ++slot) {
        const int number = slot + 1;
        // keys::field, keys::mapCol and keys::mapRow take the 1-based slot number.
        QCOMPARE(stored(keys::field(number)),
                 slot == 1 ? QString() : QStringLiteral("Field %1").arg(slot));
        QCOMPARE(stored(keys::mapCol(number)), storedColumns.at(slot));
        // Each row is stored as its index in text form.
        QCOMPARE(stored(keys::mapRow(number)), QString::number((slot + 1) % 3));
    }
    // OK accepts and closes the window even when some columns were refused.
    QVERIFY(!window->isVisible());
    QCOMPARE(window->result(), int(QDialog::Accepted));
    // The values reached the disk.
    QCOMPARE(settings::SettingsStore().read(keys::customFields, keys::mapRow(1)),
             QStringLiteral("1"));
}

void tst_FrmCustomFields::cancelLeavesEverySettingAsItWas()
{
    // Every slot stores different values, so a mix-up between slots would show.
    for (int slot = 1; slot <= 4; ++slot) {
        m_store->write(keys::customFields, keys::field(slot), QStringLiteral("F%1").arg(slot));
        m_store->write(keys::customFields, keys::mapCol(slot), QString::number(slot));
        m_store->write(keys::customFields, keys::mapRow(slot), QStringLiteral("1"));
    }
    auto window = makeWindow();
    for (int slot = 0; slot < 4; ++slot) {
        nameBox(*window, slot)->setText(QStringLiteral("changed"));
        columnBox(*window, slot)->setText(QStringLiteral("x"));
        // "changed", "x" and row 2 all differ from what is stored, so any save would show in the
        // checks below.
        rowBox(*window, slot)->setCurrentIndex(2);
    }
    QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("CmdCancel")), Qt::LeftButton);
    QVERIFY(!window->isVisible());
    // Cancel shows no message even though every column holds "x".
    QVERIFY(MessageBox::shownMessages().isEmpty());
    for (int slot = 1; slot <= 4; ++slot) {
        QCOMPARE(stored(keys::field(slot)), QStringLiteral("F%1").arg(slot));
        QCOMPARE(stored(keys::mapCol(slot)), QString::number(slot));
        QCOMPARE(stored(keys::mapRow(slot)), QStringLiteral("1"));
    }
}

void tst_FrmCustomFields::columnMapOpensForTheSlotsRecord_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("firstDescription");
    QTest::newRow("master") << 0 << "View Column Mappings - Master (M)"
                            << "Job Date";
    QTest::newRow("detail") << 1 << "View Column Mappings - Detail Items (D)"
                            << "Line Item";
    QTest::newRow("customer") << 2 << "View Column Mappings - Customer (C)"
                              << "Customer Name";
}

void tst_FrmCustomFields::columnMapOpensForTheSlotsRecord()
{
    QFETCH(int, row);
    QFETCH(QString, caption);
    QFETCH(QString, firstDescription);
    // customfields.inc in the home folder gives each record's name followed by its column
    // descriptions, and the map numbers the columns from 1.
    testsupport::writeFile(*m_home,
                           QStringLiteral("customfields.inc"),
                           "Master,Job Date,Job Name\r\nDetail,Line Item,Cost Code,Quantity\r\n"
                           "Customer,Customer Name\r\n");
    auto window = makeWindow();
    // Slot index 2, the third slot, is set to the row under test, and its help label is clicked
    // next.
    rowBox(*window, 2)->setCurrentIndex(row);
    QTest::mouseClick(uitest::arrayControl<QLabel>(window.get(), QStringLiteral("ImgHelp"), 2),
                      Qt::LeftButton);

    // The map is found as a child of the custom-field window.
    auto *map = window->findChild<ui::MapColNum *>();
    QVERIFY(map);
    QVERIFY(map->isVisible());
    QVERIFY(map->isModal());
    QCOMPARE(map->windowTitle(), caption);
    auto *list = map->findChild<QTreeWidget *>(QStringLiteral("LV"));
    QVERIFY(list && list->topLevelItemCount() > 0);
    QCOMPARE(list->topLevelItem(0)->text(0), QStringLiteral("1"));
    QCOMPARE(list->topLevelItem(0)->text(1), firstDescription);
    map->close();
    // The custom-field window is still open: the map is only looked at.
    QVERIFY(window->isVisible());
}

QTEST_MAIN(tst_FrmCustomFields)
#include "tst_frmcustomfields.moc"
