// The window as it looks on the desktop's light and dark palettes: the captions' navy and the
// credit line's gray read at 4.5:1 at least, measured on the drawn pixels too, and keep their
// hue; no label is cut at the window's bottom edge; a count of seven digits fits between
// 検索条件入力 and the search button without touching either.

#include <QApplication>
#include <QImage>
#include <QPalette>
#include <QtTest>

#include <algorithm>
#include <cmath>

#include "platform/Colors.h"
#include "platform/qt/QtAccess.h"
#include "text/Cp932.h"
#include "window/Main.h"
#include "window/Texts.h"

Q_DECLARE_METATYPE(QPalette)

namespace {

RgbColor Rgb(const QColor& color) {
    return {color.red(), color.green(), color.blue()};
}

// A palette like a desktop's: window and text colours, the rest as Qt derives them.
QPalette DesktopPalette(const QColor& window, const QColor& text) {
    QPalette palette(window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::Base, window.lighter(115));
    return palette;
}

// The contrast of the drawn text of a label with its background: the pixel inside the label's
// place that stands furthest from the background, against the background.
double DrawnContrast(const QImage& shot, const QRect& place, const QColor& background) {
    double best = 1.0;
    for (int y = place.top(); y <= place.bottom(); ++y) {
        for (int x = place.left(); x <= place.right(); ++x) {
            best = std::max(best, ContrastRatio(Rgb(shot.pixelColor(x, y)), Rgb(background)));
        }
    }
    return best;
}

}  // namespace

class LookTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void captionsReadOnThePalette_data();
    void captionsReadOnThePalette();
    void countFitsBetweenTheCaptionAndTheButton_data();
    void countFitsBetweenTheCaptionAndTheButton();

private:
    void MakeForm(const QPalette& palette);

    TApplication m_application;
    TMainForm* m_form = nullptr;
    QPalette m_original;
};

void LookTest::initTestCase() {
    Application->Initialize();
    PrepareTexts();
    m_original = QApplication::palette();
}

void LookTest::cleanup() {
    delete m_form;
    m_form = nullptr;
    QApplication::setPalette(m_original);
}

void LookTest::MakeForm(const QPalette& palette) {
    QApplication::setPalette(palette);
    Application->CreateForm(m_form);
    m_form->Show();
    QVERIFY(QTest::qWaitForWindowExposed(Native(m_form)));
}

void LookTest::captionsReadOnThePalette_data() {
    QTest::addColumn<QPalette>("palette");
    QTest::newRow("the style's light palette") << QApplication::palette();
    QTest::newRow("light gray, as Windows' button face")
        << DesktopPalette(QColor(0xF0, 0xF0, 0xF0), Qt::black);
    QTest::newRow("white") << DesktopPalette(Qt::white, Qt::black);
    QTest::newRow("a dark theme (Adwaita dark)")
        << DesktopPalette(QColor(0x35, 0x35, 0x35), QColor(0xEE, 0xEE, 0xEE));
    QTest::newRow("a darker theme (Breeze dark)")
        << DesktopPalette(QColor(0x20, 0x23, 0x26), QColor(0xFC, 0xFC, 0xFC));
    QTest::newRow("black (high contrast)") << DesktopPalette(Qt::black, Qt::white);
    QTest::newRow("middle gray") << DesktopPalette(QColor(0x80, 0x80, 0x80), Qt::black);
}

void LookTest::captionsReadOnThePalette() {
    QFETCH(QPalette, palette);
    MakeForm(palette);
    // The count and the results caption show after a search; the count with a number.
    m_form->Label8->SetCaption(Utf8ToCp932("28944 件"));
    m_form->Label6->SetVisible(true);
    m_form->Label8->SetVisible(true);
    QWidget* window = Native(m_form);
    const QColor background = window->palette().color(QPalette::Window);
    const QImage shot = window->grab().toImage();
    const QString dump = qEnvironmentVariable("MITSUKETAROU_LOOK_SHOTS");
    if (!dump.isEmpty()) {
        shot.save(dump + QLatin1Char('/') + QString::fromLatin1(QTest::currentDataTag()) +
                  QStringLiteral(".png"));
    }
    struct Caption {
        const char* name;
        TLabel* label;
        QColor design;
    };
    const Caption captions[] = {
        {"検索条件入力", m_form->Label1, QColor(0x00, 0x00, 0x80)},
        {"検索結果", m_form->Label6, QColor(0x00, 0x00, 0x80)},
        {"the count", m_form->Label8, QColor(0x00, 0x00, 0x80)},
        {"the credit line", m_form->Label7, QColor(0x80, 0x80, 0x80)},
    };
    for (const Caption& caption : captions) {
        const QLabel* label = Native(caption.label);
        const QColor text = label->palette().color(QPalette::WindowText);
        const double set = ContrastRatio(Rgb(text), Rgb(background));
        const double drawn = DrawnContrast(shot, label->geometry(), background);
        qInfo("%s: %s on %s, %.2f:1 as set, %.2f:1 drawn", caption.name, qPrintable(text.name()),
              qPrintable(background.name()), set, drawn);
        QVERIFY2(set >= LeastTextContrast, caption.name);
        QVERIFY2(drawn >= LeastTextContrast, caption.name);
        // The same hue: navy stays blue, gray stays gray.
        QCOMPARE(text.hslHue(), caption.design.hslHue());
        QCOMPARE(text.hslSaturation() == 0, caption.design.hslSaturation() == 0);
        // The design's own colour wherever it reads.
        if (ContrastRatio(Rgb(caption.design), Rgb(background)) >= LeastTextContrast) {
            QCOMPARE(text, caption.design);
        }
        // Nothing cut: the label holds its font's whole line, inside the window.
        QVERIFY2(label->height() >= label->fontMetrics().height(), caption.name);
        QVERIFY2(window->rect().contains(label->geometry()), caption.name);
    }
}

void LookTest::countFitsBetweenTheCaptionAndTheButton_data() {
    QTest::addColumn<QString>("count");
    QTest::newRow("none") << QStringLiteral("0 件");
    QTest::newRow("five digits") << QStringLiteral("28944 件");
    QTest::newRow("six digits") << QStringLiteral("999999 件");
    QTest::newRow("seven digits") << QStringLiteral("9999999 件");
    QTest::newRow("the design text") << QStringLiteral("99,999 件");
}

void LookTest::countFitsBetweenTheCaptionAndTheButton() {
    QFETCH(QString, count);
    MakeForm(QApplication::palette());
    m_form->Label8->SetCaption(ToCp932(count));
    m_form->Label8->SetVisible(true);
    const QLabel* label = Native(m_form->Label8);
    const QRect caption = Native(m_form->Label1)->geometry();
    const QRect button = Native(m_form->BitBtn2)->geometry();
    const QRect place = label->geometry();
    QVERIFY(label->fontMetrics().horizontalAdvance(label->text()) <= place.width());
    // Not touching: a free column on either side.
    QVERIFY2(place.left() > caption.right() + 1, qPrintable(count));
    QVERIFY2(place.right() < button.left() - 1, qPrintable(count));
    QCOMPARE(label->text(), count);
    // The font stays the design's as long as the count fits in it.
    if (QFontMetrics(NativeFont(MakeFont(Utf8ToCp932("ＭＳ Ｐゴシック"), 11, SHIFTJIS_CHARSET)))
            .horizontalAdvance(count) <= button.left() - 2 - (caption.right() + 2)) {
        QCOMPARE(label->font().pixelSize(), 11);
    }
}

QTEST_MAIN(LookTest)
#include "LookTest.moc"
