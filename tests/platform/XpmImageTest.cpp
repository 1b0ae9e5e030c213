// The XPM decoding the Windows icon is drawn from, held against Qt's own XPM reader: the same
// colours and transparency at the picture's size, and nearest-neighbour pixels when scaled.

#include <QImage>
#include <QtTest>

#include "platform/XpmImage.h"
#include "window/MitsuketarouIcon.xpm"

namespace {

// A picture with a transparent corner and every colour once, 3 × 3.
const char* const Small[] = {"3 3 4 1",     "  c None", "r c #FF0000", "g c #00FF00",
                             "b c #0000FF", " rg",      "rgb",         "gbr"};

}  // namespace

// Decodes pictures with DecodeXpm and compares the result pixel by pixel with what QImage reads
// from the same XPM strings. Qt Test runs each _data slot before the slot it is named after, then
// calls that slot once per row, and QFETCH picks up the row's picture and size by column name.
// Refused input has to come back as an image of size 0 with no pixels.
class XpmImageTest : public QObject {
    Q_OBJECT

private slots:
    void decodesAsQtReadsIt_data();
    void decodesAsQtReadsIt();
    void refusesWhatIsNoPictureOfThatForm_data();
    void refusesWhatIsNoPictureOfThatForm();
};

void XpmImageTest::decodesAsQtReadsIt_data() {
    QTest::addColumn<const char* const*>("xpm");
    QTest::addColumn<int>("size");
    QTest::newRow("the icon at its size") << &MitsuketarouIcon[0] << 32;
    QTest::newRow("the icon halved (small icon)") << &MitsuketarouIcon[0] << 16;
    QTest::newRow("the icon at 150 %") << &MitsuketarouIcon[0] << 48;
    QTest::newRow("the icon at 125 %") << &MitsuketarouIcon[0] << 40;
    QTest::newRow("a small picture") << &Small[0] << 3;
    QTest::newRow("a small picture tripled") << &Small[0] << 9;
}

void XpmImageTest::decodesAsQtReadsIt() {
    QFETCH(const char* const*, xpm);
    QFETCH(int, size);
    const XpmImage decoded = DecodeXpm(xpm, size);
    QCOMPARE(decoded.size, size);
    // A failed QCOMPARE returns from the slot, so the loop below never indexes past the end of
    // pixels.
    QCOMPARE(decoded.pixels.size(), static_cast<std::size_t>(size * size));
    const QImage read = QImage(xpm).convertToFormat(QImage::Format_ARGB32);
    QVERIFY(!read.isNull());
    int transparent = 0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Integer division picks the source pixel: for the 3-wide picture at size 9, x = 5
            // gives 5 * 3 / 9 = 1.
            const QRgb expected = read.pixel(x * read.width() / size, y * read.height() / size);
            const std::uint32_t got = decoded.pixels[static_cast<std::size_t>(y * size + x)];
            // For a fully transparent pixel only the alpha byte is compared; its colour bits may
            // differ from Qt's.
            if (qAlpha(expected) == 0) {
                QCOMPARE(got >> 24, 0U);
                ++transparent;
            } else {
                QCOMPARE(got, static_cast<std::uint32_t>(expected));
            }
        }
    }
    // Each row's picture must show a transparent pixel at its size, or the alpha branch would go
    // untested.
    QVERIFY(transparent > 0);
}

void XpmImageTest::refusesWhatIsNoPictureOfThatForm_data() {
    // Static because the rows store only pointers, which are read after this function has
    // returned.
    static const char* const twoPerPixel[] = {"1 1 1 2", "aa c #FFFFFF", "aa"};
    static const char* const noHeader[] = {"a picture", "  c None", " "};
    static const char* const noColours[] = {"1 1 0 1", " "};
    QTest::addColumn<const char* const*>("xpm");
    QTest::addColumn<int>("size");
    QTest::newRow("no picture") << static_cast<const char* const*>(nullptr) << 16;
    QTest::newRow("two characters a pixel") << &twoPerPixel[0] << 16;
    QTest::newRow("no header") << &noHeader[0] << 16;
    QTest::newRow("no colours") << &noColours[0] << 16;
    // Small decodes at sizes 3 and 9 above, so here the zero size alone is the ground for refusal.
    QTest::newRow("no size") << &Small[0] << 0;
}

void XpmImageTest::refusesWhatIsNoPictureOfThatForm() {
    QFETCH(const char* const*, xpm);
    QFETCH(int, size);
    const XpmImage decoded = DecodeXpm(xpm, size);
    QCOMPARE(decoded.size, 0);
    QVERIFY(decoded.pixels.empty());
}

// QImage needs no GUI application object, so the test runs without a display.
QTEST_GUILESS_MAIN(XpmImageTest)
#include "XpmImageTest.moc"
