/*
 * Checks a table list with a fixed look: a tall coloured header, rows of one height, whole-row
 * selection and an alignment for each column. Most tests build the same three columns through
 * SetUp, and HasEditorHeader holds the header checks that must pass both for a new list and for an
 * emptied one. Sizes, fonts and palettes are read from the widget, while colours that a style
 * could override are looked for in a grabbed image of what is drawn.
 */
#include "widgets/ky_list_ctrl.h"

#include <QHash>
#include <QHeaderView>
#include <QImage>
#include <QScrollBar>
#include <QtTest>

#include <cmath>

namespace {

const QColor HeaderColour(255, 200, 100);

void SetUp(CKyListCtrl& list)
{
    list.SetUpEditorList({{QStringLiteral("No"), CKyListCtrl::AlignCentre, 80},
                          {QStringLiteral("Name"), CKyListCtrl::AlignLeft, 120},
                          {QStringLiteral("Kind"), CKyListCtrl::AlignRight, 90}});
}

int PlainHeaderHeight()
{
    // An ordinary table with one caption gives the natural header height of the running style and
    // font, so the expected height needs no fixed pixel number.
    QTableWidget plain(0, 1);
    plain.setHorizontalHeaderItem(0, new QTableWidgetItem(QStringLiteral("No")));
    return plain.horizontalHeader()->sizeHint().height();
}

bool ShowsColour(QWidget& widget, const QColor& colour)
{
    const QImage image = widget.grab().toImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // The three channel differences are added up, so slight blending at the edge of a
            // letter still matches. For 255, 200, 100 the pixel 250, 195, 95 differs by 15 and
            // counts, while 245, 190, 90 differs by 30 and does not.
            if (qAbs(pixel.red() - colour.red()) + qAbs(pixel.green() - colour.green())
                    + qAbs(pixel.blue() - colour.blue()) < 24)
                return true;
        }
    return false;
}

// WCAG 2 relative luminance of an sRGB colour.
double Luminance(const QColor& colour)
{
    // redF and its fellows give channels from 0 to 1, the range this curve expects; values from 0
    // to 255 would give a wrong luminance.
    const auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
}

double Contrast(const QColor& a, const QColor& b)
{
    // Sorting by luminance makes the order of the arguments irrelevant and keeps the ratio at 1 or
    // above.
    const double lighter = qMax(Luminance(a), Luminance(b));
    const double darker = qMin(Luminance(a), Luminance(b));
    return (lighter + 0.05) / (darker + 0.05);
}

// The colour most of the widget's pixels are drawn in.
QColor MostDrawnColour(QWidget& widget)
{
    const QImage image = widget.grab().toImage();
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb most = 0;
    // value gives 0 for a colour that was not counted, so the starting value loses to the first
    // entry unless it was really drawn. On a tie the entry met first stays, and QHash promises no
    // order.
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > counts.value(most))
            most = it.key();
    return QColor::fromRgb(most);
}

// A failed check in here marks the test as failed but returns from this helper only, so the
// calling test goes on.
void HasEditorHeader(CKyListCtrl& list)
{
    // The header is half again as tall as a plain one. A plain height of 25 gives 75 / 2 = 37, and
    // one pixel either way is allowed for rounding.
    QVERIFY(qAbs(list.horizontalHeader()->height() - PlainHeaderHeight() * 3 / 2) <= 1);
    QCOMPARE(list.horizontalHeader()->font().pixelSize(), 16);
    for (int column = 0; column < list.columnCount(); ++column)
        QCOMPARE(list.horizontalHeaderItem(column)->foreground().color(), HeaderColour);
    QVERIFY(ShowsColour(*list.horizontalHeader(), HeaderColour));
}

} // namespace

class TestKyListCtrl : public QObject
{
    Q_OBJECT

private slots:
    void emptyListShowsTheTallColouredHeader()
    {
        CKyListCtrl list;
        SetUp(list);
        list.resize(400, 200);
        list.show();
        QCOMPARE(list.rowCount(), 0);
        HasEditorHeader(list);
        // The colour belongs to the header alone, so the empty area below must not show it.
        QVERIFY(!ShowsColour(*list.viewport(), HeaderColour));
    }

    void editorListShowsEveryColumnWithoutScrollingSideways()
    {
        CKyListCtrl list;
        SetUp(list);
        // Thirty rows of 20 pixels need 600, far more than the height of 200, so the vertical
        // scroll bar must appear and take some of the width.
        for (int i = 0; i < 30; ++i)
            list.InsertItem(i, QString::number(i));
        // The minimum width has to hold the columns and the scroll bar together, otherwise the
        // sideways bar would show as well.
        list.resize(list.minimumWidth(), 200);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QVERIFY(list.verticalScrollBar()->isVisible());
        QVERIFY(!list.horizontalScrollBar()->isVisible());
        QVERIFY(list.viewport()->width() >= 80 + 120 + 90);
    }

    void columnsComeInTheOrderTheyAreAdded()
    {
        CKyListCtrl list;
        // The requested positions start at 1 while the table is still empty. The returned position
        // counts from 0, and that is the number the later calls use.
        QCOMPARE(list.InsertColumn(1, QStringLiteral("a"), CKyListCtrl::AlignCentre, 80), 0);
        QCOMPARE(list.InsertColumn(2, QStringLiteral("b"), CKyListCtrl::AlignLeft, 120), 1);
        QCOMPARE(list.InsertColumn(3, QStringLiteral("c"), CKyListCtrl::AlignRight, 75), 2);
        QCOMPARE(list.horizontalHeaderItem(0)->text(), QStringLiteral("a"));
        QCOMPARE(list.horizontalHeaderItem(2)->text(), QStringLiteral("c"));
        QCOMPARE(list.columnWidth(1), 120);
        const int row = list.InsertItem(0, QStringLiteral("1"));
        list.SetItemText(row, 1, QStringLiteral("x"));
        list.SetItemText(row, 2, QStringLiteral("y"));
        QCOMPARE(Qt::Alignment(list.item(0, 0)->textAlignment()), Qt::Alignment(Qt::AlignCenter));
        // Just the horizontal part is compared, because the cell may carry a vertical flag too.
        QCOMPARE(Qt::Alignment(list.item(0, 1)->textAlignment()) & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
        QCOMPARE(Qt::Alignment(list.item(0, 2)->textAlignment()) & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    }

    void rowsAreTwentyPixelsHighAndInsertedInPlace()
    {
        CKyListCtrl list;
        SetUp(list);
        list.InsertItem(0, QStringLiteral("5"));
        list.InsertItem(0, QStringLiteral("2"));
        // The rows go from 5 to 2, 5 and then to 2, 3, 5: an insertion pushes the row at its
        // position down.
        list.InsertItem(1, QStringLiteral("3"));
        QCOMPARE(list.ItemText(0, 0), QStringLiteral("2"));
        QCOMPARE(list.ItemText(1, 0), QStringLiteral("3"));
        QCOMPARE(list.ItemText(2, 0), QStringLiteral("5"));
        for (int row = 0; row < 3; ++row)
            QCOMPARE(list.rowHeight(row), 20);
    }

    void oneWholeRowIsSelectedAndShownWithoutFocus()
    {
        CKyListCtrl list;
        SetUp(list);
        for (int row = 0; row < 3; ++row)
            list.InsertItem(row, QString::number(row));
        QCOMPARE(list.SelectedItem(), -1);
        list.SelectItem(1);
        QCOMPARE(list.SelectedItem(), 1);
        QCOMPARE(list.currentRow(), 1);
        // One selected row across three columns gives three indexes, which shows that the whole
        // row is taken and not one cell.
        QCOMPARE(list.selectionModel()->selectedIndexes().size(), 3);
        list.SelectItem(2);
        // The new selection replaces the old one instead of adding to it.
        QCOMPARE(list.selectionModel()->selectedRows().size(), 1);
        QCOMPARE(list.SelectedItem(), 2);
        QVERIFY(list.showGrid());
        // Qt paints with the Inactive colours when the window is not the active one, so equal
        // brushes keep the selected row just as visible.
        QCOMPARE(list.palette().brush(QPalette::Inactive, QPalette::Highlight),
                 list.palette().brush(QPalette::Active, QPalette::Highlight));
        list.DeleteItem(1);
        QCOMPARE(list.rowCount(), 2);
        // The row below the deleted one moves up, so the text of row 2 is now found at row 1.
        QCOMPARE(list.ItemText(1, 0), QStringLiteral("2"));
    }

    void deletingAllRowsKeepsColumnsAndHeader()
    {
        CKyListCtrl list;
        SetUp(list);
        list.resize(400, 200);
        list.show();
        for (int row = 0; row < 4; ++row)
            list.InsertItem(row, QString::number(row));
        QVERIFY(list.DeleteAllItems());
        QCOMPARE(list.rowCount(), 0);
        QCOMPARE(list.columnCount(), 3);
        QCOMPARE(list.horizontalHeaderItem(1)->text(), QStringLiteral("Name"));
        HasEditorHeader(list);
        list.InsertItem(0, QStringLiteral("again"));
        // Row height and column width must also hold for rows added after the list was emptied.
        QCOMPARE(list.rowHeight(0), 20);
        QCOMPARE(list.columnWidth(0), 80);
    }

    // The captions must be as readable as text is asked to be: a contrast of 4.5 to 1 at least.
    void headerCaptionsStandOutFromTheHeader()
    {
        // Black and white give (1 + 0.05) / (0 + 0.05) = 21, the highest ratio there is, which
        // checks the helper itself.
        QCOMPARE(Contrast(Qt::black, Qt::white), 21.0);
        // A light caption on light grey stays under the limit, so the helper can tell a poor pair
        // from a good one.
        QVERIFY(Contrast(QColor(255, 200, 100), QColor(240, 240, 240)) < 4.5);
        QVERIFY(Contrast(HeaderColour, CKyListCtrl::HeaderBackground()) >= 4.5);
        // Placed in a page, as the editors place it.
        QWidget page;
        auto* list = new CKyListCtrl(&page);
        SetUp(*list);
        list->resize(400, 200);
        page.show();
        // Captions cover few pixels, so the colour drawn most is the header's background as
        // painted, not just the constant checked above.
        QVERIFY(Contrast(HeaderColour, MostDrawnColour(*list->horizontalHeader())) >= 4.5);
    }

    void headerFontWidthStretchesTheFont()
    {
        CKyListCtrl list;
        // A width of 0 leaves the font at its natural width, the base for the next call. Stretch
        // is a percentage, so twice that width must give 200.
        list.SetHeaderFontHW(16, 0);
        const int natural = QFontMetrics(list.horizontalHeader()->font()).averageCharWidth();
        list.SetHeaderFontHW(16, natural * 2);
        QCOMPARE(list.horizontalHeader()->font().stretch(), 200);
    }
};

QTEST_MAIN(TestKyListCtrl)
#include "test_ky_list_ctrl.moc"
